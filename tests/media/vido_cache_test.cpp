#include <gtest/gtest.h>

#include <vector>

#include "play_fixture.h"

namespace vistrel {
namespace {

using testing::Body;
using testing::PlayFixture;
using testing::Unit_Fields;

class VidoCacheTest : public ::testing::Test {
protected:
    PlayFixture f;
    Engine& e = f.e;
    ILAN_PIVOT_STRUCT_H& connection = e.ilan_pivot[0];

    // A body whose order number is `cache_seq`; its chan_seq carries `tag`
    // so that the body can be told apart after delivery.
    void Add(uint32_t cache_seq, uint32_t tag, uint32_t kind = 0, size_t payload = 64) {
        Unit_Fields s;
        s.cache_seq = cache_seq;
        s.chan_seq = tag;
        s.vido_kind = kind;
        s.payload.assign(payload, static_cast<uint8_t>(tag));
        std::vector<uint8_t> b = Body(s);
        Add_Cache_Rcv(e, connection, b.data(), uint32_t(b.size()), cache_seq, kind);
    }
    void Add(uint32_t cache_seq) { Add(cache_seq, cache_seq); }

    // Takes every body out of a stream buffer; returns their chan_seq words
    // after checking that each arrived whole and unchanged.
    static std::vector<uint32_t> Drain(PLAY_LOOP_BUF_STRUCT_H& buf) {
        std::vector<uint32_t> tags;
        uint8_t head[kVidoHeadSize];
        while (sub_Loop_Buf(buf.area.get(), head, kVidoHeadSize, &buf.write, &buf.read, buf.size) ==
               0) {
            const VIDO_HEAD_STRUCT_H h = Read_VIDO_Head(head);
            std::vector<uint8_t> rest(h.body_len - kVidoHeadSize);
            EXPECT_EQ(sub_Loop_Buf(buf.area.get(), rest.data(), uint32_t(rest.size()), &buf.write,
                                   &buf.read, buf.size),
                      0);
            for (size_t i = kFrameHeadSize; i < rest.size(); ++i) {
                if (rest[i] != uint8_t(h.chan_seq)) {
                    ADD_FAILURE() << "body " << h.chan_seq << " damaged at " << i;
                    break;
                }
            }
            tags.push_back(h.chan_seq);
        }
        return tags;
    }
    std::vector<uint32_t> Delivered() {
        Check_Cache_Rcv(e, connection);
        return Drain(f.Player().video);
    }
};

using Seqs = std::vector<uint32_t>;

TEST_F(VidoCacheTest, OutOfOrderBodiesAreDeliveredInOrderInOneTick) {
    f.Cache().last_delivered = 4;
    Add(5);
    Add(7);
    Add(6);
    EXPECT_EQ(Delivered(), (Seqs{5, 6, 7}));
    EXPECT_EQ(f.Cache().pending, 0u);
    EXPECT_EQ(f.Cache().last_delivered, 7u);
    Add(9);
    EXPECT_EQ(Delivered(), Seqs{});
    Add(8);
    EXPECT_EQ(Delivered(), (Seqs{8, 9}));
}

TEST_F(VidoCacheTest, UnnumberedBodiesGoOutInArrivalOrder) {
    for (uint32_t word : {0u, 1u}) {
        PlayFixture g;
        g.Set_Mach_Word(kMachNumberedBodiesAt, word);
        ILAN_PIVOT_STRUCT_H& c = g.e.ilan_pivot[0];
        const uint32_t order_numbers[] = {9, 3, 5, 0};
        uint32_t tag = 0;
        for (uint32_t n : order_numbers) {
            Unit_Fields s;
            s.cache_seq = n;
            s.chan_seq = ++tag;
            s.payload.assign(64, static_cast<uint8_t>(tag));
            std::vector<uint8_t> b = Body(s);
            Add_Cache_Rcv(g.e, c, b.data(), uint32_t(b.size()), n, 0);
        }
        Check_Cache_Rcv(g.e, c);
        EXPECT_EQ(Drain(g.Player().video), (Seqs{1, 2, 3, 4})) << "word " << word;
    }
}

TEST_F(VidoCacheTest, AMissingBodyHoldsTheRestBackUntil512MoreArrive) {
    f.Cache().last_delivered = 4;
    for (uint32_t seq = 6; seq < 6 + 511; ++seq) Add(seq, seq & 0xFF);
    EXPECT_EQ(Delivered(), Seqs{});
    EXPECT_EQ(f.Cache().pending, 511u);
    Add(517, 0xAA);  // the 512th body since the last delivery
    EXPECT_EQ(Delivered(), Seqs{0xAA}) << "the cache jumps to the newest body";
    EXPECT_EQ(f.Cache().last_delivered, 517u);
    Add(5, 0x05);  // too late: never delivered
    Add(518, 0xBB);
    EXPECT_EQ(Delivered(), Seqs{0xBB});
    EXPECT_EQ(f.Cache().pending, 1u);
}

// A recorder that paces by what the client has taken stops behind a hole
// that never fills, so the wait for a missing body is bounded in time too.
TEST_F(VidoCacheTest, AMissingBodyIsGivenUpAfterAQuarterSecondAndALateOneNeverDelivered) {
    f.Cache().last_delivered = 4;
    Add(6);
    Add(7);
    EXPECT_EQ(Delivered(), Seqs{});
    f.time.advance_ms(kCacheGapWaitMs - 1);
    Add(8);
    EXPECT_EQ(Delivered(), Seqs{}) << "still within the wait";
    f.time.advance_ms(1);
    EXPECT_EQ(Delivered(), (Seqs{6, 7, 8}));
    Add(5);  // too late
    Add(9);
    EXPECT_EQ(Delivered(), Seqs{9});
    EXPECT_EQ(f.Cache().pending, 1u) << "body 5 waits in vain";
    // and does not stand in the way of the next hole being given up.
    Add(11);
    EXPECT_EQ(Delivered(), Seqs{});
    f.time.advance_ms(kCacheGapWaitMs);
    EXPECT_EQ(Delivered(), Seqs{11});
}

TEST_F(VidoCacheTest, ABodyThatComesWithinTheWaitFillsItsHole) {
    f.Cache().last_delivered = 4;
    Add(6);
    EXPECT_EQ(Delivered(), Seqs{});
    f.time.advance_ms(kCacheGapWaitMs / 2);
    Add(5);
    EXPECT_EQ(Delivered(), (Seqs{5, 6}));
    // A new hole gets a wait of its own, counted from when delivery stopped.
    Add(8);
    f.time.advance_ms(kCacheGapWaitMs / 2);
    EXPECT_EQ(Delivered(), Seqs{});
    f.time.advance_ms(kCacheGapWaitMs / 2);
    EXPECT_EQ(Delivered(), Seqs{}) << "the wait began at the tick that found 7 missing";
    f.time.advance_ms(kCacheGapWaitMs / 2);
    EXPECT_EQ(Delivered(), Seqs{8});
}

TEST_F(VidoCacheTest, BodiesOverwrittenInTheStoreAreNeverDelivered) {
    // 260,000-byte bodies: the 2 MiB store holds eight; the ninth wraps over
    // the first, which is still waiting for body 5.
    f.Cache().last_delivered = 4;
    for (uint32_t seq = 6; seq <= 14; ++seq) Add(seq, seq, 0, 260000);
    Add(5);
    EXPECT_EQ(Delivered(), Seqs{5}) << "body 6 was overwritten, so delivery stops there";
    EXPECT_EQ(f.Cache().pending, 8u);
}

// Bodies go from the store into the stream buffers without a stop between:
// one that wraps at the store's end and again at the buffer's end arrives whole.
TEST_F(VidoCacheTest, BodiesThatWrapInTheStoreAndInTheStreamBufferArriveWhole) {
    ILAN_CACHE_STRUCT_H& store = f.Cache().store;
    store.write = store.read = kCacheStoreSize - 100;
    PLAY_LOOP_BUF_STRUCT_H& video = f.Player().video;
    PLAY_LOOP_BUF_STRUCT_H& audio = f.Player().audio;
    video.write = video.read = kPlayBufferSize - 50;
    audio.write = audio.read = kPlayBufferSize - 300;
    f.Player().started = 1;
    f.Cache().last_delivered = 0;
    Add(1, 1, 0, 200);                // 360 bytes across the store's end
    Add(2, 2, kVidoKindAudio, 1000);  // 1160 bytes across the audio buffer's end
    EXPECT_EQ(Delivered(), Seqs{1});
    EXPECT_EQ(Drain(audio), Seqs{2});
}

TEST_F(VidoCacheTest, AudioIsDroppedUntilTheFirstVideoFrameIsAccepted) {
    f.Cache().last_delivered = 0;
    Add(1, 1, kVidoKindAudio);
    EXPECT_EQ(Delivered(), Seqs{});
    EXPECT_EQ(Drain(f.Player().audio), Seqs{});
    f.Player().started = 1;
    Add(2, 2, kVidoKindAudio);
    Add(3, 3);
    EXPECT_EQ(Delivered(), Seqs{3});
    EXPECT_EQ(Drain(f.Player().audio), Seqs{2});
    EXPECT_EQ(e.audio_pivot.present, 1);
    e.audio_pivot.present = 0;
    f.Command().use_mode = kUseModeBackup;
    Add(4, 4, kVidoKindAudio);
    EXPECT_EQ(Delivered(), Seqs{});
    EXPECT_EQ(Drain(f.Player().audio), Seqs{4});
    EXPECT_EQ(e.audio_pivot.present, 0) << "no sound icon for a backup download";
}

TEST_F(VidoCacheTest, AFullVideoBufferIsFlushedInLiveAndTheBodyLostElsewhere) {
    for (uint32_t mode : {kUseModeLive, kUseModePlayback}) {
        PlayFixture g;
        g.Command().use_mode = mode;
        PLAY_LOOP_BUF_STRUCT_H& v = g.Player().video;
        v.read = 0;
        v.write = kPlayBufferSize - 1000;  // 950 bytes of room
        ILAN_PIVOT_STRUCT_H& c = g.e.ilan_pivot[0];
        Unit_Fields s;
        s.cache_seq = 1;
        s.payload.assign(2000, 1);
        std::vector<uint8_t> b = Body(s);
        Add_Cache_Rcv(g.e, c, b.data(), uint32_t(b.size()), 1, 0);
        Check_Cache_Rcv(g.e, c);
        if (mode == kUseModeLive) {
            EXPECT_EQ(v.write, 0u);
            EXPECT_EQ(v.read, 0u);
        } else {
            EXPECT_EQ(v.write, kPlayBufferSize - 1000);
        }
        EXPECT_EQ(g.Cache().pending, 0u) << mode;
    }
}

TEST_F(VidoCacheTest, ClearingForgetsEverythingPending) {
    f.Cache().last_delivered = 4;
    Add(6);
    Add(7);
    Clear_Cache_Rcv(connection);
    EXPECT_EQ(f.Cache().pending, 0u);
    EXPECT_EQ(f.Cache().last_delivered, 0u);
    Add(1);
    EXPECT_EQ(Delivered(), Seqs{1});
}

TEST_F(VidoCacheTest, AfterAClearDeliveryResumesWhereTheRecordersNumberingIs) {
    f.Cache().last_delivered = 40;
    Add(41);
    EXPECT_EQ(Delivered(), Seqs{41});
    Clear_Cache_Rcv(connection);  // a command went out
    Add(43);
    Add(45);
    Add(44);
    EXPECT_EQ(Delivered(), (Seqs{43, 44, 45}));
}

// A recorder that numbers from 1 again after each command, with bodies of
// its old numbering still in flight when the command went out, and bodies of
// the new one out of order.
TEST_F(VidoCacheTest, NumberingThatStartsAgainAt1IsFollowed) {
    struct Case {
        const char* name;
        Seqs before_clear;  // delivered before the command
        Seqs after_clear;   // arrival order after it
        Seqs delivered;
    };
    const Case cases[] = {
        {"in order", {41}, {1, 2, 3}, {1, 2, 3}},
        {"out of order", {41}, {2, 1, 4, 3}, {1, 2, 3, 4}},
        {"old bodies in flight", {41}, {42, 43, 44, 1, 2}, {42, 43, 44, 1, 2}},
        {"old bodies in flight, then out of order",
         {41},
         {42, 43, 44, 3, 2, 1},
         {42, 43, 44, 1, 2, 3}},
        {"fewer old bodies in flight", {41}, {42, 2, 1, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Clear_Cache_Rcv(connection);
        f.Cache().last_delivered = c.before_clear.front() - 1;
        for (uint32_t s : c.before_clear) Add(s);
        Delivered();
        Clear_Cache_Rcv(connection);  // a command went out
        Seqs got;
        for (uint32_t s : c.after_clear) {
            Add(s);
            for (uint32_t d : Delivered()) got.push_back(d);
        }
        for (uint32_t d : Delivered()) got.push_back(d);
        EXPECT_EQ(got, c.delivered) << c.name;
        Add(c.delivered.back() + 1);
        EXPECT_EQ(Delivered(), Seqs{c.delivered.back() + 1}) << c.name << ": numbering goes on";
    }
}

TEST_F(VidoCacheTest, AfterAClearOutOfOrderBodiesOfANumberingThatWentOnStayInOrder) {
    f.Cache().last_delivered = 40;
    Add(41);
    EXPECT_EQ(Delivered(), Seqs{41});
    Clear_Cache_Rcv(connection);
    Seqs got;
    for (uint32_t s : Seqs{44, 43, 45, 46}) {
        Add(s);
        for (uint32_t d : Delivered()) got.push_back(d);
    }
    EXPECT_EQ(got, (Seqs{43, 44, 45, 46}));
}

}  // namespace
}  // namespace vistrel
