// The video view: shows the top-left frame_w x frame_h pixels of a 960 x 576
// image of 32-bit pixels (rows of 960, 0xFFRRGGBB), scaled to the view with
// its aspect kept and centred on black. The window's presenter owns the
// images; the engine composes the pictures straight into them, so a paint
// costs no conversion, and paints without a new picture (exposure, resizing)
// draw the last one. Given the presenter's shared images (Use_Surface), a
// picture shown at its own size with nothing over it goes to the screen
// through a native child window (Video_Surface) instead, with no paint.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace vistrel {

class Shm_Images;
class Video_Surface;

class NSImage_Video final : public QWidget {
public:
    // `pixels`: the image shown first.
    NSImage_Video(const uint32_t* pixels, QWidget* parent = nullptr);

    // The bitmap's pixel size (SplitBitmap) and the image's display size
    // (Splitimage), whose aspect the view keeps.
    void Set_Bitmap_Size(int width, int height);
    void Set_Image_Size(int width, int height);
    int Bitmap_Width() const { return bitmap_w_; }
    int Bitmap_Height() const { return bitmap_h_; }
    int Image_Width() const { return image_w_; }
    int Image_Height() const { return image_h_; }
    // The rectangle of the view the picture is drawn into.
    QRect Picture_Rect() const;
    // A 704 x 576 frame, the recorders' usual picture, shown pixel for pixel.
    QSize sizeHint() const override;

    // Native size: the picture pixel for pixel, centred (and clipped by a
    // smaller view); otherwise fitted to the view with its aspect kept.
    void Set_Native(bool native);
    bool Native() const { return native_; }

    // A full-screen view of its own: Esc, F11 or the desktop's close key
    // close it (it deletes itself); the window's own view never moves.
    void Make_Full_Screen_Window();
    bool Full_Screen_Window() const { return full_screen_window_; }

    // A new picture is on screen in `pixels` (the same image or another):
    // repaint.
    void Show_Picture(const uint32_t* pixels);
    // Pictures in `images` are shown through a native child window whenever
    // they can be (see above).
    void Use_Surface(Shm_Images& images);
    // The child window shows the pictures now.
    bool Surface_Shown() const;
    // The whole 32-bit image painted (no copy), for tests and snapshots.
    QImage Picture() const;

    // Called by the first paint of each new picture with the image painted
    // (the bitmap's part of it), for tools that watch what reaches the screen.
    std::function<void(const QImage&)> on_new_picture_painted;

    int paints = 0;  // paint events handled, for tests

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows or hides the child window for the present size and overlays;
    // true when it shows the pictures.
    bool Place_Surface();
    // The rows of the picture the child window can show (empty: none).
    QRect Surface_Band() const;
    QImage Frame() const;

    const uint32_t* pixels_;
    Video_Surface* surface_ = nullptr;
    bool surface_failed_ = false;  // the window's depth did not fit the images
    int bitmap_w_;
    int bitmap_h_;
    int image_w_;
    int image_h_;
    bool native_ = false;
    bool full_screen_window_ = false;
    bool picture_new_ = false;  // not yet painted
};

}  // namespace vistrel
