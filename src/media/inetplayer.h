// The decoder adapter: two libavcodec H.264 decoder instances, each fed one
// length-prefixed frame per call (every NAL unit behind a 4-byte big-endian
// length; a key frame starts with the client's own SPS and PPS), each giving
// back at most one YUV 4:2:0 picture, which goes straight to the picture
// composer. Instance 0 decodes every picture; instance 1 is opened and idle.
// One thread, pictures from the decoder memory block (arm.h).
#pragma once

#include <cstdint>

#include "media/arm.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVBufferRef;

namespace vistrel {

struct Media_State;

// Largest frame handed to the decoder in one call (the player's decode buffer).
constexpr int32_t kDecoderMaxFrameBytes = 4 * 1024 * 1024;
// Bytes libavcodec may read past the end of a frame. A frame in the player's
// decode buffer with this many zero bytes behind it (the player writes them)
// is decoded where it lies; any other is copied into a padded input buffer.
constexpr uint32_t kDecoderInputPadding = 64;
// Display size of a stream header before its first picture.
constexpr int32_t kDecoderInitialWidth = 640;
constexpr int32_t kDecoderInitialHeight = 512;

// The one output picture of an instance: its size and three planes (U and V
// share one line size). Made once per instance, refilled for every picture.
struct INET_OUTPUT_IMAGE_STRUCT_H {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* planes[3] = {};
    int32_t stride[3] = {};
    uint32_t flags = 0;  // picture flags; not used by the client
};

// The video stream header of one instance, with its driver state.
struct INET_VIDEO_STREAM_STRUCT_H {
    uint32_t format = 0;  // "avc1", first character in the lowest byte
    int32_t disp_w = 0;
    int32_t disp_h = 0;
    INET_OUTPUT_IMAGE_STRUCT_H* image = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* later_frame =
        nullptr;  // a second picture out of one call (then the later one is shown)
    AVPacket* packet = nullptr;
    AVBufferRef* input = nullptr;   // padded copy of the frame being decoded
    int32_t output_configured = 0;  // 1 once the output image has the decoder's size
};

// The vestigial demuxer record: it only owns the stream header.
struct INET_DEMUXER_STRUCT_H {
    INET_VIDEO_STREAM_STRUCT_H* sh_video = nullptr;
};

// Both decoder instances and the decoder memory. The decoders are closed
// before the memory block goes, so no picture outlives its slot.
struct INET_DECODER_STRUCT_H {
    INET_DECODER_STRUCT_H() = default;
    INET_DECODER_STRUCT_H(const INET_DECODER_STRUCT_H&) = delete;
    INET_DECODER_STRUCT_H& operator=(const INET_DECODER_STRUCT_H&) = delete;
    ~INET_DECODER_STRUCT_H();

    int32_t h264_display_num = 0;  // the instance being driven
    INET_DEMUXER_STRUCT_H demuxer[kDecoderInstances];
    INET_VIDEO_STREAM_STRUCT_H stream[kDecoderInstances];
    INET_OUTPUT_IMAGE_STRUCT_H image[kDecoderInstances];
    ARM_STRUCT_H arm;

    // Counts, for diagnostics, tests and benchmarks.
    uint64_t frames_in[kDecoderInstances] = {};
    uint64_t pictures_out[kDecoderInstances] = {};
    uint64_t frames_failed[kDecoderInstances] = {};
    // Pictures the decoder gave out but marked damaged (error flags or
    // corrupt), which are not shown, and how many of them came in a row.
    uint64_t pictures_damaged[kDecoderInstances] = {};
    uint64_t damaged_run[kDecoderInstances] = {};

    // The player's decode buffer as a libavcodec buffer (it frees nothing),
    // made when a frame is first decoded from there.
    AVBufferRef* player_frames = nullptr;
};

// Opens decoder instance n (0 or 1): demuxer record, stream header "avc1" at
// 640 x 512, output image, and libavcodec's H.264 decoder set to 4-byte
// length-prefixed input on one thread with pictures from the decoder memory.
// Returns 0, or -1 (n out of range, or the decoder cannot be opened).
int32_t Decode_File2(Media_State& e, int32_t n);

// Decodes one length-prefixed frame on instance n and, when a picture comes
// out, hands it to draw_in_screen. Does nothing before ARM_Init, for null data
// or a length of 0. Returns 1 when a picture was drawn, else 0.
int32_t display_video(Media_State& e, const uint8_t* data, int32_t len, int32_t n);

// Runs the driver on one frame of the current instance; returns 1 when a
// picture came out (and was shown), else 0.
int32_t decode_video(Media_State& e, INET_VIDEO_STREAM_STRUCT_H& header, const uint8_t* data,
                     int32_t len);

// Hands one decoded picture to the composer.
void show_Image(Media_State& e, const uint8_t* Y, const uint8_t* U, const uint8_t* V,
                int32_t y_stride, int32_t uv_stride, int32_t width, int32_t height);

// The driver's decode: one frame in, the instance's output image (or null).
INET_OUTPUT_IMAGE_STRUCT_H* decode(Media_State& e, INET_VIDEO_STREAM_STRUCT_H& header,
                                   const uint8_t* data, int32_t len);

}  // namespace vistrel
