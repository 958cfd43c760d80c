/*
 * Makes H.264 frames in two ways. One path feeds a computed pattern through libx264, so the stream
 * holds real prediction and residual data. The other writes the slices by hand: Bits gathers the
 * slice header and raw macroblocks bit by bit, and Append_Nal then escapes the finished bytes and
 * puts their length in front. A hand-made stream has to begin with the key frame, because that
 * frame carries the parameter sets and the predicted frames copy their skipped macroblocks from
 * the picture decoded before them.
 */
#include "h264_test_stream.h"

#include <x264.h>

#include <cstring>
#include <stdexcept>

#include "media/h264_header.h"

namespace vistrel::testing {

namespace {

class Bits {
public:
    void put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1u);
    }
    // Unsigned Exp-Golomb code: value + 1 in binary, behind as many zeros as it has bits after its
    // leading one. For 7 the code is 8, length is 3, and the bits are 000 1000. For 0 no zeros are
    // written and the result is the single bit 1.
    void ue(uint32_t value) {
        const uint32_t code = value + 1;
        int length = 0;
        while ((code >> length) > 1) ++length;
        put(0, length);
        put(code, length + 1);
    }
    // Signed values are interleaved onto the unsigned code: 0, 1, -1, 2, -2 become 0, 1, 2, 3, 4.
    void se(int32_t value) { ue(value <= 0 ? uint32_t(-2 * value) : uint32_t(2 * value - 1)); }
    void align_zero() {
        while (count_ % 8 != 0) bit(0);
    }
    void byte(uint8_t b) { put(b, 8); }
    void trailing() {
        // The stop bit is written even when the data already ends on a byte boundary; a whole 0x80
        // byte is then added.
        bit(1);
        align_zero();
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void bit(uint32_t b) {
        // A zeroed byte is started at every eighth bit, so back() below exists and zero bits need
        // no write. Bits fill each byte from the top down.
        if (count_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= uint8_t(0x80u >> (count_ % 8));
        ++count_;
    }
    std::vector<uint8_t> bytes_;
    size_t count_ = 0;
};

// Appends one NAL unit behind its 4-byte length, with emulation prevention.
void Append_Nal(Frame& frame, uint8_t header, const std::vector<uint8_t>& rbsp) {
    std::vector<uint8_t> nal{header};
    int zeros = 0;
    for (uint8_t b : rbsp) {
        // Two zero bytes followed by 0 to 3 would look like a start code or an escape, so a 3 goes
        // between them. The count restarts after it: 00 00 00 00 becomes 00 00 03 00 00. Counting
        // may start at zero because both headers used here are nonzero.
        if (zeros >= 2 && b <= 3) {
            nal.push_back(3);
            zeros = 0;
        }
        nal.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    // The length covers the header byte and the inserted 3s, but not its own four bytes.
    const auto n = uint32_t(nal.size());
    frame.insert(frame.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    frame.insert(frame.end(), nal.begin(), nal.end());
}

// The raw samples of macroblock (mx, my): 256 luma, 64 U, 64 V.
void Put_Pcm_Macroblock(Bits& bits, const Yuv_Picture& p, int mx, int my) {
    // PCM samples begin on a byte boundary, with zero bits filling the gap after mb_type. The 384
    // sample bytes then leave the writer aligned.
    bits.align_zero();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) bits.byte(p.y[size_t(my * 16 + y) * p.width + mx * 16 + x]);
    for (const std::vector<uint8_t>* plane : {&p.u, &p.v})
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                bits.byte((*plane)[size_t(my * 8 + y) * (p.width / 2) + mx * 8 + x]);
}

}  // namespace

Yuv_Picture Test_Pattern(int width, int height, int index) {
    Yuv_Picture p(width, height);
    // Luma stays within 16 to 235 and chroma within 64 to 191, so no sum overflows a byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.y[size_t(y) * width + x] = uint8_t(16 + ((x + 3 * index) ^ (y + index)) % 220);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            p.u[size_t(y) * (width / 2) + x] = uint8_t(64 + (x * 2 + index) % 128);
            p.v[size_t(y) * (width / 2) + x] = uint8_t(64 + (y * 2 + 2 * index) % 128);
        }
    return p;
}

std::vector<Frame> X264_Stream(const X264_Options& o, int count) {
    x264_param_t param;
    // The zerolatency tune turns off lookahead and frame delay, so each encode call below returns
    // the frame it was given.
    if (x264_param_default_preset(&param, "veryfast", "zerolatency") < 0)
        throw std::runtime_error("x264 preset");
    param.i_threads = 1;
    param.i_width = o.width;
    param.i_height = o.height;
    param.i_csp = X264_CSP_I420;
    param.i_fps_num = uint32_t(o.fps);
    param.i_fps_den = 1;
    // Equal minimum and maximum intervals with scene cut detection off put key frames at fixed
    // places, whatever the pattern shows.
    param.i_keyint_max = o.keyint;
    param.i_keyint_min = o.keyint;
    param.i_scenecut_threshold = 0;
    param.i_bframe = 0;
    param.b_cabac = 0;
    param.i_frame_reference = o.references;
    param.analyse.b_transform_8x8 = 0;
    // Selects 4-byte lengths instead of start codes, the same framing Append_Nal writes.
    param.b_annexb = 0;
    param.b_repeat_headers = 1;
    param.i_log_level = X264_LOG_NONE;
    x264_t* encoder = x264_encoder_open(&param);
    if (encoder == nullptr) throw std::runtime_error("x264 open");
    x264_picture_t in;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    std::vector<Frame> frames;
    for (int i = 0; i < count; ++i) {
        Yuv_Picture picture = Test_Pattern(o.width, o.height, i);
        in.img.plane[0] = picture.y.data();
        in.img.plane[1] = picture.u.data();
        in.img.plane[2] = picture.v.data();
        in.img.i_stride[0] = o.width;
        in.img.i_stride[1] = in.img.i_stride[2] = o.width / 2;
        in.i_pts = i;
        in.i_type = i == 0 ? X264_TYPE_IDR : X264_TYPE_AUTO;
        x264_nal_t* nals = nullptr;
        int nal_count = 0;
        x264_picture_t out;
        const int size = x264_encoder_encode(encoder, &nals, &nal_count, &in, &out);
        if (size <= 0) throw std::runtime_error("x264 gave no frame");
        // libx264 lays the payloads of one call end to end, so the first pointer and the total
        // size cover all its NAL units.
        frames.emplace_back(nals[0].p_payload, nals[0].p_payload + size);
    }
    x264_encoder_close(encoder);
    return frames;
}

Frame Pcm_Key_Frame(const Yuv_Picture& picture) {
    const int w_mb = picture.width / 16;
    const int h_mb = picture.height / 16;
    Frame frame(kH264DataHeaderMaxSize);
    // The buffer is first given the largest header size, then cut to the length really written, so
    // that the slice is appended right behind the parameter sets.
    frame.resize(size_t(Make_H264_Data_Header(frame.data(), kH264DataHeaderMaxSize, w_mb, h_mb)));
    Bits bits;
    bits.ue(0);      // first_mb_in_slice
    bits.ue(7);      // slice_type: I, all slices of the picture
    bits.ue(0);      // pic_parameter_set_id
    bits.put(0, 4);  // frame_num
    bits.ue(0);      // idr_pic_id
    bits.put(0, 4);  // pic_order_cnt_lsb
    bits.put(0, 1);  // no_output_of_prior_pics_flag
    bits.put(0, 1);  // long_term_reference_flag
    bits.se(0);      // slice_qp_delta
    for (int my = 0; my < h_mb; ++my)
        for (int mx = 0; mx < w_mb; ++mx) {
            bits.ue(25);  // I_PCM
            Put_Pcm_Macroblock(bits, picture, mx, my);
        }
    bits.trailing();
    // 0x65 is an IDR slice with nal_ref_idc 3; the 0x41 of predicted frames is a non-IDR slice
    // that still serves as a reference.
    Append_Nal(frame, 0x65, bits.bytes());
    return frame;
}

Frame Pcm_Predicted_Frame(const Yuv_Picture& picture, int frame_num,
                          const std::vector<int>& changed) {
    const int w_mb = picture.width / 16;
    const int total = w_mb * (picture.height / 16);
    Bits bits;
    bits.ue(0);                             // first_mb_in_slice
    bits.ue(5);                             // slice_type: P
    bits.ue(0);                             // pic_parameter_set_id
    bits.put(uint32_t(frame_num) & 15, 4);  // frame_num
    bits.put(0, 4);                         // pic_order_cnt_lsb
    bits.put(1, 1);                         // num_ref_idx_active_override_flag
    bits.ue(0);                             // num_ref_idx_l0_active_minus1
    bits.put(0, 1);                         // ref_pic_list_modification_flag_l0
    bits.put(0, 1);                         // adaptive_ref_pic_marking_mode_flag
    bits.se(0);                             // slice_qp_delta
    int next = 0;
    for (int mb : changed) {
        // Counts the unchanged macroblocks since the last written one. In an 11 x 9 picture, {0,
        // 1, 2} gives runs 0, 0, 0 and a final run of 96. The list must be ascending without
        // duplicates: otherwise mb - next is negative and turns into a huge run.
        bits.ue(uint32_t(mb - next));  // mb_skip_run
        // In a P slice the intra types come after the five P types, so I_PCM is 5 + 25.
        bits.ue(30);                   // I_PCM in a P slice
        Put_Pcm_Macroblock(bits, picture, mb % w_mb, mb / w_mb);
        next = mb + 1;
    }
    // When the last macroblock is itself in the list, the slice ends after its samples without
    // another run. An empty list gives one run over the whole picture.
    if (next < total) bits.ue(uint32_t(total - next));
    bits.trailing();
    Frame frame;
    Append_Nal(frame, 0x41, bits.bytes());
    return frame;
}

}  // namespace vistrel::testing
