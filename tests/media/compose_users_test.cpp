/*
 * Checks how picture users are registered with a connection, and how a machine's channel count and
 * video standard are stored. The fixture gives connection record 0 an address and a port. The
 * tests then call the engine's registration functions and read back what these leave in
 * play_image, whose slots are indexed by kind first and channel second. The one decode entry is
 * shared by all slots, so the order of registrations decides what it holds.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "media/mobile_service.h"

namespace vistrel {
namespace {

using testing::EngineFixture;

struct UsersFixture : EngineFixture {
    UsersFixture() {
        std::strcpy(e.ilan_pivot[0].address, "127.0.0.1");
        e.ilan_pivot[0].port = 9000;
    }
};

TEST(PictureUsers, RegistrationsAreRefusedForBadConnectionsHostsChannelsAndKinds) {
    UsersFixture f;
    struct Case {
        int32_t connection;
        uint32_t port;
        int32_t channel, kind;
        const char* host;
        bool accepted;
    };
    // Channels run from 0 to 16 and the kind is 0 or 1. Connection -1 means that the record is
    // looked up by port and host instead of by index, so both must match.
    const Case cases[] = {
        {0, 9000, 0, 0, "127.0.0.1", true},   {0, 9000, 16, 1, "127.0.0.1", true},
        {1, 9000, 0, 0, "127.0.0.1", false},  {0, 9000, 17, 0, "127.0.0.1", false},
        {0, 9000, -1, 0, "127.0.0.1", false}, {0, 9000, 0, 2, "127.0.0.1", false},
        {0, 9000, 0, -1, "127.0.0.1", false}, {0, 9000, 0, 0, "", false},
        {0, 9000, 0, 0, nullptr, false},      {-1, 9000, 3, 0, "127.0.0.1", true},
        {-1, 9001, 3, 0, "127.0.0.1", false},  // no record with that port
        {-1, 9000, 3, 0, "10.0.0.9", false},   // nor with that host
    };
    for (const Case& c : cases) {
        ILAN_PIVOT_STRUCT_H* record =
            Add_PLAY_Image(f.e, c.connection, c.port, c.channel, c.kind, c.host);
        EXPECT_EQ(record == &f.e.ilan_pivot[0], c.accepted)
            << c.connection << " " << c.port << " " << c.channel << " " << c.kind;
        EXPECT_EQ(record == nullptr, !c.accepted);
    }
    // The three accepted rows fall in three different slots. A refused row that still registered
    // its user would push a count above 1.
    EXPECT_EQ(f.e.play_image.slots[0][0].count, 1);
    EXPECT_EQ(f.e.play_image.slots[1][16].count, 1);
    EXPECT_EQ(f.e.play_image.slots[0][3].count, 1);
}

TEST(PictureUsers, TheFirstUserEntersTheOneEntryDecodeListAndUsersAreCountedUpToTheirRoom) {
    UsersFixture f;
    // The two calls beyond the slot's room still return the record; only the count stops growing.
    for (int i = 0; i < kPlayImageUsersPerSlot + 2; ++i) {
        EXPECT_NE(Add_PLAY_Image(f.e, 0, 9000, 5, 1, "127.0.0.1"), nullptr);
    }
    const PLAY_IMAGE_SLOT_STRUCT_H& slot = f.e.play_image.slots[1][5];
    EXPECT_EQ(slot.count, kPlayImageUsersPerSlot);
    EXPECT_STREQ(slot.users[0].host, "127.0.0.1");
    EXPECT_EQ(slot.users[0].port, 9000u);
    EXPECT_EQ(slot.users[0].channel, 5);
    EXPECT_EQ(slot.users[0].kind, 1);
    // A user in a second slot is accepted but must not displace the decode entry taken by kind 1,
    // channel 5.
    EXPECT_EQ(Add_PLAY_Image(f.e, 0, 9000, 2, 0, "127.0.0.1"), &f.e.ilan_pivot[0]);
    EXPECT_EQ(f.e.play_image.decode_count, 1);
    EXPECT_EQ(f.e.play_image.decode_kind, 1);  // the first slot that got a user
    EXPECT_EQ(f.e.play_image.decode_channel, 5);
    EXPECT_EQ(Add_PLAY_Decode(f.e, 0, 2), -1);

    // A host name longer than the record's field is cut, not overrun.
    std::string long_host(200, 'h');
    std::strcpy(f.e.ilan_pivot[0].address, "");
    ASSERT_NE(Add_PLAY_Image(f.e, 0, 9000, 7, 0, long_host.c_str()), nullptr);
    // The length is one below the field's size because the last byte is kept for the terminator.
    EXPECT_EQ(std::strlen(f.e.play_image.slots[0][7].users[0].host), size_t(kPlayHostNameSize - 1));
}

TEST(PictureUsers, ConnectingRegistersALiveAndAPlaybackUserOnce) {
    UsersFixture f;
    // The repeated call must find the connection already registered; otherwise both counts below
    // would be 2.
    Connect_Ctrl(f.e, 0, 0);
    Connect_Ctrl(f.e, 0, 0);
    Connect_Ctrl(f.e, 1, 0);  // only connection 0 exists
    EXPECT_EQ(f.e.ilan_pivot[0].pictures_registered, 1u);
    EXPECT_EQ(f.e.play_image.slots[0][0].count, 1);
    EXPECT_EQ(f.e.play_image.slots[1][0].count, 1);
}

TEST(MachineChannels, StoresTheCountAndStandardAndAsksForTheFirstConnectionSteps) {
    EngineFixture f;
    Set_Mach_Channels(f.e, 16, 1);
    EXPECT_EQ(f.e.max_channels, 16);
    EXPECT_EQ(f.e.draw_image.video_std, 1u);
    EXPECT_EQ(f.e.frame_init_flag, 1);
}

}  // namespace
}  // namespace vistrel
