/*
 * Creates a small set of shared memory segments, attaches them both here and in the X server, and
 * puts rows from them into a window. A caller draws into an image, calls Put, and calls Wait_Read
 * before drawing into that image again. Put queues a request that has a reply directly behind the
 * image request, and Wait_Read collects that reply. The connection is borrowed from the Qt
 * application and is not closed here.
 */
#include "shell/shm_images.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace vistrel {

namespace {

// The application's X connection; none when the application is not a GUI
// one (a test may run with a QCoreApplication) or not on X11.
xcb_connection_t* X_Connection() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 =
        gui == nullptr ? nullptr : gui->nativeInterface<QNativeInterface::QX11Application>();
    return x11 == nullptr ? nullptr : x11->connection();
}

bool Server_Has_Shm(xcb_connection_t* c) {
    xcb_shm_query_version_reply_t* reply =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    const bool ok = reply != nullptr;
    std::free(reply);
    return ok;
}

}  // namespace

std::unique_ptr<Shm_Images> Shm_Images::Make(int width, int height) {
    xcb_connection_t* c = X_Connection();
    if (c == nullptr || xcb_connection_has_error(c) != 0 || !Server_Has_Shm(c)) return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen == nullptr || screen->root_depth != 24) return nullptr;
    // From here on an early return is enough to clean up: the destructor detaches and unmaps just
    // what attached_ and pixels_ record. If the second image fails, the first is released that
    // way.
    std::unique_ptr<Shm_Images> images(new Shm_Images);
    images->connection_ = c;
    images->width_ = width;
    images->height_ = height;
    images->root_depth_ = screen->root_depth;
    const size_t bytes = size_t(width) * size_t(height) * 4u;
    for (int i = 0; i < kCount; ++i) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return nullptr;
        void* at = shmat(id, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            // Without this the segment would outlive the process, since nothing is attached to it.
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        images->pixels_[i] = static_cast<uint32_t*>(at);
        images->segments_[i] = xcb_generate_id(c);
        // The checked request waits for the server's answer, so the removal below comes after the
        // server's attach. The last argument makes the server's mapping read-only.
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_shm_attach_checked(c, images->segments_[i], static_cast<uint32_t>(id), 1));
        // Both sides hold the segment now (or the server refused it): it goes
        // away by itself once both let go, even if this process dies.
        shmctl(id, IPC_RMID, nullptr);
        if (error != nullptr) {
            std::free(error);
            return nullptr;
        }
        images->attached_[i] = true;
    }
    return images;
}

Shm_Images::~Shm_Images() {
    for (int i = 0; i < kCount; ++i) {
        if (attached_[i] && xcb_connection_has_error(connection_) == 0) {
            // The server may still be reading, so its last put is waited for before the image is
            // detached and unmapped.
            Wait_Read(i);
            xcb_shm_detach(connection_, segments_[i]);
        }
        if (pixels_[i] != nullptr) shmdt(pixels_[i]);
    }
    if (gc_ != 0 && xcb_connection_has_error(connection_) == 0) xcb_free_gc(connection_, gc_);
    if (connection_ != nullptr && xcb_connection_has_error(connection_) == 0) {
        xcb_flush(connection_);
    }
}

int Shm_Images::Index_Of(const uint32_t* pixels) const {
    for (int i = 0; i < kCount; ++i) {
        if (pixels_[i] == pixels) return i;
    }
    return -1;
}

bool Shm_Images::Window_Fits(uint32_t window) {
    // The answer and the graphics context are kept for the latest window, so repeated puts to it
    // cost no round trip. Alternating between two windows asks for the geometry each time.
    if (window == gc_window_) return window_fits_;
    xcb_connection_t* c = connection_;
    if (gc_ != 0) xcb_free_gc(c, gc_);
    gc_window_ = window;
    gc_ = 0;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    window_fits_ = geometry != nullptr && geometry->depth == root_depth_;
    std::free(geometry);
    if (window_fits_) {
        gc_ = xcb_generate_id(c);
        const uint32_t no_exposures = 0;
        xcb_create_gc(c, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    }
    return window_fits_;
}

bool Shm_Images::Put(uint32_t window, int index, int row, int w, int h) {
    if (index < 0 || index >= kCount || xcb_connection_has_error(connection_) != 0) return false;
    // Keeps the source rectangle inside the image: with a height of 480, row 100 allows h up to
    // 380.
    if (row < 0 || w <= 0 || h <= 0 || w > width_ || row + h > height_) return false;
    if (!Window_Fits(window)) return false;
    xcb_connection_t* c = connection_;
    xcb_shm_put_image(c, window, gc_, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_),
                      0, static_cast<int16_t>(row), static_cast<uint16_t>(w),
                      static_cast<uint16_t>(h), 0, 0, root_depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      segments_[index], 0);
    // Requests are handled in order: once this one is answered, the put is done.
    if (read_pending_[index]) Wait_Read(index);
    read_marks_[index] = xcb_get_input_focus(c).sequence;
    read_pending_[index] = true;
    xcb_flush(c);
    return true;
}

// The cookie is rebuilt from the stored sequence number. The flag is cleared first because a reply
// can be taken just once; its content is irrelevant, its arrival is the signal.
void Shm_Images::Wait_Read(int index) {
    if (!read_pending_[index]) return;
    read_pending_[index] = false;
    xcb_get_input_focus_cookie_t cookie{read_marks_[index]};
    std::free(xcb_get_input_focus_reply(connection_, cookie, nullptr));
}

}  // namespace vistrel
