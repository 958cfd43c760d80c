// The recorder's body numbering, and bodies sent after the one that follows
// them.
#include <gtest/gtest.h>

#include <vector>

#include "sim/body_numbering.h"
#include "sim/wire.h"

namespace vistrel::sim {
namespace {

// With a hole at every third number, 3, 6 and 9 are passed over, giving 1, 2, 4, 5, 7, 8, 10. A
// setting of 0 leaves no holes.
TEST(BodyNumbering, CountsOnAndLeavesEveryNthNumberOut) {
    struct Case {
        uint32_t hole_every;
        std::vector<uint32_t> expected;
    } cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7}},
        {3, {1, 2, 4, 5, 7, 8, 10}},
        {2, {1, 3, 5, 7, 9, 11, 13}},
    };
    for (const Case& c : cases) {
        BodyNumbering n;
        n.Set_Holes(c.hole_every);
        std::vector<uint32_t> got;
        for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(n.Next());
        EXPECT_EQ(got, c.expected) << "every " << c.hole_every;
    }
    BodyNumbering n;
    n.Set_Holes(3);
    n.Next();
    n.Next();
    n.Next();
    // The three calls before this returned 1, 2 and 4, so one number was left out. Restart sets
    // the numbering back to 1 but keeps the count of holes.
    n.Restart();
    EXPECT_EQ(n.Next(), 1u);
    EXPECT_EQ(n.Holes(), 1u);
}

TEST(AnswerWriter, ARecordTakenOutGoesBackAfterTheNextOne) {
    AnswerWriter w(4096);
    w.Begin(5, 7);
    ASSERT_NE(w.Add_Record(0x41414141, 8), nullptr);
    // The record is 40 bytes, a 32-byte head and 8 of payload. Taking it out leaves the writer at
    // zero records, so the next one added takes its place.
    const std::vector<uint8_t> first = w.Take_Last_Record();
    EXPECT_EQ(first.size(), 40u);
    EXPECT_EQ(w.Records(), 0u);
    ASSERT_NE(w.Add_Record(0x42424242, 4), nullptr);
    ASSERT_TRUE(w.Add_Raw_Record(first.data(), first.size()));
    const uint8_t* data = nullptr;
    size_t size = 0;
    w.Finish(&data, &size);
    // The packet is the tail end of the finished buffer, so its start is found by counting back
    // from the total size.
    const size_t packet = size - w.Packet_Size();
    // After the 64-byte packet head: the 36-byte record "BBBB", then "AAAA".
    EXPECT_EQ(data[packet + 64 + 4], 0x42);
    EXPECT_EQ(data[packet + 64 + 36 + 4], 0x41);
    EXPECT_EQ(w.Packet_Size(), 64u + 36u + 40u);
}

}  // namespace
}  // namespace vistrel::sim
