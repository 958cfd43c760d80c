// The video view's presenter: a picture goes on screen at its due time, not
// when it was composed; the tick never composes into the image on screen or
// the one waiting; a newer picture or a clear never loses or tears one.
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <vector>

#include "media/mobile_service.h"
#include "shell/video_presenter.h"

namespace vistrel {
namespace {

constexpr size_t kPixels = size_t{kVideoFrameWidth} * kVideoFrameHeight;

void Compose(Video_Presenter& p, uint32_t pixel) {
    std::fill_n(p.Compose_Pixels(), kPixels, pixel);
}

}  // namespace

class Video_Presenter_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aPictureIsShownAtItsDueTimeNotBefore() {
        Video_Presenter p;
        p.Clear(0xFF808080u);
        Compose(p, 0xFF0000FFu);
        QElapsedTimer clock;
        clock.start();
        qint64 shown_at = -1;
        p.on_shown = [&] { shown_at = clock.elapsed(); };
        p.Picture_Ready(40);
        QVERIFY(p.Waiting());
        QCOMPARE(p.Shown_Pixels()[0], 0xFF808080u);  // still the old picture
        QTRY_VERIFY_WITH_TIMEOUT(shown_at >= 0, 1000);
        QVERIFY2(shown_at >= 39, qPrintable(QString("shown after %1 ms").arg(shown_at)));
        QCOMPARE(p.Shown_Pixels()[kPixels - 1], 0xFF0000FFu);
        QCOMPARE(p.shown_on_time, 1);
        QVERIFY(!p.Waiting());
    }

    // Due already, or so far ahead that it is a clock jump: on screen at once.
    void aPictureDueNowOrAbsurdlyLateIsShownAtOnce() {
        for (const int64_t due : {int64_t{0}, int64_t{-25}, Video_Presenter::kLongestWaitMs + 1}) {
            Video_Presenter p;
            p.Clear(0xFF808080u);
            Compose(p, 0xFF112233u);
            p.Picture_Ready(due);
            QVERIFY(!p.Waiting());
            QCOMPARE(p.Shown_Pixels()[7], 0xFF112233u);
        }
    }

    // Three images: the one shown, the one waiting, the one composed into.
    // A picture that comes while another waits shows the waiting one first.
    void theTickNeverComposesIntoTheShownOrTheWaitingPicture() {
        Video_Presenter p;
        p.Clear(0xFF808080u);
        std::vector<uint32_t> order;
        p.on_shown = [&] { order.push_back(p.Shown_Pixels()[0]); };
        for (uint32_t n = 1; n <= 7; ++n) {
            uint32_t* target = p.Compose_Pixels();
            QVERIFY(target != p.Shown_Pixels());
            Compose(p, 0xFF000000u | n);
            p.Picture_Ready(n % 2 == 1 ? 60 : 0);  // odd ones wait, even ones are due
        }
        QTRY_VERIFY_WITH_TIMEOUT(!p.Waiting(), 1000);
        // Every picture reached the screen, in order; none was drawn over.
        QCOMPARE(order, (std::vector<uint32_t>{0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u,
                                               0xFF000005u, 0xFF000006u, 0xFF000007u}));
        QCOMPARE(p.shown_early, 3);  // 1, 3 and 5 went early for 2, 4 and 6
    }

    void aClearDropsTheWaitingPictureAndGreysEveryImage() {
        Video_Presenter p;
        p.Clear(0xFF808080u);
        Compose(p, 0xFFFF0000u);
        p.Picture_Ready(50);
        p.Clear(0xFF808080u);
        QVERIFY(!p.Waiting());
        QTest::qWait(80);
        QCOMPARE(p.Shown_Pixels()[0], 0xFF808080u);
        QCOMPARE(p.Compose_Pixels()[kPixels / 2], 0xFF808080u);
        QCOMPARE(p.shown_on_time, 0);
    }
};

}  // namespace vistrel

QTEST_GUILESS_MAIN(vistrel::Video_Presenter_Test)
#include "video_presenter_test.moc"
