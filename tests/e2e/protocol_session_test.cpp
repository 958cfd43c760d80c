// Login, session exchange and view control between the engine and the
// simulated recorder.
#include <gtest/gtest.h>

#include <cstring>

#include "protocol_fixture.h"
#include "services/icmd_command_service.h"
#include "services/inet_command_service.h"

namespace vistrel {
namespace {

using testing::ProtocolTest;

// Copies the text up to its first zero byte, so the offset must be that of a zero-terminated
// string within the reply.
std::string Text_At(const INET_PIVOT_STRUCT_H& session, uint32_t offset) {
    return reinterpret_cast<const char*>(session.second_reply + offset);
}

TEST_F(ProtocolTest, LogsInCompletesTheSessionAndReadsTheMachineType) {
    Connect_And_Complete();
    auto sessions = recorder->Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // Checked before the comparison, since two numbers that were both still 0 would also be equal.
    EXPECT_NE(rec.session_number, 0u);
    EXPECT_EQ(rec.session_number, sessions[0].session);
    EXPECT_EQ(sessions[0].user, "ad");
    EXPECT_TRUE(sessions[0].connected);
    EXPECT_TRUE(sessions[0].mach_type_sent);
    EXPECT_EQ(rec.login_state, kLoggedIn);

    const INET_PIVOT_STRUCT_H& session = f.e.inet.inet_pivot[0];
    EXPECT_EQ(INET_Session_Role(session), 1u);
    EXPECT_EQ(get_u32le(session.second_reply + kInetChannelsAt), 8u);
    EXPECT_EQ(get_u32le(session.second_reply + kInetLogoAt), 1u);
    // The expected texts are the fixture's recorder options with a tag in front: os_version
    // "3.1.4_SIM" arrives as "[OS] 3.1.4_SIM".
    EXPECT_EQ(Text_At(session, kInetOsTextAt), "[OS] 3.1.4_SIM");
    EXPECT_EQ(Text_At(session, kInetSerialTextAt), "[SN] SN0042");
    EXPECT_EQ(Text_At(session, kInetBoardTextAt), "[B] REV:2.0");
    EXPECT_EQ(Text_At(session, kInetModelTextAt), "[N] 6008");
    EXPECT_EQ(get_u32le(session.second_reply + kInetVideoStdAt), 1u);  // 25 fps: not 0

    EXPECT_EQ(f.e.UI_Main_Doing.IE_M_CH, 8);
    EXPECT_EQ(f.e.UI_Main_Doing.IE_Logo, 1);
    EXPECT_EQ(f.e.max_channels, 8);
    EXPECT_EQ(f.e.icmd.mach_alt_flag, 1u);
    // The three words repeat the fixture's mach options 0, 2 and 3. They all differ, so words read
    // from each other's places would show.
    EXPECT_EQ(INET_Mach_Type_Word(f.e, kMachSecondaryChannelAt), 0u);
    EXPECT_EQ(INET_Mach_Type_Word(f.e, kMachNumberedBodiesAt), 2u);
    EXPECT_EQ(INET_Mach_Type_Word(f.e, kMachAudioOutputAt), 3u);
    EXPECT_EQ(INET_Mach_Type_Word(f.e, kMachVideoStdAt), 1u);
    EXPECT_EQ(rec.fault, kIlanFaultNone);
}

TEST_F(ProtocolTest, TheRecorderNeverLogsThePassword) {
    // Must precede Start_Recorder, which builds the recorder from the options. The longer password
    // also matters: the fixture's usual "7" could turn up in a log line by chance.
    options.accounts = {{"ad", "s3cr"}};
    Start_Recorder();
    Connect("ad", "s3cr");
    ASSERT_TRUE(Tick_Until([this] { return Session_Complete(); }));
    // The recorder's thread may still be appending lines while they are read here.
    std::lock_guard<std::mutex> lock(log_mutex);
    // Without any lines the loop below would pass having checked nothing.
    ASSERT_FALSE(recorder_log.empty());
    for (const std::string& line : recorder_log) EXPECT_EQ(line.find("s3cr"), std::string::npos);
}

TEST_F(ProtocolTest, AViewChangeOnThePanelReachesTheRecorder) {
    Connect_And_Complete();
    Key_Change_Write(f.e, 0, 8, kUseLive, 0, 3, 0);
    ASSERT_TRUE(Tick_Until([this] { return recorder->Live_Block().channel == 3; }));
    // Channel 3 counted from 0 gives bit 1 << 3 = 8, with the top bit set as on every
    // single-camera view checked here.
    EXPECT_EQ(recorder->Live_Block().channel_mask, 0x80000008u);

    Key_Change_Write(f.e, 0, 8, kUseLive, 0, 0x12, 0);  // the nine-way page on 8 channels
    ASSERT_TRUE(Tick_Until([this] { return recorder->Live_Block().split_mode == 2; }));
    EXPECT_EQ(recorder->Live_Block().split_first, 0u);
    // The sequence is read afresh on each try, so a packet sent during the wait has to arrive too.
    ASSERT_TRUE(Tick_Until(
        [this] { return recorder->Sessions()[0].last_client_sequence == icmd.send_sequence; }));
}

TEST_F(ProtocolTest, AViewChangeAtTheRecorderIsFollowedByThePanel) {
    Connect_And_Complete();
    sim::LiveBlock block;
    block.split_mode = 1;
    block.split_first = 4;
    block.channel = 6;
    ASSERT_TRUE(recorder->Send_Live_Write(block));
    ASSERT_TRUE(Tick_Until([this] { return icmd.live_block.split_first == 4; }));
    EXPECT_EQ(icmd.live_block.split_mode, 1u);
    EXPECT_EQ(icmd.live_block.channel, 6u);
    EXPECT_EQ(icmd.use_mode, kUseLive);
    // First channel 4 is page 4 / 4 = 1 counted from 0, hence layout 16 + 1 = 17 and IE_CH2 1.
    EXPECT_EQ(f.e.UI_Main_Doing.IE_DOING, 17) << "the panel shows channels 5 to 8";
    EXPECT_EQ(f.e.UI_Main_Doing.IE_CH2, 1);
}

TEST_F(ProtocolTest, AReadOfTheRecorderIsAnsweredWithTheLiveBlock) {
    Connect_And_Complete();
    // The recorder can learn of the 5 only from the answer to its read, as no key press sends it.
    icmd.live_block.channel = 5;  // changed here without sending
    // Taken before the read is sent. Taken afterwards it might already include the answer, and the
    // wait would then run out.
    uint64_t before = recorder->Sessions()[0].commands_received;
    ASSERT_TRUE(recorder->Send_Read(kModeLive));
    ASSERT_TRUE(Tick_Until([&] { return recorder->Sessions()[0].commands_received > before; }));
    ASSERT_TRUE(Tick_Until([this] { return recorder->Live_Block().channel == 5; }));
}

TEST_F(ProtocolTest, ALoginAnswerWithTheSessionAlreadyHeldLogsInAgain) {
    Connect_And_Complete();
    uint64_t logins = recorder->Stats().logins;
    recorder->Inject_Login_Answer();
    // The new login has to be seen first: the old session already satisfies the state awaited
    // next, so that wait alone would pass at once.
    ASSERT_TRUE(Tick_Until([&] { return recorder->Stats().logins > logins; }));
    ASSERT_TRUE(Tick_Until([this] { return rec.login_state == kLoggedIn && rec.connected == 1; }));
}

TEST_F(ProtocolTest, AWrongPasswordEndsInAClearFault) {
    Start_Recorder();
    Connect("ad", "8");
    ASSERT_TRUE(Tick_Until([this] { return rec.fault != kIlanFaultNone; }, 300));
    EXPECT_EQ(rec.fault, kIlanFaultLoginRefused);
    // A refusal leaves nothing of the attempt behind: no session number and no socket. The single
    // refusal counted below shows that the engine did not try again before reporting the fault.
    EXPECT_EQ(rec.session_number, 0u);
    EXPECT_EQ(rec.socket, 0);
    EXPECT_EQ(recorder->Stats().logins_refused, 1u);
}

TEST_F(ProtocolTest, AGarbledAnswerIsSurvivedAndTheSessionGoesOnAfterTheTimeOut) {
    Connect_And_Complete();
    recorder->Inject_Answer({'H', 'T', 'T', 'P', '/', '9', '\r', '\n', '\r', '\n', 1, 2, 3});
    // Waits for the point where the garbled bytes have left the receive buffer but the reply still
    // counts as pending, which is what holds back the next command.
    ASSERT_TRUE(Tick_Until([this] { return rec.reply_pending == 1 && rec.rcv_buf.used == 0; }));
    Key_Change_Write(f.e, 0, 8, kUseLive, 0, 2, 0);
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_NE(recorder->Live_Block().channel, 2u);  // nothing goes out while stuck
    // Moves the manual clock a minute on without real waiting. The 20 ticks before it made up only
    // 600 ms. The key is not pressed again, so the view change that now arrives is the one held
    // back.
    f.time.advance_ms(60000);
    ASSERT_TRUE(Tick_Until([this] { return recorder->Live_Block().channel == 2; }));
    EXPECT_EQ(rec.fault, kIlanFaultNone);
}

TEST_F(ProtocolTest, TheRecorderGoingAwayIsNoticedAndShown) {
    Connect_And_Complete();
    recorder->Drop_Connections();
    ASSERT_TRUE(Tick_Until([this] { return rec.fault != kIlanFaultNone; }, 300));
    EXPECT_EQ(rec.fault, kIlanFaultConnectionLost);
    // Back to 0 from the 1 that the fixture checks for right after connecting.
    EXPECT_EQ(rec.sub_state, 0u);
    // Calling back() on an empty vector is undefined, so the test has to stop here if no line was
    // written.
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_NE(diagnostics.back().find("Disconnect !"), std::string::npos);
}

}  // namespace
}  // namespace vistrel
