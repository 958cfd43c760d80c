// An engine with the transport, session, command, video data and player
// services started, and builders for the units a recorder sends: a VIDO head,
// a frame head and the frame's bytes, as one body.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/bytes.h"
#include "engine_fixture.h"
#include "media/frame_head.h"
#include "media/play_service.h"
#include "media/vido_cache.h"
#include "media/vido_command_service.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "services/icmd_command_service.h"
#include "services/inet_command_service.h"

namespace vistrel::testing {

constexpr uint32_t kTestSession = 0x1234;
constexpr uint32_t kTestStamp = 826'000'000;  // some day in 2026

struct Unit_Fields {
    // VIDO head
    uint32_t channel = 0;
    uint32_t chan_seq = 1;
    uint32_t interval_ms = 40;
    uint32_t ack_tag = 0;
    uint32_t cache_seq = 0;
    uint32_t sec = 0;
    uint32_t frame_in_sec = 0;
    uint32_t vido_kind = 0;
    uint32_t link_tag = 0;
    // frame head
    uint32_t marker = kFrameHeadMarker;
    uint32_t unit_kind = kUnitKindVideo;
    uint32_t stamp = kTestStamp;
    uint32_t frame_no = 0;
    uint8_t width_mb = 44;
    uint8_t height_mb = 36;
    uint32_t camera = 0;
    uint32_t picture_type = kPictureKey;
    uint32_t stream_kind = kStreamKindLive;
    uint32_t rate_code = 500;  // 40 ms
    uint32_t stamp_corr = 0;
    // the frame's bytes after the frame head
    std::vector<uint8_t> payload = std::vector<uint8_t>(64, 0xAB);
};

inline H_File_Head_rec_H Frame_Head_Of(const Unit_Fields& s, uint32_t unit_len) {
    H_File_Head_rec_H h;
    h.marker = s.marker;
    h.stamp = s.stamp;
    h.kind_word = (s.unit_kind << 30) | (s.frame_no & 0xFF);
    h.height_mb = s.height_mb;
    h.width_mb = s.width_mb;
    h.cam_byte = static_cast<uint8_t>(s.camera << 4);
    h.type_byte = static_cast<uint8_t>(s.picture_type << 4);
    h.len_word = ((unit_len + 63) / 64) << 16;
    h.stream_word = s.stream_kind << 29;
    h.rate_word = s.rate_code << 5;
    h.stamp_corr = s.stamp_corr;
    return h;
}

// One VIDO data body: 128-byte head, 32-byte frame head, payload.
inline std::vector<uint8_t> Body(const Unit_Fields& s) {
    const uint32_t unit_len = kFrameHeadSize + static_cast<uint32_t>(s.payload.size());
    std::vector<uint8_t> body(kVidoHeadSize + unit_len);
    VIDO_HEAD_STRUCT_H v;
    v.body_len = static_cast<uint32_t>(body.size());
    v.interval_ms = s.interval_ms;
    v.chan_seq = s.chan_seq;
    v.channel = s.channel;
    v.ack_tag = s.ack_tag;
    v.cache_seq = s.cache_seq;
    v.sec = s.sec;
    v.frame_in_sec = s.frame_in_sec;
    v.kind = s.vido_kind;
    v.link_tag = s.link_tag;
    Write_VIDO_Head(v, fixed_bytes<kVidoHeadSize>(body.data()));
    Write_FHead_Rec(Frame_Head_Of(s, unit_len),
                    fixed_bytes<kFrameHeadSize>(body.data() + kVidoHeadSize));
    std::copy(s.payload.begin(), s.payload.end(), body.begin() + kVidoHeadSize + kFrameHeadSize);
    return body;
}

struct PlayFixture : EngineFixture {
    PlayFixture() {
        ILAN_Init(e);
        INET_Init(e);
        ICMD_Init(e);
        VIDO_Init(e);
        PLAY_Init(e);
        Start_C_Time(e.clocks, time, 1);
        e.ilan_pivot[0].session_number = kTestSession;
        Set_Mach_Word(kMachVideoStdAt, 1);        // 25 frames per second
        Set_Mach_Word(kMachNumberedBodiesAt, 2);  // bodies carry their order number
    }

    void Set_Mach_Word(uint32_t offset, uint32_t value) {
        put_u32le(e.inet.INET_Mach_Type + offset, value);
    }
    ICMD_PIVOT_STRUCT_H& Command() { return e.icmd.icmd_pivot[0]; }
    PLAY_PIVOT_STRUCT_H& Player() { return e.play_pivot; }
    VIDO_INFO_STRUCT_H& Info() { return e.vido_pivot.info; }
    ILAN_RCV_CACHE_STRUCT_H& Cache() { return *e.ilan_pivot[0].rcv_cache; }

    // Appends a body to the player's video stream buffer, as the cache does.
    void Push(const std::vector<uint8_t>& body) {
        PLAY_LOOP_BUF_STRUCT_H& v = Player().video;
        ASSERT_EQ(add_Loop_Buf(body.data(), v.area.get(), uint32_t(body.size()), &v.write, &v.read,
                               v.size),
                  0);
    }
    void Push(const Unit_Fields& s) { Push(Body(s)); }
    uint32_t Video_Stored() {
        const PLAY_LOOP_BUF_STRUCT_H& v = Player().video;
        return get_Loop_Buf_Len(v.write, v.read, v.size);
    }
};

}  // namespace vistrel::testing
