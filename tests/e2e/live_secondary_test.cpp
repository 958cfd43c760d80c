// Live video and sound from a recorder that streams over the secondary
// channel: the client asks for the stream on its second connection and
// the units arrive there as a plain byte stream.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "live_rig.h"
#include "net/qvrt_command_service.h"
#include "services/icmd_command_service.h"

namespace vistrel {
namespace {

using testing::LiveRig;

constexpr uint64_t kUnitsForPicture = 150;
constexpr int kViewCodeSplitFour = 0x10;

sim::RecorderOptions Secondary(const char* model, uint32_t drop = 0) {
    sim::RecorderOptions o = LiveRig::Options(25, 0, 0, true, nullptr);
    o.model = model;
    o.secondary_channel = true;
    o.secondary_drop = drop;
    return o;
}

// Once the session is set up, asks for camera 1 alone.
bool On_Camera_1(LiveRig& rig) {
    auto ready = [&rig] {
        return rig.e.ilan_pivot[0].connected == 1 && rig.e.UI_Main_Doing.IE_M_CH != 0;
    };
    for (int t = 0; t < LiveRig::kTickCap && !ready(); ++t) rig.Tick();
    if (!ready()) return false;
    Key_Change_Write(rig.e, 0, 16, 0, 0, 0, 0);
    return true;
}

bool Connect_On_Camera_1(LiveRig& rig) {
    return rig.Connect() && On_Camera_1(rig);
}

// Pictures drawn in `ticks` ticks.
int Pictures_In(LiveRig& rig, int ticks) {
    int pictures = 0;
    for (int t = 0; t < ticks; ++t) {
        rig.Tick();
        if (rig.Drew()) ++pictures;
    }
    return pictures;
}

TEST(LiveSecondary, BothModelFamiliesShowLiveVideoAndFollowViewChanges) {
    for (const char* model : {"7104", "6004"}) {
        SCOPED_TRACE(model);
        LiveRig rig(Secondary(model));
        ASSERT_TRUE(Connect_On_Camera_1(rig));
        sim::Strip seen;
        ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
        // The "[N] 6" family paces and waits for key frames its own way.
        EXPECT_EQ(rig.e.icmd.mach_alt_flag, std::string(model) == "6004" ? 1u : 0u);
        EXPECT_EQ(rig.e.qvrt.qvrt_vss.state, kQvrtStreaming);
        // The main connection carried no video body: everything came over
        // the second connection.
        EXPECT_EQ(rig.e.ilan_rcv_cache[0].add_count, 0u);
        // Nearly every unit the recorder sends is shown, whichever the
        // family (the "[N] 6" family once showed one picture a second).
        const uint64_t before = rig.recorder.Stats().video_units_sent;
        const int pictures = Pictures_In(rig, 300);
        const uint64_t sent = rig.recorder.Stats().video_units_sent - before;
        EXPECT_GT(sent, 10u);
        EXPECT_GE(uint64_t(pictures) * 10, sent * 8) << pictures << " pictures of " << sent;
        for (int32_t code : {5, kViewCodeSplitFour, 1}) {
            Key_Change_Write(rig.e, 0, 16, 0, 0, code, 0);
            const uint8_t split = code == kViewCodeSplitFour ? 1 : 0;
            const uint8_t first = code == kViewCodeSplitFour ? 0 : uint8_t(code);
            ASSERT_TRUE(rig.Wait_For_View(split, first, kUnitsForPicture, &seen)) << code;
        }
    }
}

TEST(LiveSecondary, SoundOfCamerasOneAndTwoArrivesOverTheSecondConnection) {
    LiveRig rig(Secondary("7104"));
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    for (uint8_t camera : {uint8_t(0), uint8_t(1)}) {
        Key_Change_Write(rig.e, 0, 16, 0, 0, camera, 0);
        ASSERT_TRUE(rig.Wait_For_View(0, camera, kUnitsForPicture, &seen));
        rig.e.audio_pivot.present = 0;
        // The audio thread takes the units out of the audio stream buffer.
        for (int t = 0; t < 400 && rig.e.audio_pivot.present == 0; ++t) rig.Tick();
        EXPECT_EQ(rig.e.audio_pivot.present, 1) << "camera " << int(camera) + 1;
    }
    EXPECT_GT(rig.recorder.Stats().audio_units_sent, 0u);
}

TEST(LiveSecondary, ADroppedUnitHidesPicturesOnlyUntilTheNextKeyFrame) {
    LiveRig rig(Secondary("6004", 10));  // the family that waits for a key frame
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
    // Every tenth unit is missing; the pictures keep coming back after each gap.
    int hidden = 0, after_gap = 0;
    for (int t = 0; t < 1000 && after_gap < 5; ++t) {
        rig.Tick();
        if (rig.e.cover_display_vout == 0) ++hidden;
        if (hidden > 0 && rig.Drew()) ++after_gap;
    }
    EXPECT_GT(hidden, 0) << "a serial gap clears the display flag";
    EXPECT_EQ(after_gap, 5) << "and a key frame sets it again";
}

// True once the recorder holds `open` connections (or about 5 s pass).
bool Open_Connections_Become(LiveRig& rig, uint64_t open) {
    for (int t = 0; t < 1000 && rig.recorder.Stats().open_connections != open; ++t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return rig.recorder.Stats().open_connections == open;
}

TEST(LiveSecondary, ARecorderOnTheMainConnectionNeverGetsTheStreamRequest) {
    LiveRig rig;  // streams on the main connection; its recorder refuses a request
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    ILAN_PIVOT_STRUCT_H& record = rig.e.ilan_pivot[0];
    for (int connection = 1; connection <= 2; ++connection) {
        SCOPED_TRACE(connection);
        sim::Strip seen;
        ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
        EXPECT_EQ(rig.e.qvrt.qvrt_vss.state, kQvrtOpened);
        EXPECT_NE(record.qvrt_socket, 0) << "the second socket is open all the same";
        EXPECT_TRUE(Open_Connections_Become(rig, 2)) << "the main one and the second one";
        EXPECT_EQ(rig.recorder.Stats().connections, uint64_t(2 * connection));
        // The second socket closes with the login; the main one stays open
        // until the next connect.
        ILAN_Disconnect(rig.e, record);
        EXPECT_EQ(rig.e.qvrt.qvrt_vss.state, kQvrtClosed);
        EXPECT_EQ(record.qvrt_socket, 0);
        EXPECT_TRUE(Open_Connections_Become(rig, 1));
        std::strcpy(record.address, "127.0.0.1");
        record.port = rig.recorder.Port();
        Connect_Ctrl(rig.e, 0, 0);
        ASSERT_TRUE(On_Camera_1(rig));
    }
    // Had a stream request reached this recorder, it would have reported a
    // protocol error, which the rig fails on.
}

}  // namespace
}  // namespace vistrel
