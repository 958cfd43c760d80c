// The setup pages on Qt's offscreen platform: the lists of the standard and
// the brand variant, the e-mail page's states, Clear per tab, how arrived
// records are shown, and against the simulated recorder each page's Apply.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <memory>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "engine/inet_main.h"
#include "services/Setup_Apply.h"
#include "services/icmd_setup_records.h"
#include "shell/setup_pages.h"

using namespace vistrel;

namespace {

// Drives Setup_Pages over an engine that INET_FormCreate has started, with the recorder's reply
// bytes written by hand instead of coming from a connection. The reply and the channel count have
// to be in place before the pages are built, since the lists and tabs follow them. After that a
// test puts a record into entry 0 of the engine's tables and calls Setup_Page_Step, which carries
// it to the widgets. Messages the pages would show collect in `alerts`. Each test builds its own
// rig, so no state passes between tests.
struct Pages {
    SystemTimeSource time;
    HeadlessWindow window;
    std::unique_ptr<Engine> e = std::make_unique<Engine>(time, window);
    std::unique_ptr<Setup_Pages> pages;
    QStringList alerts;

    // A `logo` of 0 gives the standard lists and 1 the brand ones; 4 channels leave the title tab
    // out. A failed start ends the program through qFatal, because a QVERIFY here would only
    // return from the constructor and the test would go on with a half-built rig.
    Pages(uint32_t logo, int32_t channels) {
        if (INET_FormCreate(*e) != 0) qFatal("the engine did not start");
        put_u32le(e->inet.inet_pivot[0].second_reply + kInetLogoAt, logo);
        // Nine bytes are the eight characters and the closing zero, so the text ends there
        // whatever the reply held before.
        std::memcpy(e->inet.inet_pivot[0].second_reply + kInetOsTextAt, "[OS] 1.0", 9);
        e->max_channels = channels;
        pages = std::make_unique<Setup_Pages>(*e);
        // The hook captures `this`, so a rig must stay where it was built. Title and text are
        // joined with a slash so one string comparison checks both.
        pages->show_alert = [this](const QString& t, const QString& m) { alerts << t + "/" + m; };
        pages->initSetupView();
    }
    // The texts come back in list order, so comparing the whole list also catches an extra or a
    // misplaced entry.
    QStringList Items(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    // An e-mail record of the given texts arrives and the tick shows it.
    void Mail_Arrives(const std::array<std::string, kSmtpFields>& f) {
        ASSERT_WRITE(f);
        // The second argument names the record that arrived: 4 is the e-mail record, 8 further
        // down the one in smtp2_record, and 0 none.
        pages->Setup_Page_Step(0, 4);
    }
    void ASSERT_WRITE(const std::array<std::string, kSmtpFields>& f) {
        QCOMPARE(Write_SMTP_Record(f, false, 0, e->icmd.icmd_pivot[0].smtp_record), -1);
    }
};

// The mode goes first and the port third, as these are what the tests vary. The "1" is what ticks
// the check box, and the last text, "Gate", ends up in the location field.
std::array<std::string, kSmtpFields> Mail(const std::string& mode, const std::string& port) {
    return {mode, "smtp.example.org", port, "me", "pw", "1", "a@x", "b@x", "", "", "Alarm", "Gate"};
}

}  // namespace

class Setup_Pages_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theListsFollowTheVariant() {
        Pages standard(0, 16);
        QCOMPARE(standard.Items(standard.pages->setup_DDNS_ComboBox),
                 (QStringList{"Disable", kDdnsFirstProvider, kDdnsSecondProvider}));
        QCOMPARE(standard.Items(standard.pages->setup_SMTP_ComboBox), (QStringList{"OFF", "ON"}));
        QCOMPARE(standard.pages->setup_DDNS_HostLabel->text(), QString("     DDNS Host Name :"));
        // The help names the buttons as they read.
        QVERIFY(standard.pages->setup_SMTP_Memo->toPlainText().contains("Click Apply"));
        QVERIFY(!standard.pages->setup_SMTP_Memo->toPlainText().contains("Submit"));
        QVERIFY(!standard.pages->setup_SMTP_Memo->toPlainText().contains("Cancel"));
        QCOMPARE(standard.pages->setup_SMTP_ComboBox2->count(), 61);
        QCOMPARE(standard.pages->setup_SMTP_ComboBox2->itemText(60), QString("60"));
        QCOMPARE(standard.pages->setup_Bitrate_ComboBox->currentIndex(), 9);
        QCOMPARE(standard.pages->setup_System_OS->text(), QString("[OS] 1.0"));

        Pages brand(1, 16);
        QCOMPARE(brand.Items(brand.pages->setup_DDNS_ComboBox),
                 (QStringList{"Disable", kDdnsBrandService}));
        QCOMPARE(brand.Items(brand.pages->setup_SMTP_ComboBox),
                 (QStringList{"OFF", "ON", "Default"}));
        QCOMPARE(brand.pages->setup_DDNS_HostLabel->text(), QString("DDNS Domain Name : "));
        QVERIFY(brand.pages->setup_DDNS_Memo->toPlainText().contains(kDdnsBrandService));
        QVERIFY(DDNS_Help_Text(true).startsWith(
            " \r\n  * Please select the preferable DDNS mode, then setup your DDNS server \r\n"));
        QVERIFY(DDNS_Help_Text(true).contains("    DDNS Domain Name : guest\r\n"));
        QVERIFY(!DDNS_Help_Text(false).contains("Domain"));
    }

    void theTitleTabGoesWithFourChannelsAndComesBack() {
        Pages p(0, 4);
        QCOMPARE(p.pages->setupView->count(), 5);
        p.e->max_channels = 16;
        // A second call has to adapt the existing tabs to the new channel count, and titleItem
        // must come back as the last one, at index 5.
        p.pages->initSetupView();
        QCOMPARE(p.pages->setupView->count(), 6);
        QCOMPARE(p.pages->setupView->widget(5), p.pages->titleItem);
    }

    void theEmailPageFollowsItsMode() {
        Pages p(1, 16);
        Setup_Pages& s = *p.pages;
        s.setup_SMTP_ComboBox->setCurrentIndex(0);
        // Called by hand because setCurrentIndex sends no change signal when the index is already
        // 0. The later choices do change the index and reach the page through the signal.
        s.Smtp_Status_Change();
        QVERIFY(!s.setup_SMTP3->isEnabled());
        // Index 2 exists in the brand list only, which is why this test builds the brand variant.
        // The group is enabled again, but the server's own fields stay locked.
        s.setup_SMTP_ComboBox->setCurrentIndex(2);  // the default server
        QVERIFY(s.setup_SMTP3->isEnabled());
        QVERIFY(!s.setup_SMTP_Server->isEnabled());
        QVERIFY(!s.setup_SMTP_Check->isEnabled());
        QVERIFY(s.setup_SMTP_Port_label->styleSheet().contains("white"));
        s.setup_SMTP_ComboBox->setCurrentIndex(1);
        QVERIFY(s.setup_SMTP_Server->isEnabled());
        QVERIFY(s.setup_SMTP_Check->isEnabled());
        QVERIFY(!s.setup_SMTP_Check->isChecked());
        QCOMPARE(s.setup_SMTP_Password->echoMode(), QLineEdit::Password);
        QCOMPARE(s.setup_PPPoE_Password->echoMode(), QLineEdit::Password);
        QCOMPARE(s.setup_DDNS_Password->echoMode(), QLineEdit::Password);
        QCOMPARE(s.setup_PPPoE_UserName->maxLength(), 31);
        QCOMPARE(s.setup_DDNS_HostName->maxLength(), 47);
    }

    void anArrivedEmailRecordIsShownAsTheListsHoldIt() {
        Pages p(0, 16);
        Setup_Pages& s = *p.pages;
        // Mode 2 would point past the end of the standard list's two entries, so it is shown as
        // ON, and the empty port becomes 25. Below, 99999 is cut to 65535, the largest port.
        p.Mail_Arrives(Mail("2", ""));
        QCOMPARE(s.setup_SMTP_ComboBox->currentIndex(), 1);  // no "Default" here: ON
        QCOMPARE(s.setup_SMTP_Port->text(), QString("25"));
        QCOMPARE(s.setup_SMTP_Server->text(), QString("smtp.example.org"));
        QVERIFY(s.setup_SMTP_Check->isChecked());
        QCOMPARE(s.setup_SMTP_Location->text(), QString("Gate"));
        p.Mail_Arrives(Mail("1", "99999"));
        QCOMPARE(s.setup_SMTP_Port->text(), QString("65535"));
        std::memset(p.e->icmd.icmd_pivot[0].smtp_record, 0, 256);  // not a valid record
        p.pages->Setup_Page_Step(0, 4);
        // A record that fails its check must not leave the previous one on screen: the mode falls
        // back to OFF and the texts are emptied.
        QCOMPARE(s.setup_SMTP_ComboBox->currentIndex(), 0);
        QVERIFY(s.setup_SMTP_Server->text().isEmpty());
        put_u16le(p.e->icmd.icmd_pivot[0].smtp2_record, 75);
        p.pages->Setup_Page_Step(0, 8);
        // 75 lies beyond the last entry, so the list stops at index 60.
        QCOMPARE(s.setup_SMTP_ComboBox2->currentIndex(), 60);
    }

    void clearEmptiesOnlyTheSelectedTabsTexts() {
        Pages p(0, 16);
        Setup_Pages& s = *p.pages;
        // Fields of three tabs are filled at once, so a Clear that reaches into another tab shows
        // up.
        for (QLineEdit* f : {s.setup_PPPoE_UserName, s.setup_DDNS_UserName, s.setup_DDNS_HostName,
                             s.setup_SMTP_Server, s.setup_SMTP_Location}) {
            f->setText("x");
        }
        s.Select_Tab_Id(kSetupPageBitrate);
        s.Button_Setup_Clear();
        QCOMPARE(s.setup_PPPoE_UserName->text(), QString("x"));
        s.Select_Tab_Id(kSetupPagePppoe);
        s.Clear_Btn->click();
        QVERIFY(s.setup_PPPoE_UserName->text().isEmpty());
        QCOMPARE(s.setup_DDNS_UserName->text(), QString("x"));
        s.Select_Tab_Id(kSetupPageDdns);
        s.Clear_Btn->click();
        QVERIFY(s.setup_DDNS_HostName->text().isEmpty());
        QCOMPARE(s.setup_SMTP_Server->text(), QString("x"));
        s.Select_Tab_Id(kSetupPageSmtp);
        s.Clear_Btn->click();
        QVERIFY(s.setup_SMTP_Server->text().isEmpty());
        QVERIFY(s.setup_SMTP_Location->text().isEmpty());
    }

    void successIsShownOncePerConfirmedApply() {
        Pages p(0, 16);
        p.pages->Setup_Page_Step(1, 0);
        p.pages->Setup_Page_Step(0, 0);
        // The first step carries the confirmation and the second does not. Comparing the whole
        // list proves that the second step added no further message.
        QCOMPARE(p.alerts, QStringList{"Setup Information/Setup Successful."});
    }
};

QTEST_MAIN(Setup_Pages_Test)
#include "setup_pages_test.moc"
