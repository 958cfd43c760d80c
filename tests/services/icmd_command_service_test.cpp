/*
 * Exercises the ICMD records in both directions: some tests call ICMD_Command and inspect what it
 * queued, others build a record with Icmd_Record, feed it in through Arrive and look at the
 * session state and at the reply. A queued record has a 32-byte head with its tag at 4 and check
 * sum at 8, then session, access, mode, use mode and sequence number from 32, and its body from
 * 64. A setup body opens with a 72-byte head of its own holding the record number, the length
 * including that head, and the check sum of the data after it.
 */
#include "services/icmd_command_service.h"

#include <gtest/gtest.h>

#include <cstring>

#include "services/inet_command_service.h"
#include "services/services_fixture.h"

namespace vistrel {
namespace {

using testing::Bytes;
using testing::Icmd_Record;
using testing::ServicesTest;


// Builds a 64-byte live body. The 352 and 288 differ from the 704 and 576 that the client's own
// block sends at the same offsets, so a comparison after storing shows that the received words
// were taken. The word at 40 stands for the reserved ones, which have to survive the round trip.
Bytes Live_Body(uint32_t split_mode, uint32_t split_first, uint32_t channel, uint32_t reserved) {
    Bytes b(64, 0);
    put_u32le(&b[0], split_mode);
    put_u32le(&b[4], split_first);
    put_u32le(&b[8], channel);
    put_u32le(&b[16], 352);
    put_u32le(&b[20], 288);
    put_u32le(&b[40], reserved);
    return b;
}

class IcmdTest : public ServicesTest {
protected:
    // A reference into the fixture's client, so tests see changes made by the service at once and
    // can preset fields before a record arrives.
    ICMD_PIVOT_STRUCT_H& state = f.e.icmd.icmd_pivot[0];
    void Set_Role(uint32_t role) { put_u32le(f.e.inet.inet_pivot[0].first_reply, role); }
};

TEST_F(IcmdTest, SequenceNumbersRunAcrossAllModesAndAccesses) {
    struct Send {
        uint32_t access, mode, arg, size;
    };
    // The sizes are 64 bytes of heads plus the body. Live, playback and backup writes add a
    // 64-byte block, giving 128, while a playback read adds nothing. Setup adds its 72-byte head,
    // and a Back for record 1 also carries that record's 4 bytes, hence 76.
    const Send sends[] = {
        {kIcmdWrite, kModeLive, 0, 128},     {kIcmdRead, kModePlayback, 0, 64},
        {kIcmdBack, kModeSetup, 1, 64 + 76}, {kIcmdWrite, kModePlayer, 0, 64},
        {kIcmdWrite, kModeBackup, 0, 128},   {kIcmdRead, kModeSetup, 0, 64 + 72},
    };
    state.use_mode = kUsePlayback;
    uint32_t sequence = 0;
    for (const Send& s : sends) {
        ICMD_Command(f.e, kSession, s.access, s.mode, s.arg);
        auto records = Take_Queued();
        ASSERT_EQ(records.size(), 1u);
        const Bytes& r = records[0];
        EXPECT_EQ(r.size(), s.size);
        EXPECT_EQ(std::memcmp(&r[4], "ICMD", 4), 0);
        // The check sum covers what follows the 32-byte head, so it has to be computed after the
        // session, sequence and body are in place.
        EXPECT_EQ(get_u32le(&r[8]), Record_Check_Sum(&r[32], r.size() - 32));
        EXPECT_EQ(get_u32le(&r[32]), kSession);
        EXPECT_EQ(get_u32le(&r[36]), s.access);
        EXPECT_EQ(get_u32le(&r[40]), s.mode);
        EXPECT_EQ(get_u32le(&r[44]), kUsePlayback);
        // The counter lives outside the loop and is not reset per mode, so the six sends must
        // carry 1 to 6.
        EXPECT_EQ(get_u32le(&r[48]), ++sequence);
    }
}

TEST_F(IcmdTest, ACommandForASessionWeDoNotHoldIsNotSent) {
    ICMD_Command(f.e, kSession + 1, kIcmdWrite, kModeLive, 0);
    EXPECT_TRUE(Take_Queued().empty());
    // A refused send must not use up a sequence number either.
    EXPECT_EQ(state.send_sequence, 0u);
}

TEST_F(IcmdTest, AReadForLiveIsAnsweredWithABackCarryingTheLiveBlock) {
    state.live_block.split_mode = 2;
    state.live_block.split_first = 9;
    state.live_block.channel = 11;
    state.live_block.channel_mask = 0;
    Arrive(Icmd_Record(kSession, kIcmdRead, kModeLive, 0, {}));
    auto records = Take_Queued();
    ASSERT_EQ(records.size(), 1u);
    const Bytes& r = records[0];
    ASSERT_EQ(r.size(), 128u);
    EXPECT_EQ(get_u32le(&r[36]), kIcmdBack);
    EXPECT_EQ(get_u32le(&r[40]), kModeLive);
    EXPECT_EQ(get_u32le(&r[64]), 2u);
    EXPECT_EQ(get_u32le(&r[68]), 9u);
    EXPECT_EQ(get_u32le(&r[72]), 11u);
    EXPECT_EQ(get_u32le(&r[80]), 704u);
    EXPECT_EQ(get_u32le(&r[84]), 576u);
}

TEST_F(IcmdTest, AReadForSetupIsAnsweredWithTheAskedRecord) {
    uint8_t* ddns = state.ddns_record;
    // The 16 bytes are the 15 characters of the name and its terminating zero.
    std::memcpy(ddns + 68, "cam.example.net", 16);
    Bytes body(72, 0);
    put_u32le(&body[0], 4);
    Arrive(Icmd_Record(kSession, kIcmdRead, kModeSetup, 3, body));
    auto records = Take_Queued();
    ASSERT_EQ(records.size(), 1u);
    const Bytes& r = records[0];
    ASSERT_EQ(r.size(), 64u + 72u + 116u);
    EXPECT_EQ(get_u32le(&r[64]), 4u);
    // The length counts the setup head as well as the data: 72 + 116 = 188. The check sum below
    // covers just the 116 data bytes.
    EXPECT_EQ(get_u32le(&r[68]), 72u + 116u);
    EXPECT_EQ(get_u32le(&r[72]), Check_Sum_Process(ddns, 116));
    EXPECT_EQ(std::memcmp(&r[64 + 72], ddns, 116), 0);
}

TEST_F(IcmdTest, ReceivedBlocksUpdateTheStateAndOnlyAWriteTakesTheSendersUseMode) {
    struct Case {
        uint32_t access;
        uint32_t mode;
        uint32_t use_mode_after;
    };
    // A live write is left out here because it also moves the panel, which has its own test. The
    // records carry kUsePlayback while the state starts at kUseSetup, so the last column shows
    // whether the sender's use mode was taken.
    const Case cases[] = {
        {kIcmdBack, kModeLive, kUseSetup},       {kIcmdBack, kModePlayback, kUseSetup},
        {kIcmdBack, kModeBackup, kUseSetup},     {kIcmdWrite, kModePlayback, kUsePlayback},
        {kIcmdWrite, kModeBackup, kUsePlayback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        state.use_mode = kUseSetup;
        Bytes body = Live_Body(5, 6, 7, 0xABCD);
        Arrive(Icmd_Record(kSession, c.access, c.mode, kUsePlayback, body));
        uint8_t stored[64];
        // Turns the stored block back into its 64 wire bytes, so that one comparison covers the
        // whole body, including the reserved word 0xABCD. Each mode in the table matches exactly
        // one of these lines, which is what fills the buffer.
        if (c.mode == kModeLive) Put_Live_Block(stored, state.live_block);
        if (c.mode == kModePlayback) Put_Playback_Block(stored, state.playback_block);
        if (c.mode == kModeBackup) Put_Backup_Block(stored, state.backup_block);
        EXPECT_EQ(Bytes(stored, stored + 64), body);  // reserved words carried through
        EXPECT_EQ(state.use_mode, c.use_mode_after);
        EXPECT_TRUE(Take_Queued().empty());  // no Back for these
    }
}

TEST_F(IcmdTest, ALiveWriteMovesThePanelUnlessTheRecorderUsesTheSecondaryChannel) {
    Set_Role(1);
    Arrive(Icmd_Record(kSession, kIcmdWrite, kModeLive, kUseLive, Live_Body(1, 4, 3, 0)));
    EXPECT_EQ(state.use_mode, kUseLive);
    // Split mode 1 from channel 4: the panel shows the page of channels 5 to 8.
    EXPECT_EQ(f.e.UI_Main_Doing.IE_DOING, 17);
    EXPECT_EQ(f.e.UI_Main_Doing.IE_CH2, 1);
    // With one connection a Live write is not echoed back to its sender.
    EXPECT_TRUE(Take_Queued().empty());

    // With this word set, the next live write is still stored, but IE_DOING must keep the 17 left
    // by the first one.
    put_u32le(f.e.inet.INET_Mach_Type + kMachSecondaryChannelAt, 1);
    Arrive(Icmd_Record(kSession, kIcmdWrite, kModeLive, kUseLive, Live_Body(0, 0, 2, 0)));
    EXPECT_EQ(state.live_block.channel, 2u);
    EXPECT_EQ(f.e.UI_Main_Doing.IE_DOING, 17) << "the panel did not follow";
}

TEST_F(IcmdTest, ASetupWriteFromARoleOneOrTwoSessionIsAnsweredWithABack) {
    for (uint32_t role : {0u, 1u, 2u}) {
        SCOPED_TRACE(role);
        Set_Role(role);
        Bytes body(72 + 4, 0);
        put_u32le(&body[0], 1);
        put_u32le(&body[4], 76);
        body[72] = 5;
        // The data is the four bytes 5, 0, 0, 0, so its check sum is 5; the length word 76 is the
        // 72-byte head plus those four.
        put_u32le(&body[8], 5);
        f.e.Setup_Write_flag = 0;
        Arrive(Icmd_Record(kSession, kIcmdWrite, kModeSetup, kUseSetup, body));
        EXPECT_EQ(get_u32le(state.bitrate_record), 5u);
        EXPECT_EQ(f.e.Setup_Write_flag, 1);
        auto records = Take_Queued();
        // Role 0 still has its write stored and flagged; what it does not get is the reply.
        if (role == 0) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(get_u32le(&records[0][36]), kIcmdBack);
        EXPECT_EQ(get_u32le(&records[0][64]), 1u);
        EXPECT_EQ(records[0].size(), 64u + 72u + 4u);
        // Changes the record after role 1, so that finding 5 again under role 2 proves a fresh
        // store.
        put_u32le(state.bitrate_record, 9);
    }
}

TEST_F(IcmdTest, ASetupRecordWithAWrongCheckSumOrShortLengthIsNotTaken) {
    Bytes body(72 + 4, 0);
    put_u32le(&body[0], 1);
    put_u32le(&body[4], 76);
    body[72] = 5;
    put_u32le(&body[8], 6);  // wrong
    Arrive(Icmd_Record(kSession, kIcmdWrite, kModeSetup, kUseSetup, body));
    EXPECT_EQ(get_u32le(state.bitrate_record), 9u);
    // The check sum is put right first, so that the length is the sole reason left for refusing
    // the second record.
    put_u32le(&body[8], 5);
    put_u32le(&body[4], 75);  // says less than the record
    Arrive(Icmd_Record(kSession, kIcmdWrite, kModeSetup, kUseSetup, body));
    EXPECT_EQ(get_u32le(state.bitrate_record), 9u);
}

TEST_F(IcmdTest, BodiesTooShortForTheirBlockAndUnknownCodesChangeNothing) {
    ICMD_LIVE_BLOCK_STRUCT_H before = state.live_block;
    // Every record here claims kUsePlayback, so one that slipped through as a write would also
    // show in the use mode. In turn they have a body of 20 bytes, an unknown access, an unknown
    // mode for a write and for a read, and a session number that differs from the one passed to
    // Arrive.
    Arrive(Icmd_Record(kSession, kIcmdWrite, kModeLive, kUsePlayback, Bytes(20, 0xFF)));
    Arrive(Icmd_Record(kSession, 8, kModeLive, kUsePlayback, Live_Body(3, 0, 0, 0)));
    Arrive(Icmd_Record(kSession, kIcmdWrite, 0x2000, kUsePlayback, Live_Body(3, 0, 0, 0)));
    Arrive(Icmd_Record(kSession, kIcmdRead, 0x2000, kUsePlayback, {}));  // no answer either
    Arrive(Icmd_Record(kSession + 1, kIcmdWrite, kModeLive, kUsePlayback, Live_Body(3, 0, 0, 0)),
           kSession);
    EXPECT_EQ(std::memcmp(&before, &state.live_block, sizeof before), 0);
    EXPECT_EQ(state.use_mode, kUseLive);
    EXPECT_TRUE(Take_Queued().empty());
}

TEST_F(IcmdTest, AReceivedSequenceNumberIsKeptForTheVideoDataService) {
    // The number is handed over through this pointer, so it has to be set before the record
    // arrives.
    rec.vido_pivot = &f.e.vido_pivot;
    Arrive(Icmd_Record(kSession, kIcmdBack, kModeLive, 0, Live_Body(0, 0, 0, 0), 4242));
    EXPECT_EQ(f.e.vido_pivot.icmd_seq, 4242u);
}

TEST_F(IcmdTest, TheModelFamilyIsTheModelTextContainingN6) {
    struct Case {
        const char* model;
        uint32_t flag;
    };
    // The text looked for is "[N] 6", with the space, anywhere in the model text: "x[N] 6" matches
    // although it starts later, and "[N]6004" does not. A match also moves Audio_Offset from 0 to
    // 0x80.
    const Case cases[] = {{"[N] 6004", 1}, {"x[N] 6", 1}, {"[N] 7104", 0}, {"[N]6004", 0}, {"", 0}};
    for (const Case& c : cases) {
        INET_PIVOT_STRUCT_H session;
        std::strcpy(reinterpret_cast<char*>(session.second_reply + kInetModelTextAt), c.model);
        ICMS_Setup_Init(f.e, session);
        EXPECT_EQ(f.e.icmd.mach_alt_flag, c.flag) << c.model;
        EXPECT_EQ(f.e.icmd.Audio_Offset, c.flag * 0x80u) << c.model;
    }
}

}  // namespace
}  // namespace vistrel
