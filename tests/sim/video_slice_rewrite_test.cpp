// The rewrite of libx264's slices into the recorder's slice form, on small
// hand-made slices whose every bit is known, and the parameter sets it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/video/bit_stream.h"
#include "sim/video/live_video.h"
#include "sim/video/slice_rewrite.h"
#include "video_client_decoder.h"

namespace vistrel::sim {
namespace {

using test::Bits_Of;

// A PPS in the client's layout with the given middle part (after the two
// ids) replaced, to vary one field at a time.
std::vector<uint8_t> Pps(const std::string& fields) {
    return Bits_Of(("01101000 1 1 " + fields).c_str());
}

const char* kClientPpsFields = "0 0 1 00100 00100 0 00 1 1 1 0 0 0 1";

TEST(VideoParamSets, TheClientsOwnParameterSetsReadAsItsLayoutSays) {
    Encoder_Param_Sets ps;
    const std::vector<uint8_t> sps = test::Client_Sps(44, 36), pps = test::Client_Pps();
    ASSERT_EQ(Pps(kClientPpsFields), pps);
    ASSERT_EQ(Parse_Param_Set(sps.data(), sps.size(), &ps), nullptr);
    ASSERT_EQ(Parse_Param_Set(pps.data(), pps.size(), &ps), nullptr);
    EXPECT_EQ(Check_Param_Sets(ps), nullptr);
    EXPECT_EQ(ps.log2_max_frame_num, 4u);
    EXPECT_EQ(ps.poc_type, 0u);
    EXPECT_EQ(ps.log2_max_poc_lsb, 4u);
    EXPECT_EQ(ps.width_mb, 44u);
    EXPECT_EQ(ps.height_mb, 36u);
    EXPECT_EQ(ps.num_ref_idx_l0_default, 4u);
    EXPECT_EQ(ps.pic_init_qp, 26);
    EXPECT_FALSE(ps.deblocking_control_present);
}

// What the encoder is set up to write: the features the client's parameter
// sets exclude are off, and the rest the rewrite absorbs.
TEST(VideoParamSets, TheEncodersParameterSetsAreOnesTheRewriteCanAbsorb) {
    Live_Video video(16, 704, 576, 25, 25);
    ASSERT_TRUE(video.Ok()) << video.Error();
    const std::vector<uint8_t>& h = video.Encoder_Headers();
    Encoder_Param_Sets ps;
    int sets = 0;
    for (size_t i = 0; i + 4 <= h.size(); ++i) {
        if (h[i] != 0 || h[i + 1] != 0 || h[i + 2] != 1) continue;
        size_t end = i + 3;
        while (end + 3 <= h.size() && !(h[end] == 0 && h[end + 1] == 0 && h[end + 2] <= 1)) ++end;
        if (end + 3 > h.size()) end = h.size();
        ASSERT_EQ(Parse_Param_Set(&h[i + 3], end - i - 3, &ps), nullptr);
        ++sets;
    }
    EXPECT_EQ(sets, 2);
    EXPECT_EQ(Check_Param_Sets(ps), nullptr);
    EXPECT_FALSE(ps.cabac);
    EXPECT_EQ(ps.chroma_qp_offset, 0);
    EXPECT_EQ(ps.num_ref_idx_l0_default, 1u);
    EXPECT_EQ(ps.width_mb, 44u);
    EXPECT_EQ(ps.height_mb, 36u);
}

TEST(VideoParamSets, FeaturesOutsideTheClientsSetsAreRefused) {
    Encoder_Param_Sets base;
    const std::vector<uint8_t> sps = test::Client_Sps(44, 36);
    ASSERT_EQ(Parse_Param_Set(sps.data(), sps.size(), &base), nullptr);
    struct Case {
        const char* what;
        const char* fields;
    };
    const Case cases[] = {
        {"CABAC", "1 0 1 00100 00100 0 00 1 1 1 0 0 0 1"},
        {"weighted prediction", "0 0 1 00100 00100 1 00 1 1 1 0 0 0 1"},
        {"chroma QP offset 2", "0 0 1 00100 00100 0 00 1 1 00100 0 0 0 1"},
        {"constrained intra", "0 0 1 00100 00100 0 00 1 1 1 0 1 0 1"},
        {"redundant pictures", "0 0 1 00100 00100 0 00 1 1 1 0 0 1 1"},
        {"slice groups", "0 0 010 1 00100 00100 0 00 1 1 1 0 0 0 1"},
        {"8x8 transform", "0 0 1 00100 00100 0 00 1 1 1 0 0 0 1 0 1"},
    };
    for (const Case& c : cases) {
        Encoder_Param_Sets ps = base;
        const std::vector<uint8_t> pps = Pps(c.fields);
        const char* err = Parse_Param_Set(pps.data(), pps.size(), &ps);
        if (err == nullptr) err = Check_Param_Sets(ps);
        EXPECT_NE(err, nullptr) << c.what;
    }
    Encoder_Param_Sets none;
    EXPECT_NE(Check_Param_Sets(none), nullptr);
    const uint8_t sei[] = {0x06, 0x05, 0x01, 0x80};
    EXPECT_NE(Parse_Param_Set(sei, sizeof sei, &none), nullptr);
}

// Parameter sets like libx264's: 5-bit frame_num, POC type 2, deblocking
// control present, pic_init_qp 30, one reference by default.
Encoder_Param_Sets X264_Like() {
    Encoder_Param_Sets ps;
    ps.log2_max_frame_num = 5;
    ps.poc_type = 2;
    ps.frame_mbs_only = true;
    ps.width_mb = 44;
    ps.height_mb = 36;
    ps.have_sps = true;
    ps.num_slice_groups = 1;
    ps.num_ref_idx_l0_default = 1;
    ps.pic_init_qp = 30;
    ps.deblocking_control_present = true;
    ps.have_pps = true;
    return ps;
}

struct Rewrite_Out {
    size_t size = 0;
    const char* error = nullptr;
    Slice_Info info;
    std::vector<uint8_t> rbsp;  // the result without emulation prevention
};

Rewrite_Out Rewrite(const Encoder_Param_Sets& ps, const std::vector<uint8_t>& rbsp,
                    uint32_t frame_num, size_t capacity = 1024) {
    std::vector<uint8_t> nal(rbsp.size() * 2 + 8), in(4096), out_rbsp(4096), out(capacity);
    const size_t n = Rbsp_To_Nal(rbsp.data(), rbsp.size(), nal.data(), nal.size());
    const Slice_Scratch scratch{in.data(), out_rbsp.data(), in.size()};
    Rewrite_Out r;
    r.size = Rewrite_Slice(ps, nal.data(), n, frame_num, scratch, out.data(), out.size(), &r.info,
                           &r.error);
    if (r.size > 0) {
        r.rbsp.resize(r.size);
        r.rbsp.resize(Nal_To_Rbsp(out.data(), r.size, r.rbsp.data(), r.rbsp.size()));
        // What goes out never contains 00 00 00, 00 00 01 or 00 00 02.
        for (size_t i = 0; i + 2 < r.size; ++i)
            EXPECT_FALSE(out[i] == 0 && out[i + 1] == 0 && out[i + 2] <= 2) << "at " << i;
    }
    return r;
}

// Slice data bits of both fixtures, with a long run of zeros so that the
// result needs emulation prevention wherever it lands.
#define DATA_BITS "1011 0011 1 0000 0000 0000 0000 0000 0000 1 0000 0000 0000 0000 0000 1 11"

TEST(VideoSliceRewrite, PSliceGetsTheRecordersHeader) {
    const std::vector<uint8_t> in = Bits_Of(
        "01000001"            // nal_ref_idc 2, type 1
        " 1 00110 1 00011"    // first_mb 0, slice_type 5, pps 0, frame_num 3 (5 bits)
        " 0"                  // num_ref_idx_active_override_flag: the default single reference
        " 0 0"                // ref_pic_list_modification_flag_l0, adaptive marking
        " 00101"              // slice_qp_delta -2: QP 28
        " 1 1 1"              // deblocking idc 0, offsets 0 and 0
        " " DATA_BITS " 1");  // slice data, stop bit
    const Rewrite_Out r = Rewrite(X264_Like(), in, 7);
    ASSERT_NE(r.size, 0u) << r.error;
    EXPECT_EQ(r.rbsp, Bits_Of("01000001"
                              " 1 00110 1 0111 0000"  // ..., frame_num 7 (4 bits), POC lsb 0
                              " 1 1"                  // override 1, one reference
                              " 0 0"                  // kept as written
                              " 00100"                // slice_qp_delta +2 against 26
                              " " DATA_BITS " 1"));
    EXPECT_FALSE(r.info.idr);
    EXPECT_EQ(r.info.frame_num, 3u);
    EXPECT_EQ(r.info.qp, 28);
}

TEST(VideoSliceRewrite, IdrSliceKeepsItsIdAndMarking) {
    const std::vector<uint8_t> in = Bits_Of(
        "01100101"                // nal_ref_idc 3, type 5
        " 1 0001000 1 00000 010"  // first_mb 0, slice_type 7, pps 0, frame_num 0, idr_pic_id 1
        " 1 0"                    // no_output_of_prior_pics 1, long_term_reference 0
        " 0001000"                // slice_qp_delta +4: QP 34
        " 1 1 1"                  // deblocking idc 0, offsets 0 and 0
        " " DATA_BITS " 1");
    const Rewrite_Out r = Rewrite(X264_Like(), in, 0);
    ASSERT_NE(r.size, 0u) << r.error;
    EXPECT_EQ(r.rbsp, Bits_Of("01100101"
                              " 1 0001000 1 0000 010 0000"  // frame_num 0, idr_pic_id 1, POC lsb 0
                              " 1 0"
                              " 000010000"  // slice_qp_delta +8 against 26
                              " " DATA_BITS " 1"));
    EXPECT_TRUE(r.info.idr);
    EXPECT_EQ(r.info.qp, 34);
}

// A P slice with a second reference and reordering keeps its count and its
// reordering commands; POC type 0 fields of the encoder are dropped.
TEST(VideoSliceRewrite, ReferenceCountAndListCommandsAreCarriedOver) {
    Encoder_Param_Sets ps = X264_Like();
    ps.poc_type = 0;
    ps.log2_max_poc_lsb = 6;
    const std::vector<uint8_t> in = Bits_Of(
        "01000001 1 00110 1 00011"
        " 001010"               // pic_order_cnt_lsb 10 (6 bits)
        " 1 010"                // override: two references
        " 1 1 1 011 011 00100"  // reordering: idc 0 diff 0, idc 2 long-term 2, idc 3
        " 0"                    // adaptive marking 0
        " 1"                    // slice_qp_delta 0: QP 30
        " 1 1 1 " DATA_BITS " 1");
    const Rewrite_Out r = Rewrite(ps, in, 2);
    ASSERT_NE(r.size, 0u) << r.error;
    EXPECT_EQ(r.rbsp, Bits_Of("01000001 1 00110 1 0010 0000 1 010"
                              " 1 1 1 011 011 00100 0"
                              " 0001000 " DATA_BITS " 1"));  // slice_qp_delta +4
}

TEST(VideoSliceRewrite, SlicesItCannotExpressAreRefused) {
    struct Case {
        const char* what;
        const char* bits;
        const char* reason;  // part of the error text
    };
    const Case cases[] = {
        {"deblocking offset", "01000001 1 00110 1 00011 0 0 0 1 1 010 1 " DATA_BITS " 1",
         "deblocking"},
        {"deblocking off", "01000001 1 00110 1 00011 0 0 0 1 010 " DATA_BITS " 1", "deblocking"},
        {"second slice", "01000001 00110 00110 1 00011 0 0 0 1 1 1 1 " DATA_BITS " 1",
         "more than one slice"},
        {"B slice", "01000001 1 00111 1 00011 0 0 0 0 1 1 1 1 " DATA_BITS " 1", "neither I nor P"},
        {"non-reference", "00000001 1 00110 1 00011 0 0 1 1 1 1 " DATA_BITS " 1", "non-reference"},
        {"P slice in an IDR", "01100101 1 00110 1 00000 1 0 0 0 0 1 1 1 1 " DATA_BITS " 1", "IDR"},
        {"I slice outside an IDR", "01000001 1 0001000 1 00011 0 0 1 1 1 1 " DATA_BITS " 1", "IDR"},
        {"not a slice", "00000110 00000101 00000001 1", "not a slice"},
        {"truncated", "01000001 1 00110 1 0", "malformed"},
    };
    for (const Case& c : cases) {
        const Rewrite_Out r = Rewrite(X264_Like(), Bits_Of(c.bits), 1);
        EXPECT_EQ(r.size, 0u) << c.what;
        ASSERT_NE(r.error, nullptr) << c.what;
        EXPECT_NE(std::string(r.error).find(c.reason), std::string::npos)
            << c.what << ": " << r.error;
    }
    // A result larger than the room given is refused, not cut.
    const std::vector<uint8_t> ok =
        Bits_Of("01000001 1 00110 1 00011 0 0 0 1 1 1 1 " DATA_BITS " 1");
    ASSERT_NE(Rewrite(X264_Like(), ok, 1).size, 0u);
    const Rewrite_Out r = Rewrite(X264_Like(), ok, 1, 6);
    EXPECT_EQ(r.size, 0u);
    EXPECT_NE(r.error, nullptr);
}

}  // namespace
}  // namespace vistrel::sim
