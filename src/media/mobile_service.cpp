#include "media/mobile_service.h"

#include <algorithm>
#include <cstring>

#include "media/media_state.h"
#include "media/yuv_to_rgb.h"
#include "media/yuv_to_rgb32.h"

namespace vistrel {

namespace {

// Where a picture of `picture` pixels goes in a frame of `frame` pixels, on
// one axis: centred, and cropped to the frame (equally on both sides) when
// the picture is larger.
struct Axis_Span {
    int32_t source = 0;  // first picture pixel drawn
    int32_t target = 0;  // frame pixel it lands on
    int32_t count = 0;
};

// At most one of source and target is nonzero. A 640 pixel picture in a 704 frame gives offset 32,
// so source 0, target 32, count 640. A 1088 pixel picture in a 576 frame gives offset -256, so
// source 256, target 0, count 576.
Axis_Span Centre(int32_t picture, int32_t frame) {
    Axis_Span span;
    const int32_t offset = (frame - picture) / 2;
    span.source = offset < 0 ? -offset : 0;
    span.target = offset > 0 ? offset : 0;
    span.count = std::min(picture - span.source, frame - span.target);
    return span;
}

}  // namespace

void Set_Mach_Channels(Media_State& e, int32_t channels, int32_t video_std) {
    e.max_channels = channels;
    e.draw_image.video_std = static_cast<uint32_t>(video_std);
    e.frame_init_flag = 1;
}

void setPictureWH(Media_State& e, int32_t width_mb, int32_t height_mb) {
    const auto w = static_cast<uint32_t>(width_mb) * 16;
    const auto h = static_cast<uint32_t>(height_mb) * 16;
    // The comparison must come before the new size is stored. The flag is only raised here, so a
    // later picture of unchanged size does not cancel a pending clear.
    if (w != e.draw_image.pic_w || h != e.draw_image.pic_h) e.clear_image_flag = 1;
    e.draw_image.pic_h = h;
    e.draw_image.pic_w = w;
}

bool Picture_Size_Agrees(Media_State& e, int32_t width, int32_t height) {
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    const DRAW_IMAGE_STRUCT_H& d = e.draw_image;
    // Before the player announced any size (decoder tests) there is no claim.
    if ((d.pic_w == 0 && d.pic_h == 0) || (w == d.pic_w && h == d.pic_h)) return true;
    PICTURE_SIZE_CHECK_STRUCT_H& c = e.picture_check;
    // Only the last pair is remembered: a run of equal mismatches logs once, but two pairs that
    // alternate log at every change.
    const bool new_pair = c.mismatches == 0 || c.decoded_w != w || c.decoded_h != h ||
                          c.claimed_w != d.pic_w || c.claimed_h != d.pic_h;
    ++c.mismatches;
    c.decoded_w = w;
    c.decoded_h = h;
    c.claimed_w = d.pic_w;
    c.claimed_h = d.pic_h;
    if (new_pair) {
        Diagnostic(e, "picture of %u x %u not shown: its frame head says %u x %u", w, h, d.pic_w,
                   d.pic_h);
    }
    return false;
}

void draw_in_screen(Media_State& e, const uint8_t* Y, const uint8_t* U, const uint8_t* V,
                    int32_t y_stride, int32_t uv_stride, int32_t width, int32_t height) {
    // Counted before composing, so a picture that Play_Mode_0 leaves out still counts.
    ++e.sheetSec;
    Play_Mode_0(e, Y, U, V, y_stride, uv_stride, width, height);
}

void Frame_Size_For_Picture(uint32_t native, uint32_t width, uint32_t height, uint32_t& frame_w,
                            uint32_t& frame_h) {
    if (native == 1) {
        frame_w = width;
        frame_h = height;
    } else {
        // Widths round up to the next standard frame, so 640 x 480 gets 704 x 576. Widths of 230
        // or less take the full 960 instead, and widths above 960 are cropped later by Centre.
        if (width > 704) {
            frame_w = 960;
        } else if (width > 480) {
            frame_w = 704;
        } else if (width > 352) {
            frame_w = 480;
        } else if (width > 230) {
            frame_w = 352;
        } else {
            frame_w = 960;
        }
        frame_h = height > 288 ? 576 : 288;
    }
    // The frame is the window's bitmap size and never exceeds the frame buffer.
    frame_w = std::min(frame_w, kVideoFrameWidth);
    frame_h = std::min(frame_h, kVideoFrameHeight);
}

void Play_Mode_0(Media_State& e, const uint8_t* Y, const uint8_t* U, const uint8_t* V,
                 int32_t y_stride, int32_t uv_stride, int32_t width, int32_t height) {
    DRAW_IMAGE_STRUCT_H& d = e.draw_image;
    d.spare = 0;
    if (Y == nullptr || U == nullptr || V == nullptr || width <= 0 || height <= 0) return;
    Frame_Size_For_Picture(d.native, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                           d.frame_w, d.frame_h);
    if (d.rgb == nullptr && e.video_rgb32 == nullptr) return;
    const Axis_Span x = Centre(width, static_cast<int32_t>(d.frame_w));
    const Axis_Span y = Centre(height, static_cast<int32_t>(d.frame_h));
    if (x.count <= 0 || y.count <= 0) return;
    e.picture_check.drawn_w = static_cast<uint32_t>(width);
    e.picture_check.drawn_h = static_cast<uint32_t>(height);
    const YUV420_Planes planes{Y, U, V, y_stride, uv_stride};
    if (e.video_rgb32 != nullptr) {
        // The window paints 32-bit pixels: one pass, no RGB frame in between.
        uint32_t* out = e.video_rgb32 + static_cast<size_t>(y.target) * kVideoFrameWidth +
                        static_cast<size_t>(x.target);
        YUV420_To_RGB32(planes, x.source, y.source, x.count, y.count, out, kVideoFrameWidth);
        return;
    }
    uint8_t* target = d.rgb + static_cast<size_t>(y.target) * kVideoFrameStride +
                      static_cast<size_t>(x.target) * 3;
    YUV420_To_RGB24(planes, x.source, y.source, x.count, y.count, target,
                    static_cast<int32_t>(kVideoFrameStride));
}

void ImageView_Clear(Media_State& e) {
    e.draw_image.frame_w = kVideoFrameWidth;
    e.draw_image.frame_h = kVideoFrameHeight;
    e.window.ImageView_Clear();
}

ILAN_PIVOT_STRUCT_H* Add_PLAY_Image(Media_State& e, int32_t connection, uint32_t port,
                                    int32_t channel, int32_t kind, const char* host) {
    // Index 0 is the only one accepted directly; a negative index leads to the search by host and
    // port below.
    if (connection > 0 || host == nullptr || host[0] == '\0' || channel < 0 ||
        channel >= kPlayImageChannels || kind < 0 || kind >= kPlayImageKinds) {
        return nullptr;
    }
    ILAN_PIVOT_STRUCT_H* record = nullptr;
    if (connection >= 0) {
        record = &e.ilan_pivot[connection];
    } else {
        for (ILAN_PIVOT_STRUCT_H& candidate : e.ilan_pivot) {
            if (candidate.port == port &&
                std::strncmp(candidate.address, host, sizeof candidate.address) == 0) {
                record = &candidate;
                break;
            }
        }
        if (record == nullptr) return nullptr;
    }
    PLAY_IMAGE_SLOT_STRUCT_H& slot = e.play_image.slots[kind][channel];
    // Only the first user of a slot tries for the decode list. The result is ignored, since a list
    // already taken does not stop the registration.
    if (slot.count == 0) Add_PLAY_Decode(e, kind, channel);
    // A full slot still returns the record. Repeated calls with the same user take a new entry
    // each time.
    if (slot.count < kPlayImageUsersPerSlot) {
        PLAY_IMAGE_USER_STRUCT_H& user = slot.users[slot.count];
        user.connection = static_cast<int32_t>(record - e.ilan_pivot);
        user.port = port;
        user.channel = channel;
        user.kind = kind;
        // strncpy leaves no terminator when the name fills the space, so the last byte is set by
        // hand and longer names are cut to 63 characters.
        std::strncpy(user.host, host, sizeof user.host - 1);
        user.host[sizeof user.host - 1] = '\0';
        ++slot.count;
    }
    return record;
}

int32_t Add_PLAY_Decode(Media_State& e, int32_t kind, int32_t channel) {
    PLAY_IMAGE_STRUCT_H& p = e.play_image;
    if (p.decode_count >= 1) return -1;
    p.decode_kind = kind;
    p.decode_channel = channel;
    p.decode_count = 1;
    return 0;
}

}  // namespace vistrel
