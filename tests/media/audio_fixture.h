// The player's fixture with the audio path set up: the ring allocated, sound
// switched on, the view published; builders for audio units of 16-bit
// little-endian samples.
#pragma once

#include <vector>

#include "media/Trumpet.h"
#include "media/audio_output.h"
#include "media/audio_service.h"
#include "media/media_state.h"
#include "play_fixture.h"

namespace vistrel::testing {

// An audio unit of `samples` 16-bit samples whose high bytes are `high`
// (then 32 bytes of padding, so that the unit is 64 + 2 x samples bytes).
inline Unit_Fields Audio_Unit(uint32_t camera, uint32_t samples, uint8_t high = 0x40) {
    Unit_Fields u;
    u.vido_kind = kVidoKindAudio;
    u.unit_kind = kUnitKindAudio;
    u.channel = camera;
    u.camera = camera;
    u.width_mb = 0;
    u.height_mb = 0;
    u.payload.assign(2 * samples + 32, 0);
    for (uint32_t i = 0; i < samples; ++i) {
        u.payload[2 * i] = static_cast<uint8_t>(i);
        u.payload[2 * i + 1] = high;
    }
    return u;
}

struct AudioFixture : PlayFixture {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;

    AudioFixture() {
        DirectSound_Init(e);
        a.on = 1;
        Command().live_block.split_mode = 0;
        Command().live_block.channel = 1;
        Audio_Publish_View(e);
    }
    void Publish() { Audio_Publish_View(e); }
    void Push_Audio(const Unit_Fields& u) {
        const std::vector<uint8_t> body = Body(u);
        ASSERT_EQ(Audio_Stream_Append(e, body.data(), uint32_t(body.size()), false), 0);
    }
    int Step() { return Audio_Thread_Step(e, Player()); }
    uint32_t Ring_Len() const { return (a.write - a.read + a.size) % a.size; }
    uint32_t Stream_Len() { return Audio_Stream_Len(e); }
};

}  // namespace vistrel::testing
