// A recorder that stops delivering pictures while its connection stays open:
// the window notices it within seconds, says so over the picture, clears the
// stale picture, connects again with growing pauses and shows live pictures
// once the recorder is well again. The same for a recorder that fails from
// its first answer after the login. Offscreen, with the real 30 ms timer.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "engine/engine.h"
#include "engine/picture_watch.h"
#include "media/mobile_service.h"
#include "media/play_service.h"
#include "screen_shot.h"
#include "services/inet_control.h"
#include "shell/Client_SoftwareAppDelegate.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell/picture_notice.h"
#include "shell/status_label.h"
#include "shell_fixture.h"
#include "sim/fault_modes.h"
#include "sim/recorder.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

constexpr int kPictureTimeoutMs = 15000;
// The stall is due after kPictureStallMs; the rest is room for a slow machine.
constexpr int kNoticeTimeoutMs = kPictureStallMs + 10000;
constexpr char kSimUser[] = "admin";
constexpr char kSimPassword[] = "sim-pass-1";

struct Stall_App {
    explicit Stall_App(const QString& config, uint16_t port) {
        QFile::remove(QDir(config).filePath("Dvr.ini"));
        Write_All(QDir(config).filePath("Dvr.ini"),
                  List_Image({Make_Entry("Sim", "127.0.0.1", port, kSimUser, kSimPassword)}));
        locations.config_dir = config.toStdString();
        locations.dvr_file = QDir(config).filePath("Dvr.ini").toStdString();
        locations.backup_dir = QDir(config).filePath("backup").toStdString();
        locations.skin_file = Find_Skin_File(QCoreApplication::applicationDirPath().toStdString());
        delegate = std::make_unique<Client_SoftwareAppDelegate>(locations, store, &prompts);
        std::string error;
        started = delegate->applicationDidFinishLaunching(error);
    }
    MainView& w() { return delegate->window(); }
    Picture_Notice& notice() { return delegate->picture_notice(); }
    void Choose() {
        w().comboBox1->setCurrentIndex(0);
        Q_EMIT w().comboBox1->activated(0);
    }

    File_Locations locations;
    Session_Credential_Store store;
    Scripted_Prompts prompts;
    std::unique_ptr<Client_SoftwareAppDelegate> delegate;
    bool started = false;
};

bool All_Grey(MainView& w) {
    const uint8_t* p = w.Shown_Pixels();
    for (size_t i = 0; i < kVideoFrameStride * kVideoFrameHeight; ++i) {
        if (p[i] != 0x80) return false;
    }
    return true;
}

}  // namespace

class Picture_Stall_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRecorderThatStopsDeliveringIsToldOverThePictureAndTriedAgain_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("at_login");  // from the first answer after the login on
        QTest::addColumn<bool>("stalls");    // the connection stays open: the window ends it
        for (const char* fault : {"stall", "garbage", "bad-checksum", "wrong-session", "drip",
                                  "status:503", "new-peer", "oversize-body", "malformed-length"}) {
            QTest::newRow(qPrintable(QString("%1 mid-stream").arg(fault)))
                << QString(fault) << false << true;
        }
        // The recorder closes the connection itself: the same notice.
        QTest::newRow("close-mid-answer mid-stream") << "close-mid-answer" << false << false;
        // The login is answered, the session's first answers are not usable.
        for (const char* fault : {"bad-checksum", "wrong-session", "new-peer", "oversize-body"}) {
            QTest::newRow(qPrintable(QString("%1 from the first answer").arg(fault)))
                << QString(fault) << true << true;
        }
    }

    void aRecorderThatStopsDeliveringIsToldOverThePictureAndTriedAgain() {
        QFETCH(QString, fault);
        QFETCH(bool, at_login);
        QFETCH(bool, stalls);
        sim::FaultMode mode;
        QVERIFY(sim::Parse_Fault(fault.toStdString(), &mode));
        sim::RecorderOptions options;
        options.port = 0;
        options.channels = 16;
        options.accounts.push_back({kSimUser, kSimPassword});
        sim::Recorder recorder(std::move(options));
        std::string error;
        QVERIFY2(recorder.Start(&error), error.c_str());
        QTemporaryDir dir;
        Stall_App app(dir.path(), recorder.Port());
        QVERIFY(app.started);
        MainView& w = app.w();

        Show_For_Shots(w);
        const QString shot = QString("stall-") + QTest::currentDataTag();
        if (at_login) recorder.Set_Fault(mode);
        app.Choose();
        if (!at_login) {
            QTRY_VERIFY_WITH_TIMEOUT(w.video_refreshes > 3 && !All_Grey(w), kPictureTimeoutMs);
            QVERIFY(w.Status().startsWith("Connected to Sim"));
            QVERIFY(!app.notice().Shown());
            Save_Shot(w, shot + "-1-live");
            recorder.Set_Fault(mode);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(recorder.Stats().logins >= 1, kPictureTimeoutMs);
        }
        const uint64_t logins = recorder.Stats().logins;

        // Noticed within seconds, said over the picture with the time of the
        // last picture, the stale picture gone, and tried again.
        QTRY_VERIFY_WITH_TIMEOUT(app.notice().Shown(), kNoticeTimeoutMs);
        Save_Shot(w, shot + "-2-noticed");
        const QString notice = app.notice().text();
        QVERIFY2(QRegularExpression("^No picture from the recorder since \\d\\d:\\d\\d:\\d\\d\\n")
                     .match(notice)
                     .hasMatch(),
                 qPrintable(notice));
        QVERIFY(app.notice().isVisibleTo(w.SplitView));
        QVERIFY(All_Grey(w));
        QCOMPARE(w.label_time->text(), QString("Disconnect !"));
        if (stalls) {
            QVERIFY2(notice.contains("No picture for 5 s"), qPrintable(notice));
            QTRY_VERIFY_WITH_TIMEOUT(w.Status().contains("No picture for 5 s"), 2000);
        }
        // Tried again while the fault lasts: a new login, which fails the same way.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.Stats().logins > logins, kNoticeTimeoutMs);
        QVERIFY(!w.Status().startsWith("Connected") || !app.delegate->picture_watch().delivered);

        // The recorder is well again: live pictures, the notice gone.
        recorder.Set_Fault(sim::FaultMode{});
        QTRY_VERIFY_WITH_TIMEOUT(app.delegate->picture_watch().delivered && !All_Grey(w),
                                 kNoticeTimeoutMs + 30000);
        QTRY_VERIFY(!app.notice().Shown());
        Save_Shot(w, shot + "-3-back");
        QVERIFY(w.Status().startsWith("Connected to Sim"));
        QVERIFY(w.label_time->text().startsWith("20"));
    }

    // On the setup page no pictures are due: a recorder silent there is not
    // taken for a stalled stream. Back on the live page the time runs.
    void onlyPagesThatShowPicturesCanStall() {
        sim::RecorderOptions options;
        options.port = 0;
        options.channels = 16;
        options.accounts.push_back({kSimUser, kSimPassword});
        sim::Recorder recorder(std::move(options));
        std::string error;
        QVERIFY2(recorder.Start(&error), error.c_str());
        QTemporaryDir dir;
        Stall_App app(dir.path(), recorder.Port());
        app.Choose();
        QTRY_VERIFY_WITH_TIMEOUT(app.delegate->picture_watch().delivered, kPictureTimeoutMs);
        Engine& e = app.delegate->engine();
        INet_Use_Mode_Change(e, e.icmd.icmd_pivot[0], kUseModeSetup);
        sim::FaultMode stall;
        QVERIFY(sim::Parse_Fault("stall", &stall));
        recorder.Set_Fault(stall);
        const uint64_t logins = recorder.Stats().logins;
        QTest::qWait(kPictureStallMs + 1500);
        QVERIFY(!app.notice().Shown());
        QCOMPARE(recorder.Stats().logins, logins);
        INet_Use_Mode_Change(e, e.icmd.icmd_pivot[0], kUseModeLive);
        QTRY_VERIFY_WITH_TIMEOUT(app.notice().Shown(), kNoticeTimeoutMs);
    }
};

QTEST_MAIN(Picture_Stall_Test)
#include "picture_stall_test.moc"
