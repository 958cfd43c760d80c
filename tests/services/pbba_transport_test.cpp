// The playback-bar road over a real loopback connection: in playback the
// tick asks for the calendar's month and day, the recorder's answers arrive
// as packets, and the panel's flags follow them.
#include <gtest/gtest.h>

#include <vector>

#include "media/play_pb_clock.h"
#include "net/transport_fixture.h"
#include "services/pbba_command_service.h"
#include "skin/Month.h"

namespace vistrel {
namespace {

using testing::Bytes;
using testing::TransportTest;

class PbbaTransportTest : public TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        PBBA_Init(f.e);
        Logged_In();
    }
    UI_MAIN_DOING_STRUCT_H& d = f.e.UI_Main_Doing;
};

// The recorder's answer to a request record: one cell word per cell, cell i
// recorded when `recorded(i)`.
template <typename Pred>
Bytes Answer_To(const uint8_t* request, int cells, Pred recorded) {
    Bytes b(32 + 72 + 2 * size_t(cells), 0);
    std::copy(request + 32, request + 48, b.begin());  // session, kind, access, channel
    put_u32le(&b[8], kPbbaWrite);
    std::copy(request + 64, request + 72, b.begin() + 32);  // the window asked for
    for (int i = 0; i < cells; ++i) put_u16le(&b[104 + 2 * i], recorded(i) ? 0x0003 : 0);
    put_u32le(&b[40], static_cast<uint32_t>(72 + 2 * cells));
    put_u32le(&b[44], Check_Sum_Process(&b[104], 2 * size_t(cells)));
    return testing::Record(kPbbaTag, b);
}

TEST_F(PbbaTransportTest, PlaybackAsksForTheCalendarsMonthAndDayAndShowsTheAnswers) {
    ICMD_PIVOT_STRUCT_H& command = f.e.icmd.icmd_pivot[0];
    command.use_mode = kUseModePlayback;
    command.playback_block.channel = 1;
    const uint32_t day = Time_To_Stamp(Time_Struct_HEADER{2026, 12, 18, 9, 30, 0});
    f.e.month.Now_Time = day;  // the calendar shows 18 December 2026
    Get_Time_Array(f.e, day, 0);
    PLAY_PB_Image_Service_Routine(f.e);
    Timer1_Service(f.e, rec);
    auto packet = peer.Read_Packet();
    ASSERT_TRUE(packet.has_value());

    Bytes answers;
    int requests = 0;
    for (size_t at = 64; at + 32 <= packet->size();) {
        const uint8_t* r = packet->data() + at;
        const uint32_t length = get_u32le(r);
        ASSERT_GE(length, 32u);
        if (get_u32le(r + 4) == kPbbaTag) {
            ++requests;
            EXPECT_EQ(get_u32le(r + 44), 1u) << "the playback camera";
            const uint32_t kind = get_u32le(r + 36);
            if (kind == kPbbaKindMonth) {
                EXPECT_EQ(get_u32le(r + 64), static_cast<uint32_t>(d.Mon_Day[0]));
                const Bytes a = Answer_To(r, 42, [](int i) { return i % 5 == 0; });
                answers.insert(answers.end(), a.begin(), a.end());
            } else {
                ASSERT_EQ(kind, kPbbaKindDay);
                EXPECT_EQ(get_u32le(r + 64), day - day % 86400);
                const Bytes a = Answer_To(r, 48, [](int i) { return i >= 18 && i < 22; });
                answers.insert(answers.end(), a.begin(), a.end());
            }
        }
        at += length;
    }
    ASSERT_EQ(requests, 2);

    Deliver(testing::Answer(testing::Packet(kKindRecords, kSession, answers)));
    Parse();
    for (int i = 0; i < 48; ++i) EXPECT_EQ(d.IE_Data[i], i >= 18 && i < 22 ? 1 : 0) << i;
    for (int i = 0; i < 42; ++i) EXPECT_EQ(d.Mon_Rec_Day[i], i % 5 == 0 ? 1 : 0) << i;

    // The same calendar asks nothing more.
    PLAY_PB_Image_Service_Routine(f.e);
    EXPECT_EQ(Queued(), 0u);
}

}  // namespace
}  // namespace vistrel
