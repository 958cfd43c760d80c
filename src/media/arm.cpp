#include "media/arm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
}

#include "media/media_state.h"

namespace vistrel {

namespace {

// Plane rows start on this boundary, and so does every plane pointer: the
// left border is widened to it, since libavcodec's SIMD code wants aligned rows.
constexpr size_t kArmAlign = 64;
// The largest frame size of level 3.0 in macroblocks, and the longest side
// that level allows (sqrt(8 x 1,620)).
constexpr int32_t kLevelMaxMbs = 1620;
constexpr int32_t kLevelMaxSideMbs = 113;
constexpr uint8_t kArmFill = 0x80;

size_t Align_Up(size_t value, size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Where the three planes of a picture go inside a slot.
struct Arm_Layout {
    size_t stride[3] = {};
    size_t plane_offset[3] = {};  // start of each plane, border included
    size_t data_offset[3] = {};   // first picture pixel of each plane
    size_t total = 0;
};

// Layout for a picture whose libavcodec-aligned size is width x height.
Arm_Layout Layout_For(size_t width, size_t height) {
    Arm_Layout layout;
    size_t offset = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const size_t shift = plane == 0 ? 0 : 1;
        const size_t w = (width + shift) >> shift;
        const size_t h = (height + shift) >> shift;
        const size_t border = static_cast<size_t>(kArmPlaneBorder) >> shift;
        const size_t left = Align_Up(border, kArmAlign);
        layout.stride[plane] = Align_Up(left + w + border, kArmAlign);
        layout.plane_offset[plane] = offset;
        layout.data_offset[plane] = offset + border * layout.stride[plane] + left;
        offset = Align_Up(offset + layout.stride[plane] * (h + 2 * border), kArmAlign);
    }
    layout.total = offset;
    return layout;
}

// The slot size for every picture shape the pool accepts: at most the larger
// of level 3.0's frame size and the start-up size, aligned as libavcodec asks
// for H.264 (width to 32, height to 32 plus two lines).
size_t Slot_Size_For(int32_t width, int32_t height) {
    const int32_t nominal_w_mb = (width + 15) / 16;
    const int32_t nominal_h_mb = (height + 15) / 16;
    const int32_t max_mbs = std::max(kLevelMaxMbs, nominal_w_mb * nominal_h_mb);
    const int32_t max_side = std::max({kLevelMaxSideMbs, nominal_w_mb, nominal_h_mb});
    size_t largest = 0;
    for (int32_t w_mb = 1; w_mb <= max_side; ++w_mb) {
        const int32_t h_mb = std::min(max_side, max_mbs / w_mb);
        if (h_mb < 1) break;
        const size_t w = Align_Up(static_cast<size_t>(w_mb) * 16, 32);
        const size_t h = Align_Up(static_cast<size_t>(h_mb) * 16, 32) + 2;
        largest = std::max(largest, Layout_For(w, h).total);
    }
    return Align_Up(largest, kArmAlign);
}

// The free callback of a slot's buffer: libavcodec's last reference is gone.
void Arm_Release_Slot(void* opaque, uint8_t* /*data*/) {
    auto* slot = static_cast<ARM_SLOT_STRUCT_H*>(opaque);
    if (slot->in_use == 0) return;
    slot->in_use = 0;
    --slot->owner->in_use[slot->instance];
}

// The lowest free slot: the decoder holds only a few pictures at a time, so
// the same few slots keep coming back and stay in the caches (going round all
// of them would sweep several megabytes through the caches for no gain).
ARM_SLOT_STRUCT_H* Take_Free_Slot(ARM_STRUCT_H& arm, int32_t instance) {
    for (int k = 0; k < kArmSlotsPerInstance; ++k) {
        ARM_SLOT_STRUCT_H& slot = arm.slots[instance][k];
        if (slot.in_use != 0) continue;
        slot.in_use = 1;
        // Grey once, at a slot's first use rather than for every picture:
        // libavcodec greys a picture itself while the stream has not
        // recovered (no key frame yet), which is the only time undecoded
        // areas could be shown. Slots never used (instance 1's) stay
        // untouched pages.
        if (slot.greyed == 0) {
            std::memset(slot.base, kArmFill, arm.slot_size);
            slot.greyed = 1;
        }
        ++arm.in_use[instance];
        arm.max_in_use[instance] = std::max(arm.max_in_use[instance], arm.in_use[instance]);
        return &slot;
    }
    return nullptr;
}

}  // namespace

ARM_STRUCT_H::~ARM_STRUCT_H() {
    std::free(INet_Base_Buf);
}

int32_t ARM_Init(Media_State& e, int32_t width, int32_t height) {
    ARM_STRUCT_H& arm = e.inet_decoder.arm;
    if (arm.INet_Base_Buf != nullptr) return 0;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return -1;
    const size_t slot_size = Slot_Size_For(width, height);
    const size_t block_size = slot_size * kArmSlotsPerInstance * kDecoderInstances;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(kArmAlign, block_size));
    if (block == nullptr) return -1;
    arm.INet_Base_Buf = block;
    arm.block_size = block_size;
    arm.slot_size = slot_size;
    for (int d = 0; d < kDecoderInstances; ++d) {
        for (int k = 0; k < kArmSlotsPerInstance; ++k) {
            ARM_SLOT_STRUCT_H& slot = arm.slots[d][k];
            slot.base = block + (static_cast<size_t>(d) * kArmSlotsPerInstance + k) * slot_size;
            slot.in_use = 0;
            slot.owner = &arm;
            slot.instance = d;
        }
        arm.in_use[d] = 0;
    }
    return 0;
}

int32_t Close_ARM(Media_State& e) {
    ARM_STRUCT_H& arm = e.inet_decoder.arm;
    if (arm.INet_Base_Buf == nullptr) return 0;
    for (int d = 0; d < kDecoderInstances; ++d) {
        if (arm.in_use[d] != 0) return -1;
    }
    std::free(arm.INet_Base_Buf);
    arm.INet_Base_Buf = nullptr;
    arm.block_size = 0;
    arm.slot_size = 0;
    return 0;
}

bool ARM_Owns(const ARM_STRUCT_H& arm, const uint8_t* ptr) {
    if (arm.INet_Base_Buf == nullptr || ptr == nullptr) return false;
    const auto p = reinterpret_cast<uintptr_t>(ptr);
    const auto begin = reinterpret_cast<uintptr_t>(arm.INet_Base_Buf);
    return p >= begin && p < begin + arm.block_size;
}

void Arm_Attach(ARM_STRUCT_H& arm, AVCodecContext* context, int32_t instance) {
    for (ARM_SLOT_STRUCT_H& slot : arm.slots[instance]) {
        slot.owner = &arm;
        slot.instance = instance;
    }
    context->opaque = &arm.slots[instance][0];
    context->get_buffer2 = Arm_Get_Buffer2;
}

int Arm_Get_Buffer2(AVCodecContext* context, AVFrame* frame, int /*flags*/) {
    auto* first = static_cast<ARM_SLOT_STRUCT_H*>(context->opaque);
    if (first == nullptr || first->owner == nullptr) return AVERROR(EINVAL);
    ARM_STRUCT_H& arm = *first->owner;
    const int32_t d = first->instance;
    if (arm.INet_Base_Buf == nullptr ||
        (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) ||
        av_image_check_size2(frame->width, frame->height, INT64_MAX, AV_PIX_FMT_YUV420P, 0,
                             context) < 0) {
        ++arm.refused[d];
        return AVERROR(EINVAL);
    }
    int w = frame->width;
    int h = frame->height;
    int linesize_align[AV_NUM_DATA_POINTERS];
    avcodec_align_dimensions2(context, &w, &h, linesize_align);
    const Arm_Layout layout = Layout_For(static_cast<size_t>(w), static_cast<size_t>(h));
    if (layout.total > arm.slot_size) {
        ++arm.refused[d];
        return AVERROR(EINVAL);
    }
    ARM_SLOT_STRUCT_H* slot = Take_Free_Slot(arm, d);
    if (slot == nullptr) {
        ++arm.refused[d];
        arm.exhausted[d] = 1;
        return AVERROR(ENOMEM);
    }
    // av_buffer_create only records the slot; the bytes stay in the block.
    frame->buf[0] =
        av_buffer_create(slot->base, static_cast<size_t>(arm.slot_size), Arm_Release_Slot, slot, 0);
    if (frame->buf[0] == nullptr) {
        Arm_Release_Slot(slot, nullptr);
        ++arm.refused[d];
        return AVERROR(ENOMEM);
    }
    for (int plane = 0; plane < 3; ++plane) {
        frame->data[plane] = slot->base + layout.data_offset[plane];
        frame->linesize[plane] = static_cast<int>(layout.stride[plane]);
    }
    frame->extended_data = frame->data;
    ++arm.handed_out[d];
    return 0;
}

}  // namespace vistrel
