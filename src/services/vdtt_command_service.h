// The video-title service, packet type "VDTT": the recorder's channel titles.
// The client keeps the title data record (16 texts, font name, font size
// ratio) and, for each of four size classes, a 1-bit bitmap of every title.
// An upload sends the record and the four bitmap sets in chunks of at most
// 1,152 bytes, each chunk asked for by the recorder; a download takes the
// recorder's whole record. Rendering the texts with a font happens above this
// layer: it hands the rendered pixels to Show_Title_Image (measuring and
// centring) and Image_To_Title_Image_t (packing).
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "services/vdtt_layout.h"

namespace vistrel {

struct Services_State;

constexpr uint32_t kVdttTag = make_tag("VDTT");
constexpr uint32_t kVdttPacketBufSize = 131072;

// Title requests, turned into a transfer by the next tick.
constexpr uint32_t kTitleRequestNone = 0;
constexpr uint32_t kTitleRequestDownload = 1;
constexpr uint32_t kTitleRequestUpload = 2;

// An upload whose recorder asks for no chunk for this long has failed: the
// editor must not stay disabled for the rest of the run.
constexpr uint64_t kTitleUploadTimeoutMs = 30000;

// Measuring image: the title drawn at (0, 0), before it is centred.
constexpr uint32_t kTitleMeasureWidth = 352;
constexpr uint32_t kTitleMeasureHeight = 72;

// Per channel and size class: text width, height, left and top edge.
struct Title_Metrics {
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
};

// The title frame of a size class: where the text is drawn in the final
// image, and the latest rendered RGBA pixels (4 bytes a pixel, rows packed),
// owned by the renderer and set only while it rebuilds a channel.
struct Title_Frame {
    int32_t x = 0;
    int32_t y = 0;
    const uint8_t* pixels = nullptr;
};

// Which bytes of the five areas one transfer has carried: the title data
// record first, then the four bitmap sets, one bit a byte. A transfer is
// judged by what it covered, never by how many bytes went by, so a chunk
// sent or received twice counts once.
struct Title_Coverage {
    std::bitset<kTitleTotalBytes> bytes;
    void Mark(uint32_t area, uint32_t offset, uint32_t length);
    [[nodiscard]] bool Area_Complete(uint32_t area) const;
    [[nodiscard]] uint32_t Count() const { return static_cast<uint32_t>(bytes.count()); }
    void Clear() { bytes.reset(); }
};

// Why the last upload failed (`upload_failed`).
constexpr uint32_t kTitleUploadTimedOut = 1;    // the recorder stopped asking for chunks
constexpr uint32_t kTitleUploadIncomplete = 2;  // it said "end" before it had every byte

struct VDTT_PIVOT_STRUCT_H {
    uint32_t title_request = 0;  // 1 download at the next tick, 2 start the upload
    uint32_t upload_active = 0;  // from Apply until the recorder reports the end
    uint32_t sent_bytes = 0;
    uint32_t total_bytes = 0;
    Title_Metrics text_metrics[kTitleChannels][kTitleSizeClasses];
    uint8_t* title_data = nullptr;  // kTitleDataSize bytes
    ILAN_PIVOT_STRUCT_H* connection = nullptr;
    uint8_t* image_set[kTitleSizeClasses][kTitleChannels] = {};
    // When the recorder last asked for a chunk of the running upload (ms on
    // the wall clock), and why the last upload failed (0 it did not).
    uint64_t last_request_ms = 0;
    uint32_t upload_failed = 0;
    // Title records taken from the recorder (whole, or at the end of a chunked
    // transfer), so callers can wait for one; and chunked transfers refused
    // because they ended without every byte of the title data record.
    uint32_t titles_received = 0;
    uint32_t titles_refused = 0;
    // The bytes the running upload has sent, and those a chunked transfer
    // towards the client has brought; the title data record of such a
    // transfer waits in `title_incoming` until all of it has arrived.
    Title_Coverage sent;
    Title_Coverage received;
    uint8_t title_incoming[kTitleDataSize] = {};
};

struct VDTT_Service {
    VDTT_PIVOT_STRUCT_H vdtt_pivot[kConnectionRecords];
    std::unique_ptr<uint8_t[]> vdtt_packet_buf;
    LAN_ENTRY_STRUCT_H vdtt_lentry;
    uint8_t title_data[kConnectionRecords][kTitleDataSize] = {};
    std::unique_ptr<uint8_t[]> image_sets[kConnectionRecords][kTitleSizeClasses];
    Title_Frame title_image[kTitleSizeClasses];
};

void VDTT_Init(Services_State& e);
// Queues one VDTT packet for the connection holding `user`: a Read (body:
// offset, length) or a Write (a chunk of `area`, or with operation 1 the
// whole title data record).
void VDTT_Command(Services_State& e, uint32_t user, uint32_t operation, uint32_t access,
                  uint32_t area, uint32_t offset, uint32_t length);
void VDTT_Packet_Read(Services_State& e, std::span<const uint8_t> body);
int32_t VDTT_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry);

// A download starts: the bytes of an earlier chunked transfer no longer count.
void VDTT_Download_Start(VDTT_PIVOT_STRUCT_H& state);

// The bytes of `area` (1..4 a bitmap set, anything else the title data).
std::span<uint8_t> VDTT_Area(VDTT_PIVOT_STRUCT_H& state, uint32_t area);
// The area after `area` in a transfer: 16, 1, 2, 3, 4, then 0 (the end).
uint32_t VDTT_Next_Area(uint32_t area);

// The title editor changed channel's title: at most 63 bytes of `text` are
// kept, cut before a character that would not fit whole. Ignored unless the
// recorder's channel count is known and `channel` is below it.
void VDTT_Text_Change(Services_State& e, VDTT_PIVOT_STRUCT_H& state, const char* text, int channel);
// The title of `channel` as stored (NUL-terminated in its field).
std::string VDTT_Title_Text(const VDTT_PIVOT_STRUCT_H& state, int channel);
// The font name of the title data, empty when none.
std::string VDTT_Font_Name(const VDTT_PIVOT_STRUCT_H& state);

// Stores a font size ratio (values outside 10..100 become 60); returns it.
int32_t Video_Title_FontSize_Change(VDTT_PIVOT_STRUCT_H& state, int32_t ratio);

// Measures the 352 x 72 measuring image of size class `size_class` (the
// pixels of its title frame) and computes where the text of `channel` goes in
// the final image.
void Show_Title_Image(Services_State& e, VDTT_PIVOT_STRUCT_H& state, int size_class, int channel);
// Packs the final image of `size_class` (its title frame's pixels, a pixel
// lit when its green byte is not 0) into the bitmap of `channel`.
void Image_To_Title_Image_t(Services_State& e, VDTT_PIVOT_STRUCT_H& state, int image, int channel,
                            int size_class);

// Starts the upload of the titles and bitmaps of `connection`.
void Video_Title_Apply(Services_State& e, int32_t connection);
// Upload progress in percent (0 when nothing is to be sent).
uint32_t VDTT_Snd_Percent(const VDTT_PIVOT_STRUCT_H& state);
// Ends an upload whose recorder stopped asking for chunks; run by the tick.
void VDTT_Check_Upload_Timeout(Services_State& e, VDTT_PIVOT_STRUCT_H& state);
// New title data arrived (or was loaded): every title ends by byte 63, and
// the setup window refreshes the title page.
void set_Title_Text(Services_State& e, VDTT_PIVOT_STRUCT_H& state);
// Writes the title check sum into the title data and returns it.
uint32_t get_Video_Title_Check_Sum(VDTT_PIVOT_STRUCT_H& state);

// The title file: the title data and the four bitmap sets. Save writes beside
// `path` and renames over it, so a failed save leaves the old file whole.
// Load takes only the titles (the bitmaps are rebuilt from them by the
// caller). Both return 0, or -1 with *why (when given) telling the user what
// went wrong.
[[nodiscard]] int32_t Video_Title_Save_File(VDTT_PIVOT_STRUCT_H& state, const char* path,
                                            const char** why = nullptr);
[[nodiscard]] int32_t Video_Title_Load_File(Services_State& e, VDTT_PIVOT_STRUCT_H& state,
                                            const char* path, const char** why = nullptr);

}  // namespace vistrel
