// The demo as a user sees it: scripts/demo-screenshot runs vistrel-client
// --demo on Xvfb and takes a real screenshot; the video area must show the
// simulated camera's machine-readable strip.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "sim/video/strip.h"

// Runs the screenshot script, then reads the two files it leaves: the image and demo.rect, a line
// of text with the place and sizes of the video area. From that line it works out the camera
// picture's rectangle on screen, cuts it out and has Read_Strip decode it.
class Screenshot_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theDemoShowsLiveVideoFromTheSimulatedCamera() {
        QTemporaryDir dir;
        const QString shot = dir.filePath("demo.png");
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start("bash", {VISTREL_SCREENSHOT_SCRIPT, VISTREL_CLIENT_PATH, shot, "90"});
        // 150 seconds, because the default limit of 30 could end the wait before the script is
        // done.
        QVERIFY(script.waitForFinished(150000));
        const QByteArray said = script.readAll();
        QVERIFY2(script.exitCode() == 0, said.constData());

        QFile rect_file(dir.filePath("demo.rect"));
        QVERIFY(rect_file.open(QIODevice::ReadOnly));
        const QString rect_text = QString::fromUtf8(rect_file.readAll()).trimmed();
        static const QRegularExpression form(
            R"((\d+),(\d+) (\d+)x(\d+) frame (\d+)x(\d+) picture (\d+)x(\d+))");
        const QRegularExpressionMatch m = form.match(rect_text);
        QVERIFY2(m.hasMatch(), qPrintable(rect_text));
        const auto n = [&](int i) { return m.captured(i).toDouble(); };
        // The picture's part of the shown frame, in screen pixels.
        const double scale_x = n(3) / n(5), scale_y = n(4) / n(6);
        // The picture sits in the middle of the frame. For "100,50 1408x960 frame 704x480 picture
        // 640x480" both scales are 2, so the left edge is 100 + 32 * 2 = 164, the top 50 and the
        // size 1280x960.
        const QRect picture(qRound(n(1) + (n(5) - n(7)) / 2 * scale_x),
                            qRound(n(2) + (n(6) - n(8)) / 2 * scale_y), qRound(n(7) * scale_x),
                            qRound(n(8) * scale_y));

        QImage image(shot);
        QVERIFY(!image.isNull());
        QVERIFY(image.rect().contains(picture));
        const QImage rgb = image.copy(picture).convertToFormat(QImage::Format_RGB888);
        vistrel::sim::Strip strip;
        // The line length is passed separately because QImage pads each line to a multiple of four
        // bytes: 641 pixels take 1924 bytes, not 1923.
        QVERIFY2(vistrel::sim::Read_Strip(rgb.constBits(), static_cast<int>(rgb.bytesPerLine()),
                                          rgb.width(), rgb.height(), &strip),
                 "no valid strip in the video area");
        QVERIFY(strip.camera < 16);
        QVERIFY(strip.split_mode <= 3);
        QVERIFY(strip.stamp > 0);
    }
};

QTEST_MAIN(Screenshot_Test)
#include "screenshot_test.moc"
