/*
 * Checks how a payload of service records is walked and handed to registered read handlers, and
 * the index arithmetic of the loop buffer. The registry tests build records, join them into one
 * payload and pass it to Check_Cache_Rcv_Buf under a session number. The handlers are plain
 * functions, so they report through global pointers that must be set before a payload is
 * dispatched. The loop buffer tests keep the area and both indexes as locals and use a size of
 * 100, so that wraps and limits can be worked out by hand.
 */
#include "net/lan_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "net/net_fixture.h"

namespace vistrel {
namespace {

using testing::NetFixture;

constexpr uint32_t kSession = 77;

// Records what the registered read handlers saw (the first 8 bytes of each
// body), per slot.
struct Delivery {
    std::string tag;
    std::vector<uint8_t> body;
};
// Points into the running fixture from SetUp to TearDown and is null otherwise, when Read_A and
// Read_B must not be called.
std::vector<Delivery>* g_deliveries = nullptr;
// The two capacities matter: a body of 65 bytes is just too long for this one, while the bodies of
// 1024 and 1025 bytes fit the other.
uint8_t g_buf_a[64];
uint8_t g_buf_b[2048];

// Copies the bytes, because the span points into a payload that is often a temporary, gone before
// the expectations run. A body under 8 bytes is kept whole.
std::vector<uint8_t> Head_Of(std::span<const uint8_t> body) {
    return {body.begin(), body.begin() + std::min<size_t>(body.size(), 8)};
}
void Read_A(Net_State&, std::span<const uint8_t> body) {
    g_deliveries->push_back({"AAAA", Head_Of(body)});
}
void Read_B(Net_State&, std::span<const uint8_t> body) {
    g_deliveries->push_back({"BBBB", Head_Of(body)});
}

// Builds one service record; a check sum of ~0 asks for the correct one.
std::vector<uint8_t> Record(const char (&tag)[5], std::vector<uint8_t> body,
                            uint32_t check_sum = ~0u) {
    std::vector<uint8_t> r(32 + body.size());
    // The body goes in before the head is made: Make_Service_Head gets only the record and the
    // body's size, so the correct sum has to come from the bytes already there.
    std::copy(body.begin(), body.end(), r.begin() + 32);
    Make_Service_Head(r.data(), make_tag(tag), static_cast<uint32_t>(body.size()));
    if (check_sum != ~0u) put_u32le(&r[8], check_sum);
    return r;
}

// Joins the records without padding, so a record's own length is what leads to the next one.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_deliveries = &deliveries;
        // Check_Cache_Rcv_Buf is given a session number, not a connection; without this match the
        // payload would be dropped.
        f.e.ilan_pivot[0].session_number = kSession;
        Add_Lan_Pivot_Point(f.e, make_tag("AAAA"), Read_A, nullptr, g_buf_a, sizeof g_buf_a);
        Add_Lan_Pivot_Point(f.e, make_tag("BBBB"), Read_B, nullptr, g_buf_b, sizeof g_buf_b);
    }
    void TearDown() override { g_deliveries = nullptr; }

    void Dispatch(const std::vector<uint8_t>& payload, uint32_t session = kSession) {
        Check_Cache_Rcv_Buf(f.e, session, payload.data(), static_cast<uint32_t>(payload.size()));
    }

    NetFixture f;
    std::vector<Delivery> deliveries;
};

TEST_F(RegistryTest, AnUnknownTagIsSkippedAndTheNextRecordDelivered) {
    std::vector<uint8_t> body(8, 3);
    Dispatch(Concat({Record("ZZZZ", body), Record("BBBB", body)}));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].tag, "BBBB");
    EXPECT_EQ(deliveries[0].body, body);
}

TEST_F(RegistryTest, ABadCheckSumIsSkippedAndTheWalkGoesOn) {
    std::vector<uint8_t> body = {1, 2, 3, 4, 5, 6, 7, 8};
    // The bytes 1 to 8 add up to 36, so 35 misses by one; the second record carries the right sum.
    Dispatch(Concat({Record("AAAA", body, 35), Record("AAAA", body)}));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].body, body);
}

TEST_F(RegistryTest, AnImpossibleLengthEndsTheWalk) {
    std::vector<uint8_t> body(8, 1);
    // The length counts the 32-byte head, so 0 and 31 are too small, and 10000 runs past the 120
    // bytes of the payload. With no usable length the next record cannot be found, so the intact
    // BBBB record is not delivered either.
    for (uint32_t bad : {0u, 31u, 10'000u}) {
        deliveries.clear();
        std::vector<uint8_t> broken = Record("AAAA", body);
        put_u32le(broken.data(), bad);
        Dispatch(Concat({Record("AAAA", body), broken, Record("BBBB", body)}));
        EXPECT_EQ(deliveries.size(), 1u) << "length " << bad;
    }
}

TEST_F(RegistryTest, ABodyOverTheBufferCapacityIsRefusedAndTheBufferKept) {
    std::memset(g_buf_a, 0xAB, sizeof g_buf_a);
    Dispatch(Concat({Record("AAAA", std::vector<uint8_t>(65, 1)), Record("BBBB", {9, 9})}));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].tag, "BBBB");
    EXPECT_EQ(g_buf_a[0], 0xAB);
}

TEST_F(RegistryTest, A32ByteRecordDeliversAnEmptyBodyWhenItsSumIs0) {
    Dispatch(Record("AAAA", {}));
    EXPECT_EQ(deliveries.size(), 1u);
    deliveries.clear();
    // An empty body adds up to 0, so a sum of 1 is refused.
    Dispatch(Record("AAAA", {}, 1));
    EXPECT_EQ(deliveries.size(), 0u);
}

TEST_F(RegistryTest, LongBodiesAreCheckedByTheSampledSum) {
    std::vector<uint8_t> body(1025, 1);
    // The sampled sum covers only the first word: 0x01010101.
    Dispatch(Record("BBBB", body, 0x01010101u));
    EXPECT_EQ(deliveries.size(), 1u);
    // A body of 1024 bytes is still summed byte by byte, 1024 ones giving 1024; sampling starts
    // above that size.
    std::vector<uint8_t> exact(1024, 1);
    Dispatch(Record("BBBB", exact, 1024));
    EXPECT_EQ(deliveries.size(), 2u);
}

TEST_F(RegistryTest, APayloadForAnUnknownSessionIsDropped) {
    Dispatch(Record("AAAA", {1}), kSession + 1);
    EXPECT_TRUE(deliveries.empty());
}

// The record takes 33 bytes and leaves 31, one short of a head; reading a head there would run
// past the payload.
TEST_F(RegistryTest, ShortTailsAreNotReadAsRecords) {
    std::vector<uint8_t> payload = Record("AAAA", {1});
    payload.resize(payload.size() + 31, 0xFF);  // less than a service head follows
    Dispatch(payload);
    EXPECT_EQ(deliveries.size(), 1u);
}

// Every body is handed over where it lies in the payload, exactly as long
// as its record says: a short record after a longer one shows none of the
// longer one's bytes, and the slot's buffer is not written.
std::vector<std::span<const uint8_t>>* g_spans = nullptr;
// Keeps the span itself, not a copy, so the payload must outlive the stored spans.
void Keep_Span(Net_State&, std::span<const uint8_t> body) {
    g_spans->push_back(body);
}

TEST(Registry, BodiesAreHandedOverInPlaceAndNoLongerThanTheirRecord) {
    NetFixture f;
    f.e.ilan_pivot[0].session_number = kSession;
    std::vector<std::span<const uint8_t>> spans;
    g_spans = &spans;
    uint8_t buffer[32];
    std::memset(buffer, 0xCD, sizeof buffer);
    Add_Lan_Pivot_Point(f.e, make_tag("SPAN"), Keep_Span, nullptr, buffer, sizeof buffer);
    const std::vector<uint8_t> longer(20, 7);
    const std::vector<uint8_t> shorter = {1, 2, 3};
    const std::vector<uint8_t> payload =
        Concat({Record("SPAN", longer), Record("SPAN", shorter), Record("SPAN", {})});
    Check_Cache_Rcv_Buf(f.e, kSession, payload.data(), static_cast<uint32_t>(payload.size()));
    // Cleared before the first ASSERT, which returns from the test on failure and would leave a
    // pointer to a dead local.
    g_spans = nullptr;
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].data(), payload.data() + 32);
    EXPECT_EQ(std::vector<uint8_t>(spans[0].begin(), spans[0].end()), longer);
    // The first record takes 32 + 20 bytes and the second head another 32, so this body starts at
    // offset 84.
    EXPECT_EQ(spans[1].data(), payload.data() + 32 + 20 + 32);
    EXPECT_EQ(std::vector<uint8_t>(spans[1].begin(), spans[1].end()), shorter);
    EXPECT_TRUE(spans[2].empty());
    EXPECT_EQ(buffer[0], 0xCD);
}

// Echoes p1, so a result of 5 shows that the handler ran, while -1 comes from the lookup finding
// no slot.
int32_t Count_Write(Net_State&, LAN_ENTRY_STRUCT_H* request) {
    return static_cast<int32_t>(request->p1);
}

TEST(Registry, LookupsFindTheLowestSlotAndAFullTableIgnoresRegistrations) {
    NetFixture f;
    static uint8_t buf[4];
    for (int i = 0; i < kLanPivots; ++i) {
        // Adding the index gives each slot a different tag and leaves TAG0 itself in slot 0.
        Add_Lan_Pivot_Point(f.e, make_tag("TAG0") + uint32_t(i), nullptr, Count_Write, buf, 4);
    }
    Add_Lan_Pivot_Point(f.e, make_tag("LATE"), nullptr, Count_Write, buf, 4);
    EXPECT_EQ(Find_Lan_Pivot(f.e, make_tag("LATE")), nullptr);
    LAN_ENTRY_STRUCT_H request;
    request.p1 = 5;
    EXPECT_EQ(Check_Cache_Snd_Buf(f.e, make_tag("TAG0"), &request), 5);
    EXPECT_EQ(Check_Cache_Snd_Buf(f.e, make_tag("LATE"), &request), -1);
    EXPECT_EQ(Find_Lan_Pivot(f.e, make_tag("TAG0")), &f.e.registry.lan_pivot[0]);
}

TEST(LoopBuffer, AppendingExactlyToTheEndWrapsTheWriteIndexTo0) {
    uint8_t area[100] = {};
    uint32_t write = 60, read = 50;
    std::vector<uint8_t> src(40, 7);
    ASSERT_EQ(add_Loop_Buf(src.data(), area, 40, &write, &read, 100), 0);
    // 60 + 40 is 100, one past the last byte, so the index must become 0. The length is then 0 -
    // 50 + 100 = 50.
    EXPECT_EQ(write, 0u);
    EXPECT_EQ(area[99], 7);
    EXPECT_EQ(get_Loop_Buf_Len(write, read, 100), 50u);
}

TEST(LoopBuffer, DataSurvivesTheWrapInBothDirections) {
    uint8_t area[100] = {};
    uint32_t write = 90, read = 90;
    std::vector<uint8_t> src(30);
    std::iota(src.begin(), src.end(), 1);
    ASSERT_EQ(add_Loop_Buf(src.data(), area, 30, &write, &read, 100), 0);
    // Ten bytes fill 90 to 99 and twenty go to 0 to 19.
    EXPECT_EQ(write, 20u);
    std::vector<uint8_t> peek(30), out(30);
    // Takes the indexes by value, so peeking consumes nothing and the same 30 bytes can still be
    // taken below.
    copy_Loop_Buf(area, peek.data(), 30, write, read, 100);
    EXPECT_EQ(peek, src);
    ASSERT_EQ(sub_Loop_Buf(area, out.data(), 30, &write, &read, 100), 0);
    EXPECT_EQ(out, src);
    EXPECT_EQ(read, 20u);
}

// Equal indexes mean empty, so the area must not be filled completely. The share is rounded down:
// 95 of 100 free, then 4 of the remaining 5, which stops at 99 bytes.
TEST(LoopBuffer, At95PercentOfTheFreeRoomCanBeWritten) {
    uint8_t area[100] = {};
    std::vector<uint8_t> src(100, 1);
    uint32_t write = 0, read = 0;
    EXPECT_EQ(get_Loop_Buf_Free(write, read, 100), 95u);
    EXPECT_EQ(add_Loop_Buf(src.data(), area, 96, &write, &read, 100), -1);
    ASSERT_EQ(add_Loop_Buf(src.data(), area, 95, &write, &read, 100), 0);
    EXPECT_EQ(get_Loop_Buf_Free(write, read, 100), 4u);
    EXPECT_EQ(add_Loop_Buf(src.data(), area, 5, &write, &read, 100), -1);
    EXPECT_EQ(add_Loop_Buf(src.data(), area, 4, &write, &read, 100), 0);
    EXPECT_EQ(get_Loop_Buf_Len(write, read, 100), 99u);
}

TEST(LoopBuffer, RefusalsChangeNothing) {
    uint8_t area[100] = {};
    uint8_t out[100];
    std::vector<uint8_t> src(100, 5);
    // Ten bytes are held and 90 are free, of which 85 may be written; hence 86 is too much to
    // append and 11 too much to take. The calls share these indexes and run in the order listed.
    uint32_t write = 10, read = 0;
    struct Op {
        const char* name;
        int result;
    } ops[] = {
        {"append nothing", add_Loop_Buf(src.data(), area, 0, &write, &read, 100)},
        {"append too much", add_Loop_Buf(src.data(), area, 86, &write, &read, 100)},
        {"append from null", add_Loop_Buf(nullptr, area, 5, &write, &read, 100)},
        {"append without index", add_Loop_Buf(src.data(), area, 5, nullptr, &read, 100)},
        {"take nothing", sub_Loop_Buf(area, out, 0, &write, &read, 100)},
        {"take too much", sub_Loop_Buf(area, out, 11, &write, &read, 100)},
        {"take into null", sub_Loop_Buf(area, nullptr, 5, &write, &read, 100)},
        {"consume too much", add_Loop_Buf_Read_P(11, write, &read, 100)},
        {"unread the whole size", sub_Loop_Buf_Read_P(100, write, &read, 100)},
    };
    for (const Op& op : ops) EXPECT_EQ(op.result, -1) << op.name;
    EXPECT_EQ(write, 10u);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(area[0], 0);
}

TEST(LoopBuffer, UnreadingStepsBackAcrossTheStart) {
    uint32_t read = 3;
    ASSERT_EQ(sub_Loop_Buf_Read_P(5, 0, &read, 100), 0);
    // 3 - 5 is -2, which wraps to 98. With the write index at 3, exactly 5 bytes are then held,
    // and consuming them all is allowed.
    EXPECT_EQ(read, 98u);
    ASSERT_EQ(add_Loop_Buf_Read_P(5, 3, &read, 100), 0);
    EXPECT_EQ(read, 3u);
}

}  // namespace
}  // namespace vistrel
