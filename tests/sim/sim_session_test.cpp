// The recorder's session: login, the INET exchange, the machine-type record,
// ICMD mode blocks and setup records, and its handling of bad requests.
#include <cstring>

#include "sim_session_fixture.h"

namespace vistrel::sim::testing {
namespace {

using Session_Test = Session_Fixture;

// A login is answered by a bare 64-byte packet of kind 1 with a session number other than 0.
// Statistics belong to the core, which several sessions share, while the number and the user name
// belong to each session.
TEST_F(Session_Test, LoginAnswersWithKindOneAndAFreshSessionNumber) {
    Parsed_Answer a = Exchange(client.Login());
    EXPECT_EQ(a.kind, 1u);
    EXPECT_NE(a.session, 0u);
    EXPECT_EQ(a.packet_size, 64u);
    EXPECT_TRUE(a.records.empty());
    EXPECT_EQ(core->stats.logins, 1u);

    // A second client of the same recorder gets a session number of its own.
    Session other(*core, 2, "other");
    // Exchange drives the fixture's own session, so the second session is handled directly with a
    // client of its own.
    Test_Client c2;
    c2.user = "admin";
    c2.password = "C0DE";
    std::vector<uint8_t> login = c2.Login();
    const uint8_t* raw = nullptr;
    size_t n = 0;
    ASSERT_EQ(other.Handle(login.data(), login.size(), &raw, &n), Session::Outcome::kAnswer);
    Parsed_Answer b = Parse_Answer(raw, n);
    EXPECT_NE(b.session, a.session);
    EXPECT_EQ(other.Info().user, "admin");
}

TEST_F(Session_Test, WrongCredentialsCloseTheConnection) {
    struct Case {
        const char* user;
        const char* password;
    };
    int address = 0;
    for (const Case& c : {Case{"ab", "2"}, Case{"ba", "1"}, Case{"ab", ""}, Case{"abc", "1"}}) {
        // Each from an address of its own: the slow-down of repeated wrong
        // logins from one address is a test of its own.
        session = std::make_unique<Session>(*core, 1, "10.0.0." + std::to_string(++address) + ":1");
        Test_Client bad;
        bad.user = c.user;
        bad.password = c.password;
        EXPECT_TRUE(Closes(bad.Login())) << c.user << ":" << c.password;
    }
    EXPECT_EQ(core->stats.logins_refused, 4u);
    EXPECT_EQ(core->stats.logins, 0u);

    // A recorder without accounts lets nobody in.
    RecorderOptions o = Test_Options(&now_ms);
    o.accounts.clear();
    Make(o);
    EXPECT_TRUE(Closes(client.Login()));
}

// Each case spoils one thing in an otherwise good packet. As a refused packet closes the
// connection, the later cases start from a new recorder and a new login.
TEST_F(Session_Test, PacketsThatDoNotBelongToTheSessionClose) {
    EXPECT_TRUE(Closes(client.Poll())) << "a poll before login";

    Login();
    // The copy keeps user and password, so only the session number is wrong.
    Test_Client stranger = client;
    stranger.session = client.session + 1;
    EXPECT_TRUE(Closes(stranger.Poll())) << "another session number";

    Make(Test_Options(&now_ms));
    Login();
    // Here the session number is right and only the password differs, so knowing the number alone
    // is not enough to be served.
    Test_Client forged = client;
    forged.password = "9";
    EXPECT_TRUE(Closes(forged.Poll())) << "a user key of another password";

    Make(Test_Options(&now_ms));
    Login();
    std::vector<uint8_t> p = client.Poll();
    // The poll is complete and valid until these four bytes at offset 4 are replaced.
    std::memcpy(p.data() + 4, "QNLQ", 4);
    EXPECT_TRUE(Closes(p)) << "wrong magic";
}

// The third time value is far below the first two, so the session must not insist on times that
// grow from packet to packet.
TEST_F(Session_Test, AFreshUserKeyOnEveryPacketIsAccepted) {
    Login();
    for (uint32_t t : {0x65A1B2C4u, 0x65A1B2FFu, 0x1u}) {
        client.time = t;
        Parsed_Answer a = Exchange(client.Poll());
        EXPECT_EQ(a.kind, 5u);
        EXPECT_EQ(a.session, client.session);
    }
}

// Walks through both steps of the connect exchange. Each reply is 320 bytes, a head of 64 and a
// body of 256, and the step number comes back at offset 36.
TEST_F(Session_Test, ConnectRepliesCarryTheRecordersIdentity) {
    Login();
    Parsed_Answer first = Exchange(client.Head(5, client.Inet(0)));
    ASSERT_EQ(first.records.size(), 1u);
    const Answer_Record& f = first.records[0];
    EXPECT_EQ(f.tag, tag("INET"));
    EXPECT_TRUE(f.sum_ok);
    EXPECT_EQ(f.bytes.size(), 320u);
    EXPECT_EQ(f.word(32), client.session);
    EXPECT_EQ(f.word(36), 0u);
    EXPECT_EQ(f.word(64), 1u) << "session role";

    Parsed_Answer second = Exchange(client.Head(5, client.Inet(1)));
    ASSERT_EQ(second.records.size(), 1u);
    const Answer_Record& s = second.records[0];
    EXPECT_EQ(s.bytes.size(), 320u);
    EXPECT_EQ(s.word(36), 1u);
    // Offsets are written as 64 plus the place in the body. The body starts with the channel count
    // and the logo number; the four texts start at 12, 44, 76 and 108, 32 bytes apart.
    EXPECT_EQ(s.word(64 + 0), 16u);
    EXPECT_EQ(s.word(64 + 4), 0u);
    // Reads up to the terminating zero byte, so each text has to end within its field for the
    // comparison to hold.
    auto text = [&](size_t off) {
        return std::string(reinterpret_cast<const char*>(&s.bytes[64 + off]));
    };
    EXPECT_EQ(text(12), "[OS] 1.0.0_SIM");
    EXPECT_EQ(text(44), "[SN] SIM0000001");
    EXPECT_EQ(text(76), "[B] REV:1.0");
    EXPECT_EQ(text(108), "[N] 7104");
    EXPECT_EQ(s.word(64 + 140), 1u) << "25 frames per second";
    // The flag is checked after the second step, because the first step alone does not set it.
    EXPECT_TRUE(session->Info().connected);
}

// Sets options to values that differ from case to case and looks for them in the second connect
// reply and in the machine-type record.
TEST_F(Session_Test, IdentityFollowsTheOptions) {
    struct Case {
        int channels, fps;
        uint32_t logo;
        std::string model;
        bool numbered;
        uint32_t std_word, numbered_word;
    };
    // 30 frames per second is reported as 0 and 25 as 1. Numbered bodies are reported as 2, and
    // bodies without numbers as 0.
    const Case cases[] = {
        {4, 30, 1, "6016", false, 0, 0},
        {8, 25, 0, "7108", true, 1, 2},
        {16, 30, 3, "a model text far too long for its field", true, 0, 2},
    };
    for (const Case& c : cases) {
        RecorderOptions o = Test_Options(&now_ms);
        o.channels = c.channels;
        o.video_standard = c.fps;
        o.logo = c.logo;
        o.model = c.model;
        o.numbered_bodies = c.numbered;
        o.mach.audio_output_mode = 7;
        Make(o);
        // A new client drops the session number of the previous recorder before logging in to the
        // new one.
        client = Test_Client{};
        Login();
        Exchange(client.Head(5, client.Inet(0)));
        Parsed_Answer second = Exchange(client.Head(5, client.Inet(1)));
        const Answer_Record& s = second.records.at(0);
        EXPECT_EQ(s.word(64), static_cast<uint32_t>(c.channels));
        EXPECT_EQ(s.word(68), c.logo);
        EXPECT_EQ(s.word(64 + 140), c.fps == 30 ? 0u : 1u);
        EXPECT_EQ(s.bytes[64 + 108 + 31], 0) << "model text ends within its field";
        std::string model(reinterpret_cast<const char*>(&s.bytes[64 + 108]));
        // A field holds 31 characters and a zero byte. The long model text has 39 characters, 43
        // with its prefix, so its first 27 characters remain.
        EXPECT_EQ(model, ("[N] " + c.model).substr(0, 31));

        Parsed_Answer m = Exchange(client.Head(5, client.Mach_Type_Ask()));
        auto ictl = m.with_tag("ICTL");
        ASSERT_EQ(ictl.size(), 1u);
        const Answer_Record& r = *ictl[0];
        EXPECT_TRUE(r.sum_ok);
        EXPECT_EQ(r.word(40), 0u) << "by name";
        EXPECT_EQ(r.word(44), 1u) << "run flag";
        // The length word counts 256 bytes for itself and the name field plus 960 bytes of data,
        // 1216 in all. With the record head that makes 1280 bytes.
        EXPECT_EQ(r.word(64), 256u + 960u);
        EXPECT_STREQ(reinterpret_cast<const char*>(&r.bytes[68]), "INet_Mach_Type_Data_R");
        ASSERT_EQ(r.bytes.size(), 64u + 256u + 960u);
        // The name field ends here, at byte 320; the offsets below count from the start of the
        // data.
        const size_t data = 64 + 256;
        EXPECT_EQ(r.word(data + 12), 0u) << "no secondary channel";
        EXPECT_EQ(r.word(data + 396), c.std_word);
        EXPECT_EQ(r.word(data + 404), c.numbered_word);
        EXPECT_EQ(r.word(data + 480), 7u);
    }
}

// A bad record is skipped without an error reply and without closing the connection: the packet
// still gets its answer of kind 5, only with no records in it.
TEST_F(Session_Test, EveryRequestGetsExactlyOneAnswerEvenWhenItsRecordsAreBad) {
    Login();
    std::vector<uint8_t> bad_sum = client.Inet(0);
    // One flipped bit is enough for the record and its check sum to disagree.
    bad_sum[8] ^= 1;
    std::vector<uint8_t> unknown = Record("ZZZZ", client.session, 0, 0, 0, 0, {});
    // The body has the usual size of a connect record, so the session number is the only thing
    // wrong.
    std::vector<uint8_t> other_session =
        Record("INET", client.session + 7, 0, 0, 0, 0, std::vector<uint8_t>(256));
    for (const auto& payload : {bad_sum, unknown, other_session}) {
        Parsed_Answer a = Exchange(client.Head(5, payload));
        EXPECT_EQ(a.kind, 5u);
        EXPECT_TRUE(a.records.empty());
    }
    // A record of impossible length ends the walk; the good one before it
    // is still served.
    std::vector<uint8_t> broken = Record("INET", client.session, 1, 0, 0, 0, {});
    broken[0] = 0xFF;
    Parsed_Answer a = Exchange(client.Head(5, Concat({client.Inet(0), broken})));
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].word(36), 0u);
    // The broken record was the second connect step. The flag is still false, so that record was
    // not served.
    EXPECT_FALSE(session->Info().connected);
}

// Follows the mode blocks through the ICMD accesses used here: 1 is a Read, 2 a Write, 4 a Back.
// The recorder stores what the client writes and returns it when asked.
TEST_F(Session_Test, LiveWritesAndReadsOfTheClient) {
    Connect();
    Exchange(client.Head(5, client.Icmd(2, 0x100, 0, Test_Client::Live_Block(1, 4, 0))));
    SessionInfo info = session->Info();
    EXPECT_EQ(info.live.split_mode, 1u);
    EXPECT_EQ(info.live.split_first, 4u);
    EXPECT_EQ(info.last_client_sequence, client.icmd_seq);

    // A Read of Live is answered with a Back carrying the block as stored.
    Parsed_Answer a = Exchange(client.Head(5, client.Icmd(1, 0x100, 0, {})));
    auto icmd = a.with_tag("ICMD");
    ASSERT_EQ(icmd.size(), 1u);
    const Answer_Record& back = *icmd[0];
    EXPECT_EQ(back.bytes.size(), 128u);
    EXPECT_EQ(back.word(36), 4u) << "Back";
    EXPECT_EQ(back.word(40), 0x100u);
    // The recorder numbers its commands from 1, independently of the client's numbers, which have
    // already moved on.
    EXPECT_EQ(back.word(48), 1u) << "the recorder's own first sequence number";
    EXPECT_EQ(back.word(64), 1u);
    EXPECT_EQ(back.word(68), 4u);

    // A Back updates the block but not the use mode; a Write changes both.
    Exchange(client.Head(5, client.Icmd(4, 0x200, 1, Test_Client::Live_Block(0, 0, 0))));
    EXPECT_EQ(session->Info().use_mode, 0u);
    Exchange(client.Head(5, client.Icmd(2, 0x200, 1, Test_Client::Live_Block(0, 0, 0))));
    EXPECT_EQ(session->Info().use_mode, 1u);
    // This command is a head without a body, and the use mode is taken from it all the same.
    Exchange(client.Head(5, client.Icmd(2, 0x800, 4, {})));
    EXPECT_EQ(session->Info().use_mode, 4u) << "a 64-byte Player write";

    // A block of the wrong size is not taken.
    Exchange(client.Head(5, client.Icmd(2, 0x100, 0, std::vector<uint8_t>(60, 1))));
    // The 4 also shows that the zero blocks written to 0x200 above are kept apart from the Live
    // block.
    EXPECT_EQ(session->Info().live.split_first, 4u);
}

// Builds a setup body: a head of 72 bytes with the type at 0, the length of head and record at 4
// and the byte sum of the record at 8, then the record. With good_sum false the sum is one too
// high, and the record itself stays intact.
std::vector<uint8_t> Setup_Body(uint32_t type, const std::vector<uint8_t>& record, bool good_sum) {
    std::vector<uint8_t> b(72 + record.size(), 0);
    put32(b, 0, type);
    put32(b, 4, static_cast<uint32_t>(72 + record.size()));
    uint32_t sum = byte_sum(record.data(), record.size());
    put32(b, 8, good_sum ? sum : sum + 1);
    // The bare head has an empty record, whose data pointer may be null, and memcpy must not be
    // given a null pointer even for 0 bytes.
    if (!record.empty()) std::memcpy(b.data() + 72, record.data(), record.size());
    return b;
}

// Each setup command, Write or Read, is answered with a Back that shows what the recorder now
// holds. A client therefore learns from the Back whether its Write was taken.
TEST_F(Session_Test, SetupWritesAreConfirmedWithBackAndReadsAnswered) {
    Connect();
    // The result refers to a record of the answer passed in, so each answer is kept in a named
    // variable for as long as its record is read.
    auto setup_back = [&](const Parsed_Answer& a) -> const Answer_Record& {
        auto icmd = a.with_tag("ICMD");
        EXPECT_EQ(icmd.size(), 1u);
        return *icmd.at(0);
    };
    // Bitrate 5 written: the Back carries it.
    Parsed_Answer w =
        Exchange(client.Head(5, client.Icmd(2, 0x1000, 3, Setup_Body(1, {5, 0, 0, 0}, true))));
    const Answer_Record& b1 = setup_back(w);
    EXPECT_EQ(b1.word(36), 4u);
    EXPECT_EQ(b1.word(40), 0x1000u);
    EXPECT_EQ(b1.word(64), 1u);
    // The length is 72 + 4 = 76. The record itself starts at 64 + 72 = 136 in the whole ICMD
    // record.
    EXPECT_EQ(b1.word(68), 76u);
    EXPECT_EQ(b1.word(72), 5u) << "check sum of the record";
    EXPECT_EQ(b1.word(136), 5u);
    EXPECT_EQ(session->Info().use_mode, 3u);

    // A record with a wrong check sum is refused; the Back shows the old one.
    Parsed_Answer bad =
        Exchange(client.Head(5, client.Icmd(2, 0x1000, 3, Setup_Body(1, {8, 0, 0, 0}, false))));
    EXPECT_EQ(setup_back(bad).word(136), 5u);

    // A DDNS record written, then read back whole.
    std::vector<uint8_t> ddns(116, 0);
    ddns[2] = 3;
    std::memcpy(ddns.data() + 68, "cam.example", 11);
    Exchange(client.Head(5, client.Icmd(2, 0x1000, 3, Setup_Body(4, ddns, true))));
    std::vector<uint8_t> ask(72, 0);
    // A Read needs only the type in its head; length and sum stay 0.
    put32(ask, 0, 4);
    Parsed_Answer r = Exchange(client.Head(5, client.Icmd(1, 0x1000, 3, ask)));
    const Answer_Record& b2 = setup_back(r);
    ASSERT_EQ(b2.bytes.size(), 64u + 72u + 116u);
    EXPECT_EQ(b2.word(68), 72u + 116u);
    EXPECT_EQ(b2.word(72), byte_sum(ddns.data(), ddns.size()));
    EXPECT_EQ(0, std::memcmp(b2.bytes.data() + 136, ddns.data(), 116));

    // The bare setup head of a key change into setup mode: a bare Back.
    Parsed_Answer k = Exchange(client.Head(5, client.Icmd(2, 0x1000, 3, Setup_Body(0, {}, true))));
    const Answer_Record& b3 = setup_back(k);
    EXPECT_EQ(b3.bytes.size(), 64u + 72u);
    EXPECT_EQ(b3.word(64), 0u);
    EXPECT_EQ(b3.word(68), 72u);
}

// Commands queued on the session wait for the client's next packet and leave in that answer, in
// the order they were queued, with sequence numbers 1, 2 and 3.
TEST_F(Session_Test, TheRecordersOwnCommandsGoOutInTheNextAnswer) {
    Connect();
    LiveBlock b;
    b.split_mode = 2;
    b.split_first = 9;
    b.channel = 3;
    session->Queue_Live_Write(b, 0);
    session->Queue_Read(0x200, 0);
    // For setup the second argument names the type wanted, so unlike the Read of a mode block this
    // one carries a body.
    session->Queue_Read(0x1000, 8);
    Parsed_Answer a = Poll();
    auto icmd = a.with_tag("ICMD");
    ASSERT_EQ(icmd.size(), 3u);
    EXPECT_EQ(icmd[0]->word(36), 2u);
    EXPECT_EQ(icmd[0]->word(40), 0x100u);
    EXPECT_EQ(icmd[0]->word(44), 0u);
    EXPECT_EQ(icmd[0]->word(48), 1u);
    EXPECT_EQ(icmd[0]->word(64), 2u);
    EXPECT_EQ(icmd[0]->word(68), 9u);
    EXPECT_EQ(icmd[0]->word(72), 3u);
    EXPECT_EQ(icmd[1]->word(36), 1u);
    EXPECT_EQ(icmd[1]->word(40), 0x200u);
    EXPECT_EQ(icmd[1]->word(48), 2u);
    EXPECT_EQ(icmd[1]->bytes.size(), 64u) << "a Read of a mode block carries no body";
    EXPECT_EQ(icmd[2]->word(48), 3u);
    EXPECT_EQ(icmd[2]->word(64), 8u) << "the setup type asked for";
    // The recorder's own Write also changes its stored Live block, so both sides hold the same
    // view afterwards.
    EXPECT_EQ(session->Info().live.split_mode, 2u);
    // The recorder streams the view it wrote, but not in an answer that asks
    // for a Back: the client's link tag changes before it reads the units.
    EXPECT_EQ(fake.last_split, 2);
    EXPECT_EQ(fake.last_first, 9);
    EXPECT_TRUE(a.with_tag("VIDO").empty());
    // 40 ms is one frame at 25 frames per second, so a unit is due when the Back arrives.
    now_ms += 40;
    Parsed_Answer back =
        Exchange(client.Head(5, client.Icmd(4, 0x200, 0, Test_Client::Live_Block(0, 0, 0))));
    auto units = back.with_tag("VIDO");
    ASSERT_FALSE(units.empty());
    // The units carry the sequence number of the client's latest ICMD, the Back just sent.
    EXPECT_EQ(units[0]->word(64 + 0x34), client.icmd_seq) << "link tag of the Back";

    // The recorder ending the session: a 64-byte INET disconnect, no more video.
    session->Queue_Disconnect();
    // 400 ms is time for ten frames, so the missing video is due to the disconnect and not to a
    // clock that stood still.
    now_ms += 400;
    Parsed_Answer bye = Poll();
    ASSERT_EQ(bye.records.size(), 1u);
    EXPECT_EQ(bye.records[0].tag, tag("INET"));
    EXPECT_EQ(bye.records[0].bytes.size(), 64u);
    EXPECT_EQ(bye.records[0].word(36), 2u);
    now_ms += 400;
    // The disconnect goes out once. Later polls are still answered, but with no records, however
    // much time has passed.
    EXPECT_TRUE(Poll().records.empty());
}

}  // namespace
}  // namespace vistrel::sim::testing
