// The recorder's live stream as the client receives it: VIDO data bodies and
// their 128-byte heads, the view they follow, and pacing by the client's
// info reports within the client's buffers.
#include "sim_session_fixture.h"

namespace vistrel::sim::testing {
namespace {

// One video body, decoded. The first row of fields comes from the 128-byte VIDO head; marker,
// stamp, stream_kind and type_byte come from the frame unit behind it.
struct Unit_Head {
    uint32_t body_len, interval, chan_seq, channel, ack, cache_seq, sec, frame, kind, link;
    uint32_t marker, stamp, stream_kind;
    uint8_t type_byte;
};

std::vector<Unit_Head> Units(const Parsed_Answer& a) {
    std::vector<Unit_Head> out;
    for (const Answer_Record* r : a.with_tag("VIDO")) {
        EXPECT_TRUE(r->sum_ok);
        EXPECT_EQ(r->word(36), 0u) << "data type";
        const size_t h = 64;  // the VIDO head follows the record head and sub-head
        Unit_Head u{};
        u.body_len = r->word(h + 0x00);
        u.interval = r->word(h + 0x08);
        u.chan_seq = r->word(h + 0x0c);
        u.channel = r->word(h + 0x14);
        u.ack = r->word(h + 0x18);
        u.cache_seq = r->word(h + 0x20);
        u.sec = r->word(h + 0x24);
        u.frame = r->word(h + 0x28);
        u.kind = r->word(h + 0x30);
        u.link = r->word(h + 0x34);
        u.marker = r->word(h + 128);
        u.stamp = r->word(h + 128 + 4);
        // The kind is in bits 29 and 30. The fake source writes 0 into this word, so the 1
        // expected in playback has to be put there by the recorder.
        u.stream_kind = (r->word(h + 128 + 0x14) >> 29) & 3;
        u.type_byte = r->bytes[h + 128 + 15];
        EXPECT_EQ(u.body_len, r->bytes.size() - 64) << "body_len covers head and unit";
        EXPECT_LT(u.body_len, 0x40000u);
        out.push_back(u);
    }
    return out;
}

class Live_Stream_Test : public Session_Fixture {
protected:
    // Lets `ms` pass and polls with a generous credit, acknowledging all.
    std::vector<Unit_Head> Advance(int64_t ms, uint32_t credit = 0x300000) {
        now_ms += ms;
        Parsed_Answer a = Poll(credit, last_ack);
        std::vector<Unit_Head> u = Units(a);
        // An answer without units leaves last_ack as it was, so the next poll repeats the last
        // acknowledgement instead of falling back to 0.
        if (!u.empty()) last_ack = u.back().ack;
        return u;
    }
    uint32_t last_ack = 0;
};

TEST_F(Live_Stream_Test, UnitsCarryConsecutiveNumbersAndTheClientsLinkTag) {
    Connect();
    // The first unit of the new view comes with the answer to the command.
    std::vector<Unit_Head> all =
        Units(Exchange(client.Head(5, client.Icmd(2, 0x100, 0, Test_Client::Live_Block(0, 0, 5)))));
    ASSERT_EQ(all.size(), 1u);
    for (int i = 0; i < 10; ++i) {
        auto u = Advance(40);
        all.insert(all.end(), u.begin(), u.end());
    }
    ASSERT_GE(all.size(), 10u);
    // Bits 4 and 5 tell the frame type. The fake source writes 0x00 for the first unit after
    // Set_View and 0x10 for those that follow.
    EXPECT_EQ(all[0].type_byte & 0x30, 0) << "the first unit of a view is a key frame";
    for (size_t i = 0; i < all.size(); ++i) {
        const Unit_Head& u = all[i];
        EXPECT_EQ(u.marker, 0x03000000u);
        EXPECT_EQ(u.channel, 5u);
        EXPECT_EQ(u.interval, 40u);
        EXPECT_EQ(u.kind, 1u);
        EXPECT_EQ(u.link, client.icmd_seq) << "sequence number of the client's latest ICMD";
        EXPECT_EQ(u.stamp, u.sec);
        EXPECT_LT(u.frame, 25u);
        if (i > 0) {
            EXPECT_EQ(u.chan_seq, all[i - 1].chan_seq + 1);
            EXPECT_EQ(u.ack, all[i - 1].ack + 1);
            EXPECT_EQ(u.cache_seq, all[i - 1].cache_seq + 1);
            // Frames are 40 ms apart on the recorder's clock.
            int64_t t0 = int64_t{all[i - 1].sec} * 1000 + all[i - 1].frame * 40;
            int64_t t1 = int64_t{u.sec} * 1000 + u.frame * 40;
            // Putting seconds and frame on one time line also covers the change of second: frame
            // 24 of second 10 is 10960 ms and frame 0 of second 11 is 11000 ms.
            EXPECT_EQ(t1 - t0, 40);
        }
    }
    EXPECT_NEAR(static_cast<double>(all.back().sec), static_cast<double>(now_ms / 1000), 1.0);
}

TEST_F(Live_Stream_Test, ThirtyFramesASecondAndUnnumberedBodies) {
    RecorderOptions o = Test_Options(&now_ms);
    o.video_standard = 30;
    o.numbered_bodies = false;
    Make(o);
    Connect();
    std::vector<Unit_Head> all;
    for (int i = 0; i < 30; ++i) {
        // A frame lasts 33.3 ms, so steps of 34 ms let at least one more come due by each poll; 30
        // steps make 1020 ms, a little over 30 frames.
        auto u = Advance(34);
        all.insert(all.end(), u.begin(), u.end());
    }
    ASSERT_GE(all.size(), 28u);
    uint32_t total = 0;
    for (size_t i = 0; i + 1 < all.size() && i < 30; ++i) {
        EXPECT_EQ(all[i].cache_seq, 0u);
        // A third of 100 ms is not a whole number, so intervals mix 33 and 34, and three in a row
        // such as 33, 33 and 34 must add up to 100.
        EXPECT_TRUE(all[i].interval == 33u || all[i].interval == 34u) << all[i].interval;
        if (i < 3) total += all[i].interval;
        // Frame numbers run 0 to 29 within each second, one after another.
        EXPECT_LT(all[i].frame, 30u);
        // Seconds times 30 plus frame numbers the frames without a break. Large seconds wrap in 32
        // bits, but both sides wrap alike and the comparison still holds.
        EXPECT_EQ(all[i + 1].sec * 30 + all[i + 1].frame, all[i].sec * 30 + all[i].frame + 1);
    }
    EXPECT_EQ(total, 100u) << "three frames take 100 ms";
}

TEST_F(Live_Stream_Test, TheStreamFollowsTheClientsView) {
    Connect();
    struct Case {
        uint32_t split, first, channel;
        uint32_t slot;  // VIDO channel of the view
    };
    // Only split 0, a single camera, sends on the camera's own channel; the split pages use slot 0
    // whatever channel the command names. The last case leaves camera 15 showing, which the check
    // after the loop relies on.
    const Case cases[] = {{0, 0, 7, 7}, {1, 4, 0, 0}, {3, 0, 0, 0}, {2, 9, 2, 0}, {0, 0, 15, 15}};
    for (const Case& c : cases) {
        int views = fake.views_set;
        auto u = Units(Exchange(client.Head(
            5, client.Icmd(2, 0x100, 0, Test_Client::Live_Block(c.split, c.first, c.channel)))));
        // Each accepted command must reach the source exactly once, since every Set_View forces
        // another key frame.
        EXPECT_EQ(fake.views_set, views + 1);
        EXPECT_EQ(fake.last_split, static_cast<int>(c.split));
        EXPECT_EQ(fake.last_first, static_cast<int>(c.first));
        ASSERT_FALSE(u.empty());
        EXPECT_EQ(u[0].channel, c.slot);
        EXPECT_EQ(u[0].type_byte & 0x30, 0) << "a view change starts with a key frame";
        EXPECT_EQ(u[0].link, client.icmd_seq);
    }
    // A camera the recorder does not have keeps the stream as it was.
    int views = fake.views_set;
    Exchange(client.Head(5, client.Icmd(2, 0x100, 0, Test_Client::Live_Block(0, 0, 16))));
    EXPECT_EQ(fake.views_set, views);
    EXPECT_EQ(Advance(40).at(0).channel, 15u);
}

TEST_F(Live_Stream_Test, OnlyLiveAndPlaybackModesStream) {
    Connect();
    const std::vector<Unit_Head> live = Advance(40);
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live[0].stream_kind, 0u) << "live stream kind";
    Exchange(client.Head(5, client.Icmd(2, 0x200, 1, Test_Client::Live_Block(0, 0, 0))));
    const std::vector<Unit_Head> playback = Advance(400);
    ASSERT_FALSE(playback.empty()) << "playback streams recorded time";
    EXPECT_EQ(playback[0].stream_kind, 1u) << "playback stream kind";
    Exchange(client.Head(5, client.Icmd(2, 0x1000, 3, std::vector<uint8_t>(72))));
    // 400 ms is ten frame times, so frames would be due here if the mode allowed them; the silence
    // is not for want of time.
    EXPECT_TRUE(Advance(400).empty()) << "setup";
    Exchange(client.Head(5, client.Icmd(2, 0x100, 0, Test_Client::Live_Block(0, 0, 1))));
    const std::vector<Unit_Head> back = Advance(40);
    ASSERT_FALSE(back.empty()) << "back to live";
    EXPECT_EQ(back[0].stream_kind, 0u);
    Exchange(client.Head(5, client.Inet(2)));
    EXPECT_TRUE(Advance(400).empty()) << "after the client's disconnect";
}

// The login steps are sent one by one instead of through Connect, so that the session stops short
// of the record that opens the stream.
TEST_F(Live_Stream_Test, NothingBeforeTheMachineTypeRecord) {
    Login();
    Exchange(client.Head(5, client.Inet(0)));
    Exchange(client.Head(5, client.Inet(1)));
    EXPECT_TRUE(Advance(400).empty());
}

TEST_F(Live_Stream_Test, CreditLimitsWhatGoesOut) {
    fake.unit_size = 4096;
    Connect();
    // What a unit costs in credit: 64 bytes of record head and sub-head, 128 of VIDO head and 4096
    // of unit, 4288 in all.
    const uint32_t record = 64 + 128 + 4096;
    Advance(0);
    EXPECT_TRUE(Advance(400, record - 1).empty()) << "credit below one unit";
    // No time passes here, so these are frames held back by the poll before. A credit of 12874
    // covers three records of 4288 and leaves 10 bytes, too few for a fourth.
    EXPECT_EQ(Advance(0, 3 * record + 10).size(), 3u);
    // A request without an info report uses up what is left of the last one.
    now_ms += 400;
    Parsed_Answer a = Exchange(client.Head(5, client.Inet(0)));
    EXPECT_TRUE(Units(a).empty());
    // Credit is now ample and more than ten frames are waiting, so the limit on units per answer
    // decides the count.
    EXPECT_EQ(Advance(0, 0x300000).size(), static_cast<size_t>(LiveStream::kMaxUnitsPerAnswer));
}

TEST_F(Live_Stream_Test, UnacknowledgedUnitsAreBounded) {
    Connect();
    size_t sent = 0;
    for (int i = 0; i < 40; ++i) {
        now_ms += 200;
        sent += Units(Poll(0x300000, 0)).size();  // the client never takes a unit
    }
    EXPECT_GT(sent, 0u);
    // The session's own counter is compared because it also includes units sent while connecting,
    // which the loop's sum does not see.
    EXPECT_EQ(session->Info().video_units_sent, LiveStream::kMaxUnackedUnits)
        << "units sent before the stall";
    EXPECT_TRUE(Units(Poll(0x300000, 0)).empty());
    // Once the client reports taking them, sending resumes.
    now_ms += 40;
    // The number acknowledged is far above any sent, which counts as having taken everything and
    // frees the whole window.
    EXPECT_FALSE(Units(Poll(0x300000, 1000000)).empty());
}

TEST_F(Live_Stream_Test, AnswersStayWithinTheClientsReceiveBuffer) {
    fake.unit_size = 120000;
    Connect();
    now_ms += 1000;
    const uint8_t* raw = nullptr;
    size_t n = 0;
    std::vector<uint8_t> p = client.Poll();
    // The session is called directly because the raw length of the answer is needed. Each record
    // takes 120192 bytes: two make 240384, while three would make 360576 and pass the limit of
    // 294912.
    ASSERT_EQ(session->Handle(p.data(), p.size(), &raw, &n), Session::Outcome::kAnswer);
    EXPECT_LE(n, 294912u);
    Parsed_Answer a = Parse_Answer(raw, n);
    EXPECT_EQ(Units(a).size(), 2u) << "two units of 120 KB fit, a third does not";
}

TEST_F(Live_Stream_Test, AUnitTooBigForOneBodyIsDroppedWithAGap) {
    fake.unit_size = 2048;
    Connect();
    auto first = Advance(40);
    ASSERT_FALSE(first.empty());
    const uint32_t seq = first.back().chan_seq;
    const int views = fake.views_set;
    fake.next_unit_size = 0x40000;  // head and unit would pass 256 KiB
    // Two frames come due in 80 ms. The first is the oversized one, as next_unit_size applies to a
    // single unit; it is dropped but still uses up a number, so the second arrives as seq + 2.
    auto next = Advance(80);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[0].chan_seq, seq + 2) << "the gap makes the client wait for a key frame";
    EXPECT_EQ(next[0].type_byte & 0x30, 0);
    // After the drop the recorder sets the view again, which is what makes the source start over
    // with a key frame.
    EXPECT_EQ(fake.views_set, views + 1);
}

TEST_F(Live_Stream_Test, AClientFarBehindIsBroughtBackToThePresent) {
    Connect();
    Advance(40);
    // Ten seconds make 250 frames at 40 ms each. Sending them in order would keep the client
    // behind, so the stream has to skip ahead, and its first unit may be at most about a second
    // old.
    auto u = Advance(10000);
    ASSERT_FALSE(u.empty());
    EXPECT_LE(u.size(), static_cast<size_t>(LiveStream::kMaxUnitsPerAnswer));
    EXPECT_GE(int64_t{u[0].sec}, now_ms / 1000 - 1) << "no frames ten seconds old";
}

}  // namespace
}  // namespace vistrel::sim::testing
