/*
 * Exercises the PBBA exchange in both directions: the client's window requests, the recorder's
 * answers to them, and the recorder's own requests. A request stores its window per kind in the
 * first pivot record; an answer with write access is judged against that stored window before its
 * 16-bit cells become day or month flags and the panel is marked for repaint. The answer builder
 * reads the same stored window, so a test must ask before it builds a fitting answer. Taking the
 * queue empties it, which lets later checks see only what an arriving record caused.
 */
#include "services/pbba_command_service.h"

#include <gtest/gtest.h>

#include "services/services_fixture.h"

namespace vistrel {
namespace {

using testing::Bytes;
using testing::Record;
using testing::ServicesTest;

constexpr uint32_t kSession = ServicesTest::kSession;

// How an answer differs from the one a correct recorder sends.
struct Misfit {
    // The two overrides are 64-bit so that -1 stays distinct from every 32-bit word a record can
    // carry, zero included.
    int64_t length_word = -1;  // the body length word, -1 as it should be
    int64_t sum = -1;          // the data sum, -1 as it should be
    uint32_t access = kPbbaWrite;
    uint32_t session = kSession;
    uint32_t channel = 3;
    int32_t shift = 0;  // seconds the window is moved by
};

// Asks as the client and builds the recorder's side by hand, so a test can spoil one field of an
// otherwise correct answer.
class PbbaTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        PBBA_Init(f.e);
    }
    // The client asks for a kind's window around a time, for channel 3.
    void Ask(uint32_t kind, uint32_t channel = 3) {
        // For the day kind, time 200000 lies in the half hour starting at 199800; the base is the
        // one before, 198000, and the window runs from 154800 to 241200.
        PBBA_Command_Write_Ctrl(f.e, kSession, kind, kPbbaRead, channel, 200000);
        Take_Queued();
    }
    UI_MAIN_DOING_STRUCT_H& d = f.e.UI_Main_Doing;
    // A PBBA record: sub-head, then the 72-byte body head and the cell words, for
    // the window the client last asked for of that kind.
    Bytes Answer(uint32_t kind, const std::vector<uint16_t>& cells, const Misfit& m = {}) {
        // The placeholder window serves kinds outside the request table, such as 9, which would
        // otherwise index past its end.
        PBBA_WINDOW_STRUCT_H w{1000, 2000};
        if (kind < kPbbaKinds) w = f.e.pbba.pbba_pivot[0].request[kind];
        Bytes b(32 + 72 + 2 * cells.size(), 0);
        put_u32le(&b[0], m.session);
        put_u32le(&b[4], kind);
        put_u32le(&b[8], m.access);
        put_u32le(&b[12], m.channel);
        // The shift is added modulo 2^32, so a negative one moves the window back: -86400 gives
        // the day before. Both ends move together and the length of the window stays the same.
        put_u32le(&b[32], w.start + static_cast<uint32_t>(m.shift));
        put_u32le(&b[36], w.end + static_cast<uint32_t>(m.shift));
        for (size_t i = 0; i < cells.size(); ++i) put_u16le(&b[104 + 2 * i], cells[i]);
        // This inner sum covers the cells alone, while the record's head sum is taken over the
        // finished body. A false length or data sum is therefore still wrapped in a valid record,
        // and only the check under test can reject it.
        const uint32_t data_sum = Check_Sum_Process(&b[104], 2 * cells.size());
        // The length word counts the 72-byte head as well as the cells: 48 cells give 72 + 96 =
        // 168.
        put_u32le(&b[40], m.length_word < 0 ? static_cast<uint32_t>(72 + 2 * cells.size())
                                            : static_cast<uint32_t>(m.length_word));
        put_u32le(&b[44], m.sum < 0 ? data_sum : static_cast<uint32_t>(m.sum));
        return Record(kPbbaTag, b);
    }
};

// One cell is subtracted before rounding down to a whole cell. For kind 7 at 180900 that is
// 179100, rounded to 178200, then 43200 seconds either way: 135000 to 221400, or 48 half hours.
// Subtracting first is also what makes time 100 wrap to the last whole cell; its window end wraps
// again, to 39704.
TEST(PbbaWindow, CellsBeforeTheTimeAndTheirReachOnBothSides) {
    struct Case {
        uint32_t kind, time, start, end;
    } const cases[] = {
        // Half an hour past a cell start: the base is the cell before.
        {7, 1800 * 100 + 900, 1800 * 99 - 43200, 1800 * 99 + 43200},
        // An exact multiple of a day: one day earlier.
        {4, 86400 * 300, 86400 * 299 - 21 * 86400, 86400 * 299 + 21 * 86400},
        // A day request at 12:30 covers that day's 48 half hours.
        {7, 86400 * 10 + 45000, 86400 * 10, 86400 * 11},
        // Unsigned arithmetic: a time inside the first cell wraps to the
        // last whole cell below 2^32 (2386091 x 1800).
        {7, 100, 4294963800u - 43200u, 4294963800u + 43200u},
        {0, 5, 4u - 270u, 4 + 270},
    };
    for (const Case& c : cases) {
        const PBBA_WINDOW_STRUCT_H w = PBBA_Window(c.kind, c.time);
        EXPECT_EQ(w.start, c.start) << c.kind << " at " << c.time;
        EXPECT_EQ(w.end, c.end) << c.kind << " at " << c.time;
    }
}

TEST_F(PbbaTest, ARequestCarriesItsKindChannelAndWindow) {
    PBBA_Command_Write_Ctrl(f.e, kSession, kPbbaKindDay, kPbbaRead, 5, 1800 * 100 + 900);
    const std::vector<Bytes> sent = Take_Queued();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& r = sent[0];
    // Offsets into the sent record are body offsets plus the 32-byte record head, so the session
    // is at 32 and the window at 64.
    ASSERT_EQ(r.size(), 32u + 32 + 72);
    EXPECT_EQ(get_u32le(&r[0]), r.size());
    EXPECT_EQ(get_u32le(&r[4]), kPbbaTag);
    EXPECT_EQ(get_u32le(&r[8]), Record_Check_Sum(&r[32], r.size() - 32));
    EXPECT_EQ(get_u32le(&r[32]), kSession);
    EXPECT_EQ(get_u32le(&r[36]), kPbbaKindDay);
    EXPECT_EQ(get_u32le(&r[40]), kPbbaRead);
    EXPECT_EQ(get_u32le(&r[44]), 5u);
    EXPECT_EQ(get_u32le(&r[64]), 1800u * 99 - 43200);
    EXPECT_EQ(get_u32le(&r[68]), 1800u * 99 + 43200);
    // This range takes in the length word at 72 and the data sum at 76: a request leaves both
    // zero.
    for (size_t i = 72; i < r.size(); ++i) EXPECT_EQ(r[i], 0) << i;
    EXPECT_EQ(f.e.pbba.pbba_pivot[0].request[kPbbaKindDay].start, 1800u * 99 - 43200);
}

TEST_F(PbbaTest, NothingIsSentForKindEightOrAnUnknownSession) {
    PBBA_Command_Write_Ctrl(f.e, kSession, 8, kPbbaRead, 0, 100000);
    PBBA_Command_Write_Ctrl(f.e, kSession + 1, kPbbaKindDay, kPbbaRead, 0, 100000);
    PBBA_Command(f.e, kSession, 9, kPbbaRead, 0);
    EXPECT_TRUE(Take_Queued().empty());
    // A call for an unknown session must not store its window either, or a later answer would be
    // matched against a request that never left.
    EXPECT_EQ(f.e.pbba.pbba_pivot[0].request[kPbbaKindDay].start, 0u);
}

// The flags follow the mask 0x1F: 0x0010 counts, 0x0020 does not, and 0xFFFF does because its low
// bits are set.
TEST_F(PbbaTest, ADayAnswerMarksTheHalfHoursWithAnyOfTheLowFiveBits) {
    std::vector<uint16_t> cells(48, 0);
    cells[0] = 0x0001;
    cells[5] = 0x0010;
    cells[6] = 0x0020;  // bit 5 only: no recording
    cells[47] = 0xFFFF;
    d.IE_Data[6] = 1;  // a stale flag is overwritten
    f.e.yuv2_paint.Bef_Mov = {3, 3};
    Ask(kPbbaKindDay);
    Arrive(Answer(kPbbaKindDay, cells));
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(d.IE_Data[i], (i == 0 || i == 5 || i == 47) ? 1 : 0) << i;
    }
    EXPECT_EQ(f.e.yuv2_paint.Bef_Mov.element, -2) << "the panel repaints";
    EXPECT_EQ(f.e.pbba.pbba_pivot[0].answers[kPbbaKindDay], 1u);
    EXPECT_EQ(f.e.pbba.pbba_pivot[0].answered[kPbbaKindDay].start,
              f.e.pbba.pbba_pivot[0].request[kPbbaKindDay].start);
    EXPECT_TRUE(Take_Queued().empty()) << "an answer is not answered";
}

TEST_F(PbbaTest, AMonthAnswerMarksTheDaysAndRebuildsTheGrid) {
    std::vector<uint16_t> cells(42, 0);
    cells[10] = 1;
    Get_Time_Array(f.e, f.e.month.Now_Time, 0);  // the grid the answer belongs to
    // Cleared after the grid is built, so bit 0 can only come back if the answer itself rebuilds
    // the grid.
    d.Mon_Data[10] = 0;
    Ask(kPbbaKindMonth);
    Arrive(Answer(kPbbaKindMonth, cells));
    EXPECT_EQ(d.Mon_Rec_Day[10], 1);
    EXPECT_EQ(d.Mon_Rec_Day[11], 0);
    EXPECT_EQ(d.Mon_Data[10] & 1, 1) << "the grid shows the new flag";
}

TEST_F(PbbaTest, AnswersThatFailTheAcceptRuleChangeNothing) {
    const std::vector<uint16_t> cells(48, 1);
    // Must come before the table, whose records are built on the spot from the stored request
    // window.
    Ask(kPbbaKindDay);
    struct Case {
        const char* what;
        Bytes record;
    } const cases[] = {
        {"length word 72", Answer(kPbbaKindDay, cells, {.length_word = 72})},
        {"wrong data sum", Answer(kPbbaKindDay, cells, {.sum = 47})},
        {"kind above 8", Answer(9, cells)},
        {"length word past the data", Answer(kPbbaKindDay, cells, {.length_word = 72 + 96 + 2})},
        {"unknown session", Answer(kPbbaKindDay, cells, {.session = kSession + 1})},
        {"unknown access", Answer(kPbbaKindDay, cells, {.access = 2})},
    };
    // Length 72 announces a head without cells, and 170 announces one cell more than the 168 bytes
    // present. The element value 3 is a marker that a repaint would replace with -2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.e.yuv2_paint.Bef_Mov = {3, 3};
        Arrive(c.record);
        for (int i = 0; i < 48; ++i) ASSERT_EQ(d.IE_Data[i], 0) << i;
        EXPECT_EQ(f.e.yuv2_paint.Bef_Mov.element, 3) << "no repaint";
        EXPECT_TRUE(Take_Queued().empty());
    }
}

TEST_F(PbbaTest, AnswersThatDoNotFitTheRequestAreRefusedAndSaySo) {
    struct Case {
        const char* what;
        uint32_t kind;
        size_t cells;
        Misfit misfit;
        uint32_t refusal;
    } const cases[] = {
        {"the day before", kPbbaKindDay, 48, {.shift = -86400}, kPbbaRefusedWindow},
        {"half an hour later", kPbbaKindDay, 48, {.shift = 1800}, kPbbaRefusedWindow},
        {"another camera", kPbbaKindDay, 48, {.channel = 4}, kPbbaRefusedChannel},
        {"one cell", kPbbaKindDay, 1, {}, kPbbaRefusedCells},
        {"ten cells", kPbbaKindDay, 10, {}, kPbbaRefusedCells},
        {"49 cells", kPbbaKindDay, 49, {}, kPbbaRefusedCells},
        {"a month for another camera", kPbbaKindMonth, 42, {.channel = 0}, kPbbaRefusedChannel},
        {"a month of 48 cells", kPbbaKindMonth, 48, {}, kPbbaRefusedCells},
        {"another month", kPbbaKindMonth, 42, {.shift = 86400 * 30}, kPbbaRefusedWindow},
    };
    const PBBA_PIVOT_STRUCT_H& bar = f.e.pbba.pbba_pivot[0];
    // Answered before any request: refused too.
    Arrive(Answer(kPbbaKindDay, std::vector<uint16_t>(48, 1)));
    // With no request stored, even 48 cells with matching sums are refused, and the reason is kept
    // per kind.
    EXPECT_EQ(bar.refusal[kPbbaKindDay], kPbbaRefusedUnasked);
    Ask(kPbbaKindDay);
    Ask(kPbbaKindMonth);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.e.yuv2_paint.Bef_Mov = {3, 3};
        // Read afresh for each case because the counter accumulates: the day kind already stands
        // at one from the unasked answer.
        const uint32_t refused = bar.refused[c.kind];
        Arrive(Answer(c.kind, std::vector<uint16_t>(c.cells, 1), c.misfit));
        for (int i = 0; i < 48; ++i) ASSERT_EQ(d.IE_Data[i], 0) << i;
        for (int i = 0; i < 42; ++i) ASSERT_EQ(d.Mon_Rec_Day[i], 0) << i;
        EXPECT_EQ(f.e.yuv2_paint.Bef_Mov.element, 3) << "no repaint";
        EXPECT_EQ(bar.answers[c.kind], 0u);
        EXPECT_EQ(bar.refused[c.kind], refused + 1);
        EXPECT_EQ(bar.refusal[c.kind], c.refusal);
        EXPECT_STRNE(PBBA_Refusal_Text(c.refusal), "");
    }
    // The answer that fits is taken.
    Arrive(Answer(kPbbaKindDay, std::vector<uint16_t>(48, 1)));
    // A refusal leaves the stored request in force, so the right answer is still accepted after a
    // run of wrong ones.
    EXPECT_EQ(bar.answers[kPbbaKindDay], 1u);
    EXPECT_EQ(d.IE_Data[47], 1);
}

// Kind 3 was never asked for, yet its answer still refreshes the panel: the unasked refusal seen
// for the day kind does not stop it.
TEST_F(PbbaTest, OtherKindsOnlyRefresh) {
    d.IE_Data[40] = 1;
    Arrive(Answer(3, std::vector<uint16_t>(48, 1)));
    EXPECT_EQ(d.IE_Data[0], 0) << "kind 3 sets no flags";
    EXPECT_EQ(d.IE_Data[40], 1);
    EXPECT_EQ(f.e.yuv2_paint.Bef_Mov.element, -2) << "but refreshes the panel";
}

// Read access from the recorder makes the record a question. The reply repeats kind, channel and
// window, and its length word is 72 with a zero sum because no cells follow.
TEST_F(PbbaTest, TheRecorderAskingForAWindowGetsItBackAsAWriteWithoutData) {
    Bytes b(32 + 72, 0);
    put_u32le(&b[0], kSession);
    put_u32le(&b[4], 2);
    put_u32le(&b[8], kPbbaRead);
    put_u32le(&b[12], 6);
    put_u32le(&b[32], 111);
    put_u32le(&b[36], 222);
    Arrive(Record(kPbbaTag, b));
    const std::vector<Bytes> sent = Take_Queued();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& r = sent[0];
    ASSERT_EQ(r.size(), 64u + 72);
    EXPECT_EQ(get_u32le(&r[36]), 2u);
    EXPECT_EQ(get_u32le(&r[40]), kPbbaWrite);
    EXPECT_EQ(get_u32le(&r[44]), 6u);
    EXPECT_EQ(get_u32le(&r[64]), 111u);
    EXPECT_EQ(get_u32le(&r[68]), 222u);
    EXPECT_EQ(get_u32le(&r[72]), 72u) << "body length: the head alone";
    EXPECT_EQ(get_u32le(&r[76]), 0u);
}

}  // namespace
}  // namespace vistrel
