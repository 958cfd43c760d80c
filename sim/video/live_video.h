// The simulated recorder's live picture stream: synthetic pictures of its
// cameras (or of a split page composed of them), encoded with libx264 and
// rewritten into the recorder's form, one frame unit per call.
//
// A frame unit is the 32-byte frame head followed by the picture's slice NAL
// units, each behind a 4-byte big-endian length, padded with zero bytes to
// a whole number of 64-byte blocks (the head's len_word). There are no
// parameter sets in the stream: the slices are rewritten so that they decode
// with the parameter sets the client builds itself for the picture size
// (profile 66, level 30, 4-bit frame_num, POC type 0 with a 4-bit lsb, four
// reference frames; PPS 68 C9 08 38 80 with QP 26 and no deblocking
// control). Key frames are IDR pictures (NAL 0x65, slice_type 7); predicted
// frames are P pictures (NAL 0x41) whose header starts with first_mb 0,
// slice_type 5, pps 0, frame_num (4 bits), pic_order_cnt_lsb 0 (4 bits) and
// num_ref_idx_active_override_flag 1.
//
// The head describes a group of one unit (units_follow 0, group_kib the
// unit's own size in KiB, stamp_corr 0); a recorder that sends several units
// as one group rewrites those fields (Write_Frame_Head, frame_head.h).
//
// One Live_Video encodes one view at a time: a view change makes the next
// unit a key frame of the new view. Everything is allocated when the object
// is made; Next_Unit allocates nothing of its own (libx264 keeps its own
// fixed pools). Not thread-safe: one owner calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/video/frame_head.h"
#include "sim/video/strip.h"
#include "sim/video/title_overlay.h"

namespace vistrel::sim {

// The video standards a recorder can announce.
struct Video_Format {
    int width;
    int height;
    int fps;
};
constexpr Video_Format kFormat_704x576_25{704, 576, 25};
constexpr Video_Format kFormat_704x480_30{704, 480, 30};
constexpr Video_Format kFormat_352x288_25{352, 288, 25};

// A unit must fit one VIDO body (under 256 KiB with its 128-byte head).
constexpr size_t kMaxUnitBytes = 0x40000 - 128 - kUnitBlockBytes;

// A picture in planar YUV 4:2:0 (I420), tightly packed.
struct I420_Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y;  // width x height
    std::vector<uint8_t> u;  // (width / 2) x (height / 2)
    std::vector<uint8_t> v;
};

struct Live_Video_Options {
    Video_Format format = kFormat_704x576_25;
    int channels = 16;     // cameras of the recorder: 4, 8 or 16
    int key_interval = 0;  // frames from one key frame to the next; 0 = fps
    Stream_Kind stream = Stream_Kind::Live;
    uint8_t aspect_code = 0;  // pixel-aspect code carried in cam_byte
    int crf = 20;             // x264 constant rate factor (quality)
    // The encoder's VBV buffer in kbit, which bounds the size of any one
    // picture; at the default every unit fits a VIDO body (kMaxUnitBytes).
    int max_picture_kbit = 1600;
    // The encoder's fastest analysis (a backup download, which a recorder
    // serves from its disk as fast as the client takes it): the same coding
    // tools and parameter sets, pictures a little larger.
    bool fastest = false;
};

class Live_Video {
public:
    // Opens the encoder. Check Ok() (and Error()) before use.
    explicit Live_Video(const Live_Video_Options& options);
    // Shorthand of the above with the given format and key interval.
    Live_Video(int channels, int width, int height, int fps, int key_interval);
    ~Live_Video();
    Live_Video(const Live_Video&) = delete;
    Live_Video& operator=(const Live_Video&) = delete;

    bool Ok() const;
    const std::string& Error() const;  // why the encoder could not be opened or a unit failed

    // Selects what the pictures show: split_mode 0 shows camera `channel`
    // (0..15) full screen; 1, 2, 3 show a four-, nine- or sixteen-way page
    // beginning at camera split_first. The next unit is a key frame.
    void Set_View(int split_mode, int split_first, int channel);
    // Makes the next unit a key frame without changing the view.
    void Force_Key_Frame();
    // Where the cameras' title images come from (empty: no titles); asked
    // for every picture, so a new upload shows in the next unit.
    void Set_Title_Images(Title_Images images);

    // Encodes the picture of the frame at `stamp`, number `frame_no` within
    // that second, and returns its unit. Returns an empty vector when
    // encoding failed (see Error()); the next unit is then a key frame. The
    // reference stays valid until the next call.
    const std::vector<uint8_t>& Next_Unit(uint32_t stamp, uint32_t frame_no);

    // The source picture of the last unit, as handed to the encoder.
    const I420_Picture& Source() const;
    // The strip drawn into the last unit's picture.
    const Strip& Last_Strip() const;
    // Whether the last unit was a key frame.
    bool Last_Was_Key() const;
    // libx264's own stream of the last picture (Annex B, its slice NAL
    // units as it wrote them) and its parameter sets (Annex B SPS and PPS);
    // tests compare decoding these against the rewritten unit.
    const std::vector<uint8_t>& Encoder_Slices() const;
    const std::vector<uint8_t>& Encoder_Headers() const;

    const Live_Video_Options& Options() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Renders the picture a view shows at (stamp, frame_no) into pic (which must
// already have the format's size); the same pictures Live_Video encodes.
void Render_View(I420_Picture& pic, int channels, int split_mode, int split_first, int channel,
                 uint32_t stamp, uint32_t frame_no, int fps, const Title_Images* titles = nullptr);

}  // namespace vistrel::sim
