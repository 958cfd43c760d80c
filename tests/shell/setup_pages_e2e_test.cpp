// The setup pages against the simulated recorder over loopback TCP: the
// engine ticked by the test, the panel on its setup page, each page's Apply
// confirmed by the recorder, kept by it and shown again to a client that
// connects anew.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "engine/inet_main.h"
#include "services/Setup_Apply.h"
#include "services/inet_command_service.h"
#include "shell/setup_pages.h"
#include "sim/recorder.h"

using namespace vistrel;

namespace {

// Drives the setup pages against a sim::Recorder in the same process. Client ties an Engine, a
// Pages_Window and the Setup_Pages together, and nothing moves unless Tick_Until runs the engine's
// tick. The tick hands records to Pages_Window, which forwards them to the pages and counts them;
// Open_Tab waits on that count and Apply_Confirmed on the alert. A client has to Connect before it
// opens a tab, and a tab has to be open before its fields are changed and applied.
constexpr int kTicks = 1500;  // 15 seconds of 10 ms ticks at most

// The tick's setup step goes to the pages, as in the main window.
class Pages_Window final : public HeadlessWindow {
public:
    void Setup_Page_Step(int32_t successful, int32_t flag) override {
        HeadlessWindow::Setup_Page_Step(successful, flag);
        if (pages != nullptr) pages->Setup_Page_Step(successful, flag);
        // Flag 9 stands for two records at once, any other nonzero flag for one, and zero for
        // none. Open_Tab relies on this count.
        records_shown += flag == 9 ? 2 : flag != 0 ? 1 : 0;
    }
    void initSetupView() override {
        HeadlessWindow::initSetupView();
        if (pages != nullptr) pages->initSetupView();
    }
    // Not owned, and null until Client::Connect sets it, so both overrides test it before
    // forwarding.
    Setup_Pages* pages = nullptr;
    int records_shown = 0;  // records the tick handed to the pages
};

// The order of the members matters: the engine is built from time and window, and the pages from
// the engine, so each is declared after what it uses and destroyed before it.
struct Client {
    SystemTimeSource time;
    Pages_Window window;
    std::unique_ptr<Engine> e = std::make_unique<Engine>(time, window);
    std::unique_ptr<Setup_Pages> pages;
    QStringList alerts;

    // Fills connection 0, starts it and attaches the pages before the first tick, so that no step
    // from the tick is missed. Returns false if the engine cannot be set up or either wait runs
    // out.
    bool Connect(uint16_t port) {
        if (INET_FormCreate(*e) != 0) return false;
        ILAN_PIVOT_STRUCT_H& r = e->ilan_pivot[0];
        std::snprintf(r.address, sizeof r.address, "127.0.0.1");
        r.port = port;
        // Name and password have to match the account that Start_Recorder adds.
        std::snprintf(r.user_id, sizeof r.user_id, "admin");
        std::snprintf(r.password, sizeof r.password, "pw7");
        Connect_Ctrl(*e, 0, 0);
        pages = std::make_unique<Setup_Pages>(*e);
        // Alerts are collected as "title/message" so that the test can wait for them and compare
        // their text.
        pages->show_alert = [this](const QString& t, const QString& m) { alerts << t + "/" + m; };
        window.pages = pages.get();
        if (!Tick_Until([this] { return e->max_channels > 0 && INET_Mach_Type_Received(*e); }))
            return false;
        // The tick fills the pages once after the connection.
        e->UI_Main_Doing.IE_Page2 = 3;
        return Tick_Until([this] { return window.setup_view_inits > 0; });
    }
    // Ticks first, then asks done, then sleeps 10 ms to let the answers arrive over loopback. The
    // condition is therefore not seen before one tick has run, and after kTicks tries the result
    // is false.
    template <class Done>
    bool Tick_Until(Done done) {
        for (int i = 0; i < kTicks; ++i) {
            Timer10ms_Loop(*e);
            if (done()) return true;
            timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
        }
        return false;
    }
    // Selects a tab and waits for its record(s) to be shown.
    bool Open_Tab(int id) {
        // One read per record; both e-mail records on tab 4.
        const int want = window.records_shown + (id == kSetupPageSmtp ? 2 : 1);
        // The target is taken before the tab is selected, so a record that arrives at once still
        // counts. With 5 records shown so far, the e-mail tab waits for 7 and another tab for 6.
        pages->Select_Tab_Id(id);
        return Tick_Until([&] { return window.records_shown >= want; });
    }
    // Old alerts are cleared first, or one of them would end the wait at once. The whole list is
    // compared, so a different message or a second alert fails too.
    bool Apply_Confirmed() {
        alerts.clear();
        pages->Apply_Btn->click();
        return Tick_Until([this] { return !alerts.isEmpty(); }) &&
               alerts == QStringList{"Setup Information/Setup Successful."};
    }
};

std::unique_ptr<sim::Recorder> Start_Recorder(uint32_t logo) {
    sim::RecorderOptions o;
    // Port 0 lets the system choose a free port; the tests ask for it with Port() after the start.
    o.port = 0;
    o.channels = 16;
    o.logo = logo;
    o.live_video = false;
    o.accounts.push_back({"admin", "pw7"});
    auto r = std::make_unique<sim::Recorder>(std::move(o));
    std::string error;
    if (!r->Start(&error)) return nullptr;
    return r;
}

// Reads up to the first zero byte, so the record must have one at or after this position.
std::string Text_At(const std::vector<uint8_t>& record, size_t at) {
    return reinterpret_cast<const char*>(record.data() + at);
}

}  // namespace

class Setup_Pages_E2E : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachPagesApplyIsKeptByTheRecorderAndShownAfterAReconnect() {
        auto recorder = Start_Recorder(0);
        QVERIFY(recorder);
        {
            // The first client lives only in this block, while the recorder outlives it. What the
            // second client shows below must therefore come from the recorder and not from widgets
            // or engine state left over.
            Client c;
            QVERIFY(c.Connect(recorder->Port()));
            Setup_Pages& p = *c.pages;
            QCOMPARE(p.setup_System_RemoteIP->text(), QString("127.0.0.1"));
            QVERIFY(p.setup_System_N->text().startsWith("[N] "));

            QVERIFY(c.Open_Tab(kSetupPageBitrate));
            p.setup_Bitrate_ComboBox->setCurrentIndex(3);
            QVERIFY(c.Apply_Confirmed());
            QCOMPARE(recorder->Setup_Record(1)[0], 3);

            QVERIFY(c.Open_Tab(kSetupPagePppoe));
            p.setup_PPPoE_ComboBox->setCurrentIndex(1);
            p.setup_PPPoE_UserName->setText("dialer");
            p.setup_PPPoE_Password->setText("Dial7pw");
            QVERIFY(c.Apply_Confirmed());
            QCOMPARE(Text_At(recorder->Setup_Record(2), 4), std::string("dialer"));

            QVERIFY(c.Open_Tab(kSetupPageDdns));
            p.setup_DDNS_ComboBox->setCurrentIndex(2);
            p.setup_DDNS_UserName->setText("guest1");
            p.setup_DDNS_Password->setText("Ddns7pw");
            p.setup_DDNS_HostName->setText("cam.example.net");
            QVERIFY(c.Apply_Confirmed());
            // The stored number differs from the row in the combo box: row 2 is kept as 3, and
            // after the reconnect 3 has to select row 2 again.
            QCOMPARE(recorder->Setup_Record(4)[2], 3);  // the second public provider

            QVERIFY(c.Open_Tab(kSetupPageSmtp));
            p.setup_SMTP_ComboBox->setCurrentIndex(1);
            p.setup_SMTP_Server->setText("smtp.example.org");
            p.setup_SMTP_Port->setText("587");
            p.setup_SMTP_Email_R1->setText("a@example.org");
            p.setup_SMTP_ComboBox2->setCurrentIndex(15);
            QVERIFY(c.Apply_Confirmed());
            // The second combo box has a record of its own, 16, apart from record 8 with the mail
            // server and port.
            QCOMPARE(recorder->Setup_Record(16)[0], 15);
            c.alerts.clear();
            p.setup_SMTP3->click();  // a test mail: confirmed, not stored as settings
            QVERIFY(c.Tick_Until([&c] { return !c.alerts.isEmpty(); }));
            QCOMPARE(recorder->Setup_Record(8)[1], 9);
        }
        Client again;
        QVERIFY(again.Connect(recorder->Port()));
        Setup_Pages& p = *again.pages;
        QVERIFY(again.Open_Tab(kSetupPageBitrate));
        QCOMPARE(p.setup_Bitrate_ComboBox->currentIndex(), 3);
        QVERIFY(again.Open_Tab(kSetupPagePppoe));
        QCOMPARE(p.setup_PPPoE_ComboBox->currentIndex(), 1);
        QCOMPARE(p.setup_PPPoE_UserName->text(), QString("dialer"));
        QCOMPARE(p.setup_PPPoE_Password->text(), QString("Dial7pw"));
        QVERIFY(again.Open_Tab(kSetupPageDdns));
        QCOMPARE(p.setup_DDNS_ComboBox->currentIndex(), 2);
        QCOMPARE(p.setup_DDNS_HostName->text(), QString("cam.example.net"));
        QVERIFY(again.Open_Tab(kSetupPageSmtp));
        QCOMPARE(p.setup_SMTP_Port->text(), QString("587"));
        QCOMPARE(p.setup_SMTP_Email_R1->text(), QString("a@example.org"));
        QCOMPARE(p.setup_SMTP_ComboBox2->currentIndex(), 15);
        QVERIFY(p.setup_SMTP3->isEnabled());
        // Counts the traffic of both clients, since they talked to the same recorder.
        QCOMPARE(recorder->Stats().protocol_errors, 0u);
    }

    void theEmailPortShowsTwentyFiveWhenEmptyAndAtMostAPort() {
        auto recorder = Start_Recorder(1);
        QVERIFY(recorder);
        // An empty port falls back to 25, and 123456 is cut to 65535, the highest TCP port.
        for (auto [port, shown] : {std::pair{"", "25"}, std::pair{"123456", "65535"}}) {
            std::vector<uint8_t> mail(256, 0);
            mail[0] = 0x14;
            mail[1] = 9;
            // The length 19 is given because the literal contains zeros; without it the string
            // would end after the "2". The texts start at byte 2 of the record, so the port starts
            // at byte 21 and is ended by the zeros already in the vector.
            const std::string texts = std::string("2\0smtp.example.org\0", 19) + port;
            std::memcpy(&mail[2], texts.data(), texts.size());  // the rest of the fields absent
            // Has to be in place before the tab is opened, as the page shows what the recorder
            // holds at that moment.
            QVERIFY(recorder->Put_Setup_Record(8, mail));
            Client c;
            QVERIFY(c.Connect(recorder->Port()));
            QVERIFY(c.Open_Tab(kSetupPageSmtp));
            QCOMPARE(c.pages->setup_SMTP_Port->text(), QString(shown));
            QCOMPARE(c.pages->setup_SMTP_ComboBox->currentIndex(), 2);  // "Default" on the brand
            // The server field stays locked with this choice, even though the record carries a
            // server name.
            QVERIFY(!c.pages->setup_SMTP_Server->isEnabled());
        }
        QCOMPARE(recorder->Stats().protocol_errors, 0u);
    }
};

QTEST_MAIN(Setup_Pages_E2E)
#include "setup_pages_e2e_test.moc"
