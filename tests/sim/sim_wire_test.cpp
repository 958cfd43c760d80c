// The recorder's wire primitives: the user-key text, the check sums, record
// walking, answer framing and its time stamps.
#include <gtest/gtest.h>

#include "sim/answer_builder.h"
#include "sim/stamp.h"
#include "sim/user_key.h"
#include "sim/wire.h"
#include "sim_test_client.h"

namespace vistrel::sim::testing {
namespace {

// Each character's value is added to one hex digit of T, modulo 16, and written as one digit. For
// T 6500ABCD, "a" is 10 + D (13) = 23, giving 7; "b" is 11 + C (12) = 23, giving 7. The password
// does not restart the key position: "1" meets the next digit, B, and gives C.
TEST(Sim_User_Key, TextsFromTheKeyTable) {
    struct Case {
        uint32_t t;
        const char* user;
        const char* password;
        const char* text;
    };
    const Case cases[] = {
        // Two characters of user id and one of password use the last three
        // characters of T from right to left.
        {0x6500ABCD, "ab", "1", "6500ABCD.77.C"},
        // A user id longer than T wraps the key position to T's last character.
        {0x1A, "000", "", "1A.A1A."},
        // Letters outside A-F count 0; lower-case a-f count like upper case.
        {0x10, "zz", "", "10.01."},
        {0x1, "f", "F", "1.0.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Make_User_Key(c.t, c.user, c.password), c.text);
        EXPECT_TRUE(Check_User_Key(c.text, c.user, c.password));
    }
}

TEST(Sim_User_Key, ChecksRefuseOtherCredentialsAndMalformedTexts) {
    // The text is 65A1B2C3.D92B1.B797. Password 1235 changes only its last digit, to 8, while the
    // shorter id "admi" also moves the password to other digits of T.
    const std::string good = Make_User_Key(0x65A1B2C3, "admin", "1234");
    EXPECT_TRUE(Check_User_Key(good, "admin", "1234"));
    EXPECT_FALSE(Check_User_Key(good, "admin", "1235"));
    // m and n both count 0: such ids give the same text, as the key allows.
    EXPECT_TRUE(Check_User_Key(good, "admim", "1234"));
    EXPECT_FALSE(Check_User_Key(good, "admi", "1234"));
    for (const char* bad : {"", ".", "65A1B2C3", "65a1b2c3.00.0", "123456789.0.0", "XYZ.0.0"}) {
        EXPECT_FALSE(Check_User_Key(bad, "", "")) << bad;
    }
}

// Up to 1024 bytes the sum adds single bytes: 1023 ones and a 2 give 1025. Above that it adds the
// first four bytes, as a little-endian word, of each whole 1024-byte block. So 1025 bytes give one
// word and 3000 bytes give two, with the last 952 bytes adding nothing.
TEST(Sim_Wire, CheckSumsSwitchToTheSampledSumAbove1024Bytes) {
    std::vector<uint8_t> b(3000, 1);
    b[0] = 2;
    b[1024] = 3;
    EXPECT_EQ(Record_Sum(b.data(), 1024), 1024u + 1u);
    EXPECT_EQ(Record_Sum(b.data(), 1025), 0x01010102u);
    EXPECT_EQ(Record_Sum(b.data(), 3000), 0x01010102u + 0x01010103u);
    EXPECT_EQ(Record_Sum(b.data(), 0), 0u);
}

TEST(Sim_Wire, RecordWalkStopsAtAnImpossibleLength) {
    auto a = Record("INET", 7, 0, 0, 0, 0, std::vector<uint8_t>(256));
    auto b = Record("ICMD", 7, 1, 0x100, 0, 1, {});
    std::vector<uint8_t> payload = Concat({a, b});
    std::vector<RecordView> out;
    EXPECT_TRUE(Split_Records(payload.data(), payload.size(), &out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].tag, kTagInet);
    EXPECT_EQ(out[0].body_len, 32u + 256u);
    EXPECT_TRUE(out[0].sum_ok);
    EXPECT_EQ(out[1].tag, kTagIcmd);

    // The length comes first in a record, low byte first, and counts 32 bytes of head plus the
    // body. The empty second record holds 32, the least allowed, so 31 must end the walk while the
    // record already found stays in the list.
    payload[a.size()] = 31;  // the second record is shorter than its own head
    out.clear();
    EXPECT_FALSE(Split_Records(payload.data(), payload.size(), &out));
    EXPECT_EQ(out.size(), 1u);

    std::vector<uint8_t> short_tail = Concat({a, std::vector<uint8_t>(20)});
    out.clear();
    EXPECT_FALSE(Split_Records(short_tail.data(), short_tail.size(), &out));
    EXPECT_EQ(out.size(), 1u);
}

TEST(Sim_Wire, AnswersAreFramedAsOneHttpResponse) {
    AnswerWriter w(2048);
    w.Begin(5, 1234);
    // The body is filled in after Add_Record returns, so its sum can only be taken later, by
    // Finish. The refused second record must leave the first one intact.
    uint8_t* body = w.Add_Record(kTagIcmd, 100);
    ASSERT_NE(body, nullptr);
    body[0] = 9;
    EXPECT_EQ(w.Add_Record(kTagIcmd, 4000), nullptr) << "beyond the capacity";
    const uint8_t* data = nullptr;
    size_t n = 0;
    w.Finish(&data, &n);
    Parsed_Answer a = Parse_Answer(data, n);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.kind, 5u);
    EXPECT_EQ(a.session, 1234u);
    // An empty record takes 64 bytes although its length says 32, so this one takes 32 + 132 = 164
    // bytes. The other 32 belong to the packet itself.
    EXPECT_EQ(a.packet_size, 64u + 132u);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_TRUE(a.records[0].sum_ok);
    EXPECT_EQ(a.records[0].word(0), 132u);
    const std::string head(reinterpret_cast<const char*>(data), a.http_header);
    EXPECT_NE(head.find("\r\nServer: "), std::string::npos) << "a few more header lines";
}

TEST(Sim_Wire, HandMadeAnswersReadAsTheTablesSay) {
    std::vector<uint8_t> body(1500, 2);
    std::vector<uint8_t> raw =
        Build_Http_Answer(Build_Packet(5, 77,
                                       Concat({Build_Record("ICTL", 77, 0, 0, 1, 0, body),
                                               Build_Record("INET", 77, 2, 0, 0, 0, {})})));
    Parsed_Answer a = Parse_Answer(raw.data(), raw.size());
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.session, 77u);
    ASSERT_EQ(a.records.size(), 2u);
    EXPECT_TRUE(a.records[0].sum_ok) << "the sampled sum of a body over 1,024 bytes";
    EXPECT_EQ(a.records[0].word(44), 1u);
    EXPECT_EQ(a.records[1].bytes.size(), 64u) << "a disconnect record";
    EXPECT_TRUE(a.records[1].sum_ok);
}

TEST(Sim_Stamp, TheRecordersCalendarRule) {
    EXPECT_EQ(Stamp_Of({2000, 1, 1, 0, 0, 0}), 0u);
    EXPECT_EQ(Stamp_Of({2001, 1, 1, 0, 0, 0}), 31536000u) << "2000 has 365 days";
    // Four years of 365 days, then 31 days of January and 29 of February: 1460 + 60 = 1520. Unlike
    // 2000, 2004 does get its leap day.
    EXPECT_EQ(Stamp_Of({2004, 3, 1, 0, 0, 0}), 1520u * 86400u);
    // 5097600 is 59 days, so in 2000 the first of March follows 28 February.
    DateTime d = Date_Of(5097600);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 1);
    // 131328000 is midnight right after the leap day of 2004, and 3000000000 does not fit a signed
    // 32-bit integer.
    for (uint32_t s : {0u, 131328000u, 768207089u, 3000000000u}) {
        DateTime t = Date_Of(s);
        EXPECT_EQ(Stamp_Of(t), s);
    }
}

}  // namespace
}  // namespace vistrel::sim::testing
