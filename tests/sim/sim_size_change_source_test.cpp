// A recorder whose picture size changes at a time of day: which source makes
// each frame, and a key frame first after every change.
#include <gtest/gtest.h>

#include "sim/size_change_source.h"
#include "sim_fake_units.h"

namespace vistrel::sim::testing {
namespace {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kTen = 10 * 3600;  // 10:00:00, where the size changes

bool Key(const std::vector<uint8_t>* unit) {
    return unit != nullptr && (*unit)[15] == 0x00;
}

TEST(Sim_Size_Change_Source, ChangedFromTheSecondToMidnightWithAKeyFrameAtEachChange) {
    Fake_Log usual, changed;
    Size_Change_Source s(std::make_unique<Fake_Units>(&usual),
                         std::make_unique<Fake_Units>(&changed), int(kTen));
    s.Set_View(0, 0, 2);
    EXPECT_EQ(usual.last_channel, 2);
    EXPECT_EQ(changed.last_channel, 2) << "both sources show the view";

    const uint32_t day = 9000 * kDay;
    EXPECT_TRUE(Key(s.Next_Unit(day + kTen - 1, 0)));
    EXPECT_FALSE(Key(s.Next_Unit(day + kTen - 1, 24)));
    EXPECT_EQ(usual.units, 2);
    // The change: the other source, starting at a key frame.
    EXPECT_TRUE(Key(s.Next_Unit(day + kTen, 0)));
    EXPECT_FALSE(Key(s.Next_Unit(day + kTen, 1)));
    EXPECT_FALSE(Key(s.Next_Unit(day + kDay - 1, 24)));
    EXPECT_EQ(changed.units, 3);
    // Midnight: the usual size again, from a key frame.
    EXPECT_TRUE(Key(s.Next_Unit(day + kDay, 0)));
    EXPECT_FALSE(Key(s.Next_Unit(day + kDay, 1)));
    EXPECT_EQ(usual.units, 4);
    EXPECT_EQ(changed.units, 3);
}

}  // namespace
}  // namespace vistrel::sim::testing
