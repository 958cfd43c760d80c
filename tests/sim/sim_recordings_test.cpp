// The recorder's recordings: the default schedule computed here from its
// description (calendar from the standard library, not the recorder's own
// conversions), the range file, and the playback-bar answers built from it.
#include <cstdio>
#include <fstream>

#include "sim/cli_options.h"
#include "sim/recordings.h"
#include "sim_schedule_model.h"
#include "sim_session_fixture.h"

namespace vistrel::sim::testing {

namespace {

// The fixture's recorder is made at 2024-05-06 06:51:29, a Monday: its
// recordings run from 2024-04-07 00:00:00 (a Sunday) to the present.
const uint32_t kMade = At(2024, 5, 6, 6, 51, 29);

// Checks Word_At second by second on both sides of each edge of the default schedule, and holds
// Records to one rule: a second counts as recorded only when its word has a bit of 0x1F. Bit 0x20,
// the mark of the gap, lies outside that mask.
TEST(Recording_Schedule_Test, DefaultScheduleByDayGapAndCamera) {
    const Recording_Schedule s(Recording_Options{}, kMade);
    EXPECT_EQ(s.First_Day(), At(2024, 4, 7));
    struct Case {
        int channel;
        uint32_t t;
        uint16_t word;
        const char* what;
    };
    // Odd and even go by the day of the month, so 9 April has the gap from 02:00 to 04:00 and 10
    // April has none. Channels count from 0: index 15 is camera 16, and index 16 is past the last
    // camera.
    const Case cases[] = {
        {3, At(2024, 4, 6, 23, 59, 59), 0, "the day before the first day"},
        {3, At(2024, 4, 7), 0x01, "the first second of the first day"},
        {3, At(2024, 4, 9, 1, 59, 59), 0x01, "odd day, just before the gap"},
        {3, At(2024, 4, 9, 2), 0x20, "odd day, gap begins: overwritten, no recording"},
        {3, At(2024, 4, 9, 3, 59, 59), 0x20, "odd day, last second of the gap"},
        {3, At(2024, 4, 9, 4), 0x01, "odd day, after the gap"},
        {3, At(2024, 4, 10, 3), 0x01, "even day: no gap"},
        {3, At(2024, 4, 10, 12, 30), 0x03, "motion at noon"},
        {0, At(2024, 4, 10, 18, 5), 0x05, "alarm on camera 1"},
        {1, At(2024, 4, 10, 18, 5), 0x01, "no alarm on camera 2"},
        {15, At(2024, 4, 13, 10), 0, "camera 16 on a Saturday"},
        {15, At(2024, 4, 14, 23, 59, 59), 0, "camera 16 on a Sunday"},
        {15, At(2024, 4, 15), 0x01, "camera 16 on a Monday"},
        {15, At(2024, 4, 11, 3), 0x20, "camera 16 on an odd weekday keeps the gap"},
        {3, kMade, 0x01, "the present"},
        {3, kMade + 1, 0, "the future"},
        {16, At(2024, 4, 10, 10), 0, "no camera 17"},
    };
    // Both calls get kMade as the present, so the answers depend on the arguments and not on a
    // running clock.
    for (const Case& c : cases) {
        EXPECT_EQ(s.Word_At(c.channel, c.t, kMade), c.word) << c.what;
        EXPECT_EQ(s.Records(c.channel, c.t, kMade), (c.word & 0x1F) != 0) << c.what;
    }
    // Later, the recorder has gone on recording.
    EXPECT_TRUE(s.Records(3, kMade + 3600, kMade + 3600));
}

// Sweeps from two days before the first day to almost a day past the present, so the empty
// stretches at both ends are compared as well. Channel 0 has the alarm, 15 the free weekends, and
// 5 stands for a camera with neither.
TEST(Recording_Schedule_Test, AgreesWithTheModelOverEveryQuarterHour) {
    const Recording_Schedule s(Recording_Options{}, kMade);
    // The loop makes 9300 comparisons (3100 quarter hours on 3 channels). Counting the differences
    // gives one failure with a total instead of thousands of messages.
    int mismatches = 0;
    // The sweep starts at midnight, so each sample falls on a quarter hour, where the pieces of
    // the model begin and end (02:00, 04:00, 12:00, 13:00, 18:00, 18:15).
    for (uint32_t t = At(2024, 4, 5); t < kMade + 86400; t += 900)
        for (int ch : {0, 5, 15})
            if (s.Word_At(ch, t, kMade) != Model_Word(ch, t, kMade, kMade)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
}

// A search starts at t itself and returns a recorded second unchanged. Otherwise it gives the
// first recorded second ahead or the last one behind, and false when that direction holds nothing.
TEST(Recording_Schedule_Test, NearestRecordingInEachDirection) {
    const Recording_Schedule s(Recording_Options{}, kMade);
    struct Case {
        int channel;
        uint32_t t;
        bool forward;
        bool found;
        uint32_t expect;
        const char* what;
    };
    // From 02:30 in the gap of 9 April the two directions give 04:00:00 and 01:59:59, both inside
    // recordings. Camera 16 has to cross a whole weekend, from Saturday 13 April to Monday
    // 00:00:00 or back to Friday 23:59:59.
    const Case cases[] = {
        {3, At(2024, 4, 9, 2, 30), true, true, At(2024, 4, 9, 4), "out of the gap forwards"},
        {3, At(2024, 4, 9, 2, 30), false, true, At(2024, 4, 9, 1, 59, 59), "backwards"},
        {3, At(2024, 4, 10, 10), true, true, At(2024, 4, 10, 10), "a recorded second itself"},
        {15, At(2024, 4, 13, 10), true, true, At(2024, 4, 15), "camera 16: to Monday"},
        {15, At(2024, 4, 13, 10), false, true, At(2024, 4, 12, 23, 59, 59), "back to Friday"},
        {3, At(2024, 1, 1), true, true, At(2024, 4, 7), "before all: the first recording"},
        {3, At(2024, 4, 6), false, false, 0, "nothing before the first day"},
        {3, kMade + 10, true, false, 0, "nothing after the present"},
        {3, kMade + 10, false, true, kMade, "backwards from the future: the present"},
    };
    for (const Case& c : cases) {
        uint32_t f = 0;
        // A wrong return value ends the test here, because the second in f means something only
        // when the search succeeded.
        ASSERT_EQ(s.Nearest_Recorded(c.channel, c.t, c.forward, kMade, &f), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(f, c.expect) << c.what;
        }
    }
}

// As soon as the options hold ranges, the daily pattern no longer applies to any camera: seconds
// that the default schedule would record come out as 0.
TEST(Recording_Schedule_Test, RangeListReplacesThePattern) {
    Recording_Options o;
    // The two ranges overlap from 10:30 to 11:00. At 10:45 their kinds are combined by OR, 0x01 |
    // 0x02 = 0x03.
    o.ranges = {{2, At(2024, 5, 1, 10), At(2024, 5, 1, 11), 0x01},
                {2, At(2024, 5, 1, 10, 30), At(2024, 5, 1, 12), 0x02}};
    const Recording_Schedule s(o, kMade);
    // The default schedule would give 0x01 at this second, so the 0 shows that the pattern is
    // gone.
    EXPECT_EQ(s.Word_At(2, At(2024, 5, 1, 9, 59, 59), kMade), 0);
    EXPECT_EQ(s.Word_At(2, At(2024, 5, 1, 10, 45), kMade), 0x03) << "overlapping ranges";
    EXPECT_EQ(s.Word_At(2, At(2024, 5, 1, 12), kMade), 0) << "ends are exclusive";
    EXPECT_EQ(s.Word_At(3, At(2024, 5, 1, 10, 45), kMade), 0) << "other cameras have nothing";
    // A cell of 86400 seconds covers the whole day and gathers the kinds of both ranges, although
    // neither fills it.
    EXPECT_EQ(s.Cell_Word(2, At(2024, 5, 1), 86400, kMade), 0x03);
    uint32_t f = 0;
    // The later range ends at 12:00:00 exclusive, so going back from 12:30 the last recorded
    // second is 11:59:59.
    ASSERT_TRUE(s.Nearest_Recorded(2, At(2024, 5, 1, 12, 30), false, kMade, &f));
    EXPECT_EQ(f, At(2024, 5, 1, 11, 59, 59));
}

// Reads the range file through the command line first, then feeds the file reader one bad line at
// a time. Files count cameras from 1 and the parsed ranges count channels from 0.
TEST(Recording_Schedule_Test, RangeFileAndOptions) {
    const std::string path = ::testing::TempDir() + "recordings.txt";
    {
        // The inner block closes the stream, so the text is on disk before the parser opens the
        // file.
        std::ofstream f(path);
        f << "# camera from to kinds\n\n"
             "3 2024/05/01 10:00:00 2024/05/01 11:00:00\n"
             "16 2024/05/02 00:00:00 2024/05/03 00:00:00 0x6\n";
    }
    RecorderOptions o;
    bool help = false;
    std::string error;
    ASSERT_TRUE(
        Parse_Recorder_Args({"--recordings", path, "--recording-days", "7"}, &o, &help, &error))
        << error;
    // Four lines give two ranges: the remark and the empty line are skipped, and the range without
    // a kinds field is accepted.
    ASSERT_EQ(o.recordings.ranges.size(), 2u);
    EXPECT_EQ(o.recordings.days, 7);
    // This is the second range of the file. Its kinds were written in hexadecimal, 0x6, and its
    // end is the midnight that starts the next day.
    const Recording_Range& r = o.recordings.ranges[1];
    EXPECT_EQ(r.channel, 15) << "camera 16 is channel index 15";
    EXPECT_EQ(r.start, At(2024, 5, 2));
    EXPECT_EQ(r.end, At(2024, 5, 3));
    EXPECT_EQ(r.kinds, 6);

    struct Bad {
        const char* line;
        const char* reason;
    };
    // Each line breaks one rule. Where a reason is only the beginning of a message, the check
    // looks for that part, so the rest of the wording may change.
    const Bad bad[] = {
        {"0 2024/05/01 10:00:00 2024/05/01 11:00:00", "camera must be 1 to 16"},
        {"17 2024/05/01 10:00:00 2024/05/01 11:00:00", "camera must be 1 to 16"},
        {"3 2024/05/01 11:00:00 2024/05/01 10:00:00", "the end must come after the start"},
        {"3 2024/05/01 10:00:00", "expected CAMERA"},
        {"3 2024/05/01 10:00:00 2024/05/01 11:00:00 64", "kinds must be"},
        {"3 2024/05/01 10:00:00 2024/05/01 11:00:00 x", "kinds must be"},
    };
    // The same path is written over for each case, so the file holds only the remark and the bad
    // line.
    for (const Bad& b : bad) {
        {
            std::ofstream f(path);
            f << "# fine\n" << b.line << "\n";
        }
        std::vector<Recording_Range> out;
        // Without clearing, the text of an earlier case could satisfy the checks of this one.
        error.clear();
        EXPECT_FALSE(Read_Recording_File(path, &out, &error)) << b.line;
        // The bad line is the second in the file, after a remark, so the number in the message
        // must count remarks too.
        EXPECT_NE(error.find(path + ":2: "), std::string::npos) << error;
        EXPECT_NE(error.find(b.reason), std::string::npos) << error;
    }
    // A negative number of days and a file that does not exist both make the whole argument list
    // fail.
    EXPECT_FALSE(Parse_Recorder_Args({"--recording-days", "-1"}, &o, &help, &error));
    EXPECT_FALSE(Parse_Recorder_Args({"--recordings", path + ".none"}, &o, &help, &error));
    std::remove(path.c_str());
}

// --- PBBA answers, through a session -------------------------------------

struct Bar_Answer {
    // The first three come from the record's head (offsets 36, 40, 44), the others from the start
    // of its body (64 to 76). The field sum is what the answer states, to be compared with
    // data_sum, which is computed here.
    uint32_t kind, access, arg, start, end, body_len, sum;
    std::vector<uint16_t> cells;
    uint32_t data_sum;  // byte sum of the data as received
};

// Unpacks the PBBA records of an answer in their order. An answer without any gives an empty list,
// which is how the tests recognise a Read that was not served.
std::vector<Bar_Answer> Bars(const Parsed_Answer& a) {
    std::vector<Bar_Answer> out;
    for (const Answer_Record* r : a.with_tag("PBBA")) {
        EXPECT_TRUE(r->sum_ok);
        Bar_Answer b{};
        b.kind = r->word(36);
        b.access = r->word(40);
        b.arg = r->word(44);
        b.start = r->word(64);
        b.end = r->word(68);
        b.body_len = r->word(72);
        b.sum = r->word(76);
        // The record head takes 64 bytes and the fixed part of the body 72, so the cells begin at
        // byte 136, two bytes each with the low byte first.
        const size_t data = 64 + 72;
        EXPECT_GE(r->bytes.size(), data);
        for (size_t off = data; off + 2 <= r->bytes.size(); off += 2)
            b.cells.push_back(static_cast<uint16_t>(r->bytes[off] | r->bytes[off + 1] << 8));
        b.data_sum = byte_sum(r->bytes.data() + data, r->bytes.size() - data);
        out.push_back(b);
    }
    return out;
}

// Builds the Reads of a client and compares the answers with the model. The fixture's clock stands
// at kMade and these tests leave it there, so kMade serves the model both as the time the recorder
// was made and as the present.
class Bar_Test : public Session_Fixture {
protected:
    // Both tables are indexed by kind: seconds per cell, and cells on each side of the base. Kind
    // 7 has 24 half hours on each side, 48 cells or one day; kind 4 has 21 days on each side, 42
    // cells.
    static constexpr uint32_t kUnit[8] = {1, 60, 1440, 3600, 86400, 2592000, 31536000, 1800};
    static constexpr uint32_t kRange[8] = {270, 270, 270, 270, 21, 1, 1, 24};

    // A Read as the client sends it: the window around `time`.
    std::vector<uint8_t> Bar_Read(uint32_t kind, uint32_t channel, uint32_t time) {
        // The base is the start of the cell before the one that holds the time. For kind 7 at
        // 12:45, going back 30 minutes gives 12:15, cut down to 12:00, and the window runs from
        // 00:00 to 24:00. At 12:15 the base is 11:30 and the window starts at 23:30 the day
        // before.
        const uint32_t unit = kUnit[kind], base = (time - unit) / unit * unit;
        return Bar_Read_Window(kind, channel, base - unit * kRange[kind],
                               base + unit * kRange[kind]);
    }
    std::vector<uint8_t> Bar_Read_Window(uint32_t kind, uint32_t channel, uint32_t start,
                                         uint32_t end) {
        // Only the window is filled in; the length and sum words stay 0, as a Read brings no data.
        std::vector<uint8_t> body(72, 0);
        put32(body, 0, start);
        put32(body, 4, end);
        return client.Head(5, Record("PBBA", client.session, kind, 0, channel, 0, body));
    }
    // Checks an answer against the model: heads, check sum, every cell.
    void Expect_Follows_Schedule(const Bar_Answer& b, uint32_t kind, uint32_t channel,
                                 size_t cells) {
        EXPECT_EQ(b.kind, kind);
        EXPECT_EQ(b.access, 1u) << "a Write";
        EXPECT_EQ(b.arg, channel);
        // The count must be right before the loop below indexes the cells, hence the fatal check.
        ASSERT_EQ(b.cells.size(), cells);
        EXPECT_EQ(b.body_len, 72 + 2 * cells);
        EXPECT_EQ(b.sum, b.data_sum) << "byte sum of the data";
        const uint32_t unit = kUnit[kind];
        for (size_t i = 0; i < cells; ++i) {
            // A day cell takes 96 samples. The shortest piece, the alarm from 18:00 to 18:15,
            // lasts exactly one step of 900 seconds, so a sample always lands in it.
            uint16_t expect = 0;
            // The OR of the model over the cell, sampled finer than any piece.
            const uint32_t step = unit < 900 ? unit : 900;
            for (uint32_t t = b.start + static_cast<uint32_t>(i) * unit;
                 t < b.start + (i + 1) * unit; t += step)
                expect |= Model_Word(static_cast<int>(channel), t, kMade, kMade);
            EXPECT_EQ(b.cells[i], expect) << "kind " << kind << " cell " << i;
        }
    }
};

TEST_F(Bar_Test, DayBarMonthAndHourCellsFollowTheSchedule) {
    Connect();
    struct Case {
        uint32_t kind, channel, time;
        size_t cells;
        const char* what;
    };
    // The windows reach over the edges of the schedule. The month of 20 April runs from 29 March
    // to 10 May, past the first day and past the present. The hour bar has 540 cells, 1080 bytes
    // of data.
    const Case cases[] = {
        {7, 3, At(2024, 4, 9, 12, 15), 48, "half hours of an odd day: the gap is marked"},
        {7, 15, At(2024, 4, 13, 12, 15), 48, "camera 16 on a Saturday: nothing"},
        {7, 2, At(2024, 5, 6, 0, 15), 48, "the present day: nothing after now"},
        {4, 3, At(2024, 4, 20), 42, "the month around the first day"},
        {4, 15, At(2024, 5, 1, 12), 42, "camera 16: weekdays only"},
        {3, 0, At(2024, 4, 25, 12), 540, "hours: an answer above 1 KiB"},
    };
    for (const Case& c : cases) {
        const std::vector<Bar_Answer> bars = Bars(Exchange(Bar_Read(c.kind, c.channel, c.time)));
        ASSERT_EQ(bars.size(), 1u) << c.what;
        // The checks run inside a helper, so the trace is what names the failing case.
        SCOPED_TRACE(c.what);
        Expect_Follows_Schedule(bars[0], c.kind, c.channel, c.cells);
    }
}

TEST_F(Bar_Test, OddDaysSetBitFiveWithoutRecordings) {
    Connect();
    // 12:45 makes the day bar's window the day itself.
    const std::vector<Bar_Answer> day = Bars(Exchange(Bar_Read(7, 3, At(2024, 4, 9, 12, 45))));
    ASSERT_EQ(day.size(), 1u);
    ASSERT_EQ(day[0].start, At(2024, 4, 9));
    // Cells are half hours from midnight: 4 to 7 cover 02:00 to 04:00, and 24 starts at 12:00.
    for (size_t i = 4; i < 8; ++i) EXPECT_EQ(day[0].cells[i], 0x20) << "02:00-04:00, cell " << i;
    EXPECT_EQ(day[0].cells[24], 0x03) << "noon: regular and motion";
    const std::vector<Bar_Answer> month = Bars(Exchange(Bar_Read(4, 3, At(2024, 4, 20))));
    ASSERT_EQ(month.size(), 1u);
    int marked_with_recordings = 0;
    // A day cell of an odd day combines the gap with the recordings around it: 0x20 | 0x01 | 0x02
    // = 0x23. The window holds 15 such days, from 7 April to 5 May.
    for (uint16_t w : month[0].cells) marked_with_recordings += (w & 0x20) && (w & 0x1F);
    EXPECT_GT(marked_with_recordings, 10) << "odd days hold recordings and the mark";
}

// Exchange still demands an answer packet for each of these requests; only the PBBA record is left
// out of it. The last case asks for 5000 one-second cells, where a regular window of that kind has
// 540.
TEST_F(Bar_Test, ReadsWithoutAnAnswer) {
    Connect();
    const uint32_t t = At(2024, 4, 20);
    EXPECT_TRUE(Bars(Exchange(Bar_Read_Window(8, 0, t, t + 86400))).empty()) << "kind 8";
    EXPECT_TRUE(Bars(Exchange(Bar_Read_Window(7, 0, t, t))).empty()) << "empty window";
    EXPECT_TRUE(Bars(Exchange(Bar_Read_Window(7, 0, t + 1800, t))).empty()) << "reversed";
    EXPECT_TRUE(Bars(Exchange(Bar_Read_Window(0, 0, t, t + 5000))).empty()) << "too many cells";
    // The session goes on answering.
    EXPECT_EQ(Bars(Exchange(Bar_Read(7, 0, t))).size(), 1u);
}

// A Write of block 0x200 with use mode 1 makes the recorder send a PBBA Read of its own, for the
// month around the play time on the block's channel. The client's reply is then counted and
// compared with the window asked for.
TEST_F(Bar_Test, RecorderAsksForTheClientsWindowOnEnteringPlayback) {
    Connect();
    std::vector<uint8_t> block(64, 0);
    put32(block, 8, 2);                     // channel
    put32(block, 20, At(2024, 4, 20, 10));  // play_time
    const std::vector<Bar_Answer> asks =
        Bars(Exchange(client.Head(5, client.Icmd(2, 0x200, 1, block))));
    ASSERT_EQ(asks.size(), 1u);
    const Bar_Answer& ask = asks[0];
    EXPECT_EQ(ask.access, 0u) << "a Read";
    EXPECT_EQ(ask.kind, 4u);
    EXPECT_EQ(ask.arg, 2u);
    EXPECT_EQ(ask.end - ask.start, 42u * 86400);
    // The play time is 20 April 10:00. One day back, cut down to midnight, is 19 April, and 21
    // days before that is 29 March, by the same arithmetic as Bar_Read.
    EXPECT_EQ(ask.start, At(2024, 4, 19) - 21 * 86400) << "the window a client computes";
    // The client answers with that window as a Write without data.
    auto answer = [&](uint32_t start) {
        std::vector<uint8_t> body(72, 0);
        put32(body, 0, start);
        put32(body, 4, ask.end);
        put32(body, 8, 72);
        return client.Head(5, Record("PBBA", client.session, 4, 1, 2, 0, body));
    };
    Exchange(answer(ask.start));
    ASSERT_EQ(session->Info().bar_window_answers, 1u);
    EXPECT_EQ(session->Info().bar_window_mismatches, 0u);
    // A start one day late counts as an answer and as a mismatch, so the two counters move
    // separately.
    Exchange(answer(ask.start + 86400));
    EXPECT_EQ(session->Info().bar_window_answers, 2u);
    EXPECT_EQ(session->Info().bar_window_mismatches, 1u);
    // Further playback commands do not ask again.
    put32(block, 12, 1);
    EXPECT_TRUE(Bars(Exchange(client.Head(5, client.Icmd(2, 0x200, 1, block)))).empty());
}

}  // namespace
}  // namespace vistrel::sim::testing
