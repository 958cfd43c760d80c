// The panel and the picture agree, and the panel stays usable: after a
// backup that finished, failed or was cut short, after a reconnect, on the
// nine-way page from camera 10 and on a playback page entered from a split
// page. What the picture shows is read from the strip the simulated recorder
// burns into every picture; the panel is driven by clicks at its keys.
// Offscreen, with the real 30 ms timer.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <set>

#include "engine/engine.h"
#include "media/mobile_service.h"
#include "media/play_service.h"
#include "movie/backup_download.h"
#include "panel_keys.h"
#include "screen_shot.h"
#include "services/inet_control.h"
#include "shell/Client_SoftwareAppDelegate.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell/viewer_extras.h"
#include "shell_fixture.h"
#include "sim/fault_modes.h"
#include "sim/recorder.h"
#include "sim/video/strip.h"
#include "skin/IE_COM.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

constexpr int kPictureTimeoutMs = 15000;
constexpr char kSimUser[] = "admin";
constexpr char kSimPassword[] = "sim-pass-1";

// Page tabs and split keys, 1-based as the panel counts its instances.
constexpr int kTabLive = 1;
constexpr int kTabPlayback = 2;
constexpr int kTabBackup = 3;
constexpr int kSplitQuad5to8 = 2;
constexpr int kSplitNine10to16 = 6;
constexpr int kSplitAll16 = 7;

std::unique_ptr<sim::Recorder> Start_Recorder(uint16_t port = 0) {
    sim::RecorderOptions options;
    options.port = port;
    options.channels = 16;
    options.accounts.push_back({kSimUser, kSimPassword});
    auto recorder = std::make_unique<sim::Recorder>(std::move(options));
    std::string error;
    if (!recorder->Start(&error)) return nullptr;
    return recorder;
}

// A client connected to a simulated recorder, its panel showing the keys.
struct Rig {
    std::unique_ptr<sim::Recorder> recorder = Start_Recorder();
    QTemporaryDir dir;
    File_Locations locations;
    Session_Credential_Store store;
    Scripted_Prompts prompts;
    std::unique_ptr<Client_SoftwareAppDelegate> delegate;
    std::vector<std::string> revealed;

    // False (the test skips) without the shipped skin.
    bool Connect() {
        Write_All(
            dir.filePath("Dvr.ini"),
            List_Image({Make_Entry("Sim", "127.0.0.1", recorder->Port(), kSimUser, kSimPassword)}));
        locations.config_dir = dir.path().toStdString();
        locations.dvr_file = dir.filePath("Dvr.ini").toStdString();
        locations.backup_dir = dir.filePath("backup").toStdString();
        locations.skin_file = Find_Skin_File(QCoreApplication::applicationDirPath().toStdString());
        if (locations.skin_file.empty()) return false;
        delegate = std::make_unique<Client_SoftwareAppDelegate>(locations, store, &prompts);
        std::string error;
        if (!delegate->applicationDidFinishLaunching(error)) return false;
        w().reveal_folder = [this](const std::string& folder) { revealed.push_back(folder); };
        Show_For_Shots(w());
        w().comboBox1->setCurrentIndex(0);
        Q_EMIT w().comboBox1->activated(0);
        return true;
    }
    MainView& w() { return delegate->window(); }
    Engine& e() { return delegate->engine(); }
};

// The strip of the picture on screen; false while none reads.
bool Shown_Strip(Rig& r, sim::Strip& strip) {
    const DRAW_IMAGE_STRUCT_H& d = r.e().draw_image;
    if (d.pic_w == 0 || d.pic_h == 0 || d.pic_w > d.frame_w || d.pic_h > d.frame_h) return false;
    return sim::Read_Strip_At(r.w().Shown_Pixels(), kVideoFrameStride,
                              static_cast<int>(d.frame_w - d.pic_w) / 2,
                              static_cast<int>(d.frame_h - d.pic_h) / 2, static_cast<int>(d.pic_w),
                              static_cast<int>(d.pic_h), &strip);
}

// The cameras (0-based) a picture with this strip shows: a split page that
// runs past camera 16 has blank cells, not cameras from the start again.
std::set<int> Cameras_Of(const sim::Strip& s) {
    static constexpr int kCells[] = {1, 4, 9, 16};
    if (s.split_mode == 0) return {s.camera};
    std::set<int> cameras;
    for (int i = 0; i < kCells[s.split_mode & 3]; ++i) {
        if (s.split_first + i < 16) cameras.insert(s.split_first + i);
    }
    return cameras;
}

std::set<int> Lit_Cameras(Rig& r) {
    std::set<int> lit;
    for (int i = 0; i < 16; ++i) {
        if (r.e().UI_Main_Doing.IE_CH_A[i] == 1) lit.insert(i);
    }
    return lit;
}

QString Text(const std::set<int>& cameras) {
    QStringList s;
    for (int c : cameras) s << QString::number(c + 1);
    return s.join(",");
}

// True once the picture on screen and the lit keys name the same cameras
// (and the picture is `wanted`, when given).
bool Agree(Rig& r, const std::set<int>* wanted = nullptr) {
    sim::Strip strip;
    if (!Shown_Strip(r, strip)) return false;
    const std::set<int> shown = Cameras_Of(strip);
    if (wanted != nullptr && shown != *wanted) return false;
    return shown == Lit_Cameras(r);
}

QString Disagreement(Rig& r) {
    sim::Strip strip;
    if (!Shown_Strip(r, strip)) return "no strip in the picture";
    return QString("picture %1, panel %2").arg(Text(Cameras_Of(strip)), Text(Lit_Cameras(r)));
}

void Send_Mouse(QWidget* view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// The cameras of the split keys this test uses.
std::set<int> Lit_Cameras_Of_Split(int split) {
    if (split == kSplitQuad5to8) return {4, 5, 6, 7};
    std::set<int> all;
    for (int c = 0; c < 16; ++c) all.insert(c);
    return all;
}

// Clicks instance n of the key bound to these names once the panel offers
// it (it answers the hit test there); false when it does not in time.
bool Click(Rig& r, const char* input, const char* output, int n) {
    QElapsedTimer waited;
    waited.start();
    Key_Point p = Panel_Key_At(r.e(), input, output, n);
    while (!p.found && waited.elapsed() < kPictureTimeoutMs) {
        QTest::qWait(30);
        p = Panel_Key_At(r.e(), input, output, n);
    }
    if (!p.found) return false;
    const QPointF at(p.x + 0.5, p.y + 0.5);
    Send_Mouse(r.w().ControlView, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Send_Mouse(r.w().ControlView, QEvent::MouseButtonRelease, at, Qt::NoButton);
    return true;
}

bool Click_Tab(Rig& r, int tab) {
    return Click(r, "IE_Page#ADN", "IE_Page2#SD", tab);
}
bool Click_Split(Rig& r, int n) {
    return Click(r, "IE_CH2#ADN", "IE_CH2#SD", n);
}
bool Click_Camera(Rig& r, int n) {
    return Click(r, "IE_CH#ADN", "IE_CH#SD", n);
}

// The panel works: camera 3's key shows camera 3 alone, lit, then the
// Quad 5-8 key shows that page, lit.
void Expect_Panel_Works(Rig& r) {
    if (r.e().UI_Main_Doing.IE_Page2 != kPageLive) QVERIFY(Click_Tab(r, kTabLive));
    QTRY_COMPARE_WITH_TIMEOUT(r.e().UI_Main_Doing.IE_Page2, kPageLive, 2000);
    QVERIFY(Click_Camera(r, 3));
    const std::set<int> three{2};
    QTRY_VERIFY2_WITH_TIMEOUT(Agree(r, &three), qPrintable(Disagreement(r)), kPictureTimeoutMs);
    QVERIFY(Click_Split(r, kSplitQuad5to8));
    const std::set<int> quad{4, 5, 6, 7};
    QTRY_VERIFY2_WITH_TIMEOUT(Agree(r, &quad), qPrintable(Disagreement(r)), kPictureTimeoutMs);
}

// The playback start of yesterday 10:00, as the calendar's confirm key sets it.
void Play_From_Yesterday(Rig& r) {
    const uint32_t from = r.recorder->Now_Stamp() / 86400 * 86400 - 86400 + 10 * 3600;
    r.e().UI_Main_Doing.Mon_P_N_T = int32_t(from);
    INet_Time_Sel_Finish(r.e(), r.e().icmd.icmd_pivot[0], 0, from);
}

// The backup page with camera 2 from yesterday 12:00 for `seconds`, started
// with the panel's key.
void Start_Backup(Rig& r, uint32_t seconds) {
    QVERIFY(Click_Tab(r, kTabBackup));
    QTRY_COMPARE_WITH_TIMEOUT(r.e().icmd.icmd_pivot[0].use_mode, kUseModeBackup, kPictureTimeoutMs);
    QVERIFY(Click_Camera(r, 2));
    QTRY_COMPARE_WITH_TIMEOUT(r.e().UI_Main_Doing.IE_CH, 1, 2000);
    const uint32_t from = r.recorder->Now_Stamp() / 86400 * 86400 - 86400 + 12 * 3600;
    r.e().UI_Main_Doing.Mon_B_F_T = int32_t(from);
    r.e().UI_Main_Doing.Mon_B_T_T = int32_t(from + seconds);
    QVERIFY(Click(r, "1#CS", "IE_ST#SD", 1));
    QTRY_COMPARE_WITH_TIMEOUT(r.e().play_bu_pivot.state != int32_t(kBackupIdle), true,
                              kPictureTimeoutMs);
}

}  // namespace

class Panel_Agreement_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // However a backup ends, the panel's keys work at once, without the
    // "Backup done" key being pressed first.
    void thePanelIsUsableAfterAnyBackup_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("finished") << "finished";
        QTest::newRow("recorder went silent") << "silent";
        QTest::newRow("connection dropped") << "dropped";
    }

    void thePanelIsUsableAfterAnyBackup() {
        QFETCH(QString, ending);
        Rig r;
        QVERIFY(r.recorder);
        if (!r.Connect()) QSKIP("the shipped skin is not built");
        QTRY_VERIFY_WITH_TIMEOUT(Agree(r), kPictureTimeoutMs);
        if (ending == "silent") {
            sim::FaultMode silence;
            QVERIFY(sim::Parse_Fault("backup-silence:60", &silence));
            r.recorder->Set_Fault(silence);
        }
        Start_Backup(r, ending == "finished" ? 6 : 600);
        if (QTest::currentTestFailed()) return;
        const int ended = r.e().backup_outcome.downloads_ended;
        if (ending == "dropped") {
            QTRY_VERIFY_WITH_TIMEOUT(r.e().play_pivot.cur_time > 0, kPictureTimeoutMs);
            QTest::qWait(1500);
            r.recorder->Drop_Connections();
        }
        QTRY_VERIFY_WITH_TIMEOUT(r.e().backup_outcome.downloads_ended > ended, 40000);
        Save_Shot(r.w(), "backup-" + ending + "-1-ended");
        if (ending == "silent") r.recorder->Set_Fault(sim::FaultMode{});
        if (ending == "dropped") {
            QTRY_VERIFY_WITH_TIMEOUT(r.w().Status().startsWith("Connected to Sim") &&
                                         r.delegate->picture_watch().delivered,
                                     kPictureTimeoutMs);
            // A reconnect brings panel and picture into agreement by itself.
            QTRY_VERIFY2_WITH_TIMEOUT(Agree(r), qPrintable(Disagreement(r)), kPictureTimeoutMs);
        }
        Expect_Panel_Works(r);
        Save_Shot(r.w(), "backup-" + ending + "-2-quad-5-8-after");
    }

    // The page the recorder shows before a reconnect is what the panel and
    // the picture agree on after it, whichever page that was.
    void aReconnectBringsPanelAndPictureIntoAgreement_data() {
        QTest::addColumn<int>("split");
        QTest::addColumn<bool>("restart");  // the recorder restarts, else it drops the connection
        QTest::newRow("All 16, dropped") << kSplitAll16 << false;
        QTest::newRow("Quad 5-8, dropped") << kSplitQuad5to8 << false;
        QTest::newRow("All 16, restarted") << kSplitAll16 << true;
        QTest::newRow("Quad 5-8, restarted") << kSplitQuad5to8 << true;
    }

    void aReconnectBringsPanelAndPictureIntoAgreement() {
        QFETCH(int, split);
        QFETCH(bool, restart);
        Rig r;
        QVERIFY(r.recorder);
        if (!r.Connect()) QSKIP("the shipped skin is not built");
        QTRY_VERIFY_WITH_TIMEOUT(Agree(r), kPictureTimeoutMs);
        QVERIFY(Click_Split(r, split));
        QTRY_VERIFY_WITH_TIMEOUT(Agree(r) && Lit_Cameras(r).size() > 4 - (split == kSplitQuad5to8),
                                 kPictureTimeoutMs);
        const uint64_t logins = r.recorder->Stats().logins;
        if (restart) {
            const uint16_t port = r.recorder->Port();
            r.recorder->Stop();
            QTRY_VERIFY_WITH_TIMEOUT(r.w().label_time->text() == "Disconnect !", kPictureTimeoutMs);
            r.recorder = Start_Recorder(port);
            QVERIFY(r.recorder);
        } else {
            r.recorder->Drop_Connections();
        }
        QTRY_VERIFY_WITH_TIMEOUT(r.recorder->Stats().logins > (restart ? 0 : logins), 40000);
        QTRY_VERIFY_WITH_TIMEOUT(r.delegate->picture_watch().delivered, kPictureTimeoutMs);
        QTest::qWait(1000);  // what the recorder shows once the session settles
        QTRY_VERIFY2_WITH_TIMEOUT(Agree(r), qPrintable(Disagreement(r)), kPictureTimeoutMs);
        Save_Shot(r.w(), QString("reconnect-") + QTest::currentDataTag());
        Expect_Panel_Works(r);
    }

    // The nine-way page from camera 10 shows cameras 10 to 16 and two blank
    // cells: only those seven keys are lit, a double click on a blank cell
    // opens nothing and a snapshot is named after cameras 10 to 16.
    void theNineWayPageFromCamera10HasNoPhantomCameras() {
        Rig r;
        QVERIFY(r.recorder);
        if (!r.Connect()) QSKIP("the shipped skin is not built");
        QTRY_VERIFY_WITH_TIMEOUT(Agree(r), kPictureTimeoutMs);
        QVERIFY(Click_Split(r, kSplitNine10to16));
        const std::set<int> ten_to_16{9, 10, 11, 12, 13, 14, 15};
        QTRY_VERIFY2_WITH_TIMEOUT(Agree(r, &ten_to_16), qPrintable(Disagreement(r)),
                                  kPictureTimeoutMs);
        Save_Shot(r.w(), "nine-10-16");
        QCOMPARE(Split_Cell_Camera(kLayoutSplit10to2, 16, 0.9, 0.9), -1);  // blank cells
        QCOMPARE(Split_Cell_Camera(kLayoutSplit10to2, 16, 0.5, 0.9), -1);
        QCOMPARE(Split_Cell_Camera(kLayoutSplit10to2, 16, 0.1, 0.9), 15);
        QCOMPARE(Split_Cell_Camera(kLayoutSplit10to2, 16, 0.1, 0.1), 9);
        Time_Struct_HEADER t;
        QCOMPARE(Snapshot_File_Name("Sim", kLayoutSplit10to2, 16, t),
                 QString("Sim_CH10-16_20000101-000000.png"));
    }

    // Playback entered from a split page: what it plays is what is lit.
    void playbackEnteredFromASplitPageAgreesWithThePanel_data() {
        QTest::addColumn<int>("split");
        QTest::newRow("Quad 5-8") << kSplitQuad5to8;
        QTest::newRow("All 16") << kSplitAll16;
    }

    void playbackEnteredFromASplitPageAgreesWithThePanel() {
        QFETCH(int, split);
        Rig r;
        QVERIFY(r.recorder);
        if (!r.Connect()) QSKIP("the shipped skin is not built");
        QTRY_VERIFY_WITH_TIMEOUT(Agree(r), kPictureTimeoutMs);
        QVERIFY(Click_Split(r, split));
        QTRY_VERIFY_WITH_TIMEOUT(Agree(r) && Lit_Cameras(r).size() >= 4, kPictureTimeoutMs);
        QVERIFY(Click_Tab(r, kTabPlayback));
        QTRY_COMPARE_WITH_TIMEOUT(r.e().icmd.icmd_pivot[0].use_mode, kUseModePlayback,
                                  kPictureTimeoutMs);
        // Yesterday 10:00, recorded whatever the time of day (the recorder
        // leaves 02:00 to 04:00 of odd days unrecorded), as the calendar
        // confirms it; then pause and play.
        QVERIFY(Click(r, "IE_PB_BT_En#ADN", "IE_PB_PS#SD", 3));
        QTRY_COMPARE_WITH_TIMEOUT(r.e().UI_Main_Doing.IE_PB_PS, 2, 2000);
        Play_From_Yesterday(r);
        QVERIFY(Click(r, "IE_PB_BT_En#ADN", "IE_PB_PS#SD", 4));
        // A recorded picture (older than the live one), and the panel agrees.
        const uint32_t now = r.recorder->Now_Stamp();
        bool recorded = false;
        sim::Strip s;
        for (int i = 0; i < 500 && !recorded; ++i) {
            QTest::qWait(30);
            recorded = Shown_Strip(r, s) && s.stamp + 10 < now;
        }
        QVERIFY2(
            recorded,
            qPrintable(
                QString("stamp %1 now %2 ok %3").arg(s.stamp).arg(now).arg(Shown_Strip(r, s))));
        QTest::qWait(1000);
        QVERIFY2(Agree(r), qPrintable(Disagreement(r)));
        Save_Shot(r.w(), QString("playback-from-") + QTest::currentDataTag());
        // Back on the live page the split page returns, lit.
        const std::set<int> page = Lit_Cameras_Of_Split(split);
        QVERIFY(Click_Tab(r, kTabLive));
        QTRY_VERIFY2_WITH_TIMEOUT(Agree(r, &page), qPrintable(Disagreement(r)), kPictureTimeoutMs);
    }
};

QTEST_MAIN(Panel_Agreement_Test)
#include "panel_agreement_test.moc"
