/*
 * Drives one libx264 encoder from I420 pictures to bare slice payloads. Open has to succeed before
 * Encode: it applies a preset, overrides it with fixed settings, then checks both the settings
 * libx264 reports and the parameter sets it writes. Encode hands over one picture per call and
 * expects its slices back from that same call. The payloads it returns point into libx264's own
 * buffers, so nothing is copied and the next call may overwrite them.
 */
#include "sim/video/x264_encoder.h"

#include <cstring>

#include "sim/video/live_video.h"

extern "C" {
#include <x264.h>
}

namespace vistrel::sim {
namespace {

// A NAL unit of x264's Annex B output without its start code.
Encoded_Nal Payload(const x264_nal_t& nal) {
    // Skips the zeros and the 1 of the start code, whether it is three or four bytes long: 00 00
    // 00 01 67 becomes a payload starting at 67. The NAL header byte of the units used here is
    // never zero, so the loop stops before the payload.
    const uint8_t* p = nal.p_payload;
    size_t n = static_cast<size_t>(nal.i_payload);
    while (n > 0 && *p == 0) {
        ++p;
        --n;
    }
    if (n > 0 && *p == 1) {
        ++p;
        --n;
    }
    return {p, n};
}

void Set_Params(x264_param_t& p, const Encoder_Setup& s) {
    p.i_threads = 1;
    p.b_sliced_threads = 0;
    p.i_lookahead_threads = 1;
    p.i_log_level = X264_LOG_NONE;
    p.i_width = s.width;
    p.i_height = s.height;
    p.i_csp = X264_CSP_I420;
    p.i_fps_num = static_cast<uint32_t>(s.fps);
    p.i_fps_den = 1;
    p.b_vfr_input = 0;
    p.i_keyint_max = s.key_interval;
    p.i_keyint_min = s.key_interval;
    p.i_scenecut_threshold = 0;
    p.b_intra_refresh = 0;
    p.b_open_gop = 0;
    p.i_bframe = 0;
    p.b_cabac = 0;
    p.i_frame_reference = 1;
    p.i_slice_count = 1;
    p.b_deblocking_filter = 1;
    p.i_deblocking_filter_alphac0 = 0;
    p.i_deblocking_filter_beta = 0;
    p.b_interlaced = 0;
    p.analyse.b_transform_8x8 = 0;
    p.analyse.i_weighted_pred = X264_WEIGHTP_NONE;
    p.analyse.b_weighted_bipred = 0;
    p.analyse.i_chroma_qp_offset = 0;
    p.analyse.b_psy = 0;  // psy-rd would move the chroma QP offset
    p.rc.i_rc_method = X264_RC_CRF;
    p.rc.f_rf_constant = static_cast<float>(s.crf);
    // The refill rate is never below the buffer size, so an empty buffer refills within a second.
    // The defaults give 6000 kbit/s for 1600 kbit, about 0.27 s.
    p.rc.i_vbv_max_bitrate = s.max_kbit_s > s.vbv_kbit ? s.max_kbit_s : s.vbv_kbit;
    p.rc.i_vbv_buffer_size = s.vbv_kbit;
    p.rc.i_lookahead = 0;
    p.rc.b_mb_tree = 0;
    // Key frames then come without SPS and PPS, which is why Open fetches these once into
    // headers_.
    p.b_repeat_headers = 0;
    // Payload relies on start codes; with this at 0 each NAL unit would begin with a length field
    // instead.
    p.b_annexb = 1;
    p.b_aud = 0;
}

}  // namespace

X264_Encoder::~X264_Encoder() {
    if (enc_ != nullptr) x264_encoder_close(enc_);
}

const char* X264_Encoder::Open(const Encoder_Setup& setup) {
    // Whole macroblocks need no cropping in the SPS, and the size comparison at the end of Open
    // can be exact: 704 x 576 is 44 x 36 macroblocks.
    if (setup.width <= 0 || setup.height <= 0 || setup.width % 16 != 0 || setup.height % 16 != 0)
        return "picture size must be a multiple of 16";
    if (setup.fps <= 0 || setup.key_interval <= 0) return "bad frame rate or key interval";
    if (setup.crf < 1 || setup.crf > 51 || setup.vbv_kbit <= 0) return "bad rate control settings";
    x264_param_t p;
    // Set_Params puts back every coding tool a preset may change; the
    // presets differ in how hard the encoder searches.
    const char* preset = setup.fastest ? "ultrafast" : "veryfast";
    if (x264_param_default_preset(&p, preset, "zerolatency") < 0)
        return "libx264 has no such preset";
    Set_Params(p, setup);
    enc_ = x264_encoder_open(&p);
    if (enc_ == nullptr) return "libx264 refused the settings";

    // Read back what the encoder really uses: presets may move settings.
    x264_param_t used;
    x264_encoder_parameters(enc_, &used);
    if (used.analyse.i_chroma_qp_offset != 0) return "libx264 moved the chroma QP offset";
    if (used.i_bframe != 0 || used.b_cabac || used.analyse.b_transform_8x8)
        return "libx264 uses coding tools the client's parameter sets exclude";

    x264_nal_t* nals = nullptr;
    int count = 0;
    if (x264_encoder_headers(enc_, &nals, &count) < 0) return "libx264 gave no headers";
    for (int i = 0; i < count; ++i) {
        // libx264 also puts an SEI unit among its headers, which is left out here.
        if (nals[i].i_type != NAL_SPS && nals[i].i_type != NAL_PPS) continue;
        const Encoded_Nal n = Payload(nals[i]);
        if (const char* err = Parse_Param_Set(n.data, n.size, &ps_)) return err;
        // Parsing takes the stripped payload, but headers_ keeps the start codes so that it
        // remains an Annex B stream.
        headers_.insert(headers_.end(), nals[i].p_payload, nals[i].p_payload + nals[i].i_payload);
    }
    if (const char* err = Check_Param_Sets(ps_)) return err;
    if (ps_.width_mb * 16 != static_cast<uint32_t>(setup.width) ||
        ps_.height_mb * 16 != static_cast<uint32_t>(setup.height))
        return "libx264's SPS has another picture size";
    return nullptr;
}

int X264_Encoder::Encode(const I420_Picture& pic, bool force_idr, Encoded_Nal* slices,
                         int max_slices, bool* idr, const char** error) {
    *error = nullptr;
    if (enc_ == nullptr) {
        *error = "encoder not open";
        return -1;
    }
    x264_picture_t in, out;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    // x264 copies the planes into its own frame; it never writes to them.
    in.img.plane[0] = const_cast<uint8_t*>(pic.y.data());
    in.img.plane[1] = const_cast<uint8_t*>(pic.u.data());
    in.img.plane[2] = const_cast<uint8_t*>(pic.v.data());
    in.img.i_stride[0] = pic.width;
    in.img.i_stride[1] = pic.width / 2;
    in.img.i_stride[2] = pic.width / 2;
    // AUTO still yields an IDR picture when the key interval runs out, so *idr is taken from the
    // output type and not from force_idr.
    in.i_type = force_idr ? X264_TYPE_IDR : X264_TYPE_AUTO;
    in.i_pts = pts_++;

    x264_nal_t* nals = nullptr;
    int count = 0;
    const int bytes = x264_encoder_encode(enc_, &nals, &count, &in, &out);
    // Zero bytes means the picture was buffered. That counts as an error because the caller would
    // otherwise pair later slices with the wrong picture.
    if (bytes <= 0) {
        *error = bytes < 0 ? "libx264 failed to encode" : "libx264 held the picture back";
        return -1;
    }
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // Other units, such as SEI, are dropped and do not count towards max_slices.
        if (nals[i].i_type != NAL_SLICE && nals[i].i_type != NAL_SLICE_IDR) continue;
        if (n == max_slices) {
            *error = "libx264 wrote too many slices";
            return -1;
        }
        slices[n++] = Payload(nals[i]);
    }
    *idr = out.i_type == X264_TYPE_IDR;
    return n;
}

}  // namespace vistrel::sim
