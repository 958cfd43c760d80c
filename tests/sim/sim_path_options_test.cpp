// The recorder's options for the client's less travelled paths, as the
// command line gives them.
#include <gtest/gtest.h>

#include "sim/cli_options.h"

namespace vistrel::sim::testing {
namespace {

// The arguments go in as one vector, so options that stand alone and options that take the
// following argument as their value are parsed side by side.
TEST(Sim_Path_Options, ParsesEveryPathOption) {
    RecorderOptions o;
    bool help = true;
    std::string error;
    ASSERT_TRUE(
        Parse_Recorder_Args({"--restart-numbering", "--kind-3", "--slot-16", "--stamp-correction",
                             "3600", "--answer-pieces", "1500:2", "--end-session-after", "40"},
                            &o, &help, &error))
        << error;
    EXPECT_TRUE(o.restart_numbering);
    EXPECT_TRUE(o.answer_kind_3);
    EXPECT_TRUE(o.live_slot_16);
    EXPECT_EQ(o.stamp_correction, 3600u);
    // The value 1500:2 is split at the colon into bytes per piece and the gap in milliseconds.
    EXPECT_EQ(o.answer_piece_bytes, 1500u);
    EXPECT_EQ(o.answer_piece_gap_ms, 2);
    EXPECT_EQ(o.end_session_after_units, 40u);
    // An option not given leaves -1, since 0 would be a real time of day, midnight.
    EXPECT_EQ(o.size_change_at, -1);
}

TEST(Sim_Path_Options, SizeChangeAndBackupSilence) {
    RecorderOptions o;
    bool help = false;
    std::string error;
    ASSERT_TRUE(Parse_Recorder_Args(
        {"--size-change", "09:05:08=352x288", "--fault", "backup-silence:250"}, &o, &help, &error))
        << error;
    // The time of day is kept as seconds since midnight: 32400 + 300 + 8 = 32708.
    EXPECT_EQ(o.size_change_at, 9 * 3600 + 5 * 60 + 8);
    EXPECT_EQ(o.size_change_width, 352);
    EXPECT_EQ(o.size_change_height, 288);
    EXPECT_EQ(o.fault.kind, FaultKind::kBackupSilence);
    EXPECT_EQ(o.fault.value, 250u);
    // The fault's value is a threshold that counts as reached at equality: 249 is not yet silent,
    // 250 is. A default FaultMode stays unsilent even at 1000000.
    EXPECT_FALSE(Fault_Backup_Silent(o.fault, 249));
    EXPECT_TRUE(Fault_Backup_Silent(o.fault, 250));
    EXPECT_FALSE(Fault_Backup_Silent(FaultMode{}, 1000000));
}

TEST(Sim_Path_Options, RefusesBadValues) {
    // Hour 24 is past the end of a day, and 10:0:00 lacks a digit.
    const std::vector<std::vector<std::string>> bad = {
        {"--answer-pieces", "1500"},           {"--answer-pieces", "0:1"},
        {"--end-session-after", "0"},          {"--stamp-correction", "-1"},
        {"--size-change", "24:00:00=352x288"}, {"--size-change", "10:00:00"},
        {"--size-change", "10:0:00=352x288"},  {"--size-change", "10:00:00=350x288"},
        {"--fault", "backup-silence"},         {"--fault", "backup-silence:-1"}};
    for (const auto& args : bad) {
        RecorderOptions o;
        bool help = false;
        std::string error;
        EXPECT_FALSE(Parse_Recorder_Args(args, &o, &help, &error)) << args[0] << " " << args[1];
        // The message has to name the option at fault, so args[0] must occur in it.
        EXPECT_NE(error.find(args[0]), std::string::npos);
    }
}

}  // namespace
}  // namespace vistrel::sim::testing
