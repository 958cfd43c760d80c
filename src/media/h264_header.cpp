#include "media/h264_header.h"

#include <cstring>

#include "core/bytes.h"

namespace vistrel {

const uint8_t kH264Pps[kH264PpsSize] = {0x68, 0xC9, 0x08, 0x38, 0x80};

namespace {

constexpr uint8_t kSpsNalHeader = 0x67;
constexpr uint8_t kProfileBaseline = 66;
constexpr uint8_t kLevel30 = 30;
constexpr uint32_t kNumRefFrames = 4;
// Header byte, profile, constraint flags, level, then at most 7 bytes of
// Exp-Golomb fields for sizes up to 255 macroblocks.
constexpr int kSpsRbspMax = 12;

// Writes bits most significant first into a zeroed byte array.
struct Bit_Writer {
    uint8_t bytes[kSpsRbspMax] = {};
    int bit = 0;

    void put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if ((value >> i) & 1u) bytes[bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
            ++bit;
        }
    }
    // Unsigned Exp-Golomb: leading zeros, then value + 1 in binary.
    void ue(uint32_t value) {
        const uint32_t code = value + 1;
        int length = 0;
        while ((code >> length) > 1) ++length;
        put(0, length);
        put(code, length + 1);
    }
    int size() const { return (bit + 7) / 8; }
};

// Copies an RBSP into a NAL unit, inserting an emulation-prevention byte
// after any two zero bytes followed by a byte of 0 to 3.
int32_t Escape_Rbsp(const uint8_t* rbsp, int rbsp_size, uint8_t* out, int32_t capacity) {
    int32_t n = 0;
    int zeros = 0;
    for (int i = 0; i < rbsp_size; ++i) {
        if (zeros >= 2 && rbsp[i] <= 3) {
            if (n >= capacity) return -1;
            out[n++] = 0x03;
            zeros = 0;
        }
        if (n >= capacity) return -1;
        out[n++] = rbsp[i];
        zeros = rbsp[i] == 0 ? zeros + 1 : 0;
    }
    return n;
}

}  // namespace

int32_t get_NAL(uint8_t* sps, int32_t capacity, int32_t width_mb, int32_t height_mb) {
    if (sps == nullptr || width_mb < 1 || height_mb < 1 || width_mb > 255 || height_mb > 255) {
        return -1;
    }
    Bit_Writer w;
    w.put(kSpsNalHeader, 8);
    w.put(kProfileBaseline, 8);
    w.put(0, 8);  // constraint flags
    w.put(kLevel30, 8);
    w.ue(0);  // seq_parameter_set_id
    w.ue(0);  // log2_max_frame_num_minus4: 4-bit frame_num
    w.ue(0);  // pic_order_cnt_type
    w.ue(0);  // log2_max_pic_order_cnt_lsb_minus4: 4-bit lsb
    w.ue(kNumRefFrames);
    w.put(0, 1);  // gaps_in_frame_num_value_allowed_flag
    w.ue(static_cast<uint32_t>(width_mb - 1));
    w.ue(static_cast<uint32_t>(height_mb - 1));
    w.put(1, 1);  // frame_mbs_only_flag
    w.put(1, 1);  // direct_8x8_inference_flag
    w.put(0, 1);  // frame_cropping_flag
    w.put(0, 1);  // vui_parameters_present_flag
    w.put(1, 1);  // rbsp stop bit; the rest of the byte stays zero
    return Escape_Rbsp(w.bytes, w.size(), sps, capacity);
}

int32_t Make_H264_Data_Header(uint8_t* out, int32_t capacity, int32_t width_mb, int32_t height_mb) {
    uint8_t sps[kH264SpsMaxSize];
    const int32_t sps_size = get_NAL(sps, kH264SpsMaxSize, width_mb, height_mb);
    if (sps_size < 0 || out == nullptr) return -1;
    const int32_t total = 4 + sps_size + 4 + kH264PpsSize;
    if (capacity < total) return -1;
    put_u32be(out, static_cast<uint32_t>(sps_size));
    std::memcpy(out + 4, sps, static_cast<size_t>(sps_size));
    put_u32be(out + 4 + sps_size, kH264PpsSize);
    std::memcpy(out + 8 + sps_size, kH264Pps, kH264PpsSize);
    return total;
}

int32_t MakeHeader(uint8_t* out, int32_t capacity, int32_t width_mb, int32_t height_mb) {
    uint8_t sps[kH264SpsMaxSize];
    const int32_t sps_size = get_NAL(sps, kH264SpsMaxSize, width_mb, height_mb);
    if (sps_size < 0 || out == nullptr) return -1;
    const int32_t total = 2 + sps_size + 1 + 2 + kH264PpsSize + 4;
    if (capacity < total) return -1;
    uint8_t* p = out;
    put_u16be(p, static_cast<uint16_t>(sps_size));
    p += 2;
    std::memcpy(p, sps, static_cast<size_t>(sps_size));
    p += sps_size;
    *p++ = 0x01;  // one picture parameter set follows
    put_u16be(p, kH264PpsSize);
    p += 2;
    std::memcpy(p, kH264Pps, kH264PpsSize);
    p += kH264PpsSize;
    std::memset(p, 0, 4);
    return total;
}

}  // namespace vistrel
