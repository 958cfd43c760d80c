// The skin file (".YUV2"): one packed YUV 4:2:2 picture whose first 22 rows
// also carry the resource block of image and key records. The loader reads
// it whole into a fixed buffer, links every key to its image and parent and
// registers the skin as a control list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "skin/UI_Key_C.h"

namespace vistrel {

struct Skin_State;

constexpr size_t kZipTempSize = 2097152;  // the whole skin file
constexpr size_t kSkinHeaderSize = 16;
constexpr size_t kSkinHalfWidthAt = 2;  // u16: the picture width in macropixels
constexpr int kResourceRows = 22;
constexpr size_t kResourceRowBytes = 1024;
constexpr size_t kResourceSize = kResourceRows * kResourceRowBytes;
constexpr int32_t kMinSkinWidth = 512;  // pixels, so a resource row fits
constexpr int kMaxImages = 64;
constexpr int kMaxKeys = 96;
constexpr size_t kImageCountOffset = 8;
constexpr size_t kKeyCountOffset = 10;
constexpr size_t kImageRecordsOffset = 100;
constexpr size_t kImageRecordSize = 100;
constexpr size_t kKeyRecordsOffset = 6500;
constexpr size_t kKeyRecordSize = 164;
constexpr int kNameListEntries = 160;
constexpr int kCtrlListSlots = 3;
constexpr size_t kNameField = 16;
static_assert(kImageRecordsOffset + kMaxImages * kImageRecordSize == kKeyRecordsOffset);
static_assert(kKeyRecordsOffset + kMaxKeys * kKeyRecordSize == 22244);
static_assert(kMaxImages + kMaxKeys == kNameListEntries);

// Field offsets inside an image record.
enum : size_t {
    kImgName = 0,
    kImgCellW = 16,
    kImgCellH = 18,
    kImgSheetX = 20,
    kImgSheetY = 22,
    kImgSheetCols = 24,
    kImgSheetRows = 26,
    kImgStep = 28,
    kImgType = 30,
    kImgGroup = 32,
    kImgClickLevel = 34,
};
// Field offsets inside a key record.
enum : size_t {
    kKeyName = 0,
    kKeyImage = 16,
    kKeyParent = 32,
    kKeyOffX = 48,
    kKeyOffY = 50,
    kKeyInstances = 52,
    kKeyOrientation = 54,
    kKeyLayout = 56,
    kKeyRadius = 58,
    kKeyGapX = 60,
    kKeyGapY = 62,
    kKeyGridCols = 64,
    kKeyGridOffset = 65,
    kKeyNumberBase = 66,
    kKeyInput = 68,
    kKeyOutput = 84,
    kKeyHidden = 130,
    kKeyExtra = 132,
};

struct I_Name_List_Entry {
    char name[kNameField];
    UI_MOV_List_H ref;
};
static_assert(sizeof(I_Name_List_Entry) == 24);

// One loaded skin in the control-list table.
struct Add_YUV2_list_STRUCT_H {
    int32_t active = 0;
    int32_t width = 0;  // size of image record 0, the panel background
    int32_t height = 0;
    int32_t left = 0;  // -width / 2 and -height / 2: centred on the output centre
    int32_t top = 0;
    uint32_t address = 0;
    int32_t owner = 0;
    int32_t spare = 0;
    int32_t match_a = 0;
    int32_t match_b = 0;
    int32_t kind = 0;       // 2 "KeyboardBar.YUV2", 1 "Mouse_Preset.YUV2", 3 others
    int32_t kind_code = 0;  // 149, 770 or 0 likewise
    char name[40] = {};
    int32_t base = 0;  // first element-table index
    int32_t count = 0;
    int32_t end = 0;
    int32_t layers = 0;  // largest instance count of the key records
};

struct Ctrl_YUV2_STRUCT_H {
    Add_YUV2_list_STRUCT_H list[kCtrlListSlots];
    int32_t total = 0;  // element-table entries in use by all lists
    int32_t slots = 0;  // occupied slots
};

// The loader's state: the skin file bytes, the resource block, the name list
// and the control lists. The buffers are allocated once, with the engine.
struct YUV2_STRUCT_H {
    YUV2_STRUCT_H();

    std::unique_ptr<uint8_t[]> Zip_Temp;  // the file as read, kZipTempSize bytes
    size_t file_size = 0;
    uint64_t pixels_generation = 0;  // counts the reads that replaced the picture
    int32_t UI_OutPut_Width = 0;     // pixels
    int32_t picture_rows = 0;        // whole pixel rows the file holds
    uint8_t UI_Resource[kResourceSize] = {};
    I_Name_List_Entry I_Name_List_Arrage[kNameListEntries] = {};
    Ctrl_YUV2_STRUCT_H Ctrl_YUV2;

    // What the last read saw on disk, so a repaint re-reads only a changed file.
    std::unique_ptr<uint8_t[]> staging;  // a new file is checked here first
    std::string loaded_path;             // the file the elements were linked from
    bool have_file = false;
    bool disk_bad = false;  // the file went missing or was refused since
    int64_t file_mtime_ns = 0;
    int64_t file_bytes_on_disk = -1;
    uint32_t last_check_ms = 0;
    bool checked_once = false;
};

// Little-endian fields of the resource block.
int16_t Image_Field(const Skin_State& e, int image, size_t offset);
int16_t Key_Field(const Skin_State& e, int key, size_t offset);
const uint8_t* Image_Record(const Skin_State& e, int image);
const uint8_t* Key_Record(const Skin_State& e, int key);

// Reads the skin at `path`, links its keys and registers it as a control list.
// A file that breaks the format is refused with a diagnostic line and leaves
// the panel as it was; a file that cannot be opened is ignored.
void Load_YUV2(Skin_State& e, const char* path);
// Builds the name list and an element per linkable key; the number linked.
[[nodiscard]] int32_t Image_Key_Link(Skin_State& e);
void Add_YUV2_Ctrl_List(Skin_State& e, const char* name, int32_t base, int32_t count,
                        int32_t layers);
void Del_YUV2_Ctrl_List(Skin_State& e, int32_t owner, int32_t kind);
void Set_YUV2_Ctrl_ADDR(Skin_State& e, int32_t a, int32_t b, const char* name, uint32_t address);
// Loads `name` unless it is empty.
void UI_Ctrl_Init(Skin_State& e, const char* name);

// Before a repaint: re-reads the loaded skin file when it changed on disk
// (looked at no more than once a second). False when the file is gone or its
// new content is refused, which stops painting until it is readable again.
bool YUV2_Refresh_From_Disk(Skin_State& e);

}  // namespace vistrel
