// The setup records against byte fixtures written out by hand from the
// record tables, and the builders' refusals.
#include "services/icmd_setup_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vistrel {
namespace {

using Bytes = std::vector<uint8_t>;

// `text` at `at` in a record of `size` zero bytes.
void Put(Bytes& b, size_t at, const std::string& text) {
    // No NUL is copied; the text ends properly only because the record was filled with zeros
    // before.
    std::memcpy(b.data() + at, text.data(), text.size());
}

TEST(SetupRecords, PppoeAndDdnsRecordsLieAtTheirOffsets) {
    Bytes pppoe(68, 0);
    pppoe[0] = 0x01;  // mode on, u16
    Put(pppoe, 4, "dialer");
    Put(pppoe, 36, "s3cret");
    uint8_t out[68];
    // Filled with 0xEE so that bytes the writer skips stay visible. Success is a null return; a
    // refusal returns the name of the field.
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(Write_PPPoE_Record({1, "dialer", "s3cret"}, out), nullptr);
    EXPECT_EQ(out[2], 0xEE) << "the reserved word is carried through";
    out[2] = out[3] = 0;
    EXPECT_EQ(Bytes(out, out + 68), pppoe);
    const Setup_PPPoE back = Read_PPPoE_Record(std::span<const uint8_t, 68>(pppoe.data(), 68));
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.user_name, "dialer");
    EXPECT_EQ(back.password, "s3cret");

    Bytes ddns(116, 0);
    ddns[2] = 0x03;  // provider, u16 at 2; bytes 0..1 reserved
    Put(ddns, 4, "guest1");
    Put(ddns, 36, "pw");
    Put(ddns, 68, "cam.example.net");
    uint8_t d[116];
    std::memset(d, 0xEE, sizeof d);
    ASSERT_EQ(Write_DDNS_Record({3, "guest1", "pw", "cam.example.net"}, d), nullptr);
    EXPECT_EQ(d[0], 0xEE) << "the reserved word is carried through";
    d[0] = d[1] = 0;
    EXPECT_EQ(Bytes(d, d + 116), ddns);
    const Setup_DDNS r = Read_DDNS_Record(std::span<const uint8_t, 116>(ddns.data(), 116));
    EXPECT_EQ(r.provider, 3);
    EXPECT_EQ(r.host_name, "cam.example.net");
}

TEST(SetupRecords, TextsAreCutToTheirFieldAndLongerOnesRefused) {
    struct Case {
        size_t user, password, host;
        const char* refused;  // null: sent
    };
    const Case cases[] = {
        {31, 31, 47, nullptr},        {32, 32, 48, nullptr},  // cut to 31 and 47 characters
        {33, 1, 1, "DDNS user name"}, {1, 33, 1, "DDNS password"}, {1, 1, 49, "DDNS host name"},
    };
    for (const Case& c : cases) {
        // The three lengths are packed into one number for the failure message: 32, 32 and 48 show
        // as 323248.
        SCOPED_TRACE(c.user * 10000 + c.password * 100 + c.host);
        uint8_t d[116];
        std::memset(d, 0xAB, sizeof d);
        const char* refused = Write_DDNS_Record(
            {1, std::string(c.user, 'u'), std::string(c.password, 'p'), std::string(c.host, 'h')},
            d);
        if (c.refused != nullptr) {
            EXPECT_STREQ(refused, c.refused);
            EXPECT_EQ(d[2], 0xAB) << "a refused record is left as it was";
            continue;
        }
        ASSERT_EQ(refused, nullptr);
        const Setup_DDNS r = Read_DDNS_Record(std::span<const uint8_t, 116>(d, 116));
        EXPECT_EQ(r.user_name, std::string(std::min<size_t>(c.user, 31), 'u'));
        EXPECT_EQ(r.password, std::string(std::min<size_t>(c.password, 31), 'p'));
        EXPECT_EQ(r.host_name, std::string(std::min<size_t>(c.host, 47), 'h'));
        // These are the last bytes of the three fields: 4 + 31 = 35, 36 + 31 = 67 and 68 + 47 =
        // 115. Without a NUL there, a text would run on past its field.
        EXPECT_EQ(d[4 + 31], 0);
        EXPECT_EQ(d[36 + 31], 0);
        EXPECT_EQ(d[68 + 47], 0);
    }
    uint8_t p[68] = {};
    EXPECT_STREQ(Write_PPPoE_Record({1, std::string(33, 'u'), "x"}, p), "PPPoE user name");
    EXPECT_STREQ(Write_PPPoE_Record({1, "x", std::string(40, 'p')}, p), "PPPoE password");
    ASSERT_EQ(Write_PPPoE_Record({1, "x", std::string(32, 'p')}, p), nullptr);
    EXPECT_EQ(Read_PPPoE_Record(p).password, std::string(31, 'p'));
}

// The order matters: a position in this list is the field index that Write_SMTP_Record reports on
// refusal and that the kSmtp constants select, so kSmtpLocation is 11, the entry "Gate".
std::array<std::string, kSmtpFields> Mail_Fields() {
    return {"1", "smtp.example.org", "", "me", "pw", "0", "a@x", "b@x", "", "", "Alarm", "Gate"};
}

TEST(SetupRecords, AnEmailRecordPacksItsTwelveTextsFromByteTwo) {
    Bytes want(256, 0);
    want[0] = 0x14;
    want[1] = 9;
    // The literal is split after the password because a digit 0 right behind \0 would join it in
    // one octal escape and the text "0" would be lost. The array has 49 bytes, so the texts fill
    // bytes 2 to 50.
    const char texts[] =
        "1\0smtp.example.org\0\0me\0pw\0"
        "0\0a@x\0b@x\0\0\0Alarm\0Gate";
    std::memcpy(&want[2], texts, sizeof texts);  // with the last NUL
    want[254] = 7;
    uint8_t out[256];
    std::memset(out, 0xEE, sizeof out);
    // Success is -1 here and not null, because a refusal returns the index of the first field that
    // does not fit. The 0xEE fill shows that the writer zeroes the unused rest of the record.
    ASSERT_EQ(Write_SMTP_Record(Mail_Fields(), false, 7, out), -1);
    EXPECT_EQ(Bytes(out, out + 256), want);

    const Setup_SMTP r = Read_SMTP_Record(std::span<const uint8_t, 256>(want.data(), 256));
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.count, 12);
    EXPECT_EQ(r.fields, Mail_Fields());
    EXPECT_EQ(r.test_count, 7);

    want[1] = 0x10;  // a test request reads the same
    EXPECT_TRUE(Read_SMTP_Record(std::span<const uint8_t, 256>(want.data(), 256)).valid);
    // Each bad value goes into a fresh copy, so the other head byte is still right. Byte 0 has to
    // be 0x14, and an 8 in byte 1 is neither the 9 of settings nor the 0x10 of a test.
    for (auto [at, value] : {std::pair{0, 0x15}, std::pair{1, 8}}) {
        Bytes bad = want;
        bad[static_cast<size_t>(at)] = static_cast<uint8_t>(value);
        EXPECT_FALSE(Read_SMTP_Record(std::span<const uint8_t, 256>(bad.data(), 256)).valid);
    }
}

TEST(SetupRecords, AnEmailRecordIsReadOnlyUpToItsEnd) {
    Bytes b(256, 'x');  // no NUL after the second field: it runs off the end
    b[0] = 0x14;
    b[1] = 9;
    b[2] = '2';
    b[3] = 0;
    // Only a text closed by a NUL inside the record counts. The head bytes are right, so the
    // record is valid although the count is 1 instead of 12, and the open second text reads as
    // empty.
    const Setup_SMTP r = Read_SMTP_Record(std::span<const uint8_t, 256>(b.data(), 256));
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.fields[0], "2");
    EXPECT_EQ(r.fields[1], "");
}

// The test count (byte 254) and the last byte are no text: a field whose NUL
// comes only there is not read, so a count never shows in a field.
TEST(SetupRecords, AnEmailFieldEndsBeforeTheTestCount) {
    for (const uint8_t count : {0, 7}) {
        SCOPED_TRACE(int{count});
        Bytes b(256, 'y');
        b[0] = 0x14;
        b[1] = 9;
        b[2] = '1';
        b[3] = 0;
        b[254] = count;
        b[255] = 0;
        const Setup_SMTP r = Read_SMTP_Record(std::span<const uint8_t, 256>(b.data(), 256));
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(r.fields[kSmtpServer], "");
        EXPECT_EQ(r.test_count, count);
        b[253] = 0;  // a NUL before the count ends the second field
        EXPECT_EQ(Read_SMTP_Record(std::span<const uint8_t, 256>(b.data(), 256)).count, 2);
    }
}

TEST(SetupRecords, AnEmailRecordWhoseTextsDoNotFitIsRefusedByItsFirstMissingField) {
    // Twelve fields with their NULs must end by byte 254: 252 bytes in all.
    auto fields = Mail_Fields();
    size_t used = 0;
    for (const std::string& f : fields) used += f.size() + 1;
    // The texts use 49 bytes, so 203 letters are added and the last NUL lands on byte 253, just
    // before the test count at 254.
    fields[kSmtpSubject] += std::string(252 - used, 's');  // exactly full
    uint8_t out[256];
    ASSERT_EQ(Write_SMTP_Record(fields, false, 0, out), -1);
    EXPECT_EQ(out[253], 0);
    EXPECT_EQ(Read_SMTP_Record(out).fields[kSmtpLocation], "Gate");

    fields[kSmtpSubject] += "s";  // one byte over: the location no longer fits
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(Write_SMTP_Record(fields, false, 0, out), kSmtpLocation);
    EXPECT_EQ(out[0], 0xEE) << "a refused record is left as it was";
    // Fields are checked in order, so the server is named although the overlong subject is still
    // there.
    fields[kSmtpServer] = std::string(300, 'm');
    EXPECT_EQ(Write_SMTP_Record(fields, false, 0, out), kSmtpServer);
    EXPECT_STREQ(Smtp_Field_Name(kSmtpServer), "SMTP server");
}

TEST(SetupRecords, TheSecondEmailValueIsClampedToZeroToSixty) {
    struct Case {
        int32_t value;
        uint8_t low, high;
    };
    for (const Case& c : {Case{75, 60, 0}, Case{-3, 0, 0}, Case{42, 42, 0}, Case{60, 60, 0}}) {
        uint8_t out[256];
        std::memset(out, 0xEE, sizeof out);
        Write_SMTP2_Record(c.value, out);
        Bytes want(256, 0);
        want[0] = c.low;
        want[1] = c.high;
        EXPECT_EQ(Bytes(out, out + 256), want) << c.value;
    }
    // The reader clamps too, and it takes the word as signed: read as unsigned, 0xFFFD would be
    // 65533 and come out as 60, not 0.
    Bytes in(256, 0);
    in[0] = 0xFD;  // -3 as i16
    in[1] = 0xFF;
    EXPECT_EQ(Read_SMTP2_Record(std::span<const uint8_t, 256>(in.data(), 256)), 0);
    in[0] = 200;
    in[1] = 0;
    EXPECT_EQ(Read_SMTP2_Record(std::span<const uint8_t, 256>(in.data(), 256)), 60);
}

TEST(SetupRecords, TheBitrateLevelIsOneLittleEndianWord) {
    uint8_t out[4];
    Write_Bitrate_Record(0x0102030A, out);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x0A, 0x03, 0x02, 0x01}));
    EXPECT_EQ(Read_Bitrate_Record(out), 0x0102030Au);
}

TEST(SetupRecords, ThePagesShowPortModeAndProviderAsTheirListsHoldThem) {
    struct Port {
        const char* text;
        uint32_t shown;
    };
    // An empty port shows as 25, and too large a number stops at 65535. The 21-digit text is
    // beyond 64 bits, so the conversion must not wrap on overflow.
    for (const Port& p : {Port{"", 25}, Port{"587", 587}, Port{"65535", 65535},
                          Port{"99999", 65535}, Port{"123456789012345678901", 65535}}) {
        EXPECT_EQ(Smtp_Port_Shown(p.text), p.shown) << p.text;
    }
    EXPECT_EQ(Smtp_Mode_Shown("2", 1), 2);
    EXPECT_EQ(Smtp_Mode_Shown("2", 0), 1) << "only the brand variant has the default server";
    EXPECT_EQ(Smtp_Mode_Shown("1", 0), 1);
    EXPECT_EQ(Smtp_Mode_Shown("x", 1), 0);
    // This reverses the mapping used when DDNS settings are applied. Providers 1 and 2 both show
    // as entry 1, since the logo word decided which of them was sent; 3 shows as entry 2, and 0
    // and 4 as entry 0.
    const int32_t index_of[] = {0, 1, 1, 2, 0};
    for (uint16_t provider = 0; provider < 5; ++provider) {
        EXPECT_EQ(Ddns_Index_Shown(provider), index_of[provider]) << provider;
    }
}

}  // namespace
}  // namespace vistrel
