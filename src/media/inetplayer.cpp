#include "media/inetplayer.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "core/bytes.h"
#include "media/media_state.h"
#include "media/mobile_service.h"
#include "media/play_service.h"

namespace vistrel {

namespace {

constexpr uint8_t kNalTypeMask = 0x1F;
constexpr uint8_t kNalTypeSps = 7;
constexpr int kNalLengthSize = 4;

// Switches the decoder to length-prefixed input with 4-byte lengths. No
// extradata is given: the parameter sets come in front of every key frame.
bool H264_AVC_Init(AVCodecContext* context) {
    return av_opt_set_int(context, "is_avc", 1, AV_OPT_SEARCH_CHILDREN) >= 0 &&
           av_opt_set_int(context, "nal_length_size", kNalLengthSize, AV_OPT_SEARCH_CHILDREN) >= 0;
}

// Opens instance n's libavcodec H.264 decoder at the header's display size:
// one thread (frame threads would delay every picture), output without
// reordering delay, pictures from the decoder memory.
bool init_video(Media_State& e, INET_VIDEO_STREAM_STRUCT_H& header, int32_t n) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (codec == nullptr) return false;
    header.context = avcodec_alloc_context3(codec);
    header.frame = av_frame_alloc();
    header.later_frame = av_frame_alloc();
    header.packet = av_packet_alloc();
    header.input = av_buffer_allocz(kDecoderMaxFrameBytes + AV_INPUT_BUFFER_PADDING_SIZE);
    if (header.context == nullptr || header.frame == nullptr || header.later_frame == nullptr ||
        header.packet == nullptr || header.input == nullptr) {
        return false;
    }
    AVCodecContext* c = header.context;
    c->width = header.disp_w;
    c->height = header.disp_h;
    c->thread_count = 1;
    c->thread_type = 0;
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
    Arm_Attach(e.inet_decoder.arm, c, n);
    if (!H264_AVC_Init(c)) return false;
    return avcodec_open2(c, codec, nullptr) >= 0;
}

// The bytes of `data` up to the end of its last whole length-prefixed NAL
// unit: a length of 0 ends the frame (the unit's padding), and a length that
// runs past the data ends it too, so the decoder never sees a torn NAL.
int32_t Whole_Nal_Bytes(const uint8_t* data, int32_t len) {
    int32_t pos = 0;
    while (len - pos >= kNalLengthSize) {
        const uint32_t nal = get_u32be(data + pos);
        if (nal == 0 || nal > static_cast<uint32_t>(len - pos - kNalLengthSize)) break;
        pos += kNalLengthSize + static_cast<int32_t>(nal);
    }
    return pos;
}

bool Starts_With_Sps(const uint8_t* data, int32_t len) {
    return len > kNalLengthSize && (data[kNalLengthSize] & kNalTypeMask) == kNalTypeSps;
}

static_assert(kDecoderInputPadding >= AV_INPUT_BUFFER_PADDING_SIZE);

void Keep_Player_Buffer(void* /*opaque*/, uint8_t* /*data*/) {}

// The player's decode buffer, as libavcodec takes it, when the frame of `len`
// bytes at `data` lies in it with kDecoderInputPadding zero bytes behind it;
// else null, and the frame is copied.
AVBufferRef* Frame_In_Player_Buffer(Media_State& e, const uint8_t* data, int32_t len) {
    PLAY_PIVOT_STRUCT_H& player = e.play_pivot;
    uint8_t* base = player.decode_buf.get();
    if (base == nullptr) return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(data);
    const auto from = reinterpret_cast<uintptr_t>(base);
    if (at < from || at - from > player.decode_size) return nullptr;
    const size_t offset = at - from;
    if (static_cast<size_t>(len) + kDecoderInputPadding > player.decode_size - offset) {
        return nullptr;
    }
    const uint8_t* padding = base + offset + len;
    for (uint32_t i = 0; i < kDecoderInputPadding; ++i) {
        if (padding[i] != 0) return nullptr;
    }
    AVBufferRef*& frames = e.inet_decoder.player_frames;
    if (frames != nullptr && (frames->data != base || frames->size != player.decode_size)) {
        av_buffer_unref(&frames);  // the player's buffer is another one now
    }
    if (frames == nullptr) {
        frames = av_buffer_create(base, player.decode_size, Keep_Player_Buffer, nullptr, 0);
    }
    // Only while libavcodec holds nothing of an earlier frame from there.
    return frames != nullptr && av_buffer_is_writable(frames) != 0 ? frames : nullptr;
}

// Sends one frame and takes what comes out; with several pictures the later
// one is kept. Returns true with a picture in header.frame. The frame is
// read where it lies when it is in `in_place`, else copied into the input
// buffer.
bool Run_Decoder(INET_VIDEO_STREAM_STRUCT_H& header, AVBufferRef* in_place, const uint8_t* data,
                 int32_t len) {
    if (in_place != nullptr) {
        header.packet->buf = av_buffer_ref(in_place);
        if (header.packet->buf == nullptr) return false;
        // libavcodec only reads a packet's bytes.
        header.packet->data = const_cast<uint8_t*>(data);
    } else {
        // The input buffer is reused for every frame; libavcodec gives up its
        // reference once the frame is decoded, so it is ours again here.
        if (av_buffer_is_writable(header.input) == 0) return false;
        std::memcpy(header.input->data, data, static_cast<size_t>(len));
        std::memset(header.input->data + len, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        header.packet->buf = av_buffer_ref(header.input);
        if (header.packet->buf == nullptr) return false;
        header.packet->data = header.input->data;
    }
    header.packet->size = len;
    const int sent = avcodec_send_packet(header.context, header.packet);
    av_packet_unref(header.packet);
    if (sent < 0) return false;
    bool got = false;
    while (true) {
        AVFrame* target = got ? header.later_frame : header.frame;
        if (avcodec_receive_frame(header.context, target) < 0) break;
        if (got) {
            av_frame_unref(header.frame);
            av_frame_move_ref(header.frame, header.later_frame);
        }
        got = true;
    }
    return got;
}

bool Configure_Output(INET_OUTPUT_IMAGE_STRUCT_H& image, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    image = INET_OUTPUT_IMAGE_STRUCT_H{};
    image.width = width;
    image.height = height;
    return true;
}

}  // namespace

INET_DECODER_STRUCT_H::~INET_DECODER_STRUCT_H() {
    // Closing the decoders drops their pictures, whose slots return to `arm`,
    // which is destroyed after this body.
    for (INET_VIDEO_STREAM_STRUCT_H& header : stream) {
        av_frame_free(&header.frame);
        av_frame_free(&header.later_frame);
        av_packet_free(&header.packet);
        av_buffer_unref(&header.input);
        avcodec_free_context(&header.context);
    }
    av_buffer_unref(&player_frames);
}

int32_t Decode_File2(Media_State& e, int32_t n) {
    if (n < 0 || n >= kDecoderInstances) return -1;
    INET_DECODER_STRUCT_H& d = e.inet_decoder;
    INET_VIDEO_STREAM_STRUCT_H& header = d.stream[n];
    if (header.context != nullptr) return 0;  // already open
    d.h264_display_num = n;
    d.demuxer[n].sh_video = &header;
    header.image = &d.image[n];
    header.format = make_tag("avc1");
    header.disp_w = kDecoderInitialWidth;
    header.disp_h = kDecoderInitialHeight;
    header.output_configured = 0;
    if (!init_video(e, header, n)) {
        Diagnostic(e, "H.264 decoder %d cannot be opened", n);
        av_frame_free(&header.frame);
        av_frame_free(&header.later_frame);
        av_packet_free(&header.packet);
        av_buffer_unref(&header.input);
        avcodec_free_context(&header.context);
        return -1;
    }
    return 0;
}

INET_OUTPUT_IMAGE_STRUCT_H* decode(Media_State& e, INET_VIDEO_STREAM_STRUCT_H& header,
                                   const uint8_t* data, int32_t len) {
    if (header.context == nullptr || header.image == nullptr || data == nullptr || len < 1) {
        return nullptr;
    }
    INET_DECODER_STRUCT_H& d = e.inet_decoder;
    const int32_t n = d.h264_display_num;
    len = Whole_Nal_Bytes(data, len);
    if (len == 0 || len > kDecoderMaxFrameBytes) return nullptr;
    ++d.frames_in[n];
    if (e.play_pivot.new_keyframe == 1) {
        // The player prepared a key frame with a fresh header: re-read the size.
        e.play_pivot.new_keyframe = 0;
        header.output_configured = 0;
    }
    if (Starts_With_Sps(data, len)) {
        // The same for a key frame from any other caller.
        header.output_configured = 0;
        if (d.arm.exhausted[n] != 0) {
            // Pictures were refused for want of a slot: drop every reference
            // so the key frame starts on a full pool.
            avcodec_flush_buffers(header.context);
            d.arm.exhausted[n] = 0;
        }
    }
    if (!Run_Decoder(header, Frame_In_Player_Buffer(e, data, len), data, len)) {
        ++d.frames_failed[n];
        return nullptr;
    }
    const AVFrame* f = header.frame;
    if (f->decode_error_flags != 0 || (f->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
        // The decoder concealed errors in it (slices missing or broken, a
        // size that is not the stream's): never shown, so never saved as a
        // good picture either; counted, and said once in a run of them.
        if (d.damaged_run[n]++ == 0) {
            Diagnostic(e, "picture not shown: the decoder reports it damaged (%dx%d)", f->width,
                       f->height);
        }
        ++d.pictures_damaged[n];
        av_frame_unref(header.frame);
        return nullptr;
    }
    d.damaged_run[n] = 0;
    if (f->width != header.disp_w || f->height != header.disp_h || header.output_configured == 0) {
        header.disp_w = f->width;
        header.disp_h = f->height;
        if (!Configure_Output(*header.image, f->width, f->height)) {
            av_frame_unref(header.frame);
            return nullptr;
        }
        header.output_configured = 1;
    }
    INET_OUTPUT_IMAGE_STRUCT_H& image = *header.image;
    if (f->data[0] == nullptr || f->data[1] == nullptr || f->data[2] == nullptr) {
        av_frame_unref(header.frame);
        return nullptr;
    }
    for (int plane = 0; plane < 3; ++plane) {
        image.planes[plane] = f->data[plane];
        image.stride[plane] = f->linesize[plane];
    }
    ++d.pictures_out[n];
    return &image;
}

int32_t decode_video(Media_State& e, INET_VIDEO_STREAM_STRUCT_H& header, const uint8_t* data,
                     int32_t len) {
    INET_OUTPUT_IMAGE_STRUCT_H* image = decode(e, header, data, len);
    if (image == nullptr) return 0;
    show_Image(e, image->planes[0], image->planes[1], image->planes[2], image->stride[0],
               image->stride[1], image->width, image->height);
    // The picture is in the frame buffer now; its slot may go back to the
    // pool unless the decoder keeps it as a reference.
    av_frame_unref(header.frame);
    return 1;
}

void show_Image(Media_State& e, const uint8_t* Y, const uint8_t* U, const uint8_t* V,
                int32_t y_stride, int32_t uv_stride, int32_t width, int32_t height) {
    // A picture cut to a size its frame head wrongly claims would be shown
    // (and saved) as if it were right: it is left out instead.
    if (!Picture_Size_Agrees(e, width, height)) return;
    draw_in_screen(e, Y, U, V, y_stride, uv_stride, width, height);
}

int32_t display_video(Media_State& e, const uint8_t* data, int32_t len, int32_t n) {
    if (e.inet_decoder.arm.INet_Base_Buf == nullptr || data == nullptr || len <= 0) return 0;
    if (n < 0 || n >= kDecoderInstances) return 0;
    e.inet_decoder.h264_display_num = n;
    return decode_video(e, e.inet_decoder.stream[n], data, len);
}

}  // namespace vistrel
