// The window's sound through OpenAL Soft's file-writing backend: a playback
// is heard while the icon says the sound is on, and the live sound after it
// runs without drop-outs, as on a fresh connection. The panel is driven by
// clicks at its keys; offscreen, with the real 30 ms timer.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

#include "e2e/audio_wave.h"
#include "engine/engine.h"
#include "media/Trumpet.h"
#include "media/audio_output.h"
#include "media/play_service.h"
#include "panel_keys.h"
#include "screen_shot.h"
#include "services/inet_control.h"
#include "shell/Client_SoftwareAppDelegate.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell_fixture.h"
#include "sim/recorder.h"
#include "skin/IE_COM.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// Before the first OpenAL call of the process.
const std::string kWav = Use_Wave_Backend();
constexpr int kPictureTimeoutMs = 15000;
constexpr char kSimUser[] = "admin";
constexpr char kSimPassword[] = "sim-pass-1";

bool Near(int hz, int want) {
    return hz > want * 9 / 10 && hz < want * 11 / 10;
}

void Send_Mouse(QWidget* view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

bool Click(Client_SoftwareAppDelegate& app, const char* input, const char* output, int n) {
    QElapsedTimer waited;
    waited.start();
    Key_Point p = Panel_Key_At(app.engine(), input, output, n);
    while (!p.found && waited.elapsed() < kPictureTimeoutMs) {
        QTest::qWait(30);
        p = Panel_Key_At(app.engine(), input, output, n);
    }
    if (!p.found) return false;
    const QPointF at(p.x + 0.5, p.y + 0.5);
    Send_Mouse(app.window().ControlView, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Send_Mouse(app.window().ControlView, QEvent::MouseButtonRelease, at, Qt::NoButton);
    return true;
}

QString Text(const std::vector<int>& tones) {
    QStringList s;
    for (int t : tones) s << QString::number(t);
    return s.join(" ");
}

}  // namespace

class Live_Sound_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aPlaybackIsHeardAndLiveSoundAfterItHasNoDropOuts() {
        sim::RecorderOptions options;
        options.port = 0;
        options.channels = 16;
        options.accounts.push_back({kSimUser, kSimPassword});
        sim::Recorder recorder(std::move(options));
        std::string error;
        QVERIFY2(recorder.Start(&error), error.c_str());
        QTemporaryDir dir;
        QVERIFY(Write_All(
            dir.filePath("Dvr.ini"),
            List_Image({Make_Entry("Sim", "127.0.0.1", recorder.Port(), kSimUser, kSimPassword)})));
        File_Locations locations;
        locations.config_dir = dir.path().toStdString();
        locations.dvr_file = dir.filePath("Dvr.ini").toStdString();
        locations.backup_dir = dir.filePath("backup").toStdString();
        locations.skin_file = Find_Skin_File(QCoreApplication::applicationDirPath().toStdString());
        if (locations.skin_file.empty()) QSKIP("the shipped skin is not built");
        Session_Credential_Store store;
        Scripted_Prompts prompts;
        Client_SoftwareAppDelegate app(locations, store, &prompts);
        QVERIFY(app.applicationDidFinishLaunching(error));
        Engine& e = app.engine();
        Show_For_Shots(app.window());
        app.window().comboBox1->setCurrentIndex(0);
        Q_EMIT app.window().comboBox1->activated(0);

        QVERIFY(Click(app, "IE_CH#ADN", "IE_CH#SD", 1));  // camera 1 alone, it has a tone
        QTRY_VERIFY_WITH_TIMEOUT(e.audio_pivot.output.source != 0 && e.audio_pivot.present == 1,
                                 kPictureTimeoutMs);
        Trumpet_Status_Switch(e);  // the icon's click: sound on
        QTest::qWait(1500);
        QVERIFY(Click(app, "IE_Page#ADN", "IE_Page2#SD", 2));  // playback of camera 1
        QTRY_COMPARE_WITH_TIMEOUT(e.icmd.icmd_pivot[0].use_mode, kUseModePlayback,
                                  kPictureTimeoutMs);
        // Pause, yesterday 10:00 as the calendar confirms it (recorded at any
        // time of day), play.
        QVERIFY(Click(app, "IE_PB_BT_En#ADN", "IE_PB_PS#SD", 3));
        QTRY_COMPARE_WITH_TIMEOUT(e.UI_Main_Doing.IE_PB_PS, 2, 2000);
        const uint32_t from = recorder.Now_Stamp() / 86400 * 86400 - 86400 + 10 * 3600;
        e.UI_Main_Doing.Mon_P_N_T = int32_t(from);
        INet_Time_Sel_Finish(e, e.icmd.icmd_pivot[0], 0, from);
        QVERIFY(Click(app, "IE_PB_BT_En#ADN", "IE_PB_PS#SD", 4));
        QTRY_COMPARE_WITH_TIMEOUT(e.UI_Main_Doing.IE_PB_PS, 3, 2000);
        QTest::qWait(4000);
        Trumpet_Pointer_Moved(e, false);  // the icon shows, saying the sound is on
        Save_Shot(app.window(), "sound-1-playback");
        QTest::qWait(1000);
        QCOMPARE(e.audio_pivot.on, 1);
        QVERIFY(Click(app, "IE_Page#ADN", "IE_Page2#SD", 1));  // live camera 1 again
        QTRY_COMPARE_WITH_TIMEOUT(e.icmd.icmd_pivot[0].use_mode, kUseModeLive, kPictureTimeoutMs);
        QTest::qWait(5500);
        QTest::qWait(500);
        Audio_Thread_Stop(e);
        cleanUpOpenAL(e);  // the file is complete
        Trumpet_Pointer_Moved(e, false);
        Save_Shot(app.window(), "sound-2-live-after");
        Wave w;
        QVERIFY(Read_Wave(kWav, &w));
        const std::vector<int> tones = Tones(w);
        // 100 ms windows: 1.5 s live, 5 s playback, 6 s live, and the set-up before.
        QVERIFY2(tones.size() >= 120, qPrintable(Text(tones)));
        const size_t end = tones.size();
        size_t played = 0;
        for (size_t i = end - 60 - 45; i < end - 65; ++i) played += Near(tones[i], 500);
        QVERIFY2(played >= 25, qPrintable("no playback sound: " + Text(tones)));
        // Before sound recovered from an underrun there were drop-outs every
        // second; a few windows may still hold a pause of a busy machine.
        size_t drop_outs = 0;
        for (size_t i = end - 40; i < end - 2; ++i) drop_outs += !Near(tones[i], 500);
        QVERIFY2(drop_outs <= 3, qPrintable("live sound after the playback: " + Text(tones)));
    }
};

QTEST_MAIN(Live_Sound_Test)
#include "live_sound_test.moc"
