// Movies written from the simulated recorder's units, opened by a real
// player: ffprobe must see the streams and figures, ffmpeg must decode
// every frame without a single error.
#include <gtest/gtest.h>

#include "core/A_Function.h"
#include "movie/movie_fixture.h"

namespace vistrel {
namespace {

using namespace vistrel::testing;

// Each case is a whole run: a simulated recording is written through a QT_Writer into a fresh
// file, and ffprobe and ffmpeg then judge that file. The case carries the recording and the two
// figures a player must report, while size, length and audio are checked against the recording
// itself. The small builders below take a recording by value and hand back a changed copy, so they
// can be nested, as in audio on top of a gap.
struct Player_Case {
    const char* name;
    Recording r;
    uint32_t frames;   // samples in the file, skips included
    const char* rate;  // r_frame_rate
};

class QtPlayer : public ::testing::TestWithParam<Player_Case> {};

TEST_P(QtPlayer, OpensAndDecodesEveryFrame) {
    const Player_Case& c = GetParam();
    const auto path = Movie_Temp_Dir(c.name) / "f.mov";
    ASSERT_TRUE(Create_Empty(path));
    QT_Writer w;
    Recording r = c.r;
    // The start is set here and not in the case, because the text checks at the end expect
    // captions from 10:00:00 on. The end lies an hour later, so it cuts none of these recordings
    // of a few seconds.
    r.start = Time_To_Stamp({2024, 5, 6, 10, 0, 0});
    INet_BackUp_Init(w, path.c_str(), r.start, r.start + 3600, nullptr);
    EXPECT_EQ(Write_Recording(w, r), 0);
    ASSERT_EQ(w.write_failed, 0);
    EXPECT_EQ(w.QTI.frame_count, c.frames);

    const std::string report = Probe(path);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(Probe_Value(report, "streams.stream.0.codec_name"), "h264") << report;
    EXPECT_EQ(Probe_Value(report, "streams.stream.0.width"), std::to_string(r.width));
    EXPECT_EQ(Probe_Value(report, "streams.stream.0.height"), std::to_string(r.height));
    EXPECT_EQ(Probe_Value(report, "streams.stream.0.r_frame_rate"), c.rate);
    EXPECT_EQ(Probe_Value(report, "streams.stream.0.nb_frames"), std::to_string(c.frames));
    const double duration = std::stod(Probe_Value(report, "streams.stream.0.duration"));
    // One frame of tolerance: 150 frames at 25 a second must last 6 s, give or take 0.04 s.
    EXPECT_NEAR(duration, double(c.frames) / r.fps, 1.0 / r.fps);
    // Text and audio may stand in either order behind the video, so both places are searched and
    // the flags remember what was found.
    bool text = false, audio = false;
    for (int i = 1; i <= 2; ++i) {
        const std::string s = "streams.stream." + std::to_string(i) + ".";
        const std::string type = Probe_Value(report, s + "codec_type");
        if (type == "subtitle") text = true;
        if (type == "audio") {
            audio = true;
            EXPECT_EQ(Probe_Value(report, s + "codec_name"), "pcm_u8");
            EXPECT_EQ(Probe_Value(report, s + "sample_rate"), "8000");
            EXPECT_EQ(Probe_Value(report, s + "channels"), "1");
        }
    }
    EXPECT_TRUE(text) << report;
    // Compared both ways: a recording without sound must not get an audio stream either.
    EXPECT_EQ(audio, r.audio) << report;

    const Run_Result decode =
        testing::Run("ffmpeg -nostdin -v error -i '" + path.string() + "' -f null -");
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.output, "");
    // This count comes from decoding, whereas nb_frames above is the figure the file states about
    // itself.
    const Run_Result count = testing::Run(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames -of csv=p=0 '" +
        path.string() + "'");
    EXPECT_EQ(count.output, std::to_string(c.frames) + "\n");
    // First and last text samples: the first and last second of the recording.
    const std::vector<uint8_t> file = Read_File(path);
    // Text_Pos_Buf holds offsets from the start of the file; the 2 bytes skipped are the length
    // before the text.
    auto text_at = [&](uint32_t i) {
        return std::string(reinterpret_cast<const char*>(file.data() + w.Text_Pos_Buf[i] + 2), 19);
    };
    EXPECT_EQ(text_at(0), "2024/05/06 10:00:00");
    char last[32];
    // A recording of 4 seconds ends with the caption 10:00:03. The format fills in the seconds
    // only, so a case must stay within one minute.
    std::snprintf(last, sizeof last, "2024/05/06 10:00:%02u", r.seconds - 1);
    EXPECT_EQ(text_at(w.QTI.text_count - 1), last);
}

Recording Rec(int w, int h, int fps, uint32_t seconds) {
    Recording r;
    r.width = w, r.height = h, r.fps = fps, r.seconds = seconds;
    return r;
}

// The gap does not lower the expected count: 6 s at 25 a second with seconds missing from 2 to 4
// are still 150 samples, as skip samples take the empty places.
Recording With_Gap(Recording r, uint32_t from, uint32_t to) {
    r.gap_from = from, r.gap_to = to;
    return r;
}

Recording With_Audio(Recording r) {
    r.audio = true;
    return r;
}

// Units of 257 blocks carry len_word bytes 00 00 01 01 in their frame head,
// which a player reads as a start code followed by a slice.
Recording With_Start_Code_In_Head(Recording r) {
    r.pad_blocks = 0x0101;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Movies, QtPlayer,
    ::testing::Values(Player_Case{"ntsc", Rec(704, 480, 30, 4), 120, "30/1"},
                      Player_Case{"pal_audio", With_Audio(Rec(704, 576, 25, 4)), 100, "25/1"},
                      Player_Case{"cif_gap", With_Gap(Rec(352, 288, 25, 6), 2, 4), 150, "25/1"},
                      Player_Case{"ntsc_gap_audio",
                                  With_Audio(With_Gap(Rec(704, 480, 30, 5), 1, 3)), 150, "30/1"},
                      Player_Case{"start_code_in_head",
                                  With_Start_Code_In_Head(Rec(352, 288, 25, 3)), 75, "25/1"}),
    [](const ::testing::TestParamInfo<Player_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vistrel
