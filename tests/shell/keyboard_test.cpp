// The window without a mouse, against the simulated recorder: Tab reaches
// the recorder box, every button and the panel; the recorder box connects on
// Enter, not on every arrow key; on the panel the arrow keys move a visible
// ring from key to key and Enter presses the key in it.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "engine/engine.h"
#include "screen_shot.h"
#include "shell/Client_SoftwareAppDelegate.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"
#include "shell/YUV2_View.h"
#include "shell/credential_store.h"
#include "shell/file_locations.h"
#include "shell/picture_badge.h"
#include "shell/viewer_extras.h"
#include "shell_fixture.h"
#include "sim/recorder.h"
#include "skin/UI_A_Variable.h"
#include "skin/UI_Key_C.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

constexpr int kPictureTimeoutMs = 15000;

// Two list entries for one 16-camera recorder, the window shown and active.
struct Keyboard_Rig {
    Keyboard_Rig() {
        sim::RecorderOptions options;
        options.port = 0;
        options.channels = 16;
        options.accounts.push_back({"9", "pw-1"});
        // Every camera records all the time, so playback never meets a gap.
        for (int channel = 0; channel < 16; ++channel)
            options.recordings.ranges.push_back({channel, 0, 0xFFFFFFF0u, sim::kRecRegular});
        recorder = std::make_unique<sim::Recorder>(std::move(options));
        std::string error;
        if (!recorder->Start(&error)) return;
        Write_All(dir.filePath("Dvr.ini"),
                  List_Image({Make_Entry("Gate house", "127.0.0.1", recorder->Port(), "9", "pw-1"),
                              Make_Entry("Yard", "127.0.0.1", recorder->Port(), "9", "pw-1")}));
        locations.config_dir = dir.path().toStdString();
        locations.dvr_file = dir.filePath("Dvr.ini").toStdString();
        locations.backup_dir = dir.filePath("backup").toStdString();
        locations.skin_file = Find_Skin_File(QCoreApplication::applicationDirPath().toStdString());
        delegate = std::make_unique<Client_SoftwareAppDelegate>(locations, store, &prompts);
        started = delegate->applicationDidFinishLaunching(error);
        w().show();
        w().activateWindow();
        exposed = QTest::qWaitForWindowActive(&w());
    }
    MainView& w() { return delegate->window(); }
    Engine& e() { return delegate->engine(); }
    sim::LiveBlock Live() const { return recorder->Live_Block(); }
    // The panel's focused key, or element -1.
    Key_Target Focused() {
        Key_Target t;
        if (!w().ControlView->Focused_Key(t)) t.element = -1;
        return t;
    }
    // Whether the focus can reach that key now (the panel places its keys as
    // it paints them).
    bool Reachable(const char* output, int32_t instance) {
        Key_Target_List all;
        Key_Targets(e(), all);
        for (int32_t i = 0; i < all.count; ++i) {
            const UI_KEY_C_STRUCT_H& el = e().UI_Key_C.element[all.target[i].element];
            if (QByteArray(el.output_name) == output && all.target[i].instance == instance)
                return true;
        }
        return false;
    }
    // Arrow keys towards the key whose output is `output` and instance
    // `instance`, as a user looking at the ring would press them.
    bool Walk_To(const char* output, int32_t instance) {
        Key_Target_List all;
        Key_Targets(e(), all);
        const Key_Target* goal = nullptr;
        for (int32_t i = 0; i < all.count; ++i) {
            const UI_KEY_C_STRUCT_H& el = e().UI_Key_C.element[all.target[i].element];
            if (QByteArray(el.output_name) == output && all.target[i].instance == instance)
                goal = &all.target[i];
        }
        if (goal == nullptr) return false;
        QSet<QPair<int32_t, int32_t>> seen;
        for (int step = 0; step < 40; ++step) {
            const Key_Target at = Focused();
            if (at.element == goal->element && at.instance == goal->instance) return true;
            const int dx = goal->Centre_X() - at.Centre_X();
            const int dy = goal->Centre_Y() - at.Centre_Y();
            // Back at a key passed before: the other way round it.
            const bool again = seen.contains({at.element, at.instance}) && dx != 0 && dy != 0;
            seen.insert({at.element, at.instance});
            const Qt::Key key = (std::abs(dx) > std::abs(dy)) != again
                                    ? (dx > 0 ? Qt::Key_Right : Qt::Key_Left)
                                    : (dy > 0 ? Qt::Key_Down : Qt::Key_Up);
            // Shift: on a calendar time field the bare Up and Down step it.
            const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
            QTest::keyClick(w().ControlView, key, vertical ? Qt::ShiftModifier : Qt::NoModifier);
        }
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<sim::Recorder> recorder;
    File_Locations locations;
    Session_Credential_Store store;
    Scripted_Prompts prompts;
    std::unique_ptr<Client_SoftwareAppDelegate> delegate;
    bool started = false;
    bool exposed = false;
};

}  // namespace

class Keyboard_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tabReachesTheRecorderBoxEveryButtonAndThePanel() {
        Keyboard_Rig rig;
        QVERIFY(rig.started && rig.exposed);
        MainView& w = rig.w();
        QSet<QWidget*> reached;
        w.comboBox1->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 30; ++i) {
            reached.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget* want : std::initializer_list<QWidget*>{
                 w.comboBox1, w.Close_Btn, w.Refresh_Btn, w.ShowList_Btn, w.FullScreen_Btn,
                 w.ShowMode_Btn, w.Snapshot_Btn, w.ControlView})
            QVERIFY2(reached.contains(want),
                     qPrintable(want->objectName() + want->metaObject()->className()));
        // A focused button is pressed by Enter.
        w.ShowList_Btn->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.ShowList_Btn, Qt::Key_Return);
        QTRY_VERIFY(rig.delegate->doc().isVisible());
        rig.delegate->doc().hide();
    }

    void theRecorderBoxConnectsOnEnterNotOnArrowKeys() {
        Keyboard_Rig rig;
        QVERIFY(rig.started && rig.exposed);
        MainView& w = rig.w();
        w.comboBox1->setFocus(Qt::TabFocusReason);
        w.comboBox1->setCurrentIndex(0);
        QTest::keyClick(w.comboBox1, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.Status().startsWith("Connected to Gate house"),
                                 kPictureTimeoutMs);
        QTest::keyClick(w.comboBox1, Qt::Key_Down);
        QCOMPARE(w.comboBox1->currentIndex(), 1);
        QTest::qWait(300);
        QVERIFY2(w.Status().startsWith("Connected to Gate house"), qPrintable(w.Status()));
        QTest::keyClick(w.comboBox1, Qt::Key_Up);
        QTest::keyClick(w.comboBox1, Qt::Key_Down);
        QVERIFY2(w.Status().startsWith("Connected to Gate house"), qPrintable(w.Status()));
        QTest::keyClick(w.comboBox1, Qt::Key_Enter);
        QTRY_VERIFY_WITH_TIMEOUT(w.Status().startsWith("Connected to Yard"), kPictureTimeoutMs);
    }

    void arrowsMoveAVisibleRingOverThePanelAndEnterPressesItsKey() {
        Keyboard_Rig rig;
        QVERIFY(rig.started && rig.exposed);
        rig.delegate->Choose_Recorder(0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.e().max_channels == 16 && rig.w().video_refreshes > 0,
                                 kPictureTimeoutMs);
        YUV2_View* panel = rig.w().ControlView;
        panel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel, Qt::Key_Home);
        const Key_Target first = rig.Focused();
        QVERIFY(first.element >= 0);
        QTest::keyClick(panel, Qt::Key_Right);
        const Key_Target second = rig.Focused();
        QVERIFY(second.element != first.element || second.instance != first.instance);
        // The ring is drawn around the focused key, in its light colour.
        QTRY_VERIFY([&] {
            const QImage shot = panel->grab().toImage();
            const QColor c = shot.pixelColor(second.left - 2, second.Centre_Y());
            return c.red() > 200 && c.green() > 150 && c.blue() < 80;
        }());
        // Camera 3's key, pressed with Enter: the recorder shows camera 3.
        QVERIFY(rig.Walk_To("IE_CH#SD", 3));
        QTest::keyClick(panel, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Live().split_mode == 0 && rig.Live().channel == 2,
                                 kPictureTimeoutMs);
        // The playback tab, reached and pressed the same way.
        QVERIFY(rig.Walk_To("IE_Page2#SD", 2));
        QTest::keyClick(panel, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(rig.e().UI_Main_Doing.IE_Page2, 1, kPictureTimeoutMs);
    }

    // Fast forward from the panel's play key, and the badge over the
    // picture saying what plays at which speed.
    void playPressedAgainPlaysFastAndTheBadgeShowsTheSpeed() {
        Keyboard_Rig rig;
        QVERIFY(rig.started && rig.exposed);
        rig.delegate->Choose_Recorder(0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.e().max_channels == 16 && rig.w().video_refreshes > 0,
                                 kPictureTimeoutMs);
        Picture_Badge* badge = rig.delegate->viewer().badge;
        QVERIFY(badge != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(badge->isVisible() && badge->text().startsWith("LIVE  20"),
                                 kPictureTimeoutMs);
        YUV2_View* panel = rig.w().ControlView;
        panel->setFocus(Qt::TabFocusReason);
        QVERIFY(rig.Walk_To("IE_Page2#SD", 2));
        QTest::keyClick(panel, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig.e().UI_Main_Doing.IE_Page2, 1, kPictureTimeoutMs);
        // The playback page opens stopped at its time.
        QTRY_VERIFY_WITH_TIMEOUT(
            badge->text().startsWith(QString::fromUtf8("PLAYBACK ■ stopped  20")),
            kPictureTimeoutMs);
        QVERIFY(rig.Walk_To("IE_PB_PS#SD", 4));
        QTest::keyClick(panel, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(badge->text().startsWith(QString::fromUtf8("PLAYBACK ▶ ×1  20")),
                                 kPictureTimeoutMs);
        // Play, pressed while playing: fast forward, as the recorder is asked.
        QTest::keyClick(panel, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rig.e().icmd.icmd_pivot[0].playback_block.play_status == 2,
                                 kPictureTimeoutMs);
        // The speed shown is the one measured on the picture's own clock.
        QTRY_VERIFY_WITH_TIMEOUT(badge->text().startsWith(QString::fromUtf8("PLAYBACK ▶▶ ×")),
                                 kPictureTimeoutMs);
        QVERIFY2(badge->Measured_Speed() > 2.5 && badge->Measured_Speed() < 6.0,
                 qPrintable(QString::number(badge->Measured_Speed())));
        // Once more: normal speed again.
        QTest::keyClick(panel, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rig.e().icmd.icmd_pivot[0].playback_block.play_status == 1 &&
                                     rig.e().icmd.icmd_pivot[0].playback_block.direction == 1,
                                 kPictureTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(badge->text().startsWith(QString::fromUtf8("PLAYBACK ▶ ×1")),
                                 kPictureTimeoutMs);
    }

    // The calendar's time fields: Up and Down on a field's step key step
    // that field, digits typed there set it, and Shift with an arrow moves on.
    void upDownAndDigitsChangeTheCalendarsTimeFields() {
        Keyboard_Rig rig;
        QVERIFY(rig.started && rig.exposed);
        rig.delegate->Choose_Recorder(0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.e().max_channels == 16 && rig.w().video_refreshes > 0,
                                 kPictureTimeoutMs);
        YUV2_View* panel = rig.w().ControlView;
        panel->setFocus(Qt::TabFocusReason);
        QVERIFY(rig.Walk_To("IE_Page2#SD", 2));
        QTest::keyClick(panel, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig.e().UI_Main_Doing.IE_Page2, 1, kPictureTimeoutMs);
        QVERIFY(rig.Walk_To("IE_SET_T#SD", 1));
        QTest::keyClick(panel, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig.e().UI_Main_Doing.IE_Month_T, 1, kPictureTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Reachable("Mon_Sub#SD", 2), kPictureTimeoutMs);
        const UI_MAIN_DOING_STRUCT_H& d = rig.e().UI_Main_Doing;
        const auto day = [&] { return rig.e().month.Now_Time / 86400; };
        const uint32_t start_day = day();

        // The minute's step-down key: Up steps the minute up, not the ring.
        QVERIFY(rig.Walk_To("Mon_Sub#SD", 2));
        const int32_t minute = d.Mon_m2;
        QTest::keyClick(panel, Qt::Key_Up);
        QCOMPARE(d.Mon_m2, (minute + 1) % 60);
        QTest::keyClick(panel, Qt::Key_Up);
        QTest::keyClick(panel, Qt::Key_Down);
        QCOMPARE(d.Mon_m2, (minute + 1) % 60);
        QCOMPARE(d.UI_Key_Mode, 0);  // each press let go: nothing repeats

        // Digits: two make the value, one too many starts afresh.
        struct Typed {
            int32_t field;  // the step-up key's instance
            const char* keys;
            const int32_t UI_MAIN_DOING_STRUCT_H::*shown;
            int32_t want;
        };
        const Typed cases[] = {
            {1, "07", &UI_MAIN_DOING_STRUCT_H::Mon_h, 7},
            {1, "29", &UI_MAIN_DOING_STRUCT_H::Mon_h, 9},  // 29 is no hour
            {1, "235", &UI_MAIN_DOING_STRUCT_H::Mon_h, 5},
            {2, "45", &UI_MAIN_DOING_STRUCT_H::Mon_m2, 45},
            {3, "59", &UI_MAIN_DOING_STRUCT_H::Mon_s, 59},
            {3, "7", &UI_MAIN_DOING_STRUCT_H::Mon_s, 7},
        };
        for (const Typed& c : cases) {
            QVERIFY(rig.Walk_To("Mon_Add#SD", c.field));
            QTest::keyClicks(panel, QString::fromLatin1(c.keys));
            QVERIFY2(d.*c.shown == c.want, c.keys);
        }
        QCOMPARE(day(), start_day);  // the date stays
        const uint32_t t = rig.e().month.Now_Time % 86400;
        QCOMPARE(t, 5u * 3600 + 45 * 60 + 7);
        // The thumb of the half-hour slider follows the typed time.
        QCOMPARE(d.Bar_Value[1], 11);  // 05:30 to 06:00
        Save_Shot(rig.w(), "calendar-typed-05-45-07");

        // Left and Right go along the row of fields, past the slider above.
        QTest::keyClick(panel, Qt::Key_Left);
        QTest::keyClick(panel, Qt::Key_Left);
        const Key_Target hour = rig.Focused();
        QCOMPARE(QByteArray(rig.e().UI_Key_C.element[hour.element].output_name),
                 QByteArray("Mon_Add#SD"));
        QCOMPARE(hour.instance, 1);
        // Shift+Down leaves the time row, towards the calendar's OK and Cancel.
        QTest::keyClick(panel, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(panel, Qt::Key_Down, Qt::ShiftModifier);
        const Key_Target below = rig.Focused();
        QCOMPARE(QByteArray(rig.e().UI_Key_C.element[below.element].output_name).left(6),
                 QByteArray("IE_CL#"));
        // Confirmed, the playback starts at the typed time.
        QVERIFY(rig.Walk_To("IE_OK#SD", 1));
        QTest::keyClick(panel, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(d.IE_Month_T, 0, kPictureTimeoutMs);
        QCOMPARE(static_cast<uint32_t>(d.Mon_P_N_T) % 86400, 5u * 3600 + 45 * 60 + 7);
    }

    // The recorder chosen last is kept in the list file and connected to at
    // the next start.
    void theRecorderUsedLastIsConnectedAtTheNextStart() {
        QTemporaryDir dir;
        {
            Keyboard_Rig rig;
            QVERIFY(rig.started);
            QVERIFY(!rig.delegate->Connect_To_Last_Used());  // a new list names none
            rig.delegate->Choose_Recorder(1);
            QTRY_VERIFY_WITH_TIMEOUT(rig.w().Status().startsWith("Connected to Yard"),
                                     kPictureTimeoutMs);
            rig.delegate->doc().Wait_For_Saves();
            QVERIFY(Write_All(dir.filePath("Dvr.ini"), Read_All(rig.dir.filePath("Dvr.ini"))));
        }
        Keyboard_Rig again;
        QVERIFY(again.started);
        QVERIFY(Write_All(again.dir.filePath("Dvr.ini"), Read_All(dir.filePath("Dvr.ini"))));
        again.delegate->doc().Read_Cells_ALL();
        QVERIFY(again.delegate->Connect_To_Last_Used());
        QVERIFY2(again.w().Status().startsWith("Connecting to Yard"),
                 qPrintable(again.w().Status()));
    }
};

QTEST_MAIN(Keyboard_Test)
#include "keyboard_test.moc"
