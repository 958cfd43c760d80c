// Rewrites libx264's slices into the recorder's slice form, which decodes
// with the parameter sets the client builds itself:
//   - NAL header 0x65 for IDR slices, 0x41 for P slices;
//   - first_mb_in_slice 0, slice_type 7 (I) or 5 (P), pic_parameter_set_id 0;
//   - frame_num in 4 bits (pictures since the IDR, modulo 16);
//   - idr_pic_id kept; pic_order_cnt_lsb 0 in 4 bits (in-order output);
//   - P: num_ref_idx_active_override_flag 1 with the encoder's active count;
//   - reference list modification and reference marking kept as written;
//   - slice_qp_delta against QP 26; no deblocking fields (the client's PPS
//     implies the default filter, so only slices with the filter on and
//     offsets 0:0 can be rewritten);
//   - the slice data bits copied unchanged.
// Decoding the result with the client's SPS/PPS gives bit for bit what the
// encoder's own stream decodes to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel::sim {

// What the rewrite needs to know of the encoder's SPS and PPS.
struct Encoder_Param_Sets {
    // SPS
    uint32_t log2_max_frame_num = 0;
    uint32_t poc_type = 0;
    uint32_t log2_max_poc_lsb = 0;
    bool delta_pic_order_always_zero = false;
    bool frame_mbs_only = false;
    uint32_t width_mb = 0, height_mb = 0;
    bool have_sps = false;
    // PPS
    bool cabac = false;
    bool bottom_field_pic_order_present = false;
    uint32_t num_slice_groups = 0;
    uint32_t num_ref_idx_l0_default = 0;
    bool weighted_pred = false;
    int32_t pic_init_qp = 0;
    int32_t chroma_qp_offset = 0;
    bool deblocking_control_present = false;
    bool constrained_intra_pred = false;
    bool redundant_pic_cnt_present = false;
    bool have_pps = false;
};

// Reads an SPS or PPS NAL unit (header byte included, emulation-prevention
// bytes still in place) into ps. Returns nullptr, or why it cannot be used.
const char* Parse_Param_Set(const uint8_t* nal, size_t size, Encoder_Param_Sets* ps);

// The parameter sets together can be rewritten (CAVLC, frame pictures, one
// slice group, no weighted prediction, chroma QP offset 0, no constrained
// intra or redundant pictures, picture no larger than 255 x 255 macroblocks).
const char* Check_Param_Sets(const Encoder_Param_Sets& ps);

// Facts of a slice header, as the encoder wrote it.
struct Slice_Info {
    bool idr = false;
    uint32_t slice_type = 0;  // 0..9 as written
    uint32_t frame_num = 0;   // the encoder's frame_num
    int32_t qp = 0;           // slice QP
};

// Working memory of the rewrite, allocated once for the largest slice.
struct Slice_Scratch {
    uint8_t* rbsp_in = nullptr;
    uint8_t* rbsp_out = nullptr;
    size_t capacity = 0;
};

// Rewrites one slice NAL unit (header byte included, no start code) into out
// with the given 4-bit frame_num. Returns the bytes written, or 0 with *error
// set when the slice cannot be rewritten or does not fit.
size_t Rewrite_Slice(const Encoder_Param_Sets& ps, const uint8_t* nal, size_t size,
                     uint32_t frame_num, const Slice_Scratch& scratch, uint8_t* out,
                     size_t capacity, Slice_Info* info, const char** error);

}  // namespace vistrel::sim
