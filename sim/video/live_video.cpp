/*
 * Produces one video unit per call by rendering a view, encoding it with libx264 and packing the
 * rewritten slices behind a frame head. A view change only marks the state; the next call to
 * Next_Unit redraws the still layer and asks for a key frame. Each call copies that layer, draws
 * the moving parts and titles over it, encodes, and fills the unit from byte 32 on, writing the
 * head last. The key-frame request, picture count and serial advance only after a complete unit,
 * so a failed call returns an empty vector and leaves the serial for the next one.
 */
#include "sim/video/live_video.h"

#include <cstring>

#include "sim/video/slice_rewrite.h"
#include "sim/video/synthetic_picture.h"
#include "sim/video/x264_encoder.h"

namespace vistrel::sim {
namespace {

constexpr int kMaxSlices = 4;  // one is expected; a few leave room to report extras

// Most significant byte first, through shifts of 24, 16, 8 and 0: a length of 0x412 is stored as
// 00 00 04 12.
void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

struct Live_Video::Impl {
    Live_Video_Options options;
    X264_Encoder encoder;
    bool ok = false;
    std::string error;

    int split_mode = 0, split_first = 0, channel = 0;
    // Starts true so that the stream opens with a key frame. Only a completed unit clears it, so a
    // request survives a failed one.
    bool force_key = true;
    uint32_t frame_num = 0;  // pictures since the last IDR
    uint32_t serial = 0;
    bool last_key = false;
    Strip strip;
    Title_Images titles;

    I420_Picture still;  // the still layer of the current view
    bool still_valid = false;
    I420_Picture source;
    std::vector<uint8_t> unit;            // capacity kMaxUnitBytes, kept
    std::vector<uint8_t> encoder_slices;  // x264's own slices of the last picture
    std::vector<uint8_t> rbsp_in, rbsp_out;

    bool Open();
    void Fail(const char* why);
    bool Append_Slices(const Encoded_Nal* slices, int n, bool idr, size_t* pos);
};

bool Live_Video::Impl::Open() {
    Video_Format& f = options.format;
    // The default is written back, so Options() reports the interval in use: 25 for a 25 fps
    // format, one key frame a second.
    if (options.key_interval <= 0) options.key_interval = f.fps;
    if (options.channels < 1 || options.channels > 16) {
        error = "channels must be 1 to 16";
        return false;
    }
    // The frame head holds width and height in macroblocks in one byte each, which limits a side
    // to 255 x 16 = 4080 pixels.
    if (f.width > 255 * 16 || f.height > 255 * 16) {
        error = "picture too large";
        return false;
    }
    Encoder_Setup setup;
    setup.width = f.width;
    setup.height = f.height;
    setup.fps = f.fps;
    setup.key_interval = options.key_interval;
    setup.crf = options.crf;
    setup.vbv_kbit = options.max_picture_kbit;
    setup.fastest = options.fastest;
    if (const char* err = encoder.Open(setup)) {
        error = err;
        return false;
    }
    // Each chroma plane has a quarter of the luma samples: 704 x 576 gives 405504 luma and 101376
    // for each of u and v.
    const size_t luma = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
    for (I420_Picture* p : {&source, &still}) {
        p->width = f.width;
        p->height = f.height;
        p->y.assign(luma, 16);
        p->u.assign(luma / 4, 128);
        p->v.assign(luma / 4, 128);
    }
    unit.reserve(kMaxUnitBytes);
    encoder_slices.reserve(kMaxUnitBytes);
    // These are resized, not just reserved, because Append_Slices hands out their size() as the
    // scratch capacity.
    rbsp_in.resize(kMaxUnitBytes);
    rbsp_out.resize(kMaxUnitBytes);
    return true;
}

// Clearing the unit also discards slices already appended to it, so the caller never sees half a
// picture.
void Live_Video::Impl::Fail(const char* why) {
    error = why;
    unit.clear();
    force_key = true;  // the stream restarts cleanly at a key frame
}

// Rewrites the picture's slices into the unit behind 4-byte big-endian
// lengths, starting at *pos.
bool Live_Video::Impl::Append_Slices(const Encoded_Nal* slices, int n, bool idr, size_t* pos) {
    const Slice_Scratch scratch{rbsp_in.data(), rbsp_out.data(), rbsp_in.size()};
    // The field has 4 bits, so the sixteenth picture after an IDR carries 0 again, as 16 % 16.
    const uint32_t fn = idr ? 0 : frame_num % 16;
    for (int i = 0; i < n; ++i) {
        // Keeps the unsigned capacity passed below from wrapping around and leaves at least one
        // byte for the slice.
        if (*pos + 4 >= kMaxUnitBytes) {
            Fail("picture too large for one unit");
            return false;
        }
        const char* err = nullptr;
        Slice_Info info;
        const size_t len =
            Rewrite_Slice(encoder.Param_Sets(), slices[i].data, slices[i].size, fn, scratch,
                          unit.data() + *pos + 4, kMaxUnitBytes - *pos - 4, &info, &err);
        if (len == 0) {
            Fail(err);
            return false;
        }
        // The head's picture type and the frame number both come from idr, so a slice of the other
        // type would contradict them.
        if (info.idr != idr) {
            Fail("libx264's picture type and slice type disagree");
            return false;
        }
        // The length is known only after the rewrite, which is why the slice was placed 4 bytes
        // further on.
        put_be32(unit.data() + *pos, static_cast<uint32_t>(len));
        *pos += 4 + len;
    }
    return true;
}

Live_Video::Live_Video(const Live_Video_Options& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->ok = impl_->Open();
}

Live_Video::Live_Video(int channels, int width, int height, int fps, int key_interval)
    : Live_Video([&] {
          Live_Video_Options o;
          o.channels = channels;
          o.format = Video_Format{width, height, fps};
          o.key_interval = key_interval;
          return o;
      }()) {}

Live_Video::~Live_Video() = default;

bool Live_Video::Ok() const {
    return impl_->ok;
}
const std::string& Live_Video::Error() const {
    return impl_->error;
}

void Live_Video::Set_View(int split_mode, int split_first, int channel) {
    impl_->split_mode = split_mode;
    impl_->split_first = split_first;
    impl_->channel = channel;
    impl_->force_key = true;
    impl_->still_valid = false;
}

void Live_Video::Force_Key_Frame() {
    impl_->force_key = true;
}

// The still layer stays valid, because titles are drawn in the motion pass of every picture.
void Live_Video::Set_Title_Images(Title_Images images) {
    impl_->titles = std::move(images);
}

const std::vector<uint8_t>& Live_Video::Next_Unit(uint32_t stamp, uint32_t frame_no) {
    Impl& m = *impl_;
    if (!m.ok) {
        m.unit.clear();
        return m.unit;
    }
    const Video_Format& f = m.options.format;
    if (!m.still_valid) {
        Render_View_Still(m.still, m.options.channels, m.split_mode, m.split_first, m.channel);
        m.still_valid = true;
    }
    // Copies within the vectors' sizes: nothing is allocated.
    m.source.y = m.still.y;
    // Starting from a fresh copy each time wipes the moving parts drawn for the previous picture.
    m.source.u = m.still.u;
    m.source.v = m.still.v;
    Render_View_Motion(m.source, m.options.channels, m.split_mode, m.split_first, m.channel, stamp,
                       frame_no, f.fps, &m.titles);
    m.strip = View_Strip(m.split_mode, m.split_first, m.channel, stamp, frame_no);

    Encoded_Nal slices[kMaxSlices];
    bool idr = false;
    const char* err = nullptr;
    const int n = m.encoder.Encode(m.source, m.force_key, slices, kMaxSlices, &idr, &err);
    m.encoder_slices.clear();
    if (n <= 0) {
        m.Fail(err != nullptr ? err : "libx264 wrote no slice");
        return m.unit;
    }
    for (int i = 0; i < n; ++i) {
        static constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};
        // Stops at the reserved capacity so that the insert never reallocates. Only this side copy
        // is cut short; the unit is built from slices.
        if (m.encoder_slices.size() + 4 + slices[i].size > m.encoder_slices.capacity()) break;
        m.encoder_slices.insert(m.encoder_slices.end(), kStartCode, kStartCode + 4);
        m.encoder_slices.insert(m.encoder_slices.end(), slices[i].data,
                                slices[i].data + slices[i].size);
    }
    // Must precede Append_Slices. The increment at the end then gives the first predicted picture
    // after a key frame number 1.
    if (idr) m.frame_num = 0;

    // Full size first, so the slices can be written through data(); the final length is set once
    // the padding is known.
    m.unit.resize(kMaxUnitBytes);
    size_t pos = kFrameHeadBytes;
    if (!m.Append_Slices(slices, n, idr, &pos)) return m.unit;
    // Rounds up to whole blocks: pos 1000 gives 1063 / 64 = 16 blocks, 1024 bytes, 24 of them
    // padding. kMaxUnitBytes is itself 4093 blocks, so rounding cannot pass the end of the buffer.
    const size_t total = (pos + kUnitBlockBytes - 1) / kUnitBlockBytes * kUnitBlockBytes;
    std::memset(m.unit.data() + pos, 0, total - pos);
    m.unit.resize(total);

    Frame_Head h;
    h.stamp = stamp;
    h.kind = Unit_Kind::Video;
    // Rounded up to whole KiB: 1024 bytes give 1 and 1088 give 2. The largest unit gives 256,
    // within the field's 511.
    h.group_kib = static_cast<uint32_t>((total + 1023) / 1024);
    h.frame_no = static_cast<uint8_t>(frame_no);
    h.height_mb = static_cast<uint8_t>(f.height / 16);
    h.width_mb = static_cast<uint8_t>(f.width / 16);
    h.camera = m.strip.camera;
    h.aspect_code = m.options.aspect_code;
    h.picture_type = idr ? 0 : 1;
    h.blocks = static_cast<uint32_t>(total / kUnitBlockBytes);
    h.stream = m.options.stream;
    h.rate_code = Rate_Code_For_Fps(f.fps);
    h.serial = m.serial;
    Write_Frame_Head(m.unit.data(), h);

    m.serial = (m.serial + 1) % 1024;
    ++m.frame_num;
    m.force_key = false;
    m.last_key = idr;
    return m.unit;
}

const I420_Picture& Live_Video::Source() const {
    return impl_->source;
}
const Strip& Live_Video::Last_Strip() const {
    return impl_->strip;
}
bool Live_Video::Last_Was_Key() const {
    return impl_->last_key;
}
const std::vector<uint8_t>& Live_Video::Encoder_Slices() const {
    return impl_->encoder_slices;
}
const std::vector<uint8_t>& Live_Video::Encoder_Headers() const {
    return impl_->encoder.Headers();
}
const Live_Video_Options& Live_Video::Options() const {
    return impl_->options;
}

}  // namespace vistrel::sim
