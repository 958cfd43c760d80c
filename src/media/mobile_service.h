// Picture composition: the frame buffer of the video view, where a decoded
// picture is centred in it, and the registration of a connection's picture
// users.
#pragma once

#include <cstdint>

#include "media/video_frame.h"

namespace vistrel {

struct Media_State;
struct ILAN_PIVOT_STRUCT_H;

struct DRAW_IMAGE_STRUCT_H {
    uint32_t pic_h = 0;  // size of the last picture announced by the player
    uint32_t pic_w = 0;
    uint32_t frame_h = kVideoFrameHeight;  // frame the picture is centred in
    uint32_t frame_w = kVideoFrameWidth;
    uint32_t spare = 0;  // cleared for every picture drawn
    uint32_t video_std = 0;
    uint32_t native = 0;     // 0 fit into a standard frame, 1 frame = picture
    uint8_t* rgb = nullptr;  // 960 x 576 x 3 frame buffer owned by the window
};

// Pictures whose decoded size is not the size their frame head claims: such
// a picture is not shown (the frame would be cropped to the claim), only
// counted, and logged once for each new pair of sizes.
struct PICTURE_SIZE_CHECK_STRUCT_H {
    uint32_t mismatches = 0;  // pictures not shown, ever
    uint32_t decoded_w = 0;   // the last such picture's decoded size
    uint32_t decoded_h = 0;
    uint32_t claimed_w = 0;  // and its frame head's claim
    uint32_t claimed_h = 0;
    uint32_t drawn_w = 0;  // size of the last picture drawn
    uint32_t drawn_h = 0;
};

// One user of a connection's pictures (live or playback) and the slots they
// are counted in. The lists are bookkeeping only: nothing in the pipeline
// reads them back.
constexpr int kPlayImageChannels = 17;     // channels 0 to 16
constexpr int kPlayImageUsersPerSlot = 4;  // later users of a full slot are not listed
constexpr int kPlayImageKinds = 2;         // 0 live, 1 playback
constexpr int kPlayHostNameSize = 64;

struct PLAY_IMAGE_USER_STRUCT_H {
    int32_t connection = 0;
    uint32_t port = 0;
    int32_t channel = 0;
    int32_t kind = 0;
    char host[kPlayHostNameSize] = {};
};

struct PLAY_IMAGE_SLOT_STRUCT_H {
    int32_t count = 0;
    PLAY_IMAGE_USER_STRUCT_H users[kPlayImageUsersPerSlot];
};

struct PLAY_IMAGE_STRUCT_H {
    PLAY_IMAGE_SLOT_STRUCT_H slots[kPlayImageKinds][kPlayImageChannels];
    // The one-entry decode list: the first (kind, channel) that got a user.
    int32_t decode_count = 0;
    int32_t decode_kind = 0;
    int32_t decode_channel = 0;
};

// The recorder's channel count and video standard arrived: store both and
// ask the tick for the first-connection initialisation.
void Set_Mach_Channels(Media_State& e, int32_t channels, int32_t video_std);

// The player announces the size of every accepted frame in macroblocks; a
// change of size asks the window to grey the view once.
void setPictureWH(Media_State& e, int32_t width_mb, int32_t height_mb);

// True when a decoded width x height picture has the size the player last
// announced from its frame head (or none was announced yet); otherwise counts it (and logs a new
// pair of sizes once) so that it is not shown.
bool Picture_Size_Agrees(Media_State& e, int32_t width, int32_t height);

// One decoded 4:2:0 picture of width x height pixels (Y plane with its line
// size, U and V sharing theirs): counts it as drawn in this tick and composes
// it into the frame buffer (Play_Mode_0). The planes are read only within
// width x height, whatever size the player announced.
void draw_in_screen(Media_State& e, const uint8_t* Y, const uint8_t* U, const uint8_t* V,
                    int32_t y_stride, int32_t uv_stride, int32_t width, int32_t height);

// Chooses the frame for the picture (fit or native), converts the picture to
// RGB and centres it in the frame, clipped to the 960 x 576 frame buffer.
void Play_Mode_0(Media_State& e, const uint8_t* Y, const uint8_t* U, const uint8_t* V,
                 int32_t y_stride, int32_t uv_stride, int32_t width, int32_t height);

// The frame a width x height picture is centred in: the standard frame sizes
// in fit mode (native 0), the picture's own size in native mode.
void Frame_Size_For_Picture(uint32_t native, uint32_t width, uint32_t height, uint32_t& frame_w,
                            uint32_t& frame_h);

// The engine's half of clearing the view after a size change: the frame goes
// back to 960 x 576 and the window greys its view.
void ImageView_Clear(Media_State& e);

// Registers a user of the pictures of connection `connection` (-1: the
// record with this host name and port). Returns the connection record, or
// null when refused: a connection index above 0 or not found, an empty host
// name, a channel above 16 or a kind other than 0 and 1.
ILAN_PIVOT_STRUCT_H* Add_PLAY_Image(Media_State& e, int32_t connection, uint32_t port,
                                    int32_t channel, int32_t kind, const char* host);
// Enters (kind, channel) in the one-entry decode list; 0 when entered, -1 when full.
int32_t Add_PLAY_Decode(Media_State& e, int32_t kind, int32_t channel);

}  // namespace vistrel
