/*
 * Checks the bounds-checked byte reader and the little-endian accessors for fixed offsets. The
 * reader is driven through its kinds of read at lengths around the needed size, then through a
 * mixed sequence that uses up its data. The fixed-record test writes fields into a zeroed array
 * and compares all of its bytes.
 */
#include "core/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vistrel {
namespace {

// Every read of the checked reader either takes its whole field or fails and
// leaves the position where it was, at every length short of the field.
TEST(ByteReader, AShortReadFailsWholeAndLeavesThePositionAlone) {
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* read;
        size_t size;  // bytes the read needs
        // A plain function pointer is enough, because the lambdas below capture nothing.
        bool (*run)(ByteReader&);
    };
    const Case cases[] = {
        {"u16", 2,
         [](ByteReader& r) {
             uint16_t v = 0;
             return r.u16(v);
         }},
        {"u32", 4,
         [](ByteReader& r) {
             uint32_t v = 0;
             return r.u32(v);
         }},
        {"bytes", 5,
         [](ByteReader& r) {
             uint8_t v[5];
             return r.bytes(v, 5);
         }},
        {"skip", 6, [](ByteReader& r) { return r.skip(6); }},
        {"take", 7, [](ByteReader& r) { return r.take(7) != nullptr; }},
        {"record", 8, [](ByteReader& r) { return r.record<8>().has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        // Runs up to and including the needed size, so the last round is the one that succeeds.
        // The longest read, 8 bytes plus the one skipped, just fits the 9 bytes of data.
        for (size_t available = 0; available <= c.size; ++available) {
            // One byte already read, so a failed read must leave position 1.
            ByteReader r(data.data(), available + 1);
            ASSERT_TRUE(r.skip(1));
            EXPECT_EQ(c.run(r), available == c.size) << available << " bytes left";
            // For u32, 3 bytes left keep the position at 1, and 4 bytes left move it to 5.
            EXPECT_EQ(r.position(), available == c.size ? 1 + c.size : 1u);
        }
    }
}

TEST(ByteReader, ReadsLittleEndianFieldsInOrder) {
    const std::array<uint8_t, 10> data = {0x34, 0x12, 0x78, 0x56, 0x34,
                                          0x12, 0xAA, 0xBB, 0xCC, 0xDD};
    ByteReader r{std::span<const uint8_t>(data)};
    uint16_t a = 0;
    uint32_t b = 0;
    ASSERT_TRUE(r.u16(a));
    ASSERT_TRUE(r.u32(b));
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x12345678u);
    const auto rest = r.record<4>();
    ASSERT_TRUE(rest.has_value());
    // The record starts where the two reads stopped, at byte 6: AA BB CC DD reads as 0xDDCCBBAA.
    EXPECT_EQ(get_u32le<0>(*rest), 0xDDCCBBAAu);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_FALSE(r.u16(a));
}

TEST(FixedRecord, FieldsAreWrittenLittleEndianAtTheirOffsetsOnly) {
    std::array<uint8_t, 12> record{};
    const std::span<uint8_t, 12> out(record);
    put_u32le<4>(out, 0x11223344u);
    put_u16le<10>(out, 0xA1B2);
    // The zeros around bytes 4 to 7 and 10 to 11 prove that the writes touch nothing else.
    EXPECT_EQ(record,
              (std::array<uint8_t, 12>{0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0xB2, 0xA1}));
    const std::span<const uint8_t, 12> in(record);
    EXPECT_EQ((get_u32le<4>(in)), 0x11223344u);
    // Compares addresses, so the field must be a view into the record and not a copy. The extra
    // parentheses keep the macro from splitting its argument at the template's comma.
    EXPECT_EQ((field_bytes<8, 4>(in).data()), record.data() + 8);
}

}  // namespace
}  // namespace vistrel
