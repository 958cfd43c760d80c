// Stream units as a recorder sends them, for the seed programs: a frame head
// and the frame's bytes, padded to the unit's length in 64-byte blocks (as
// the secondary channel and the backup download carry them), H.264 frames of
// a small picture and audio units of 16-bit samples.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "h264_test_stream.h"
#include "media/frame_head.h"
#include "media/play_fixture.h"

namespace vistrel::fuzz_seeds {

namespace vt = vistrel::testing;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kRecordingStart = vt::kTestStamp;  // where the fuzz targets' backups start
constexpr uint32_t kAudioUnitBytes = 1088;            // 17 blocks: 512 samples after 64 bytes
constexpr uint32_t kRate = 500;                       // frame-rate code of 40 ms

// `s` with its payload padded so that head and payload fill whole blocks.
inline vt::Unit_Fields Padded(vt::Unit_Fields s) {
    const size_t unit = kFrameHeadSize + s.payload.size();
    s.payload.resize((unit + 63) / 64 * 64 - kFrameHeadSize, 0);
    return s;
}

// The rate word's serial (bits 22-31) rides above the 17-bit rate code.
inline uint32_t Rate_With_Serial(uint32_t serial) {
    return kRate | ((serial & 0x3FF) << 17);
}

// A unit without its VIDO head: frame head and padded payload.
inline Bytes Unit(const vt::Unit_Fields& s) {
    const Bytes body = vt::Body(Padded(s));
    return Bytes(body.begin() + kVidoHeadSize, body.end());
}

// The fields of frame `n` of a 25-frame stream of 176 x 144 from `stamp`.
inline vt::Unit_Fields Frame_Fields(const vt::Frame& frame, uint32_t n, uint32_t stamp,
                                    uint32_t stream_kind, bool key) {
    vt::Unit_Fields s;
    s.channel = 0;
    s.chan_seq = n + 1;
    s.sec = 100 + n / 25;
    s.frame_in_sec = n % 25;
    s.frame_no = n % 25;
    s.stamp = stamp + n / 25;
    s.width_mb = 11;
    s.height_mb = 9;
    s.camera = 0;
    s.picture_type = key ? kPictureKey : 1;
    s.stream_kind = stream_kind;
    s.rate_code = Rate_With_Serial(n + 1);
    s.payload = frame;
    return s;
}

// An audio unit of camera 0 at frame `n` of its second: a ramp of samples.
inline vt::Unit_Fields Audio_Fields(uint32_t n, uint32_t stamp, uint32_t stream_kind,
                                    uint32_t serial) {
    vt::Unit_Fields s;
    s.vido_kind = kVidoKindAudio;
    s.unit_kind = kUnitKindAudio;
    s.channel = 0;
    s.stamp = stamp + n / 25;
    s.frame_no = n % 25;
    s.camera = 0;
    s.stream_kind = stream_kind;
    s.rate_code = Rate_With_Serial(serial);
    s.payload.resize(kAudioUnitBytes - kFrameHeadSize);
    for (size_t i = 0; i < s.payload.size(); ++i) s.payload[i] = static_cast<uint8_t>(i * 3);
    return s;
}

// Whether an encoded frame is a key frame: its first NAL unit (behind its
// 4-byte length) is a parameter set or an IDR slice.
inline bool Key_Frame(const vt::Frame& frame) {
    if (frame.size() < 5) return false;
    const uint32_t nal = frame[4] & 0x1F;
    return nal == 7 || nal == 5;
}

// Frames of a small moving picture, a key frame every `keyint`.
inline std::vector<vt::Frame> Small_Frames(int count, int keyint) {
    vt::X264_Options options;
    options.width = 176;
    options.height = 144;
    options.keyint = keyint;
    return vt::X264_Stream(options, count);
}

// Writes `bytes` behind the byte `first` into DIR/NAME.
inline bool Write_Seed(const std::string& dir, const char* name, uint8_t first,
                       const Bytes& bytes) {
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fputc(first, f) == first &&
                    std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace vistrel::fuzz_seeds
