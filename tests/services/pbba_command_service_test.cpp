/*
 * Checks how the service builds playback-bar requests, accepts the recorder's answers and turns
 * their cells into panel flags. The fixture tests run on an engine: requests are read back whole
 * from the send queue, and answers are built byte by byte and handed in as received records.
 * Flags, repaint mark and per-kind windows are then read from the engine, where they carry over
 * between the steps of a test. The window arithmetic is tested alone, without an engine.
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

class PbbaTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        PBBA_Init(f.e);
    }
    UI_MAIN_DOING_STRUCT_H& d = f.e.UI_Main_Doing;
};

// A PBBA record: sub-head, then the 72-byte body head and the cell words.
// `length_word` and `sum` default to what a correct recorder sends.
Bytes Answer(uint32_t kind, const std::vector<uint16_t>& cells, int64_t length_word = -1,
             int64_t sum = -1, uint32_t access = kPbbaWrite, uint32_t session = kSession) {
    // The record head is not in this buffer; Record adds it. The sub-head fills bytes 0 to 31, the
    // body head 32 to 103, and the cells follow from 104, so 48 cells make 200 bytes.
    Bytes b(32 + 72 + 2 * cells.size(), 0);
    put_u32le(&b[0], session);
    put_u32le(&b[4], kind);
    put_u32le(&b[8], access);
    put_u32le(&b[12], 3);  // channel
    put_u32le(&b[32], 1000);
    put_u32le(&b[36], 2000);
    for (size_t i = 0; i < cells.size(); ++i) put_u16le(&b[104 + 2 * i], cells[i]);
    const uint32_t data_sum = Check_Sum_Process(&b[104], 2 * cells.size());
    // The length word counts the body head as well as the cells: 48 cells give 72 + 96 = 168. The
    // 64-bit parameters leave the whole 32-bit range free for deliberately wrong values.
    put_u32le(&b[40], length_word < 0 ? static_cast<uint32_t>(72 + 2 * cells.size())
                                      : static_cast<uint32_t>(length_word));
    put_u32le(&b[44], sum < 0 ? data_sum : static_cast<uint32_t>(sum));
    return Record(kPbbaTag, b);
}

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
    // One cell is subtracted before rounding down to a cell start, and the wrapped case shows that
    // order: 100 - 1800 becomes 4294965596, which rounds down to 4294963800. Rounding first would
    // give 4294965496. The reach on each side is half the window, 24 cells of 1800 seconds or 21
    // days, and an end past 2^32 wraps too.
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
    // No cells follow a request, so it is 32 bytes of record head, 32 of sub-head and 72 of body
    // head, 136 in all. Offsets here are therefore 32 higher than those Answer writes to.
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
    // The body's length word at 72 and sum at 76 stay zero in a read, while the write in the last
    // test states a length of 72.
    for (size_t i = 72; i < r.size(); ++i) EXPECT_EQ(r[i], 0) << i;
    EXPECT_EQ(f.e.pbba.pbba_pivot[0].request[kPbbaKindDay].start, 1800u * 99 - 43200);
}

TEST_F(PbbaTest, NothingIsSentForKindEightOrAnUnknownSession) {
    PBBA_Command_Write_Ctrl(f.e, kSession, 8, kPbbaRead, 0, 100000);
    PBBA_Command_Write_Ctrl(f.e, kSession + 1, kPbbaKindDay, kPbbaRead, 0, 100000);
    PBBA_Command(f.e, kSession, 9, kPbbaRead, 0);
    EXPECT_TRUE(Take_Queued().empty());
    // A zero start shows that the refused day request was not remembered either: at time 100000
    // its window would begin at 97200 - 43200 = 54000.
    EXPECT_EQ(f.e.pbba.pbba_pivot[0].request[kPbbaKindDay].start, 0u);
}

TEST_F(PbbaTest, ADayAnswerMarksTheHalfHoursWithAnyOfTheLowFiveBits) {
    std::vector<uint16_t> cells(48, 0);
    cells[0] = 0x0001;
    cells[5] = 0x0010;
    cells[6] = 0x0020;  // bit 5 only: no recording
    cells[47] = 0xFFFF;
    d.IE_Data[6] = 1;  // a stale flag is overwritten
    f.e.yuv2_paint.Bef_Mov = {3, 3};
    Arrive(Answer(kPbbaKindDay, cells));
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(d.IE_Data[i], (i == 0 || i == 5 || i == 47) ? 1 : 0) << i;
    }
    EXPECT_EQ(f.e.yuv2_paint.Bef_Mov.element, -2) << "the panel repaints";
    EXPECT_EQ(f.e.pbba.pbba_pivot[0].answers[kPbbaKindDay], 1u);
    EXPECT_EQ(f.e.pbba.pbba_pivot[0].answered[kPbbaKindDay].start, 1000u);
    EXPECT_TRUE(Take_Queued().empty()) << "an answer is not answered";
}

TEST_F(PbbaTest, AMonthAnswerMarksTheDaysAndRebuildsTheGrid) {
    std::vector<uint16_t> cells(42, 0);
    cells[10] = 1;
    Get_Time_Array(f.e, f.e.month.Now_Time, 0);  // the grid the answer belongs to
    // Cleared by hand so that a set low bit afterwards comes from the answer rebuilding the grid
    // and not from the Get_Time_Array call above.
    d.Mon_Data[10] = 0;
    Arrive(Answer(kPbbaKindMonth, cells));
    EXPECT_EQ(d.Mon_Rec_Day[10], 1);
    EXPECT_EQ(d.Mon_Rec_Day[11], 0);
    EXPECT_EQ(d.Mon_Data[10] & 1, 1) << "the grid shows the new flag";
}

TEST_F(PbbaTest, AnswersThatFailTheAcceptRuleChangeNothing) {
    const std::vector<uint16_t> cells(48, 1);
    struct Case {
        const char* what;
        Bytes record;
    } const cases[] = {
        {"length word 72", Answer(kPbbaKindDay, cells, 72)},
        {"wrong data sum", Answer(kPbbaKindDay, cells, -1, 47)},
        {"kind above 8", Answer(9, cells)},
        {"length word past the data", Answer(kPbbaKindDay, cells, 72 + 96 + 2)},
        {"unknown session", Answer(kPbbaKindDay, cells, -1, -1, kPbbaWrite, kSession + 1)},
        {"unknown access", Answer(kPbbaKindDay, cells, -1, -1, 2)},
    };
    // The right length word for 48 cells is 168, so 72 claims no data and 170 runs two bytes past
    // it. The cells are all nonzero, so a day answer accepted by mistake would show in the flags.
    // The packet keeps the known session; only the sub-head holds the foreign number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.e.yuv2_paint.Bef_Mov = {3, 3};
        Arrive(c.record);
        for (int i = 0; i < 48; ++i) ASSERT_EQ(d.IE_Data[i], 0) << i;
        EXPECT_EQ(f.e.yuv2_paint.Bef_Mov.element, 3) << "no repaint";
        EXPECT_TRUE(Take_Queued().empty());
    }
}

TEST_F(PbbaTest, OtherKindsOnlyRefreshAndShortDataLeavesTheRestEmpty) {
    d.IE_Data[40] = 1;
    Arrive(Answer(3, std::vector<uint16_t>(48, 1)));
    EXPECT_EQ(d.IE_Data[0], 0) << "kind 3 sets no flags";
    EXPECT_EQ(d.IE_Data[40], 1);
    EXPECT_EQ(f.e.yuv2_paint.Bef_Mov.element, -2) << "but refreshes the panel";

    // Ten cells of a day: the other 38 hold no recording, whatever the
    // buffer held before.
    Arrive(Answer(kPbbaKindDay, std::vector<uint16_t>(48, 1)));
    // The full answer before this one set all 48 flags, so the shorter one has to clear flags 10
    // to 47.
    Arrive(Answer(kPbbaKindDay, std::vector<uint16_t>(10, 1)));
    for (int i = 0; i < 48; ++i) EXPECT_EQ(d.IE_Data[i], i < 10 ? 1 : 0) << i;
}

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
    // The window comes back exactly as asked, 111 to 222, and is not worked out again from a time.
    EXPECT_EQ(get_u32le(&r[64]), 111u);
    EXPECT_EQ(get_u32le(&r[68]), 222u);
    EXPECT_EQ(get_u32le(&r[72]), 72u) << "body length: the head alone";
    EXPECT_EQ(get_u32le(&r[76]), 0u);
}

}  // namespace
}  // namespace vistrel
