/*
 * Turns the encoder's own H.264 slices into slices that decode under a different, fixed pair of
 * parameter sets. Parse_Param_Set is called for each SPS and PPS and collects their facts in one
 * Encoder_Param_Sets; Check_Param_Sets then decides whether slices coded under them can be
 * expressed at all. After that Rewrite_Slice parses each slice header with those facts, writes a
 * new header and copies the coded macroblock bits behind it. Errors travel as constant strings,
 * with nullptr for success.
 */
#include "sim/video/slice_rewrite.h"

#include "sim/video/bit_stream.h"

namespace vistrel::sim {
namespace {

constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
constexpr uint8_t kNalSlice = 1;
constexpr uint8_t kNalIdr = 5;
constexpr uint32_t kSliceP = 0;
constexpr uint32_t kSliceI = 2;

// Parameter sets are small; this bounds their RBSP.
constexpr size_t kParamSetMax = 256;

bool High_Profile(uint32_t profile) {
    switch (profile) {
        case 100:
        case 110:
        case 122:
        case 244:
        case 44:
        case 83:
        case 86:
        case 118:
        case 128:
        case 138:
        case 139:
        case 134:
        case 135:
            return true;
        default:
            return false;
    }
}

// Reads the fields strictly in bitstream order, since each one's position depends on the length of
// those before it. Reads are not checked here for running off the end; Parse_Param_Set does that
// once afterwards.
const char* Parse_Sps(Bit_Reader& r, Encoder_Param_Sets* ps) {
    const uint32_t profile = r.Bits(8);
    r.Bits(16);  // constraint flags, level_idc
    r.Ue();      // seq_parameter_set_id
    if (High_Profile(profile)) {
        // The client's SPS implies 4:2:0, 8 bits, no lossless bypass and flat
        // scaling; a slice coded for anything else would decode wrongly.
        if (r.Ue() != 1) return "the encoder's SPS is not 4:2:0";
        // The two values are luma and chroma bit depth minus 8, so 0 means 8 bits.
        if (r.Ue() != 0 || r.Ue() != 0) return "the encoder's SPS is not 8-bit";
        if (r.Bit()) return "the encoder codes losslessly";
        if (r.Bit()) return "the encoder's SPS has scaling matrices";
    }
    // Stored as the width minus 4: a coded 0 means that slice headers carry frame_num in 4 bits.
    ps->log2_max_frame_num = r.Ue() + 4;
    ps->poc_type = r.Ue();
    if (ps->poc_type == 0) {
        ps->log2_max_poc_lsb = r.Ue() + 4;
    } else if (ps->poc_type == 1) {
        ps->delta_pic_order_always_zero = r.Bit();
        r.Se();
        r.Se();
        const uint32_t n = r.Ue();
        // The standard allows at most 255 entries, and the bound also keeps a damaged count from
        // driving a very long loop.
        if (n > 255) return "the encoder's SPS is malformed";
        for (uint32_t i = 0; i < n; ++i) r.Se();
    }
    r.Ue();   // max_num_ref_frames
    r.Bit();  // gaps_in_frame_num_value_allowed_flag
    ps->width_mb = r.Ue() + 1;
    ps->height_mb = r.Ue() + 1;
    ps->frame_mbs_only = r.Bit();
    if (!ps->frame_mbs_only) r.Bit();  // mb_adaptive_frame_field_flag
    r.Bit();                           // direct_8x8_inference_flag
    if (r.Bit()) return "the encoder's SPS crops the picture";
    // Both widths later serve as bit counts when slice headers are read, and H.264 limits them to
    // 16.
    if (ps->log2_max_frame_num > 16 || ps->log2_max_poc_lsb > 16)
        return "the encoder's SPS is malformed";
    ps->have_sps = true;
    return nullptr;
}

// stop_bit is where the payload ends. It is the only sign of whether the optional high-profile
// fields follow, as no flag announces them.
const char* Parse_Pps(Bit_Reader& r, size_t stop_bit, Encoder_Param_Sets* ps) {
    r.Ue();  // pic_parameter_set_id
    r.Ue();  // seq_parameter_set_id
    ps->cabac = r.Bit();
    ps->bottom_field_pic_order_present = r.Bit();
    ps->num_slice_groups = r.Ue() + 1;
    // Must be refused at once: with more than one group a map description follows here, and every
    // later field would be read from the wrong place.
    if (ps->num_slice_groups != 1) return "the encoder's PPS has slice groups";
    ps->num_ref_idx_l0_default = r.Ue() + 1;
    r.Ue();  // num_ref_idx_l1_default_active_minus1
    ps->weighted_pred = r.Bit();
    r.Bits(2);  // weighted_bipred_idc
    ps->pic_init_qp = 26 + r.Se();
    r.Se();  // pic_init_qs_minus26
    ps->chroma_qp_offset = r.Se();
    ps->deblocking_control_present = r.Bit();
    ps->constrained_intra_pred = r.Bit();
    ps->redundant_pic_cnt_present = r.Bit();
    // High-profile extension: only acceptable without the 8x8 transform.
    if (r.Position() < stop_bit && r.Bit()) return "the encoder uses the 8x8 transform";
    ps->have_pps = true;
    return nullptr;
}

// Skips ref_pic_list_modification() of a P slice.
bool Skip_List_Modification(Bit_Reader& r) {
    // A clear flag means that the default reference order is used and nothing follows.
    if (!r.Bit()) return true;
    // A valid list ends with idc 3; the cap of 64 rounds makes damaged data fail instead of
    // looping on.
    for (int n = 0; n < 64 && r.Ok(); ++n) {
        const uint32_t idc = r.Ue();
        if (idc == 3) return true;
        if (idc > 5) return false;
        r.Ue();  // abs_diff_pic_num_minus1 or long_term_pic_num
    }
    return false;
}

// Skips dec_ref_pic_marking().
bool Skip_Ref_Marking(Bit_Reader& r, bool idr) {
    if (idr) {
        r.Bits(2);  // no_output_of_prior_pics_flag, long_term_reference_flag
        return true;
    }
    if (!r.Bit()) return true;  // adaptive_ref_pic_marking_mode_flag
    for (int n = 0; n < 64 && r.Ok(); ++n) {
        const uint32_t op = r.Ue();
        if (op == 0) return true;
        if (op > 6) return false;
        // The number of operands depends on the operation: 3 has two (a picture difference, then a
        // long-term index), 5 has none. Skipping the wrong number would misplace the end of the
        // range that is copied.
        if (op == 1 || op == 3) r.Ue();  // difference_of_pic_nums_minus1
        if (op == 2) r.Ue();             // long_term_pic_num
        if (op == 3 || op == 6) r.Ue();  // long_term_frame_idx
        if (op == 4) r.Ue();             // max_long_term_frame_idx_plus1
    }
    return false;
}

// The parts of a slice header the rewrite keeps, as bit ranges and values.
struct Parsed_Header {
    Slice_Info info;
    uint32_t idr_pic_id = 0;
    uint32_t active_refs = 0;
    size_t keep_from = 0, keep_to = 0;  // list modification + reference marking
    size_t data_from = 0;               // first bit of slice_data()
};

// Walks the header up to the first bit of slice data. Fields that the new header sets itself are
// read only to get past them; the others are kept as values or as a bit range for copying.
const char* Parse_Header(const Encoder_Param_Sets& ps, Bit_Reader& r, bool idr, bool ref,
                         Parsed_Header* h) {
    h->info.idr = idr;
    // Every picture of the recorder's stream is a reference picture (NAL 0x41
    // or 0x65); a non-reference one could not be expressed.
    if (!ref) return "the encoder wrote a non-reference picture";
    if (r.Ue() != 0) return "the encoder wrote more than one slice per picture";
    h->info.slice_type = r.Ue();
    // Types 5 to 9 mean the same as 0 to 4, with the promise that the whole picture has that type:
    // 7 % 5 = 2 is I, 5 % 5 = 0 is P.
    const uint32_t type = h->info.slice_type % 5;
    if (h->info.slice_type > 9 || (type != kSliceP && type != kSliceI))
        return "the encoder wrote a slice that is neither I nor P";
    if (idr != (type == kSliceI))
        return "the encoder wrote an I slice that is not IDR (or a P IDR)";
    r.Ue();  // pic_parameter_set_id
    h->info.frame_num = r.Bits(static_cast<int>(ps.log2_max_frame_num));
    if (idr) h->idr_pic_id = r.Ue();
    // Picture order values are dropped, but their length depends on the SPS, so they must be
    // parsed to find what follows.
    if (ps.poc_type == 0) {
        r.Bits(static_cast<int>(ps.log2_max_poc_lsb));
        if (ps.bottom_field_pic_order_present) r.Se();
    } else if (ps.poc_type == 1 && !ps.delta_pic_order_always_zero) {
        r.Se();
        if (ps.bottom_field_pic_order_present) r.Se();
    }
    if (type == kSliceP) h->active_refs = r.Bit() ? r.Ue() + 1 : ps.num_ref_idx_l0_default;
    if (h->active_refs > 16) return "the encoder's slice is malformed";
    h->keep_from = r.Position();
    if (type == kSliceP && !Skip_List_Modification(r)) return "the encoder's slice is malformed";
    if (!Skip_Ref_Marking(r, idr)) return "the encoder's slice is malformed";
    h->keep_to = r.Position();
    h->info.qp = ps.pic_init_qp + r.Se();
    if (ps.deblocking_control_present) {
        const uint32_t idc = r.Ue();
        int32_t alpha = 0, beta = 0;
        // With idc 1 the filter is off and no offsets are coded; that case is then refused below
        // because idc is not 0.
        if (idc != 1) {
            alpha = r.Se();
            beta = r.Se();
        }
        if (idc != 0 || alpha != 0 || beta != 0)
            return "the encoder's slice does not use the default deblocking filter";
    }
    h->data_from = r.Position();
    // This one test of the reader covers all the reads above, so no value may be relied on before
    // it passes.
    if (!r.Ok() || h->info.qp < 0 || h->info.qp > 51) return "the encoder's slice is malformed";
    return nullptr;
}

}  // namespace

// SPS and PPS fill separate fields, so they may come in either order. After an error ps may be
// partly filled; go by the return value, not by have_sps or have_pps.
const char* Parse_Param_Set(const uint8_t* nal, size_t size, Encoder_Param_Sets* ps) {
    if (size < 2) return "parameter set too short";
    uint8_t rbsp[kParamSetMax];
    const size_t len = Nal_To_Rbsp(nal + 1, size - 1, rbsp, sizeof rbsp);
    if (len == 0) return "parameter set too long";
    Bit_Reader r(rbsp, len);
    const size_t stop = Rbsp_Stop_Bit(rbsp, len);
    const char* err = nullptr;
    switch (nal[0] & 31) {
        case kNalSps:
            err = Parse_Sps(r, ps);
            break;
        case kNalPps:
            err = Parse_Pps(r, stop, ps);
            break;
        default:
            return "not a parameter set";
    }
    // Fields that reach beyond the stop bit were read from padding, even if the buffer itself did
    // not run out.
    if (err == nullptr && (!r.Ok() || r.Position() > stop)) err = "parameter set truncated";
    return err;
}

// Each setting refused here changes how slice data is coded or which header fields exist. The data
// bits are copied unchanged and the client's parameter sets are fixed, so a mismatch could not be
// made good in the slice.
const char* Check_Param_Sets(const Encoder_Param_Sets& ps) {
    if (!ps.have_sps || !ps.have_pps) return "the encoder gave no SPS or PPS";
    if (ps.cabac) return "the encoder uses CABAC";
    if (!ps.frame_mbs_only) return "the encoder codes fields";
    if (ps.poc_type > 2) return "the encoder's SPS is malformed";
    if (ps.weighted_pred) return "the encoder uses weighted prediction";
    if (ps.chroma_qp_offset != 0) return "the encoder's chroma QP offset is not 0";
    if (ps.constrained_intra_pred) return "the encoder uses constrained intra prediction";
    if (ps.redundant_pic_cnt_present) return "the encoder codes redundant pictures";
    if (ps.width_mb > 255 || ps.height_mb > 255) return "the picture is too large";
    return nullptr;
}

size_t Rewrite_Slice(const Encoder_Param_Sets& ps, const uint8_t* nal, size_t size,
                     uint32_t frame_num, const Slice_Scratch& scratch, uint8_t* out,
                     size_t capacity, Slice_Info* info, const char** error) {
    *error = nullptr;
    // An empty or one-byte unit gets type 0 and is refused before its payload is touched.
    const uint8_t nal_type = size > 1 ? nal[0] & 31 : 0;
    if (nal_type != kNalSlice && nal_type != kNalIdr) {
        *error = "not a slice";
        return 0;
    }
    const size_t len = Nal_To_Rbsp(nal + 1, size - 1, scratch.rbsp_in, scratch.capacity);
    if (len == 0) {
        *error = "slice too large";
        return 0;
    }
    Bit_Reader r(scratch.rbsp_in, len);
    Parsed_Header h;
    *error = Parse_Header(ps, r, nal_type == kNalIdr, (nal[0] & 0x60) != 0, &h);
    if (*error != nullptr) return 0;
    const size_t stop = Rbsp_Stop_Bit(scratch.rbsp_in, len);
    // The header ran into the trailing bits, so the data range to copy would be negative.
    if (stop < h.data_from) {
        *error = "the encoder's slice is malformed";
        return 0;
    }

    Bit_Writer w(scratch.rbsp_out, scratch.capacity);
    // The NAL header byte goes through the bit writer too, so the scratch buffer holds the
    // complete unit before escaping.
    w.Bits(h.info.idr ? 0x65 : 0x41, 8);
    w.Ue(0);                     // first_mb_in_slice
    w.Ue(h.info.idr ? 7 : 5);    // slice_type: all slices of the picture I or P
    w.Ue(0);                     // pic_parameter_set_id
    // Only the low four bits go out: picture 17 after the IDR is written as 1.
    w.Bits(frame_num & 15u, 4);  // frame_num
    if (h.info.idr) w.Ue(h.idr_pic_id);
    w.Bits(0, 4);  // pic_order_cnt_lsb
    if (!h.info.idr) {
        w.Bit(true);              // num_ref_idx_active_override_flag
        w.Ue(h.active_refs - 1);  // num_ref_idx_l0_active_minus1
    }
    w.Copy(scratch.rbsp_in, h.keep_from, h.keep_to);
    // The absolute QP is kept, not the delta: an encoder base of 23 with delta 3 gives QP 26,
    // written here as 0.
    w.Se(h.info.qp - 26);  // slice_qp_delta against the client's pic_init_qp
    // The new header usually has another length, so the data lands at a different bit offset.
    // CAVLC data has no byte alignment, so it can be shifted freely; the old stop bit is left out
    // and Trailing_Bits writes a new one.
    w.Copy(scratch.rbsp_in, h.data_from, stop);
    w.Trailing_Bits();
    if (!w.Ok()) {
        *error = "slice too large";
        return 0;
    }
    // Emulation-prevention bytes must be worked out afresh, because the shifted bits form
    // different byte patterns from the encoder's.
    const size_t n = Rbsp_To_Nal(scratch.rbsp_out, w.Bytes(), out, capacity);
    if (n == 0) {
        *error = "slice too large";
        return 0;
    }
    // Filled only on success, and info may be null.
    if (info != nullptr) *info = h.info;
    return n;
}

}  // namespace vistrel::sim
