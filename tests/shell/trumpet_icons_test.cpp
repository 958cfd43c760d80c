// The loudspeaker icons over the video view: pointer movement over the video
// counts while audio arrives, the engine's icon state picks the icon shown,
// and a click on it switches the sound.
#include <QMouseEvent>
#include <QTest>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/inet_main.h"
#include "media/Trumpet.h"
#include "screen_shot.h"
#include "shell/MainView.h"
#include "shell/NSImage_Trumpet_BG.h"
#include "shell/NSImage_Video.h"
#include "shell/YUV2_View.h"

namespace vistrel {

class Trumpet_Icons_Test final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Pointer_Movement_Shows_The_Icon_And_A_Click_Switches_The_Sound() {
        ManualTimeSource time;
        MainView window;
        Engine e(time, window);
        YUV2_View_Count views;
        window.Attach_Engine(e, views);
        window.resize(1200, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(INET_FormCreate(e), 0);
        ICMD_PIVOT_STRUCT_H& command = e.icmd.icmd_pivot[0];
        command.use_mode = 0;
        command.live_block.split_mode = 0;
        command.live_block.channel = 1;
        Trumpet_Init(e);
        Trumpet_Audio_Present(e);

        QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), QPointF(100, 100), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.SplitView, &move);
        Trumpet_Service(e);
        window.setTrumpetImage();
        QVERIFY(window.trumpet->Image_Trumpet_Off->isVisible());
        QVERIFY(!window.trumpet->Image_Trumpet_On->isVisible());

        QTest::mouseClick(window.trumpet->Image_Trumpet_Off, Qt::LeftButton);
        window.setTrumpetImage();
        QCOMPARE(e.audio_pivot.on.load(), 1);
        QVERIFY(window.trumpet->Image_Trumpet_On->isVisible());
        QVERIFY(!window.trumpet->Image_Trumpet_Off->isVisible());

        QVERIFY(!window.trumpet->Image_Trumpet_On->Dimmed());

        // 2 s after the pointer stopped the icon is dimmed, not gone: it is
        // found without hovering, and a click on it still switches.
        time.advance_ms(2100);
        Trumpet_Service(e);
        window.setTrumpetImage();
        QCOMPARE(e.audio_pivot.image_visible_state, kTrumpetNone);
        QVERIFY(window.trumpet->Image_Trumpet_On->isVisible());
        QVERIFY(window.trumpet->Image_Trumpet_On->Dimmed());
        QVERIFY(!window.trumpet->Image_Trumpet_Off->isVisible());
        testing::Save_Shot(window, "speaker-dimmed-at-rest");
        QTest::mouseClick(window.trumpet->Image_Trumpet_On, Qt::LeftButton);
        window.setTrumpetImage();
        QCOMPARE(e.audio_pivot.on.load(), 0);
        QVERIFY(window.trumpet->Image_Trumpet_Off->isVisible());
        QVERIFY(!window.trumpet->Image_Trumpet_Off->Dimmed());
        Trumpet_Service(e);  // the next tick
        time.advance_ms(2100);
        Trumpet_Service(e);
        window.setTrumpetImage();
        QVERIFY(window.trumpet->Image_Trumpet_Off->isVisible());
        QVERIFY(window.trumpet->Image_Trumpet_Off->Dimmed());

        // A split page: no sound to switch, no icon.
        command.live_block.split_mode = 1;
        window.setTrumpetImage();
        QVERIFY(!window.trumpet->Image_Trumpet_On->isVisible());
        QVERIFY(!window.trumpet->Image_Trumpet_Off->isVisible());
        command.live_block.split_mode = 0;

        // Camera 3: movement shows nothing.
        command.live_block.channel = 2;
        QApplication::sendEvent(window.SplitView, &move);
        Trumpet_Service(e);
        window.setTrumpetImage();
        QVERIFY(!window.trumpet->Image_Trumpet_On->isVisible());
        QVERIFY(!window.trumpet->Image_Trumpet_Off->isVisible());
    }
};

}  // namespace vistrel

QTEST_MAIN(vistrel::Trumpet_Icons_Test)
#include "trumpet_icons_test.moc"
