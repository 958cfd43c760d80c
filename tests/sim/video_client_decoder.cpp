/*
 * Decodes H.264 through libavcodec into planar pictures, and compares or composes those pictures
 * for the tests. A frame unit passes through Decode_Unit, which rebuilds a length-prefixed packet
 * in buf_, adding parameter sets before a key frame, and hands it to Decode; raw streams enter at
 * Decode directly. The codec context keeps its reference pictures between calls, so units must
 * arrive in stream order, starting with a key frame. The PSNR and composition functions hold no
 * state and work on the copied planes.
 */
#include "video_client_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

namespace vistrel::sim::test {
namespace {

// A minimal bit writer of its own, so that the parameter sets here do not
// depend on the code under test.
struct Bits {
    std::vector<uint8_t> out;
    // Counts the bits taken in the last byte, from the top down. Starting at 8 means "full", so
    // the first Put appends a byte before out.back() is touched.
    int used = 8;
    void Put(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (used == 8) {
                out.push_back(0);
                used = 0;
            }
            out.back() = static_cast<uint8_t>(out.back() | (((v >> i) & 1u) << (7 - used)));
            ++used;
        }
    }
    // Writes len zeros, then v + 1 in len + 1 bits. For 43, v + 1 is 44 (101100), len is 5, and
    // the code is 00000 101100.
    void Ue(uint32_t v) {
        int len = 0;
        while (((v + 1) >> len) > 1) ++len;
        Put(0, len);
        Put(v + 1, len + 1);
    }
};

void Put_Be32(std::vector<uint8_t>& b, size_t n) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(n >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> Bits_Of(const char* bits) {
    Bits b;
    for (const char* p = bits; *p != '\0'; ++p) {
        if (*p == '0' || *p == '1') b.Put(*p == '1' ? 1u : 0u, 1);
    }
    return b.out;
}

// Sizes are coded minus one, so both must be at least 1. For 44 x 30 the fields after level_idc
// take 35 bits, which Put fills up to five bytes, nine bytes in all. frame_num gets 4 bits here
// and wraps after 15, so slice headers must use the same width.
std::vector<uint8_t> Client_Sps(int width_mb, int height_mb) {
    Bits b;
    b.Put(0x67, 8);
    b.Put(66, 8);  // profile_idc
    b.Put(0, 8);   // constraint flags
    b.Put(30, 8);  // level_idc
    b.Ue(0);       // seq_parameter_set_id
    b.Ue(0);       // log2_max_frame_num_minus4
    b.Ue(0);       // pic_order_cnt_type
    b.Ue(0);       // log2_max_pic_order_cnt_lsb_minus4
    b.Ue(4);       // num_ref_frames
    b.Put(0, 1);   // gaps_in_frame_num_value_allowed_flag
    b.Ue(static_cast<uint32_t>(width_mb - 1));
    b.Ue(static_cast<uint32_t>(height_mb - 1));
    b.Put(1, 1);  // frame_mbs_only_flag
    b.Put(1, 1);  // direct_8x8_inference_flag
    b.Put(0, 1);  // frame_cropping_flag
    b.Put(0, 1);  // vui_parameters_present_flag
    b.Put(1, 1);  // stop bit
    return b.out;
}

std::vector<uint8_t> Client_Pps() {
    return {0x68, 0xC9, 0x08, 0x38, 0x80};
}

// If any step up to opening the codec fails, ctx_ stays null, which is what Ok and Decode test.
Test_Decoder::Test_Decoder(bool length_prefixed) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (codec == nullptr) return;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    // Frame threading would hold pictures back, while Decode expects one right after each packet.
    ctx->thread_count = 1;
    AVDictionary* opts = nullptr;
    // Without these options the decoder looks for Annex B start codes. They must be in place
    // before the codec is opened.
    if (length_prefixed) {
        av_dict_set(&opts, "is_avc", "1", 0);
        av_dict_set(&opts, "nal_length_size", "4", 0);
    }
    const int rc = avcodec_open2(ctx, codec, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        avcodec_free_context(&ctx);
        return;
    }
    ctx_ = ctx;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

Test_Decoder::~Test_Decoder() {
    // The libavcodec free functions accept null pointers, so this also works after a constructor
    // that gave up early.
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&ctx_);
}

bool Test_Decoder::Decode_Unit(const std::vector<uint8_t>& unit, I420_Picture* out) {
    if (unit.size() < 32) return false;
    // The 32-byte head gives the picture size in macroblocks, and bits 4 and 5 of byte 0x0f are
    // zero for a key frame.
    const int height_mb = unit[0x0c], width_mb = unit[0x0d];
    const bool key = ((unit[0x0f] >> 4) & 3) == 0;
    buf_.clear();
    if (key) {
        const std::vector<uint8_t> sps = Client_Sps(width_mb, height_mb), pps = Client_Pps();
        Put_Be32(buf_, sps.size());
        buf_.insert(buf_.end(), sps.begin(), sps.end());
        Put_Be32(buf_, pps.size());
        buf_.insert(buf_.end(), pps.begin(), pps.end());
    }
    // The unit is padded with zero bytes to whole 64-byte blocks. libavcodec
    // refuses a zero length prefix ("Invalid NAL unit size"), so the frame
    // handed over ends where the length chain reaches a zero length.
    size_t end = 32;
    // With a length of 20 at offset 32, end moves to 56; a zero length there stops the walk and 24
    // bytes are passed on. A length reaching beyond the unit stops it too, leaving that NAL unit
    // out.
    while (end + 4 <= unit.size()) {
        const size_t n = size_t{unit[end]} << 24 | size_t{unit[end + 1]} << 16 |
                         size_t{unit[end + 2]} << 8 | unit[end + 3];
        if (n == 0 || end + 4 + n > unit.size()) break;
        end += 4 + n;
    }
    buf_.insert(buf_.end(), unit.begin() + 32, unit.begin() + static_cast<ptrdiff_t>(end));
    return Decode(buf_.data(), buf_.size(), out);
}

bool Test_Decoder::Decode(const uint8_t* data, size_t size, I420_Picture* out) {
    if (ctx_ == nullptr) return false;
    // libavcodec may read past the end of its input, so zeroed padding must follow the data. The
    // packet only borrows this buffer; avcodec_send_packet makes its own copy of data that is not
    // reference-counted.
    std::vector<uint8_t> padded(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded.data(), data, size);
    packet_->data = padded.data();
    packet_->size = static_cast<int>(size);
    if (avcodec_send_packet(ctx_, packet_) < 0) return false;
    if (avcodec_receive_frame(ctx_, frame_) < 0) return false;
    const int w = frame_->width, h = frame_->height;
    out->width = w;
    out->height = h;
    out->y.resize(static_cast<size_t>(w) * h);
    out->u.resize(static_cast<size_t>(w / 2) * (h / 2));
    out->v.resize(out->u.size());
    // Decoder rows can be longer than the picture is wide, so each row is copied by itself to give
    // planes without gaps.
    for (int r = 0; r < h; ++r)
        std::memcpy(&out->y[static_cast<size_t>(r) * w], frame_->data[0] + r * frame_->linesize[0],
                    static_cast<size_t>(w));
    for (int r = 0; r < h / 2; ++r) {
        std::memcpy(&out->u[static_cast<size_t>(r) * (w / 2)],
                    frame_->data[1] + r * frame_->linesize[1], static_cast<size_t>(w / 2));
        std::memcpy(&out->v[static_cast<size_t>(r) * (w / 2)],
                    frame_->data[2] + r * frame_->linesize[2], static_cast<size_t>(w / 2));
    }
    av_frame_unref(frame_);
    return true;
}

double Luma_Psnr(const I420_Picture& a, const I420_Picture& b) {
    if (a.y.size() != b.y.size() || a.y.empty()) return 0;
    const uint8_t *pa = a.y.data(), *pb = b.y.data();
    uint64_t se = 0;
    for (size_t i = 0, n = a.y.size(); i < n; ++i) {
        const int d = int{pa[i]} - int{pb[i]};
        se += static_cast<uint64_t>(d * d);
    }
    // Identical pictures would divide by zero below. For scale, an error of 1 in every sample
    // gives about 48.1 dB.
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * double(a.y.size()) / double(se));
}

std::vector<uint8_t> Compose_Client_Frame(const I420_Picture& pic, int* x, int* y) {
    std::vector<uint8_t> frame(static_cast<size_t>(kClientStride) * kClientFrameH, 0x80);
    const int w = pic.width, h = pic.height;
    // Fit mode frame sizes and centring of the client's composer.
    const int fw = w > 704 ? 960 : w > 480 ? 704 : w > 352 ? 480 : w > 230 ? 352 : 960;
    // A 704 x 480 picture gets a 704 x 576 frame, so its corner is at x 0, y 48; 352 x 288 fits
    // its frame exactly and starts at 0, 0.
    const int fh = h > 288 ? 576 : 288;
    *x = (fw - w) / 2;
    *y = (fh - h) / 2;
    const int rows = std::min(h, kClientFrameH - *y), cols = std::min(w, kClientFrameW - *x);
    const uint8_t *py = pic.y.data(), *pu = pic.u.data(), *pv = pic.v.data();
    for (int r = 0; r < rows; ++r) {
        uint8_t* out = frame.data() + static_cast<size_t>(*y + r) * kClientStride + 3 * *x;
        const uint8_t* yrow = py + static_cast<size_t>(r) * w;
        // One chroma sample serves a 2 x 2 block of luma, hence the halved row and column.
        const size_t crow = static_cast<size_t>(r / 2) * (w / 2);
        for (int c = 0; c < cols; ++c, out += 3) {
            const int Y = yrow[c], U = pu[crow + c / 2], V = pv[crow + c / 2];
            // The factors are in 1/256 units, and the constants remove the chroma offset of 128:
            // 292 * 128 / 256 = 146, and likewise 125 and 258. With U and V at 128, R, G and B all
            // equal Y.
            const int R = Y + ((292 * V) >> 8) - 146;
            const int G = Y - ((149 * V + 101 * U) >> 8) + 125;
            const int B = Y + ((516 * U) >> 8) - 258;
            // Strong colours leave the byte range and would wrap in the cast: Y 235 with V 240
            // gives R 362, which must become 255.
            out[0] = static_cast<uint8_t>(R < 0 ? 0 : R > 255 ? 255 : R);
            out[1] = static_cast<uint8_t>(G < 0 ? 0 : G > 255 ? 255 : G);
            out[2] = static_cast<uint8_t>(B < 0 ? 0 : B > 255 ? 255 : B);
        }
    }
    return frame;
}

}  // namespace vistrel::sim::test
