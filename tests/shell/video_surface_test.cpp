// The video view on a real X server: with the presenter's shared images a
// picture at its own size reaches the screen through the native child window
// (no paint of the view), and what the X server shows is that picture; a
// label over the picture, or a view that scales it, sends the pictures back
// through the view's own paint, so nothing is hidden and the picture stays.
// Run under Xvfb with the xcb platform; elsewhere the test is skipped.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "engine/window_verbs.h"
#include "shell/NSImage_Video.h"
#include "shell/video_presenter.h"
#include "shell/video_surface.h"

namespace vistrel {
namespace {

constexpr size_t kPixels = size_t{kVideoFrameWidth} * kVideoFrameHeight;

// The colour the X server shows at the view's point `at`.
QRgb Screen_Pixel(NSImage_Video& view, QPoint at) {
    const QPoint global = view.mapToGlobal(at);
    const QImage shot = view.screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return shot.pixel(0, 0) & 0xFFFFFFu;
}

void Show_New(Video_Presenter& p, uint32_t pixel) {
    std::fill_n(p.Compose_Pixels(), kPixels, pixel);
    p.Picture_Ready(0);
}

}  // namespace

class Video_Surface_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server (xcb)");
    }

    void picturesAtTheirOwnSizeGoThroughTheSurfaceAndReachTheScreen() {
        Video_Presenter p;
        QVERIFY(p.Shared_Images() != nullptr);
        p.Clear(0xFF000000u);
        NSImage_Video view(p.Shown_Pixels());
        view.Use_Surface(*p.Shared_Images());
        view.Set_Bitmap_Size(704, 576);
        view.Set_Image_Size(704, 576);
        view.Set_Native(true);
        p.on_shown = [&] { view.Show_Picture(p.Shown_Pixels()); };
        view.resize(704, 576);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.Surface_Shown());
        const QPoint middle = view.Picture_Rect().center();
        // Each picture in turn, every image of the three used twice: the
        // screen shows the newest, never an older image.
        const uint32_t colours[] = {0xFFC81E0Au, 0xFF0A64C8u, 0xFF32B432u,
                                    0xFFF0F0F0u, 0xFF804000u, 0xFF102030u};
        for (uint32_t colour : colours) {
            const int paints = view.paints;
            Show_New(p, colour);
            QTRY_COMPARE(Screen_Pixel(view, middle), colour & 0xFFFFFFu);
            QCOMPARE(view.paints, paints);  // the view itself painted nothing
        }
    }

    void aLabelOverThePictureOrAScaledViewIsPaintedByTheViewItself() {
        Video_Presenter p;
        QVERIFY(p.Shared_Images() != nullptr);
        p.Clear(0xFF000000u);
        NSImage_Video view(p.Shown_Pixels());
        view.Use_Surface(*p.Shared_Images());
        view.Set_Bitmap_Size(704, 576);
        view.Set_Image_Size(704, 576);
        p.on_shown = [&] { view.Show_Picture(p.Shown_Pixels()); };
        view.resize(704, 576);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        Show_New(p, 0xFFC81E0Au);
        QTRY_VERIFY(view.Surface_Shown());

        // A label over the picture's top rows: still seen, the surface shows
        // the rows below it and the view paints those beside it.
        auto* label = new QLabel(&view);
        label->setStyleSheet("background: rgb(255, 255, 0)");
        label->setGeometry(10, 10, 40, 20);
        label->show();
        Show_New(p, 0xFF0A64C8u);
        QVERIFY(view.Surface_Shown());
        QTRY_COMPARE(Screen_Pixel(view, QPoint(20, 20)), QRgb(0xFFFF00u));
        QTRY_COMPARE(Screen_Pixel(view, QPoint(600, 20)), QRgb(0x0A64C8u));
        QTRY_COMPARE(Screen_Pixel(view, view.Picture_Rect().center()), QRgb(0x0A64C8u));
        // The next picture reaches both parts.
        Show_New(p, 0xFF804000u);
        QTRY_COMPARE(Screen_Pixel(view, QPoint(600, 20)), QRgb(0x804000u));
        QTRY_COMPARE(Screen_Pixel(view, QPoint(600, 500)), QRgb(0x804000u));
        QCOMPARE(Screen_Pixel(view, QPoint(20, 20)), QRgb(0xFFFF00u));

        // One over most of the picture: the view paints all of it.
        label->setGeometry(0, 100, 704, 400);
        Show_New(p, 0xFF102030u);
        QVERIFY(!view.Surface_Shown());
        QTRY_COMPARE(Screen_Pixel(view, QPoint(600, 50)), QRgb(0x102030u));
        QCOMPARE(Screen_Pixel(view, QPoint(300, 300)), QRgb(0xFFFF00u));
        delete label;

        // Twice the size: scaled by the view's paint, not put unscaled.
        view.resize(1408, 1152);
        Show_New(p, 0xFF32B432u);
        QTRY_VERIFY(!view.Surface_Shown());
        QCOMPARE(view.Picture_Rect().size(), QSize(1408, 1152));
        QTRY_COMPARE(Screen_Pixel(view, QPoint(1300, 1100)), QRgb(0x32B432u));

        // Back to its own size: the surface again, showing the newest picture.
        view.resize(704, 576);
        Show_New(p, 0xFFF0F0F0u);
        QTRY_VERIFY(view.Surface_Shown());
        QTRY_COMPARE(Screen_Pixel(view, QPoint(600, 500)), QRgb(0xF0F0F0u));
    }
};

}  // namespace vistrel

QTEST_MAIN(vistrel::Video_Surface_Test)
#include "video_surface_test.moc"
