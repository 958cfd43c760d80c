#include "core/loop_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vistrel {
namespace {

std::vector<uint8_t> Counting(uint32_t n, uint8_t first = 1) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// A buffer of `size` bytes whose indexes both stand at `at` (empty there).
Loop_Buffer Empty_At(uint32_t size, uint32_t at) {
    Loop_Buffer b;
    b.Allocate(size);
    b.write = at;
    b.read = at;
    return b;
}

std::vector<uint8_t> Bytes_Of(const Loop_Pieces& p) {
    std::vector<uint8_t> out(p.first.begin(), p.first.end());
    out.insert(out.end(), p.second.begin(), p.second.end());
    return out;
}

TEST(LoopBufferType, EmptyRefusesToGiveAndFullIsNeverReached) {
    Loop_Buffer b;
    b.Allocate(100);
    const uint8_t* area = b.area.get();
    uint8_t out[100];
    EXPECT_EQ(b.Stored(), 0u);
    EXPECT_EQ(b.Room(), 95u);
    EXPECT_EQ(b.Take(out, 1), -1);
    EXPECT_EQ(b.Peek(out, 1), -1);
    EXPECT_EQ(b.Consume(1), -1);

    const std::vector<uint8_t> src = Counting(100);
    ASSERT_EQ(b.Append(src.data(), 95), 0);
    EXPECT_EQ(b.Room(), 4u);
    EXPECT_EQ(b.Append(src.data(), 5), -1);
    EXPECT_EQ(b.write, 95u);
    ASSERT_EQ(b.Append(src.data(), 4), 0);
    // 99 of 100 bytes: the indexes never meet, so full is never taken for empty.
    EXPECT_EQ(b.Stored(), 99u);
    EXPECT_NE(b.write, b.read);
    EXPECT_EQ(b.Room(), 0u);
    EXPECT_EQ(b.Append(src.data(), 1), -1);

    // Emptying (and allocating again) keeps the one area.
    b.Allocate(100);
    EXPECT_EQ(b.Stored(), 0u);
    EXPECT_EQ(b.area.get(), area);
    ASSERT_EQ(b.Append(src.data(), 10), 0);
    b.Empty();
    EXPECT_EQ(b.Stored(), 0u);
    EXPECT_EQ(b.Room(), 95u);
}

TEST(LoopBufferType, WithoutAnAreaEverythingIsRefused) {
    Loop_Buffer b;
    const std::vector<uint8_t> src = Counting(4);
    uint8_t out[4];
    EXPECT_EQ(b.Stored(), 0u);
    EXPECT_EQ(b.Room(), 0u);
    EXPECT_EQ(b.Append(src.data(), 4), -1);
    EXPECT_EQ(b.Append(Loop_Pieces{{src.data(), 4}, {}}), -1);
    EXPECT_EQ(b.Peek(out, 0), -1);
    EXPECT_EQ(b.Pieces(0, 4).size(), 0u);
}

// A 30-byte body written at `from` of a 100-byte buffer is moved, as it lies,
// into a 64-byte buffer whose write index stands at `to`; then taken out.
// Starting points on both sides of the end, exactly at it and at the start.
TEST(LoopBufferType, BodiesMoveBetweenBuffersAcrossEitherWrap) {
    struct Case {
        uint32_t from;
        uint32_t to;
        size_t pieces;  // of the source stretch
    } cases[] = {
        {0, 0, 1},    // nothing wraps
        {69, 10, 1},  // ends one short of the source's end
        {70, 40, 1},  // ends exactly at the source's end
        {71, 50, 2},  // the source wraps after 29 bytes, the destination after 14
        {99, 63, 2},  // both wrap after one byte
    };
    const std::vector<uint8_t> body = Counting(30, 100);
    for (const Case& c : cases) {
        Loop_Buffer source = Empty_At(100, c.from);
        ASSERT_EQ(source.Append(body.data(), 30), 0);
        const Loop_Pieces pieces = source.Pieces(c.from, 30);
        EXPECT_EQ(pieces.size(), 30u) << c.from;
        EXPECT_EQ(pieces.second.empty() ? 1u : 2u, c.pieces) << c.from;
        EXPECT_EQ(Bytes_Of(pieces), body) << c.from;

        Loop_Buffer dest = Empty_At(64, c.to);
        ASSERT_EQ(dest.Append(pieces), 0) << c.from;
        EXPECT_EQ(dest.write, (c.to + 30) % 64) << c.from;
        std::vector<uint8_t> peeked(30), taken(30);
        ASSERT_EQ(dest.Peek(peeked.data(), 30), 0);
        ASSERT_EQ(dest.Take(taken.data(), 30), 0);
        EXPECT_EQ(peeked, body) << c.from;
        EXPECT_EQ(taken, body) << c.from;
        EXPECT_EQ(dest.Stored(), 0u);
        // The source was only looked at.
        EXPECT_EQ(source.Stored(), 30u);
    }
}

TEST(LoopBufferType, AMoveThatDoesNotFitChangesNothing) {
    Loop_Buffer source = Empty_At(100, 90);
    const std::vector<uint8_t> body = Counting(30);
    ASSERT_EQ(source.Append(body.data(), 30), 0);
    Loop_Buffer dest = Empty_At(31, 20);  // room: 31 * 95 / 100 = 29 bytes
    std::fill(dest.area.get(), dest.area.get() + 31, uint8_t{0xEE});
    EXPECT_EQ(dest.Append(source.Pieces(90, 30)), -1);
    EXPECT_EQ(dest.Append(source.Pieces(90, 0)), -1);
    EXPECT_EQ(dest.write, 20u);
    EXPECT_EQ(dest.area[20], 0xEE);
    EXPECT_EQ(dest.area[0], 0xEE);
    // A stretch outside the area is no stretch.
    EXPECT_EQ(source.Pieces(100, 1).size(), 0u);
    EXPECT_EQ(source.Pieces(0, 101).size(), 0u);
}

}  // namespace
}  // namespace vistrel
