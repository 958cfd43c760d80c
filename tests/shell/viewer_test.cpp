// The window's viewer extras against the simulated recorder: a double click
// on a split page's cell shows that camera alone and a second one goes back,
// the snapshot lands in the snapshot folder under the recorder's, camera's and
// picture's names, and the keyboard shortcuts reach the cameras and buttons.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "engine/engine.h"
#include "media/mobile_service.h"
#include "panel_keys.h"
#include "screen_shot.h"
#include "shell/Client_SoftwareAppDelegate.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell/credential_store.h"
#include "shell/file_locations.h"
#include "shell/status_label.h"
#include "shell/viewer_extras.h"
#include "shell_fixture.h"
#include "sim/recorder.h"
#include "skin/IE_COM.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// Runs the whole client against a simulated recorder in the same process. The rig writes a list
// file naming the recorder, starts the application delegate on it and connects as a user would;
// after that the tests act on the window and wait until the recorder's own live block shows the
// view asked for. Split_Cell_Camera and Snapshot_File_Name are tested directly, without a rig. The
// time limit covers each wait for the recorder or a picture and is generous, as a wait ends as
// soon as its condition holds.
constexpr int kPictureTimeoutMs = 15000;

// A 16-camera recorder chosen in a client whose list holds it alone, with a
// picture on screen.
struct Viewer_Rig {
    // Account "9" is the recorder's own, with the Setup tab.
    explicit Viewer_Rig(const char* user = "admin") {
        sim::RecorderOptions options;
        options.port = 0;
        options.channels = 16;
        options.accounts.push_back({user, "pw-1"});
        recorder = std::make_unique<sim::Recorder>(std::move(options));
        std::string error;
        if (!recorder->Start(&error)) return;
        Write_All(
            dir.filePath("Dvr.ini"),
            List_Image({Make_Entry("Gate house", "127.0.0.1", recorder->Port(), user, "pw-1")}));
        locations.config_dir = dir.path().toStdString();
        locations.dvr_file = dir.filePath("Dvr.ini").toStdString();
        locations.backup_dir = dir.filePath("backup").toStdString();
        locations.skin_file = Find_Skin_File(QCoreApplication::applicationDirPath().toStdString());
        delegate = std::make_unique<Client_SoftwareAppDelegate>(locations, store, &prompts);
        started = delegate->applicationDidFinishLaunching(error);
        delegate->viewer().snapshot_folder = dir.filePath("Pictures/Vistrel Client Software");
    }
    void Connect() {
        QVERIFY(started);
        w().comboBox1->setCurrentIndex(0);
        Q_EMIT w().comboBox1->activated(0);
        QTRY_VERIFY_WITH_TIMEOUT(w().video_refreshes > 0 && e().max_channels == 16,
                                 kPictureTimeoutMs);
    }
    // Asks for `layout` as its panel key would and waits for the recorder.
    void Show(int32_t layout, uint32_t split_mode, uint32_t first_or_channel) {
        QVERIFY(IE_Choose_Live_View(e(), layout));
        if (split_mode == 0) {
            QTRY_VERIFY_WITH_TIMEOUT(Live().split_mode == 0 && Live().channel == first_or_channel,
                                     kPictureTimeoutMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(
                Live().split_mode == split_mode && Live().split_first == first_or_channel,
                kPictureTimeoutMs);
        }
    }
    // A double click at (fx, fy) of the picture.
    void Double_Click(double fx, double fy, NSImage_Video* on = nullptr) {
        NSImage_Video* view = on != nullptr ? on : w().SplitView;
        const QRect r = view->Picture_Rect();
        const QPointF at(r.x() + fx * r.width(), r.y() + fy * r.height());
        QMouseEvent press(QEvent::MouseButtonDblClick, at, view->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    }
    // Clicks instance n of the panel key with these bindings once it is there.
    bool Click_Panel_Key(const char* input, const char* output, int n) {
        QElapsedTimer waited;
        waited.start();
        Key_Point p = Panel_Key_At(e(), input, output, n);
        while (!p.found && waited.elapsed() < kPictureTimeoutMs) {
            QTest::qWait(30);
            p = Panel_Key_At(e(), input, output, n);
        }
        if (!p.found) return false;
        const QPointF at(p.x + 0.5, p.y + 0.5);
        QWidget* view = w().ControlView;
        QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
        return true;
    }
    sim::LiveBlock Live() const { return recorder->Live_Block(); }
    MainView& w() { return delegate->window(); }
    Engine& e() { return delegate->engine(); }

    // Members are destroyed in reverse order, so the client goes before the prompts, the store and
    // the recorder it was given, and the temporary folder goes last.
    QTemporaryDir dir;
    std::unique_ptr<sim::Recorder> recorder;
    File_Locations locations;
    Session_Credential_Store store;
    Scripted_Prompts prompts;
    std::unique_ptr<Client_SoftwareAppDelegate> delegate;
    bool started = false;
};

}  // namespace

class Viewer_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellsOfEverySplitPageNameTheirCamera() {
        struct Case {
            int32_t layout;
            int32_t channels;
            double fx, fy;
            int32_t camera;  // 0-based, -1 none
        };
        const Case cases[] = {
            {kLayoutFirstSplit, 16, 0.1, 0.1, 0},
            {kLayoutFirstSplit, 16, 0.9, 0.9, 3},
            {kLayoutSplit5to8, 16, 0.9, 0.1, 5},
            {kLayoutSplit13to16, 16, 0.1, 0.9, 14},
            {kLayoutSplit9, 16, 0.5, 0.5, 4},
            {kLayoutSplit9, 16, 0.99, 0.99, 8},
            // The nine-way page from camera 10: cameras 10 to 16, then two blank cells.
            {kLayoutSplit10to2, 16, 0.1, 0.1, 9},
            {kLayoutSplit10to2, 16, 0.5, 0.9, -1},
            {kLayoutSplit10to2, 16, 0.9, 0.9, -1},
            {kLayoutSplit10to2, 16, 0.1, 0.9, 15},
            {kLayoutSplit16, 16, 0.9, 0.3, 7},
            {kLayoutSplit16, 16, 0.0, 0.99, 12},
            // An 8-camera recorder's third four-way key is its nine-way page;
            // its ninth cell has no camera.
            {kLayoutSplit9to12, 8, 0.5, 0.5, 4},
            {kLayoutSplit9to12, 8, 0.9, 0.9, -1},
            {kLayoutFirstSplit, 4, 0.9, 0.9, 3},
            {kLayoutSplit16, 8, 0.1, 0.9, -1},
            // Not a split page, or outside the picture.
            {3, 16, 0.5, 0.5, -1},
            {kLayoutSplit16 + 1, 16, 0.5, 0.5, -1},
            {kLayoutFirstSplit, 16, -0.01, 0.5, -1},
            {kLayoutFirstSplit, 16, 0.5, 1.0, -1},
        };
        for (const Case& c : cases) {
            QCOMPARE(Split_Cell_Camera(c.layout, c.channels, c.fx, c.fy), c.camera);
        }
    }

    void snapshotNamesTellRecorderCamerasAndPictureTime() {
        const Time_Struct_HEADER t{2026, 12, 8, 9, 5, 3};
        QCOMPARE(Snapshot_File_Name("Gate", 2, 16, t), QString("Gate_CH03_20261208-090503.png"));
        QCOMPARE(Snapshot_File_Name("Gate", kLayoutSplit5to8, 16, t),
                 QString("Gate_CH05-08_20261208-090503.png"));
        QCOMPARE(Snapshot_File_Name("Gate", kLayoutSplit10to2, 16, t),
                 QString("Gate_CH10-16_20261208-090503.png"));
        QCOMPARE(Snapshot_File_Name("Gate", kLayoutSplit16, 8, t),
                 QString("Gate_CH01-08_20261208-090503.png"));
        // A name from the list never leaves the folder or hides the file.
        QCOMPARE(Snapshot_File_Name("../a/b: c", 0, 16, t),
                 QString("Recorder.._a_b__c_CH01_20261208-090503.png"));
        QCOMPARE(Snapshot_File_Name("", 0, 16, t), QString("Recorder_CH01_20261208-090503.png"));
        QVERIFY(Default_Snapshot_Folder().endsWith("/Vistrel Client Software"));
    }

    void aDoubleClickShowsTheCellsCameraAloneAndASecondGoesBack() {
        Viewer_Rig rig;
        rig.Connect();
        // A failed check inside Connect returns from Connect only, so the test has to stop itself
        // here.
        if (QTest::currentTestFailed()) return;
        rig.Show(kLayoutSplit5to8, 1, 4);
        // Row 1, column 1 of the two-by-two page is cell 3, and 4 + 3 = 7 is camera 8.
        rig.Double_Click(0.75, 0.75);  // camera 8
        QTRY_VERIFY_WITH_TIMEOUT(rig.Live().split_mode == 0 && rig.Live().channel == 7,
                                 kPictureTimeoutMs);
        QCOMPARE(rig.e().UI_Main_Doing.IE_DOING, 7);  // the panel lights camera 8's key
        // One camera fills the picture now, so the place of the click makes no difference.
        rig.Double_Click(0.2, 0.2);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Live().split_mode == 1 && rig.Live().split_first == 4,
                                 kPictureTimeoutMs);
        QCOMPARE(rig.e().UI_Main_Doing.IE_DOING, kLayoutSplit5to8);
        // From the sixteen-way page and back to it, not to a four-way page.
        rig.Show(kLayoutSplit16, 3, 0);
        // On a four-by-four page 0.6 * 4 = 2.4 gives column 2 in row 0, which is channel 2.
        rig.Double_Click(0.6, 0.1);  // camera 3
        QTRY_VERIFY_WITH_TIMEOUT(rig.Live().split_mode == 0 && rig.Live().channel == 2,
                                 kPictureTimeoutMs);
        rig.Double_Click(0.5, 0.5);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Live().split_mode == 3, kPictureTimeoutMs);
        // The full-screen view does the same, and takes the camera keys.
        rig.w().Enter_Full_Screen();
        NSImage_Video* full = rig.w().Full_Screen_View();
        QVERIFY(full != nullptr);
        // Row 3, column 0 is cell 12. The view is passed in because the default would be the one
        // in the main window.
        rig.Double_Click(0.1, 0.9, full);  // camera 13
        QTRY_VERIFY_WITH_TIMEOUT(rig.Live().split_mode == 0 && rig.Live().channel == 12,
                                 kPictureTimeoutMs);
        rig.Double_Click(0.5, 0.5, full);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Live().split_mode == 3, kPictureTimeoutMs);
        // A shortcut works only in windows whose widgets hold its action, so the full-screen view
        // needs the camera actions added to it; one of them is checked as a sample.
        QVERIFY(full->actions().contains(rig.delegate->viewer().camera_actions[4]));
        rig.w().Leave_Full_Screen();
        // A camera chosen on the panel goes back to the four-way page holding it.
        rig.Show(13, 0, 13);
        // Channel 13 lies in the group 12 to 15, so the page's first channel is 12.
        rig.Double_Click(0.5, 0.5);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Live().split_mode == 1 && rig.Live().split_first == 12,
                                 kPictureTimeoutMs);
    }

    void aSnapshotSavesThePictureOnScreenAndSaysWhere() {
        Viewer_Rig rig;
        QVERIFY(rig.started);
        // Before any picture nothing is written.
        rig.w().Snapshot_Btn->click();
        QVERIFY(rig.w().statusBar()->currentMessage().contains("no picture"));
        // The folder must not appear until there is a picture to put into it.
        QVERIFY(!QDir(rig.delegate->viewer().snapshot_folder).exists());
        rig.Connect();
        if (QTest::currentTestFailed()) return;
        rig.Show(5, 0, 5);
        // The file name carries the picture's time, so the snapshot waits until a stamp has
        // arrived.
        QTRY_VERIFY_WITH_TIMEOUT(rig.e().nowPlay_Time_Stamp.year >= 2026, kPictureTimeoutMs);
        const QString first = rig.delegate->viewer().Take_Snapshot();
        QVERIFY(!first.isEmpty());
        QCOMPARE(QFileInfo(first).absolutePath(), rig.delegate->viewer().snapshot_folder);
        // The space in "Gate house" becomes an underscore and channel 5 becomes CH06. The optional
        // number at the end tells apart pictures of the same second.
        QVERIFY2(QRegularExpression("^Gate_house_CH06_20\\d{6}-\\d{6}(-\\d+)?\\.png$")
                     .match(QFileInfo(first).fileName())
                     .hasMatch(),
                 qPrintable(first));
        QCOMPARE(rig.w().statusBar()->currentMessage(), "Snapshot saved to " + first);
        const QImage image(first);
        // The saved image has the size of the decoded bitmap, not the size at which the window
        // shows it.
        QCOMPARE(image.size(),
                 QSize(rig.w().SplitView->Bitmap_Width(), rig.w().SplitView->Bitmap_Height()));
        // A second within the same second of picture time is kept beside it.
        const QString second = rig.delegate->viewer().Take_Snapshot();
        QVERIFY(!second.isEmpty());
        // Holds whether or not the picture's clock has moved on between the two: the name differs
        // by its time or by the added number.
        QVERIFY(second != first);
        QVERIFY(QFileInfo::exists(first));
    }

    // A status line wider than the window is shortened in the middle, so
    // that the end of a backup's note (its file) stays in view; the whole
    // line is kept and shown as the tooltip.
    void aLongStatusLineKeepsItsEndInView() {
        Viewer_Rig rig;
        QVERIFY(rig.started);
        rig.w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.w()));
        const QString file = "ch03_20270103_073317_852276870.mov";
        const QString folder(300, QChar('d'));
        rig.w().Show_Status("Gate house (127.0.0.1:9600): The recorder could not be reached.");
        rig.w().Show_Backup_Note("Backup ended early, the connection was lost: " + file + " in /" +
                                 folder + "/" + file);
        const Status_Label* line = rig.w().status_line;
        QVERIFY(line != nullptr);
        QVERIFY(rig.w().width() < 1400);
        QTRY_VERIFY2(line->text().contains(QChar(0x2026)), qPrintable(line->text()));
        QVERIFY2(line->text().endsWith(file), qPrintable(line->text()));
        QVERIFY2(line->text().startsWith("Gate house"), qPrintable(line->text()));
        QVERIFY(rig.w().Status().endsWith(folder + "/" + file));
        QCOMPARE(line->toolTip(), rig.w().Status());
        // A short line is shown whole.
        rig.w().Show_Backup_Note("Backup to " + file + " ...");
        QCOMPARE(line->text(), rig.w().Status());
    }

    void shortcutsReachTheCamerasAndTheButtons() {
        Viewer_Rig rig;
        rig.Connect();
        if (QTest::currentTestFailed()) return;
        MainView& w = rig.w();
        w.show();
        w.activateWindow();
        // Qt delivers window shortcuts only to the active window, so keys sent earlier could be
        // lost.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            uint32_t channel;
        };
        // The digits 1 to 9 and 0 stand for cameras 1 to 10, and Ctrl adds ten: Ctrl+6 is camera
        // 16, channel 15. Each entry differs from the one before, so a wait cannot pass on the
        // previous camera.
        const Key keys[] = {{Qt::Key_3, Qt::NoModifier, 2},
                            {Qt::Key_0, Qt::NoModifier, 9},
                            {Qt::Key_1, Qt::ControlModifier, 10},
                            {Qt::Key_6, Qt::ControlModifier, 15}};
        for (const Key& k : keys) {
            QTest::keyClick(&w, k.key, k.modifiers);
            QTRY_VERIFY_WITH_TIMEOUT(rig.Live().split_mode == 0 && rig.Live().channel == k.channel,
                                     kPictureTimeoutMs);
        }
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        // Checked without waiting: the snapshot is saved and reported while the key press is
        // handled.
        QVERIFY(w.statusBar()->currentMessage().startsWith("Snapshot saved to "));
        QTest::keyClick(&w, Qt::Key_F5);
        QVERIFY(w.Status().startsWith("Connecting to Gate house"));
        QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(rig.delegate->doc().isVisible());
        // Hidden again so the list window does not stay open over the rest of the test.
        rig.delegate->doc().hide();
        // The Help menu lists them.
        QVERIFY(rig.delegate->viewer().help_menu != nullptr);
        const QString text = Viewer_Extras::Shortcut_Text();
        for (const char* key : {"F11", "Esc", "F5", "Ctrl+L", "Ctrl+S", "Ctrl+1", "Double click"})
            QVERIFY2(text.contains(key), key);
    }

    // The setup pages get no pictures: the time label goes on from the
    // recorder's clock the last live picture showed, a second a second.
    void theClockLabelGoesOnOnTheSetupTab() {
        Viewer_Rig rig("9");
        Show_For_Shots(rig.w());
        rig.Connect();
        if (QTest::currentTestFailed()) return;
        MainView& w = rig.w();
        const QRegularExpression clock("^(\\d{4})/(\\d\\d)/(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d) $");
        const auto seconds = [&](const QString& text) {
            const QRegularExpressionMatch m = clock.match(text);
            if (!m.hasMatch()) return -1;
            return m.captured(4).toInt() * 3600 + m.captured(5).toInt() * 60 +
                   m.captured(6).toInt();
        };
        QTRY_VERIFY_WITH_TIMEOUT(seconds(w.label_time->text()) >= 0, kPictureTimeoutMs);
        QVERIFY(rig.Click_Panel_Key("IE_Page#ADN", "IE_Page2#SD", 4));
        QTRY_VERIFY_WITH_TIMEOUT(w.Setup_Pages_Visible(), kPictureTimeoutMs);
        QTest::qWait(200);
        const int at_setup = seconds(w.label_time->text());
        QVERIFY2(at_setup >= 0, qPrintable(w.label_time->text()));
        QTest::qWait(2500);
        const int later = seconds(w.label_time->text());
        QVERIFY2(later >= 0, qPrintable(w.label_time->text()));
        Save_Shot(w, "setup-tab-clock");
        const int went = (later - at_setup + 86400) % 86400;
        QVERIFY2(went >= 2 && went <= 3, qPrintable(QString::number(went)));
    }

    // Close and Refresh leave the window as large as it was: nothing the
    // disconnection shows widens or heightens it.
    void closeAndRefreshKeepTheWindowsSize() {
        Viewer_Rig rig("9");
        QVERIFY(rig.started);
        MainView& w = rig.w();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        rig.Connect();
        if (QTest::currentTestFailed()) return;
        QTest::qWait(300);
        const QSize before = w.size();
        for (int round = 0; round < 2; ++round) {
            QVERIFY(rig.Click_Panel_Key("IE_Page#ADN", "IE_Page2#SD", 4));
            QTRY_VERIFY_WITH_TIMEOUT(w.Setup_Pages_Visible(), kPictureTimeoutMs);
            QTest::qWait(500);
            w.Close_Btn->click();
            QTRY_VERIFY(!w.Setup_Pages_Visible() && w.SplitView->isVisible());
            QTest::qWait(300);
            Save_Shot(w, QString("after-close-from-setup-%1").arg(round));
            QCOMPARE(w.size(), before);
            w.Refresh_Btn->click();
            QTRY_VERIFY_WITH_TIMEOUT(w.Status().startsWith("Connected to Gate house"),
                                     kPictureTimeoutMs);
            QTest::qWait(500);
            QCOMPARE(w.size(), before);
        }
    }
};

QTEST_MAIN(Viewer_Test)
#include "viewer_test.moc"
