// Setup_Change and Setup_Apply: what each page sends, the pending types that
// turn the recorder's echo into a confirmation, the e-mail test count and
// the refusals of texts that do not fit.
#include "services/Setup_Apply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/A_Function.h"
#include "services/icmd_setup_records.h"
#include "services/services_fixture.h"

namespace vistrel {
namespace {

using testing::Bytes;
using testing::Icmd_Record;
using testing::ServicesTest;

// A queued record starts with 32 bytes of record head and 32 of ICMD sub-head, so the setup body
// begins at 64 with its type word.
constexpr size_t kBodyAt = 64;         // setup head in a queued ICMD record
constexpr size_t kRecordAt = 64 + 72;  // the record after it

// A setup body of `type` carrying `record`, with its check sum.
Bytes Setup_Body(uint32_t type, const Bytes& record) {
    // The length word covers the 72-byte head and the record, while the sum covers the record
    // alone: a 4-byte bitrate record gives length 76.
    Bytes b(72 + record.size(), 0);
    put_u32le(&b[0], type);
    put_u32le(&b[4], static_cast<uint32_t>(72 + record.size()));
    put_u32le(&b[8], Check_Sum_Process(record.data(), record.size()));
    std::copy(record.begin(), record.end(), b.begin() + 72);
    return b;
}

class SetupApplyTest : public ServicesTest {
protected:
    ICMD_PIVOT_STRUCT_H& state = f.e.icmd.icmd_pivot[0];

    void Echo(uint32_t type, const Bytes& record) {
        Arrive(Icmd_Record(kSession, kIcmdBack, kModeSetup, kUseSetup, Setup_Body(type, record)));
    }
    // Applies page 4 (or 7 for a test) with a small valid form.
    int32_t Apply_Mail(int32_t page, int32_t second = 5) {
        const int32_t values[] = {1, second};
        const char* strings[] = {
            "smtp.example.org", "25", "me", "pw", "a@x", "b@x", "", "", "Alarm", "Gate"};
        return Setup_Apply(f.e, 0, page, values, 1, strings);
    }
    // The setup type and the sent record of a queued ICMD Write.
    static uint32_t Type_Of(const Bytes& r) { return get_u32le(&r[kBodyAt]); }
};

TEST_F(SetupApplyTest, AnAppliedBitrateIsConfirmedByItsEchoAndKept) {
    const int32_t values[] = {4};
    ASSERT_EQ(Setup_Apply(f.e, 0, kSetupPageBitrate, values, 0, nullptr), 0);
    auto sent = Take_Queued();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(get_u32le(&sent[0][36]), kIcmdWrite);
    EXPECT_EQ(get_u32le(&sent[0][40]), kModeSetup);
    EXPECT_EQ(Type_Of(sent[0]), 1u);
    EXPECT_EQ(get_u32le(&sent[0][kRecordAt]), 4u);
    EXPECT_EQ(state.pending_mask, 1u);

    Echo(1, {4, 0, 0, 0});  // the recorder answers with the record it now holds
    EXPECT_EQ(get_u32le(state.bitrate_record), 4u);
    EXPECT_EQ(f.e.isSetupSuccessful, 1);
    EXPECT_EQ(f.e.Setup_Write_flag, 1);
    EXPECT_EQ(state.pending_mask, 0u);
    EXPECT_EQ(state.unconfirmed_mask, 0u);

    f.e.isSetupSuccessful = 0;
    Echo(1, {7, 0, 0, 0});  // a later record is the recorder's own: taken, no success
    EXPECT_EQ(get_u32le(state.bitrate_record), 7u);
    EXPECT_EQ(f.e.isSetupSuccessful, 0);
}

TEST_F(SetupApplyTest, AnEchoThatDoesNotHoldTheValuesSentIsNoConfirmation) {
    // Each case applies a page, then the recorder answers with the record the
    // client sent, changed by `change`.
    struct Case {
        const char* name;
        int32_t page;
        uint32_t type;
        std::function<void(Bytes&)> change;
        bool confirmed;
    };
    const Case cases[] = {
        {"bitrate as it was before", kSetupPageBitrate, 1, [](Bytes& r) { r[0] = 9; }, false},
        {"bitrate as sent", kSetupPageBitrate, 1, [](Bytes&) {}, true},
        {"PPPoE off", kSetupPagePppoe, 2, [](Bytes& r) { r[0] = 0; }, false},
        {"PPPoE with its old password", kSetupPagePppoe, 2, [](Bytes& r) { r[36] = 'x'; }, false},
        {"PPPoE with a reserved word of its own", kSetupPagePppoe, 2, [](Bytes& r) { r[2] = 0x55; },
         true},
        {"DDNS with another provider", kSetupPageDdns, 4, [](Bytes& r) { r[2] = 3; }, false},
        {"DDNS with another host", kSetupPageDdns, 4, [](Bytes& r) { r[68] = 'z'; }, false},
        {"DDNS with a reserved word of its own", kSetupPageDdns, 4, [](Bytes& r) { r[0] = 0x55; },
         true},
        {"e-mail with another server", kSetupPageSmtp, 8, [](Bytes& r) { r[3] = 'X'; }, false},
        {"e-mail with its own test count", kSetupPageSmtp, 8, [](Bytes& r) { r[254] = 77; }, true},
        {"a mail test answered with the settings", kSetupPageSmtpTest, 8,
         [](Bytes& r) { r[1] = 9, r[254] = 0; }, true},
    };
    const int32_t values[] = {1, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.unconfirmed_mask = 0;
        const char* strings[] = {
            "smtp.example.org", "25", "me", "pw", "a@x", "b@x", "", "", "Alarm", "Gate"};
        const int32_t bitrate[] = {4};
        if (c.page == kSetupPageBitrate) {
            ASSERT_EQ(Setup_Apply(f.e, 0, c.page, bitrate, 0, nullptr), 0);
        } else if (c.page == kSetupPageSmtp || c.page == kSetupPageSmtpTest) {
            ASSERT_EQ(Apply_Mail(c.page), 0);
        } else {
            ASSERT_EQ(Setup_Apply(f.e, 0, c.page, values, 0, strings), 0);
        }
        Bytes record;
        for (const Bytes& r : Take_Queued()) {
            if (Type_Of(r) == c.type) record.assign(r.begin() + kRecordAt, r.end());
        }
        ASSERT_FALSE(record.empty());
        c.change(record);
        f.e.isSetupSuccessful = 0;
        Echo(c.type, record);
        EXPECT_EQ(f.e.isSetupSuccessful, c.confirmed ? 1 : 0);
        EXPECT_EQ((state.unconfirmed_mask & c.type) != 0, !c.confirmed);
        EXPECT_EQ(state.pending_mask & c.type, 0u) << "answered either way";
        state.pending_mask = 0;
    }
}

TEST_F(SetupApplyTest, SelectingATabOutsideOneToFiveClearsEveryPendingType) {
    const int32_t values[] = {4};
    ASSERT_EQ(Setup_Apply(f.e, 0, kSetupPageBitrate, values, 0, nullptr), 0);
    Apply_Mail(kSetupPageSmtp);
    // Types 1 and 8 are waiting. The e-mail page also sends type 16, but that one gets no pending
    // bit.
    EXPECT_EQ(state.pending_mask, 1u | 8u);
    Setup_Change(f.e, 0, 4);  // a setup tab keeps them
    EXPECT_EQ(state.pending_mask, 1u | 8u);
    Setup_Change(f.e, 0, 0);  // the system-information tab
    EXPECT_EQ(state.pending_mask, 0u);
    Take_Queued();
    // With the mask cleared, this echo counts as the recorder's own record: its 2 replaces the
    // applied 4 and no success is raised.
    Echo(1, {2, 0, 0, 0});
    EXPECT_EQ(get_u32le(state.bitrate_record), 2u);
    EXPECT_EQ(f.e.isSetupSuccessful, 0);
}

TEST_F(SetupApplyTest, BothEmailRecordsArrivingTogetherRaiseNine) {
    struct Case {
        uint32_t first, second;
        int32_t flag;
    };
    for (const Case& c : {Case{8, 16, 9}, Case{16, 8, 9}, Case{8, 8, 4}, Case{16, 16, 8}}) {
        // The result depends on what arrived before, so each round starts from 0: type 8 alone
        // gives 4, type 16 alone gives 8, and both give 9 in either order. The records are all
        // zero bytes, so the flag follows the types and not the texts.
        f.e.Setup_Write_flag = 0;
        Echo(c.first, Bytes(256, 0));
        Echo(c.second, Bytes(256, 0));
        EXPECT_EQ(f.e.Setup_Write_flag, c.flag) << c.first << " then " << c.second;
    }
}

TEST_F(SetupApplyTest, EachPageReadsItsRecords) {
    struct Case {
        int32_t page;
        std::vector<uint32_t> types;
    };
    // The e-mail page reads two records, 8 before 16. Page 5 queues none: it sets a title request
    // instead, which the check after the loop still finds once pages 0 and 6 have run.
    const Case cases[] = {{1, {1}}, {2, {2}}, {3, {4}}, {4, {8, 16}}, {5, {}}, {0, {}}, {6, {}}};
    for (const Case& c : cases) {
        Setup_Change(f.e, 0, c.page);
        auto sent = Take_Queued();
        ASSERT_EQ(sent.size(), c.types.size()) << c.page;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(get_u32le(&sent[i][36]), kIcmdRead);
            EXPECT_EQ(Type_Of(sent[i]), c.types[i]);
        }
    }
    VDTT_PIVOT_STRUCT_H& titles = f.e.vdtt.vdtt_pivot[0];
    EXPECT_EQ(titles.title_request, kTitleRequestDownload);
    titles.title_request = 0;
    titles.upload_active = 1;
    Setup_Change(f.e, 0, 5);
    EXPECT_EQ(titles.title_request, 0u) << "no download while titles are uploaded";
}

TEST_F(SetupApplyTest, PppoeSendsModeAndTextsAndCutsA32CharacterPassword) {
    const int32_t values[] = {1};
    const std::string password(32, 'p');
    const char* strings[] = {"dialer", password.c_str()};
    ASSERT_EQ(Setup_Apply(f.e, 0, kSetupPagePppoe, values, 0, strings), 0);
    auto sent = Take_Queued();
    ASSERT_EQ(sent.size(), 1u);
    const uint8_t* r = &sent[0][kRecordAt];
    EXPECT_EQ(Type_Of(sent[0]), 2u);
    EXPECT_EQ(get_u16le(r), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 4), "dialer");
    // A password of exactly 32 characters is accepted but loses its last one, because the 32-byte
    // field at 36 needs a closing NUL. Building the string relies on that NUL at byte 67, the
    // record's last.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 36)), std::string(31, 'p'));
    EXPECT_EQ(state.pending_mask, 2u);
}

TEST_F(SetupApplyTest, AnOverlongTextIsRefusedAndNothingIsSent) {
    // A known user name is stored first to show that a refused apply leaves the stored record
    // alone. The 7 bytes are six letters and the NUL.
    std::memcpy(state.pppoe_record + 4, "stored", 7);
    const std::string long_text(33, 'x');
    const std::string long_host(49, 'h');
    struct Case {
        int32_t page;
        std::vector<const char*> strings;
        const char* field;
    };
    const Case cases[] = {
        {kSetupPagePppoe, {long_text.c_str(), "pw"}, "PPPoE user name"},
        {kSetupPagePppoe, {"me", long_text.c_str()}, "PPPoE password"},
        {kSetupPageDdns, {long_text.c_str(), "pw", "h"}, "DDNS user name"},
        {kSetupPageDdns, {"me", "pw", long_host.c_str()}, "DDNS host name"},
    };
    for (const Case& c : cases) {
        const int32_t values[] = {1};
        const char* field = nullptr;
        EXPECT_EQ(Setup_Apply(f.e, 0, c.page, values, 0, c.strings.data(), &field), -1);
        EXPECT_STREQ(field, c.field);
        EXPECT_TRUE(Take_Queued().empty());
        EXPECT_EQ(state.pending_mask, 0u);
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(state.pppoe_record + 4), "stored");

    // An e-mail record has 252 bytes for its twelve texts. This subject with its NUL takes 251,
    // more than the texts before it leave, so the subject is named and not the location after it.
    const std::string subject(250, 's');
    const int32_t values[] = {1, 5};
    const char* strings[] = {"smtp.example.org", "25",  "me", "pw", "a@x", "b@x", "", "",
                             subject.c_str(),    "Gate"};
    const char* field = nullptr;
    EXPECT_EQ(Setup_Apply(f.e, 0, kSetupPageSmtp, values, 1, strings, &field), -1);
    EXPECT_STREQ(field, "subject");
    EXPECT_EQ(Setup_Apply(f.e, 0, kSetupPageSmtpTest, values, 1, strings, &field), -1);
    EXPECT_TRUE(Take_Queued().empty());
    EXPECT_EQ(f.e.icmd.smtp_test_count, 0u) << "a refused test is not counted";
}

TEST_F(SetupApplyTest, DdnsEntriesMapToProvidersByTheLogoWord) {
    struct Case {
        int32_t entry;
        uint32_t logo;
        uint16_t provider;
    };
    // Only logo word 1 shows the brand's own service as entry 1: any other
    // word, odd ones too, shows the first public provider there, and that is
    // what is sent.
    const Case cases[] = {{1, 1, 2}, {1, 0, 1}, {1, 3, 1}, {1, 0xFFFFFFFF, 1},
                          {2, 1, 3}, {2, 0, 3}, {0, 1, 0}, {5, 0, 0}};
    for (const Case& c : cases) {
        put_u32le(f.e.inet.inet_pivot[0].second_reply + kInetLogoAt, c.logo);
        const int32_t values[] = {c.entry};
        const char* strings[] = {"guest1", "pw", "cam.example.net"};
        ASSERT_EQ(Setup_Apply(f.e, 0, kSetupPageDdns, values, 0, strings), 0);
        auto sent = Take_Queued();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(get_u16le(&sent[0][kRecordAt + 2]), c.provider)
            << "entry " << c.entry << " logo " << c.logo;
        EXPECT_STREQ(reinterpret_cast<const char*>(&sent[0][kRecordAt + 68]), "cam.example.net");
    }
}

TEST_F(SetupApplyTest, EmailTestsAreCountedAndASettingsApplyCarriesTheCount) {
    struct Step {
        int32_t page;
        uint8_t use, count;
    };
    const Step steps[] = {
        {kSetupPageSmtpTest, 0x10, 1}, {kSetupPageSmtpTest, 0x10, 2}, {kSetupPageSmtp, 9, 2}};
    // The steps share one engine, so their order matters: two tests raise the count to 1 and then
    // 2, and the settings apply sends that 2 without raising it. Byte 1 tells the uses apart, 0x10
    // for a test and 9 for settings.
    for (const Step& s : steps) {
        ASSERT_EQ(Apply_Mail(s.page), 0);
        auto sent = Take_Queued();
        ASSERT_EQ(sent.size(), s.page == kSetupPageSmtp ? 2u : 1u);
        EXPECT_EQ(Type_Of(sent[0]), 8u);
        EXPECT_EQ(sent[0][kRecordAt + 0], 0x14);
        EXPECT_EQ(sent[0][kRecordAt + 1], s.use);
        EXPECT_EQ(sent[0][kRecordAt + 254], s.count);
        EXPECT_EQ(sent[0][kRecordAt + 255], 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(&sent[0][kRecordAt + 2]), "1");
        if (s.page == kSetupPageSmtp) {
            EXPECT_EQ(Type_Of(sent[1]), 16u);
        }
    }
    EXPECT_EQ(state.pending_mask, 8u);
}

TEST_F(SetupApplyTest, TheSecondEmailValueIsSentClamped) {
    // The value travels in the second queued record, type 16, as a signed 16-bit word at its
    // start. The range is 0 to 60, so 75 goes out as 60 and -3 as 0, and the apply still succeeds.
    for (auto [value, sent_value] : {std::pair{75, 60}, std::pair{-3, 0}, std::pair{12, 12}}) {
        ASSERT_EQ(Apply_Mail(kSetupPageSmtp, value), 0);
        auto sent = Take_Queued();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(static_cast<int16_t>(get_u16le(&sent[1][kRecordAt])), sent_value) << value;
    }
}

// What the recorder does not offer is refused unsent: the window's list and
// the CLI meet the same rule here.
TEST_F(SetupApplyTest, ValuesTheRecorderDoesNotOfferAreRefusedUnsent) {
    for (int32_t level : {-1, 10, 999}) {
        const int32_t values[2] = {level, 0};
        const char* refused = nullptr;
        EXPECT_EQ(Setup_Apply(f.e, 0, kSetupPageBitrate, values, 0, nullptr, &refused), -1)
            << level;
        EXPECT_STREQ(refused, "bitrate level (1 to 10)");
    }
    EXPECT_TRUE(Take_Queued().empty());
    EXPECT_EQ(state.pending_mask, 0u);
    for (const char* port : {"99999", "0", "25a", "-1", "123456"}) {
        const int32_t values[2] = {1, 0};
        const char* strings[10] = {"smtp.example", port};
        const char* refused = nullptr;
        EXPECT_EQ(Setup_Apply(f.e, 0, kSetupPageSmtp, values, 0, strings, &refused), -1) << port;
        EXPECT_STREQ(refused, "e-mail server port (1 to 65535)");
    }
    EXPECT_TRUE(Take_Queued().empty());
    const int32_t values[2] = {9, 0};
    EXPECT_EQ(Setup_Apply(f.e, 0, kSetupPageBitrate, values, 0, nullptr), 0) << "the top level";
    EXPECT_FALSE(Take_Queued().empty());
}

TEST(SetupAccounts, OnlyTheSetupAccountMayChangeSettings) {
    EXPECT_TRUE(Setup_Allowed("9"));
    for (const char* user :
         {"1", "7", "8", "ad", "admin", "99", "", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(Setup_Allowed(user)) << (user ? user : "null");
}

TEST_F(SetupApplyTest, TheTitlePageStartsTheUploadAndPageSixDoesNothing) {
    // This page needs no values or strings, so null is passed for both. It works through the title
    // state alone: nothing is queued and no pending bit is set.
    EXPECT_EQ(Setup_Apply(f.e, 0, kSetupPageTitles, nullptr, 0, nullptr), 0);
    EXPECT_EQ(f.e.vdtt.vdtt_pivot[0].upload_active, 1u);
    EXPECT_EQ(f.e.vdtt.vdtt_pivot[0].title_request, kTitleRequestUpload);
    EXPECT_EQ(Setup_Apply(f.e, 0, kSetupPageNone, nullptr, 0, nullptr), 0);
    EXPECT_TRUE(Take_Queued().empty());
    EXPECT_EQ(state.pending_mask, 0u);
}

}  // namespace
}  // namespace vistrel
