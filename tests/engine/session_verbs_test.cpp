// The session verbs and the connection's status against the simulated recorder: the phases a
// connection passes, what the status says of the recorder, and the faults a caller acts on.
#include <string>

#include "session_rig.h"

namespace vistrel::testing {
namespace {

using SessionVerbs = SessionRig;

TEST_F(SessionVerbs, ALoginPassesThePhasesToAConnectedSessionThatKnowsTheRecorder) {
    Start_Recorder();
    Start_Engine_Quietly();
    EXPECT_EQ(Status().phase, Connection_Phase::Idle);
    EXPECT_EQ(Start_Engine(f.e), Start_Result::Already_Started);

    // Open speaks for the socket only. No tick has run since, so the login is still ahead and the
    // phase reads Logging_In.
    ASSERT_EQ(Connect(f.e, Here()), Connect_Result::Open);
    Connection_Status s = Status();
    EXPECT_EQ(s.phase, Connection_Phase::Logging_In);
    EXPECT_TRUE(s.socket_open);
    EXPECT_GT(s.socket, 0);
    EXPECT_EQ(s.address, "127.0.0.1");
    EXPECT_EQ(s.port, recorder->Port());

    // Setting_Up is a passing phase, so the predicate, which runs before each tick, latches it on
    // the way to Connected; a look afterwards would come too late.
    bool saw_setting_up = false;
    ASSERT_TRUE(Tick_Until([&] {
        const Connection_Phase phase = Status().phase;
        saw_setting_up = saw_setting_up || phase == Connection_Phase::Setting_Up;
        return phase == Connection_Phase::Connected;
    }));
    EXPECT_TRUE(saw_setting_up);
    s = Status();
    EXPECT_TRUE(s.logged_in);
    EXPECT_TRUE(s.session_up);
    EXPECT_NE(s.session_number, 0u);
    EXPECT_EQ(s.max_channels, 8);
    EXPECT_EQ(s.fault, Connection_Fault::None);
    EXPECT_EQ(s.fault_message, "");
    // The expected values are those SessionRig put into the recorder's options, so they show what
    // crossed the connection.
    const Recorder_Identity& id = s.identity;
    EXPECT_EQ(id.channels, 8);
    EXPECT_EQ(id.logo, 1u);
    // The texts without the recorder's "[OS] "-style prefixes.
    EXPECT_EQ(id.os, "3.1.4_SIM");
    EXPECT_EQ(id.serial, "SN0042");
    EXPECT_EQ(id.board, "REV:2.0");
    EXPECT_EQ(id.model, "6008");
    EXPECT_EQ(id.video_standard, 25);  // the recorder's default standard
    // The flag is checked as well because a secondary_channel of 0 could not by itself be told
    // from a record that never came.
    EXPECT_TRUE(id.machine_type_received);
    EXPECT_EQ(id.secondary_channel, 0u);
    EXPECT_EQ(id.numbered_bodies, 2u);
    EXPECT_EQ(id.audio_output_mode, 3u);

    // The status is read without a tick in between: Disconnect itself must bring the phase to Idle
    // and clear the address.
    Disconnect(f.e);
    s = Status();
    EXPECT_EQ(s.phase, Connection_Phase::Idle);
    EXPECT_FALSE(s.logged_in);
    EXPECT_EQ(s.address, "");
}

TEST_F(SessionVerbs, AWrongPasswordIsARefusedLoginNotWorthRetrying) {
    Start_Recorder();
    Start_Engine_Quietly();
    // A wrong password does not show in Connect's result; the refusal arrives from the recorder
    // during the ticks.
    ASSERT_EQ(Connect(f.e, Here("ad", "wrong")), Connect_Result::Open);
    ASSERT_TRUE(Tick_Until([&] { return Status().phase == Connection_Phase::Failed; }));
    const Connection_Status s = Status();
    EXPECT_EQ(s.fault, Connection_Fault::Login_Refused);
    EXPECT_FALSE(Worth_Retrying(s.fault));
    EXPECT_FALSE(s.fault_text.empty());
    // rfind from position 0 matches only at the start, so the message must begin with the fault
    // text and may go on after it. An empty text would match any message, hence the check before.
    EXPECT_EQ(s.fault_message.rfind(s.fault_text, 0), 0u) << s.fault_message;
    EXPECT_FALSE(s.logged_in);
}

TEST_F(SessionVerbs, ARecorderThatIsGoneFailsTheConnectAndIsWorthRetrying) {
    Start_Recorder();
    // The address is taken while the recorder lives, since Here() reads its port and would fall
    // back to port 1 afterwards. Destroying the recorder then leaves an address where it no longer
    // listens.
    const Recorder_Address gone = Here();
    recorder.reset();
    Start_Engine_Quietly();
    // A refused connect may be known at once or only after some ticks. Just the Under_Way result
    // needs waiting for; both ways must end in the same status.
    if (Connect(f.e, gone) == Connect_Result::Under_Way) {
        ASSERT_TRUE(Tick_Until([&] { return Status().phase != Connection_Phase::Connecting; }));
    }
    const Connection_Status s = Status();
    EXPECT_EQ(s.phase, Connection_Phase::Failed);
    EXPECT_EQ(s.fault, Connection_Fault::Connect_Failed);
    EXPECT_TRUE(Worth_Retrying(s.fault));
    EXPECT_FALSE(s.socket_open);
    EXPECT_FALSE(s.sends_pending && s.socket > 0);
}

TEST_F(SessionVerbs, AConnectionClosedOnTheRecorderIsALossWorthRetrying) {
    Start_Recorder();
    Start_Engine_Quietly();
    ASSERT_EQ(Connect(f.e, Here()), Connect_Result::Open);
    ASSERT_TRUE(Tick_Until([&] { return Status().phase == Connection_Phase::Connected; }));
    // The recorder goes away only after Connected, so this is the loss of a running session and
    // not a failed connect. Which fault is reported is left open, as long as it is worth retrying.
    recorder.reset();
    ASSERT_TRUE(Tick_Until([&] { return Status().phase == Connection_Phase::Failed; }));
    const Connection_Status s = Status();
    EXPECT_TRUE(Worth_Retrying(s.fault)) << s.fault_message;
    EXPECT_FALSE(s.logged_in);
    EXPECT_FALSE(s.session_up);
}

// The longest texts that fit are 63, 31 and 31 characters; each refused case is one over in a
// single field, so every limit is tested alone. Empty texts fit, as only length is judged.
TEST(SessionFields, TheRecordHoldsAddressUserAndPasswordUpToTheirSizes) {
    const std::string a63(63, 'a'), u31(31, 'u'), p31(31, 'p');
    const struct {
        Recorder_Address to;
        bool fits;
    } cases[] = {
        {{a63, 1, u31, p31}, true},        {{a63 + "a", 1, u31, p31}, false},
        {{a63, 1, u31 + "u", p31}, false}, {{a63, 1, u31, p31 + "p"}, false},
        {{"", 1, "", ""}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Recorder_Fields_Fit(c.to), c.fits)
            << c.to.address.size() << " " << c.to.user_id.size() << " " << c.to.password.size();
    }
}

TEST_F(SessionVerbs, EngineFilesAreSetWholeOrNotAtAll) {
    const std::string fits(255, 'f'), over(256, 'o');
    const struct {
        Engine_Files files;
        Files_Result result;
    } cases[] = {
        {{"/skin.YUV2", "/Dvr.ini", "/backup"}, Files_Result::Set},
        {{fits, fits, fits}, Files_Result::Set},
        {{over, "/Dvr.ini", "/backup"}, Files_Result::Skin_Too_Long},
        {{"/skin.YUV2", over, "/backup"}, Files_Result::Dvr_Too_Long},
        {{"/skin.YUV2", "/Dvr.ini", over}, Files_Result::Backup_Too_Long},
    };
    for (const auto& c : cases) {
        // The old names are put back before each case, so a name set by the previous case cannot
        // pass for a result of this one.
        ASSERT_EQ(Set_Engine_Files(f.e, {"/old-skin", "/old-list", "/old-backup"}),
                  Files_Result::Set);
        EXPECT_EQ(Set_Engine_Files(f.e, c.files), c.result);
        // After a refusal all three names must be the old ones. In the last case the skin and list
        // names would fit, so storing them before the backup folder was checked would show here.
        const bool set = c.result == Files_Result::Set;
        EXPECT_EQ(std::string(f.e.YUV2_FileName), set ? c.files.skin_file : "/old-skin");
        EXPECT_EQ(std::string(f.e.DVR_FileName), set ? c.files.dvr_file : "/old-list");
        EXPECT_EQ(std::string(f.e.APP_FileName), set ? c.files.backup_dir : "/old-backup");
    }
}

TEST_F(SessionVerbs, ConnectCutsTextsTooLongForTheRecord) {
    Start_Engine_Quietly();
    const Recorder_Address to{"127.0.0.1", 1, std::string(40, 'u'), std::string(40, 'p')};
    // No recorder is started and the result is dropped: the test looks only at the record Connect
    // fills, whichever way the attempt goes.
    static_cast<void>(Connect(f.e, to));
    const ILAN_PIVOT_STRUCT_H& record = f.e.ilan_pivot[0];
    // The 40 characters given exceed the 31 that Recorder_Fields_Fit accepts. Comparing as a
    // std::string reads up to the terminator, so the cut text must also be properly ended.
    EXPECT_EQ(std::string(record.user_id), std::string(kUserIdMaxChars, 'u'));
    EXPECT_EQ(std::string(record.password), std::string(kPasswordMaxChars, 'p'));
}

}  // namespace
}  // namespace vistrel::testing
