/*
 * Reads a skin file into a staging buffer, checks its format there, and only then copies it over
 * the live picture and the resource block. A load goes on to enter the record names in one list,
 * match each key's image and parent names against it, have elements built for the matches and
 * register them as a control list. A repaint goes through the same read and check when the file's
 * stamp changes, but links nothing again. All state lies in Skin_State::yuv2: the record accessors
 * read its UI_Resource, and its running total decides where the next skin's elements start.
 */
#include "skin/YUV2.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "core/time_test.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

constexpr const char* kMainSkinName = "IE_KeyForm.YUV2";
constexpr uint32_t kDiskCheckIntervalMs = 1000;

// cannot_open also covers a failed seek and a short read, and passes without a diagnostic; refused
// is for a file that opens but breaks a rule of the format.
enum class Read_Result { ok, cannot_open, refused };

// What a later look at the file is compared with. The default size of -1 equals no real file size,
// so a stamp of a missing file never matches one of a present file.
struct Disk_Stamp {
    bool exists = false;
    int64_t mtime_ns = 0;
    int64_t bytes = -1;
};

Disk_Stamp Stat_File(const char* path) {
    Disk_Stamp s;
    struct stat st {};
    if (::stat(path, &st) != 0) return s;
    s.exists = true;
    // Keeping the nanoseconds lets two saves within the same second give different stamps where
    // the file system records them.
    s.mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    s.bytes = st.st_size;
    return s;
}

// Reads the file whole into `buffer` (kZipTempSize bytes); `size` gets its length.
Read_Result Read_Whole_File(Skin_State& e, const char* path, uint8_t* buffer, size_t& size) {
    // Opened without waiting and taken only when it is a plain file: a FIFO
    // (or a device) named as the skin would otherwise hold the start-up, or
    // every repaint that re-reads it, until someone writes to it.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Read_Result::cannot_open;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Diagnostic(e, "skin file %s refused: not a regular file", path);
        return Read_Result::refused;
    }
    // From here the stream owns the descriptor and fclose closes both; only when fdopen fails must
    // the descriptor be closed by hand.
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        ::close(fd);
        return Read_Result::cannot_open;
    }
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return Read_Result::cannot_open;
    }
    // The length is checked before the read because the buffer has a fixed size. A file of exactly
    // 2,097,152 bytes still fits; one byte more is refused.
    if (static_cast<unsigned long>(length) > kZipTempSize) {
        std::fclose(f);
        Diagnostic(e, "skin file %s refused: %ld bytes, more than the %zu-byte skin buffer", path,
                   length, kZipTempSize);
        return Read_Result::refused;
    }
    size = std::fread(buffer, 1, static_cast<size_t>(length), f);
    std::fclose(f);
    // A file that shrinks between the length query and the read ends here, so a partly read
    // picture is never passed on as complete.
    if (size != static_cast<size_t>(length)) return Read_Result::cannot_open;
    return Read_Result::ok;
}

// The picture width of a skin file whose header `header` is.
int32_t Skin_Width(std::span<const uint8_t, kSkinHeaderSize> header) {
    // The header counts macropixels of two pixels each: a stored 640 gives a width of 1280. The
    // largest u16 gives 131070, well inside an int32_t.
    return 2 * int32_t{get_u16le(header.data() + kSkinHalfWidthAt)};
}

// The format checks of a file read into `buffer`: header, picture width,
// the 22 resource rows and the record counts.
bool Check_Skin_Bytes(Skin_State& e, const char* path, const uint8_t* buffer, size_t size) {
    ByteReader file(buffer, size);
    const auto header = file.record<kSkinHeaderSize>();
    if (!header) {
        Diagnostic(e, "skin file %s refused: %zu bytes, shorter than its header", path, size);
        return false;
    }
    const int32_t width = Skin_Width(*header);
    // At two bytes per pixel, 512 pixels make the 1,024 bytes that are copied from each resource
    // row, so no copy runs into the next row. The test also keeps a zero width out of the division
    // below.
    if (width < kMinSkinWidth) {
        Diagnostic(e, "skin file %s refused: picture %d pixels wide, narrower than %d", path, width,
                   kMinSkinWidth);
        return false;
    }
    // Whole rows only; a partial last row is not counted. At the minimum width the smallest
    // accepted file has 16 + 22 * 1024 = 22544 bytes.
    const size_t rows = file.remaining() / (size_t(width) * 2);
    if (rows < size_t{kResourceRows}) {
        Diagnostic(e, "skin file %s refused: %zu pixel rows, fewer than the %d resource rows", path,
                   rows, kResourceRows);
        return false;
    }
    // The counts only decide whether the file is accepted. Linking walks all 64 image and 96 key
    // records whatever they say, and skips empty names.
    const auto block0 = file.record<kResourceRowBytes>();  // counts lie in resource row 0
    if (!block0) return false;
    const int16_t images = static_cast<int16_t>(get_u16le(block0->data() + kImageCountOffset));
    const int16_t keys = static_cast<int16_t>(get_u16le(block0->data() + kKeyCountOffset));
    if (images > kMaxImages || keys > kMaxKeys) {
        Diagnostic(e, "skin file %s refused: %d images and %d keys, more than %d and %d", path,
                   images, keys, kMaxImages, kMaxKeys);
        return false;
    }
    return true;
}

// Steps 1 to 4 of loading: read, check, take the bytes, copy the resource
// block. A refused or unreadable file leaves the loaded bytes untouched.
Read_Result Read_YUV2_File(Skin_State& e, const char* path) {
    YUV2_STRUCT_H& y = e.yuv2;
    size_t size = 0;
    const Read_Result r = Read_Whole_File(e, path, y.staging.get(), size);
    if (r != Read_Result::ok) return r;
    if (!Check_Skin_Bytes(e, path, y.staging.get(), size)) return Read_Result::refused;
    // Up to this copy the previous picture is intact, which is why reading and checking work on
    // the staging buffer alone.
    std::memcpy(y.Zip_Temp.get(), y.staging.get(), size);
    ++y.pixels_generation;
    y.file_size = size;
    ByteReader file(y.Zip_Temp.get(), size);
    y.UI_OutPut_Width = Skin_Width(*file.record<kSkinHeaderSize>());
    const size_t stride = size_t(y.UI_OutPut_Width) * 2;
    y.picture_rows = static_cast<int32_t>(file.remaining() / stride);
    // The resource block is the first 1,024 bytes of each of the first 22 rows.
    for (int r2 = 0; r2 < kResourceRows; ++r2) {
        // The reader moves on by a full picture row although only its first 1,024 bytes are kept.
        // At width 1280 the stride is 2560, so row 2 starts at file byte 16 + 5120 and lands at
        // UI_Resource + 2048.
        const uint8_t* row = file.take(stride);
        if (row == nullptr) return Read_Result::refused;  // Check_Skin_Bytes saw the rows
        std::memcpy(y.UI_Resource + r2 * kResourceRowBytes, row, kResourceRowBytes);
    }
    const Disk_Stamp s = Stat_File(path);
    y.have_file = true;
    y.file_mtime_ns = s.mtime_ns;
    y.file_bytes_on_disk = s.bytes;
    return Read_Result::ok;
}

void Copy_Name(char (&out)[kNameField], const uint8_t* field) {
    copy_text_field(out, kNameField, field, kNameField);
}

// Images fill entries 0 to 63 and keys entries 64 to 159. The order matters: Image_Key_Link ends a
// root key's search after entry 0, which must be image record 0.
void Enter_Names(Skin_State& e) {
    YUV2_STRUCT_H& y = e.yuv2;
    for (I_Name_List_Entry& n : y.I_Name_List_Arrage) n = I_Name_List_Entry{};
    for (int i = 0; i < kMaxImages; ++i) {
        I_Name_List_Entry& n = y.I_Name_List_Arrage[i];
        Copy_Name(n.name, Image_Record(e, i) + kImgName);
        n.ref = {0, 0, i};
    }
    for (int i = 0; i < kMaxKeys; ++i) {
        I_Name_List_Entry& n = y.I_Name_List_Arrage[kMaxImages + i];
        Copy_Name(n.name, Key_Record(e, i) + kKeyName);
        n.ref = {0, 1, i};
    }
}

int32_t Kind_Of(const char* name) {
    if (std::strcmp(name, "KeyboardBar.YUV2") == 0) return 2;
    if (std::strcmp(name, "Mouse_Preset.YUV2") == 0) return 1;
    return 3;
}

int32_t Kind_Code_Of(const char* name) {
    if (std::strcmp(name, "KeyboardBar.YUV2") == 0) return 149;
    if (std::strcmp(name, "Mouse_Preset.YUV2") == 0) return 770;
    return 0;
}

}  // namespace

// Not cleared: a file is read into the staging area and copied on, and only
// its own bytes are ever read back, so only a file's size is touched.
YUV2_STRUCT_H::YUV2_STRUCT_H()
    : Zip_Temp(new uint8_t[kZipTempSize]), staging(new uint8_t[kZipTempSize]) {}

// The index is not checked, so callers keep it within 0 to 63. Record 1 starts at byte 200 of the
// resource block.
const uint8_t* Image_Record(const Skin_State& e, int image) {
    return e.yuv2.UI_Resource + kImageRecordsOffset + size_t(image) * kImageRecordSize;
}

// Valid for keys 0 to 95: the last one starts at 6500 + 95 * 164 = 22080 and ends at 22244, inside
// the 22,528-byte block.
const uint8_t* Key_Record(const Skin_State& e, int key) {
    return e.yuv2.UI_Resource + kKeyRecordsOffset + size_t(key) * kKeyRecordSize;
}

// The stored 16 bits are taken as signed, so 0xFFFF reads as -1.
int16_t Image_Field(const Skin_State& e, int image, size_t offset) {
    return static_cast<int16_t>(get_u16le(Image_Record(e, image) + offset));
}

int16_t Key_Field(const Skin_State& e, int key, size_t offset) {
    return static_cast<int16_t>(get_u16le(Key_Record(e, key) + offset));
}

void Load_YUV2(Skin_State& e, const char* path) {
    if (path == nullptr) return;
    if (Read_YUV2_File(e, path) != Read_Result::ok) return;
    // Set only after a successful read, so a refused path never replaces the file that the repaint
    // check watches.
    e.yuv2.loaded_path = path;
    e.yuv2.disk_bad = false;
    // Linking must come before registration: it places elements from the current total, and
    // Add_YUV2_Ctrl_List then raises that total.
    const int32_t linked = Image_Key_Link(e);
    int32_t layers = 0;
    for (int k = 0; k < kMaxKeys; ++k) {
        const int16_t instances = Key_Field(e, k, kKeyInstances);
        if (instances > layers) layers = instances;
    }
    // The main skin is registered under its resource name whatever the path.
    Add_YUV2_Ctrl_List(e, kMainSkinName, e.yuv2.Ctrl_YUV2.total, linked, layers);
}

// Names are entered for all records first, so a key may name a parent whose record comes later
// than its own.
int32_t Image_Key_Link(Skin_State& e) {
    Enter_Names(e);
    const YUV2_STRUCT_H& y = e.yuv2;
    int32_t linked = 0;
    for (int k = 0; k < kMaxKeys; ++k) {
        char image_name[kNameField];
        char parent_name[kNameField];
        Copy_Name(image_name, Key_Record(e, k) + kKeyImage);
        Copy_Name(parent_name, Key_Record(e, k) + kKeyParent);
        const bool root = std::strcmp(parent_name, "#Vout") == 0;
        int matches = 0;
        UI_MOV_List_H image{};
        UI_MOV_List_H parent{};
        for (const I_Name_List_Entry& n : y.I_Name_List_Arrage) {
            // Unused records have empty names; without this test they would match a key whose
            // image or parent field is empty.
            if (n.name[0] != '\0') {
                if (n.ref.kind == 0 && std::strcmp(n.name, image_name) == 0) {
                    image = n.ref;
                    ++matches;
                } else if (n.ref.kind == 1 && std::strcmp(n.name, parent_name) == 0) {
                    parent = n.ref;
                    ++matches;
                }
            }
            // A root ends the search after the first entry, so it links only
            // on image record 0.
            if (root) {
                parent = {0, 1, -1};
                ++matches;
                break;
            }
            if (matches >= 2) break;
        }
        // Fewer than two matches mean that the image or the parent was not found, and the key gets
        // no element.
        if (matches != 2) continue;
        // The element keeps its record number as its distance from the base, even when earlier
        // keys did not link. Parent references hold record numbers, so base plus reference finds
        // the parent: with a total of 0, key 5 becomes element 5.
        const int32_t index = y.Ctrl_YUV2.total + k;
        // A key past the 144 table entries gets no element but is still counted, so code that
        // walks a list's range has to clamp it to the table.
        if (index < kUiKeyElements) Add_To_UI_Key_C(e, image, parent, index, k);
        ++linked;
    }
    return linked;
}

// Takes the panel size from image record 0 of the resource block, so it has to run while the skin
// being registered is the one loaded there.
void Add_YUV2_Ctrl_List(Skin_State& e, const char* name, int32_t base, int32_t count,
                        int32_t layers) {
    Ctrl_YUV2_STRUCT_H& c = e.yuv2.Ctrl_YUV2;
    const int32_t kind = Kind_Of(name);
    // One active list per kind: a second skin of the same kind leaves the table and the total as
    // they are. Names other than the two special ones share kind 3.
    for (const Add_YUV2_list_STRUCT_H& slot : c.list) {
        if (slot.active == 1 && slot.kind == kind && slot.spare == 0) return;
    }
    if (c.slots < 0 || c.slots >= kCtrlListSlots) return;
    Add_YUV2_list_STRUCT_H& s = c.list[c.slots];
    s.active = 1;
    s.width = Image_Field(e, 0, kImgCellW);
    s.height = Image_Field(e, 0, kImgCellH);
    s.left = 0 - (s.width >> 1);
    s.top = 0 - (s.height >> 1);
    s.owner = s.spare = s.match_a = s.match_b = 0;
    s.kind = kind;
    s.kind_code = Kind_Code_Of(name);
    std::memset(s.name, 0, sizeof s.name);
    // A longer name is cut to 39 characters plus the terminator.
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.base = base;
    s.count = count;
    s.end = base + count;
    s.layers = layers;
    c.total += count;
    c.slots += 1;
}

// Empties the elements of each matching list before the slot itself. The range and the count have
// to be used before they are zeroed below, or the elements would stay and the total would not
// drop.
void Del_YUV2_Ctrl_List(Skin_State& e, int32_t owner, int32_t kind) {
    Ctrl_YUV2_STRUCT_H& c = e.yuv2.Ctrl_YUV2;
    for (Add_YUV2_list_STRUCT_H& s : c.list) {
        if (s.active != 1 || s.owner != owner || s.kind != kind) continue;
        for (int32_t i = s.base; i < s.end; ++i) {
            if (UI_KEY_C_STRUCT_H* el = UI_Key_At(e, i)) *el = UI_KEY_C_STRUCT_H{};
        }
        c.total -= s.count;
        c.slots -= 1;
        s.active = s.width = s.height = s.left = s.top = 0;
        s.owner = s.spare = s.match_a = s.match_b = -1;
        s.kind = s.kind_code = 0;
        std::memset(s.name, 0, sizeof s.name);
        s.base = s.count = s.layers = 0;
        s.end = s.base + s.count;
    }
}

// Writes the address to the first slot that matches and changes nothing when none does.
// Registration sets match_a and match_b to 0, so a freshly registered list is found with a and b
// both 0.
void Set_YUV2_Ctrl_ADDR(Skin_State& e, int32_t a, int32_t b, const char* name, uint32_t address) {
    if (name == nullptr) return;
    for (Add_YUV2_list_STRUCT_H& s : e.yuv2.Ctrl_YUV2.list) {
        if (s.match_a == a && s.match_b == b && std::strncmp(s.name, name, sizeof s.name) == 0) {
            s.address = address;
            return;
        }
    }
}

void UI_Ctrl_Init(Skin_State& e, const char* name) {
    if (name != nullptr && name[0] != '\0') Load_YUV2(e, name);
}

bool YUV2_Refresh_From_Disk(Skin_State& e) {
    YUV2_STRUCT_H& y = e.yuv2;
    if (!y.have_file) return false;
    const uint32_t now = Wall_Clock_Ms(e.time);
    // The unsigned difference survives a wrap of the millisecond clock: from 4294967000 to 200 it
    // gives 496. Within the interval the last verdict is repeated without touching the disk.
    if (y.checked_once && now - y.last_check_ms < kDiskCheckIntervalMs) return !y.disk_bad;
    y.checked_once = true;
    y.last_check_ms = now;
    const char* path = y.loaded_path.c_str();
    const Disk_Stamp s = Stat_File(path);
    if (!s.exists) {
        y.disk_bad = true;
        y.file_bytes_on_disk = -1;  // whatever comes back is read anew
        return false;
    }
    // An unchanged stamp also repeats the last verdict, so a refused file stays refused without
    // being read at each check.
    if (s.mtime_ns == y.file_mtime_ns && s.bytes == y.file_bytes_on_disk) return !y.disk_bad;
    // Changed on disk: take the new pixels (the elements stay as linked). A
    // refused file is not read again until it changes once more.
    y.file_mtime_ns = s.mtime_ns;
    y.file_bytes_on_disk = s.bytes;
    y.disk_bad = Read_YUV2_File(e, path) != Read_Result::ok;
    return !y.disk_bad;
}

}  // namespace vistrel
