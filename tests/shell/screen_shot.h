// Screenshots of a test's window at the moments worth looking at, written
// only when VISTREL_SHOTS_DIR names a folder (run the test under Xvfb with
// QT_QPA_PLATFORM=xcb to get what the X server shows).
#pragma once

#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>

namespace vistrel::testing {

inline bool Shots_Wanted() {
    return !qEnvironmentVariableIsEmpty("VISTREL_SHOTS_DIR");
}

// Shows the window first when shots are wanted.
inline void Show_For_Shots(QWidget& window) {
    if (!Shots_Wanted()) return;
    window.show();
    static_cast<void>(QTest::qWaitForWindowExposed(&window));
}

inline void Save_Shot(QWidget& window, const QString& name) {
    if (!Shots_Wanted()) return;
    QTest::qWait(300);  // a few ticks: the panel and the view repainted
    QScreen* screen = window.screen();
    if (screen == nullptr) return;
    QString file = name;
    file.replace(QRegularExpression("[^A-Za-z0-9_.-]+"), "_");
    screen->grabWindow(window.winId())
        .save(QDir(qEnvironmentVariable("VISTREL_SHOTS_DIR")).filePath(file + ".png"));
}

}  // namespace vistrel::testing
