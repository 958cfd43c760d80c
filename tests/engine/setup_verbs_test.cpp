// The settings and titles verbs against the simulated recorder over loopback
// TCP, ticked by the test as the command line ticks them: a page read and
// applied, a refused apply that sends nothing, the record codes the tick
// hands on, and the titles set, uploaded, saved and loaded again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/engine_face.h"
#include "engine/headless_window.h"
#include "engine/inet_main.h"
#include "services/inet_command_service.h"
#include "sim/recorder.h"

namespace vistrel {
namespace {

constexpr int kTicks = 1500;  // 15 seconds of 10 ms ticks at most

std::unique_ptr<sim::Recorder> Start_Recorder() {
    sim::RecorderOptions o;
    o.port = 0;
    o.channels = 16;
    o.live_video = false;
    o.accounts.push_back({"9", "setup7"});
    o.titles = {"Gate", "Yard"};
    auto r = std::make_unique<sim::Recorder>(std::move(o));
    std::string error;
    if (!r->Start(&error)) return nullptr;
    return r;
}

struct Client {
    SystemTimeSource time;
    HeadlessWindow window;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(time, window);
    Engine& e = *engine;
    uint32_t arrived = 0;  // record types the notices brought
    bool confirmed = false;

    bool Connect(uint16_t port) {
        if (INET_FormCreate(e) != 0) return false;
        ILAN_PIVOT_STRUCT_H& r = e.ilan_pivot[0];
        std::snprintf(r.address, sizeof r.address, "127.0.0.1");
        r.port = port;
        std::snprintf(r.user_id, sizeof r.user_id, "9");
        std::snprintf(r.password, sizeof r.password, "setup7");
        Connect_Ctrl(e, 0, 0);
        return Tick_Until([this] { return e.max_channels > 0 && INET_Mach_Type_Received(e); });
    }
    // Ticks as the command line does, taking the notice after each tick.
    template <class Done>
    bool Tick_Until(Done done) {
        for (int i = 0; i < kTicks; ++i) {
            Timer10ms_Loop(e);
            const Setup_Notice n = Take_Setup_Notice(e);
            arrived |= n.records;
            confirmed = confirmed || n.confirmed;
            if (done()) return true;
            timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
        }
        return false;
    }
    bool Read_Page(const Setup_Page_Info& page) {
        arrived = 0;
        Read_Settings(e, page.page);
        return Tick_Until([&] { return (arrived & page.types) == page.types; });
    }
    // Applies and waits for the recorder's answer to every type sent.
    Setup_Apply_Outcome Apply(const Setup_Record& record) {
        confirmed = false;
        const Setup_Applied sent = Apply_Setup(e, record);
        EXPECT_EQ(sent.result, Setup_Apply_Result::Sent);
        EXPECT_NE(sent.types, 0u);
        Setup_Apply_Outcome outcome = Setup_Apply_Outcome::Waiting;
        Tick_Until([&] {
            outcome = Apply_Outcome_Of(Read_Setup_Status(e), sent.types);
            return outcome != Setup_Apply_Outcome::Waiting;
        });
        return outcome;
    }
};

// The codes an arriving record leaves, in the order records arrive, and what
// the notice of the last code says arrived: the one table the services
// raise and both front ends read.
TEST(SetupNotice, RecordCodesSayWhichRecordsArrived) {
    struct Case {
        std::vector<uint32_t> types;  // arriving in this order
        uint32_t records;
    };
    const Case cases[] = {
        {{kSetupTypeBitrate}, kSetupTypeBitrate},
        {{kSetupTypePppoe}, kSetupTypePppoe},
        {{kSetupTypeDdns}, kSetupTypeDdns},
        {{kSetupTypeSmtp}, kSetupTypeSmtp},
        {{kSetupTypeSmtp2}, kSetupTypeSmtp2},
        // The two e-mail records within one tick, either first.
        {{kSetupTypeSmtp, kSetupTypeSmtp2}, kSetupTypeSmtp | kSetupTypeSmtp2},
        {{kSetupTypeSmtp2, kSetupTypeSmtp}, kSetupTypeSmtp | kSetupTypeSmtp2},
        // A later record of another page replaces the code, as the page shown follows it.
        {{kSetupTypeSmtp, kSetupTypeBitrate}, kSetupTypeBitrate},
    };
    for (const Case& c : cases) {
        int32_t code = kSetupWriteNone;
        for (uint32_t type : c.types) code = Setup_Write_Code(type, code);
        const Setup_Notice n = Setup_Notice_Of(0, code);
        EXPECT_EQ(n.records, c.records) << "code " << code;
        EXPECT_FALSE(n.titles);
        EXPECT_FALSE(n.confirmed);
    }
    const Setup_Notice titles = Setup_Notice_Of(1, kSetupWriteTitles);
    EXPECT_TRUE(titles.titles);
    EXPECT_TRUE(titles.confirmed);
    EXPECT_EQ(titles.records, 0u);
    for (int32_t quiet : {kSetupWriteNone, 6, 7}) EXPECT_EQ(Setup_Notice_Of(0, quiet).records, 0u);
}

TEST(SetupAccess, OnlyTheSetupAccount) {
    EXPECT_EQ(Setup_Access_Of("9"), Setup_Access::Allowed);
    for (const char* other : {"", "admin", "99", "9 ", "1"})
        EXPECT_EQ(Setup_Access_Of(other), Setup_Access::Refused) << other;
}

TEST(SetupVerbs, EveryPageIsReadThenAnApplyIsConfirmedAndKept) {
    auto recorder = Start_Recorder();
    ASSERT_TRUE(recorder);
    Client c;
    ASSERT_TRUE(c.Connect(recorder->Port()));
    const Setup_Status at_start = Read_Setup_Status(c.e);
    EXPECT_FALSE(at_start.access_refused);
    EXPECT_EQ(at_start.channels, 16);
    EXPECT_EQ(at_start.system.address, "127.0.0.1");
    EXPECT_EQ(at_start.system.port, recorder->Port());
    EXPECT_FALSE(at_start.system.model.empty());
    for (const Setup_Page_Info& page : kSetupPageRows) {
        EXPECT_TRUE(c.Read_Page(page)) << page.name;
    }
    EXPECT_EQ(Find_Setup_Page("email")->types, kSetupTypeSmtp | kSetupTypeSmtp2);
    EXPECT_EQ(Find_Setup_Page("alarm"), nullptr);

    EXPECT_EQ(c.Apply({kSetupPagePppoe, {1}, 0, {"dialer", "Dial7pw"}}),
              Setup_Apply_Outcome::Confirmed);
    EXPECT_TRUE(c.confirmed);
    const Setup_PPPoE held = Read_Setup_Status(c.e).records.pppoe;
    EXPECT_EQ(held.mode, 1);
    EXPECT_EQ(held.user_name, "dialer");
    EXPECT_EQ(held.password, "Dial7pw");

    EXPECT_EQ(c.Apply({kSetupPageBitrate, {3}, 0, {}}), Setup_Apply_Outcome::Confirmed);
    EXPECT_EQ(Read_Setup_Status(c.e).records.bitrate_level, 3u);
    EXPECT_EQ(recorder->Setup_Record(kSetupTypeBitrate)[0], 3);
    EXPECT_EQ(recorder->Stats().protocol_errors, 0u);
}

// What does not fit is refused before anything goes out: no type waits for
// an answer and the recorder keeps its record.
TEST(SetupVerbs, ARefusedApplySendsNothing) {
    auto recorder = Start_Recorder();
    ASSERT_TRUE(recorder);
    Client c;
    ASSERT_TRUE(c.Connect(recorder->Port()));
    ASSERT_TRUE(c.Read_Page(*Find_Setup_Page("pppoe")));
    const std::vector<uint8_t> before = recorder->Setup_Record(kSetupTypePppoe);
    const Setup_Record refused[] = {
        {kSetupPageBitrate, {kBitrateLevels}, 0, {}},                // beyond the list
        {kSetupPagePppoe, {1}, 0, {std::string(40, 'u'), "pw"}},     // name too long
        {kSetupPageDdns, {1}, 0, {"u", "p", std::string(60, 'h')}},  // host too long
    };
    for (const Setup_Record& record : refused) {
        const Setup_Applied sent = Apply_Setup(c.e, record);
        EXPECT_EQ(sent.result, Setup_Apply_Result::Refused) << record.page;
        EXPECT_FALSE(sent.refused_field.empty());
        EXPECT_EQ(sent.types, 0u);
        EXPECT_EQ(Read_Setup_Status(c.e).pending_types, 0u);
    }
    for (int i = 0; i < 20; ++i) c.Tick_Until([] { return true; });
    EXPECT_EQ(recorder->Setup_Record(kSetupTypePppoe), before);
}

struct Temp_Folder {
    std::string path;
    Temp_Folder() {
        char name[] = "/tmp/vistrel-setup-verbs-XXXXXX";
        if (mkdtemp(name) != nullptr) path = name;
    }
    ~Temp_Folder() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

TEST(TitleVerbs, TitlesAreReadSetUploadedSavedAndLoaded) {
    auto recorder = Start_Recorder();
    ASSERT_TRUE(recorder);
    Client c;
    ASSERT_TRUE(c.Connect(recorder->Port()));
    const uint32_t before = Read_Setup_Status(c.e).titles.received;
    Read_Settings(c.e, kSetupPageTitles);
    ASSERT_TRUE(c.Tick_Until([&] { return Read_Setup_Status(c.e).titles.received != before; }));
    EXPECT_EQ(Read_Setup_Status(c.e).titles.texts[0], "Gate");
    EXPECT_EQ(Read_Setup_Status(c.e).titles.texts[1], "Yard");

    // At most 63 bytes are kept, cut before a character that would not fit whole.
    const std::string long_title = std::string(62, 'a') + "\xc3\xa9" + "b";
    const Title_Change cut = Set_Title(c.e, 2, long_title);
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.stored, std::string(62, 'a'));
    const Title_Change fits = Set_Title(c.e, 0, "Front door");
    EXPECT_FALSE(fits.cut);
    EXPECT_EQ(fits.stored, "Front door");
    // A channel the recorder lacks is left alone.
    EXPECT_EQ(Set_Title(c.e, kTitleChannels, "none").stored, "");

    const std::vector<bool> clipped = Render_Titles(c.e, "");
    ASSERT_EQ(clipped.size(), size_t{kTitleChannels});
    EXPECT_FALSE(clipped[0]);
    ASSERT_EQ(Upload_Titles(c.e).result, Setup_Apply_Result::Sent);
    EXPECT_TRUE(Read_Setup_Status(c.e).titles.upload_active);
    EXPECT_FALSE(Read_Setup_Status(c.e).titles.upload_complete);
    uint32_t reached = 0;  // the progress is reset once the recorder reported the end
    ASSERT_TRUE(c.Tick_Until([&] {
        const Title_Status now = Read_Setup_Status(c.e).titles;
        reached = std::max(reached, now.upload_percent);
        return !now.upload_active;
    }));
    EXPECT_EQ(reached, 100u);
    EXPECT_EQ(Read_Setup_Status(c.e).titles.upload_failure, Title_Upload_Failure::None);
    EXPECT_TRUE(Read_Setup_Status(c.e).titles.upload_complete);
    EXPECT_EQ(Take_Title_Upload_Failure(c.e), Title_Upload_Failure::None);
    EXPECT_EQ(recorder->Title(0), "Front door");

    Temp_Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string file = folder.path + "/titles.vdt";
    EXPECT_TRUE(Save_Titles(c.e, file).ok);
    static_cast<void>(Set_Title(c.e, 0, "Changed"));
    const Title_File_Result loaded = Load_Titles(c.e, file);
    EXPECT_TRUE(loaded.ok) << loaded.why;
    EXPECT_EQ(Read_Setup_Status(c.e).titles.texts[0], "Front door");
    // The loaded titles are shown by the caller at once: no refill is left for the tick.
    EXPECT_FALSE(Read_Setup_Status(c.e).titles_arrived);

    const Title_File_Result missing = Load_Titles(c.e, folder.path + "/none.vdt");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.why.empty());
    const Title_File_Result unwritable = Save_Titles(c.e, folder.path + "/no/such/folder.vdt");
    EXPECT_FALSE(unwritable.ok);
    EXPECT_FALSE(unwritable.why.empty());
    EXPECT_EQ(Read_Setup_Status(c.e).titles.texts[0], "Front door");
}

}  // namespace
}  // namespace vistrel
