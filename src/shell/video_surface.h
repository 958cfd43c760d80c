// A native child window of the video view that shows the presenter's shared
// images with MIT-SHM puts (Shm_Images): a new picture costs one request, and
// Qt neither paints nor copies it. It is used only while the picture is shown
// at its own size and nothing of the window lies over it; otherwise the view
// paints the picture itself.
#pragma once

#include <QWidget>
#include <cstdint>

namespace vistrel {

class Shm_Images;

class Video_Surface final : public QWidget {
public:
    Video_Surface(Shm_Images& images, QWidget* parent);

    // Shows w x h pixels of `pixels` (one of the shared images) from row
    // `row` on, now. False when they cannot be shown this way.
    bool Show(const uint32_t* pixels, int row, int w, int h);
    int puts = 0;  // pictures put on screen

    // Drawn natively: Qt keeps no backing store for this window.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shm_Images& images_;
    const uint32_t* pixels_ = nullptr;
    int row_ = 0;
    int w_ = 0;
    int h_ = 0;
};

}  // namespace vistrel
