// The loudspeaker icons over the video view: the background catches pointer
// movement over the video (it counts while audio arrives), and two icons, one
// for sound on and one for sound off, show the engine's icon state (dimmed
// between pointer movements while sound can be switched); a click on either
// switches the sound.
#pragma once

#include <QObject>
#include <QWidget>

#include "engine/window_verbs.h"

namespace vistrel {

struct Engine;

// One icon (for sound on or for sound off), drawn in code.
class NSImage_Trumpet_BG final : public QWidget {
public:
    NSImage_Trumpet_BG(Engine& e, Speaker_Icon tag, QWidget* parent);
    Speaker_Icon Tag() const { return tag_; }
    // Dimmed while the pointer has not moved over the video for a while: the
    // icon stays in sight whenever sound can be switched.
    void Set_Dimmed(bool dimmed);
    bool Dimmed() const { return dimmed_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Engine& e_;
    Speaker_Icon tag_;
    bool dimmed_ = false;
};

// The background: watches the video view for pointer movement and holds
// the two icons in its top-left corner.
class Trumpet_Icons final : public QObject {
public:
    Trumpet_Icons(Engine& e, QWidget* video_view);
    // setTrumpetImage: state 1 shows the sound-on icon, 2 the sound-off
    // icon; with state 0 the icon of a sound that can be switched stays,
    // dimmed, so it is found without hovering.
    void Update();
    void Hide_All();

    NSImage_Trumpet_BG* Image_Trumpet_On = nullptr;
    NSImage_Trumpet_BG* Image_Trumpet_Off = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Engine& e_;
};

}  // namespace vistrel
