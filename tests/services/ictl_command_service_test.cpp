/*
 * Checks the ICTL records, which carry data to a control found by its name. By_Name builds such a
 * record, Arrive delivers it, and the tests look in f.e.ictl or at the machine type words to see
 * whether the data landed. A run flag of 1 also runs the control's callback, if it has one, after
 * the store. The last test goes the other way and examines the record queued by ICTL_Name_Command.
 */
#include "services/ictl_command_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/inet_command_service.h"
#include "services/services_fixture.h"

namespace vistrel {
namespace {

using testing::Bytes;
using testing::Record;
using testing::ServicesTest;

constexpr uint32_t kSession = ServicesTest::kSession;

// Lays out the part after the record head: 32 bytes of command head, a length word, the name, then
// the data at 288. The length word and the 252-byte name field together make the 256 that is added
// to the data size. The zero fill ends a name shorter than its field.
Bytes By_Name(const std::string& name, const Bytes& data, uint32_t run_flag,
              uint32_t type = kIctlTypeName) {
    Bytes b(32 + 256 + data.size(), 0);
    put_u32le(&b[0], kSession);
    put_u32le(&b[8], type);
    put_u32le(&b[12], run_flag);
    put_u32le(&b[32], static_cast<uint32_t>(256 + data.size()));
    std::memcpy(&b[36], name.data(), std::min<size_t>(name.size(), 252));
    std::copy(data.begin(), data.end(), b.begin() + 32 + 256);
    return Record(kIctlTag, b);
}

using IctlTest = ServicesTest;

TEST_F(IctlTest, TheSevenNamedControlsAreRegistered) {
    for (const char* name :
         {"INet_Watermark_Var_R", "INet_Watermark_Var_W", "INet_Upnp_C_Data_W",
          "INet_Upnp_C_Data_R", "INet_Mach_Type_Data_W", "INet_Mach_Type_Data_R", "INet_ACK_R"}) {
        EXPECT_NE(Find_Ctrl_Name_Pivot(f.e, name), nullptr) << name;
    }
}

TEST_F(IctlTest, AckIsStoredAndWithRunFlagOneClearedByItsCallback) {
    Arrive(By_Name("INet_ACK_R", {1, 2, 3, 4}, 0));
    EXPECT_EQ(get_u32le(f.e.ictl.INet_ACK), 0x04030201u);
    // The same bytes are stored first and then cleared by the callback, so the acknowledgement
    // reads 0 instead of 0x04030201.
    Arrive(By_Name("INet_ACK_R", {1, 2, 3, 4}, 1));
    EXPECT_EQ(get_u32le(f.e.ictl.INet_ACK), 0u);
}

TEST_F(IctlTest, DataIsTakenOnlyUnderAKnownNameWithTheExpectedSize) {
    struct Case {
        std::string name;
        size_t size;
        uint32_t run_flag;
        bool stored;
    };
    const Case cases[] = {
        {"INet_Watermark_Var_W", 100, 0, false},  // 160 expected
        {"INet_Watermark_Var_W", 160, 1, true},   // stored; it has no callback to run
        {std::string(130, 'I'), 4, 0, false},     // longer than any name
        {"INet_ACK", 4, 0, false},                // names match exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both targets are cleared for each case, so a 0x5A found afterwards can come from this
        // case's record alone.
        std::memset(f.e.ictl.Watermark_Var, 0, sizeof f.e.ictl.Watermark_Var);
        std::memset(f.e.ictl.INet_ACK, 0, 4);
        Arrive(By_Name(c.name, Bytes(c.size, 0x5A), c.run_flag));
        bool stored = f.e.ictl.Watermark_Var[0] == 0x5A || f.e.ictl.INet_ACK[0] == 0x5A;
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(IctlTest, TheMachineTypeRecordLandsWholeAndItsWordsAreRead) {
    Bytes mach(960, 0);
    // The four offsets hold different values, so a word read from the wrong place would show.
    put_u32le(&mach[12], 1);
    put_u32le(&mach[396], 25);
    put_u32le(&mach[404], 2);
    put_u32le(&mach[480], 3);
    Arrive(By_Name("INet_Mach_Type_Data_W", mach, 1));
    EXPECT_EQ(INET_Mach_Type_Word(f.e, kMachSecondaryChannelAt), 1u);
    EXPECT_EQ(INET_Mach_Type_Word(f.e, kMachVideoStdAt), 25u);
    EXPECT_EQ(INET_Mach_Type_Word(f.e, kMachNumberedBodiesAt), 2u);
    EXPECT_EQ(INET_Mach_Type_Word(f.e, kMachAudioOutputAt), 3u);
    EXPECT_EQ(Find_Ctrl_Name_Pivot(f.e, "INet_Mach_Type_Data_W")->stored, 1u);
}

TEST_F(IctlTest, TheMachineTypeCountsAsReceivedOnlyWhenWholeUnderEitherName) {
    EXPECT_FALSE(INET_Mach_Type_Received(f.e));
    // One byte short of the 960 must not count, even though the name is right; the whole record
    // then counts under the other name.
    Arrive(By_Name("INet_Mach_Type_Data_W", Bytes(959, 0x11), 1));
    EXPECT_FALSE(INET_Mach_Type_Received(f.e));
    Arrive(By_Name("INet_Mach_Type_Data_R", Bytes(960, 0x11), 1));
    EXPECT_TRUE(INET_Mach_Type_Received(f.e));
    EXPECT_EQ(INET_Mach_Type_Word(f.e, kMachSecondaryChannelAt), 0x11111111u);
}

TEST_F(IctlTest, AByAddressPacketChangesNothing) {
    Arrive(By_Name("INet_ACK_R", {9, 9, 9, 9}, 1, kIctlTypeAddr));
    EXPECT_EQ(get_u32le(f.e.ictl.INet_ACK), 0u);
}

TEST_F(IctlTest, ABodyLengthBeyondWhatArrivedIsRefused) {
    Bytes r = By_Name("INet_ACK_R", {7, 7, 7, 7}, 0);
    // The record really holds 256 + 4 bytes from the length word on, but claims 656.
    put_u32le(&r[64], 256 + 400);  // claims 400 data bytes
    // The check sum is renewed after the edit, otherwise the record could be refused for that and
    // the length would go untested.
    put_u32le(&r[8], Record_Check_Sum(&r[32], r.size() - 32));
    Arrive(r);
    EXPECT_EQ(get_u32le(f.e.ictl.INet_ACK), 0u);
}

TEST_F(IctlTest, ANameCommandCutsTheNameAt127Characters) {
    std::string name(200, 'n');
    uint8_t data[4] = {1, 2, 3, 4};
    ICTL_Name_Command(f.e, kSession, name.c_str(), data, 4, 0);
    auto records = Take_Queued();
    ASSERT_EQ(records.size(), 1u);
    const Bytes& r = records[0];
    ASSERT_EQ(r.size(), 64u + 256u + 4u);
    // The name is cut, but its field keeps its full width, so the data still starts at 64 + 256.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&r[68])), 127u);
    EXPECT_EQ(r[64 + 256], 1);
}

}  // namespace
}  // namespace vistrel
