// Decoder memory: one block allocated at start-up from which libavcodec's
// picture planes are handed out through its get_buffer2 callback, so that
// decoding takes no picture memory per frame.
//
// Each decoder instance owns a fixed pool of picture slots in the block. A
// slot is handed out only while libavcodec holds no reference to it: it is
// taken when the decoder asks for a picture and given back by the free
// callback of the buffer that covers it, when the decoder's last reference
// (reference picture, output frame) goes. The pool is sized for what the
// decoder can hold at once with the client's own parameter sets (4 reference
// frames, the picture being decoded, the picture handed out, a spare), and each
// slot for the largest picture of level 3.0 (1,620 macroblocks) or the size
// given at start-up, whichever is larger.
#pragma once

#include <cstddef>
#include <cstdint>

struct AVCodecContext;
struct AVFrame;

namespace vistrel {

struct Media_State;

constexpr int kDecoderInstances = 2;
constexpr int kArmSlotsPerInstance = 10;
// The border around every plane, in pixels of the luma plane.
constexpr int32_t kArmPlaneBorder = 16;

struct ARM_STRUCT_H;

struct ARM_SLOT_STRUCT_H {
    uint8_t* base = nullptr;  // start of the slot inside the block
    int32_t in_use = 0;       // 1 from hand-out until libavcodec's last reference goes
    ARM_STRUCT_H* owner = nullptr;
    int32_t instance = 0;
    int32_t greyed = 0;  // filled with grey at its first hand-out
};

struct ARM_STRUCT_H {
    ARM_STRUCT_H() = default;
    ARM_STRUCT_H(const ARM_STRUCT_H&) = delete;
    ARM_STRUCT_H& operator=(const ARM_STRUCT_H&) = delete;
    ~ARM_STRUCT_H();

    uint8_t* INet_Base_Buf = nullptr;  // the one block, null before ARM_Init
    size_t block_size = 0;
    size_t slot_size = 0;  // bytes of one picture slot (three planes and borders)
    ARM_SLOT_STRUCT_H slots[kDecoderInstances][kArmSlotsPerInstance];

    // Statistics, for diagnostics, tests and benchmarks.
    uint64_t handed_out[kDecoderInstances] = {};
    uint64_t refused[kDecoderInstances] = {};  // no free slot, or a picture too large
    int32_t in_use[kDecoderInstances] = {};
    int32_t max_in_use[kDecoderInstances] = {};
    // Set when a hand-out failed for want of a free slot; the decoder drops
    // its references at the next key frame so the pool refills.
    int32_t exhausted[kDecoderInstances] = {};
};

// Allocates the block for both decoder instances, for pictures of at least
// width x height pixels. Returns 0, or -1 when the size is not positive or the
// block cannot be had. A second call keeps the existing block.
[[nodiscard]] int32_t ARM_Init(Media_State& e, int32_t width, int32_t height);
// Frees the block. Refused (-1) while libavcodec still holds one of its slots.
[[nodiscard]] int32_t Close_ARM(Media_State& e);
// True when `ptr` lies inside the block.
bool ARM_Owns(const ARM_STRUCT_H& arm, const uint8_t* ptr);

// The get_buffer2 callback of decoder instance `instance`: hands out the
// next free slot of that instance. `opaque` of
// the codec context points at the ARM_STRUCT_H; the instance number is kept
// with it (see Arm_Attach).
int Arm_Get_Buffer2(AVCodecContext* context, AVFrame* frame, int flags);
// Makes `context` take its pictures from instance `instance` of `arm`.
void Arm_Attach(ARM_STRUCT_H& arm, AVCodecContext* context, int32_t instance);

}  // namespace vistrel
