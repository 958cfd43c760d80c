// The secondary channel at the recorder: a second connection from a client,
// beside its main one. Recorders that stream over it take exactly one stream
// request there (320 bytes: a packet head of kind 5 for sub-connection 1 with
// the client's user key, then a 256-byte "QVRT" head asking for "GVDO") and
// from then on send the units of the client's current view on it as a plain
// byte stream: frame heads, video and audio, no VIDO heads, each unit kind
// numbered modulo 1,024 in its frame head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/recorder.h"

namespace vistrel::sim {

constexpr size_t kStreamRequestSize = 320;

// Whether the first bytes of a connection are a secondary-channel head (sub-
// connection index 1); needs 64 bytes.
bool Is_Secondary_Head(const uint8_t* bytes, size_t n);

// Checks the stream request byte for byte. Returns "" when it is right, else
// what is wrong; *account is the index of the account whose key it carries.
std::string Check_Stream_Request(const uint8_t* bytes, size_t n,
                                 const std::vector<Account>& accounts, int* account);

// Numbers the units of one secondary-channel stream (video and audio count
// apart) and leaves out every n-th video unit when asked to.
class SecondaryStream {
public:
    explicit SecondaryStream(uint32_t drop_every) : drop_every_(drop_every) {}
    // Appends the unit, numbered, to `out`; a dropped unit still takes its
    // number, so the client sees the gap.
    void Add(const std::vector<uint8_t>& unit, bool audio, std::vector<uint8_t>& out);
    uint64_t Dropped() const { return dropped_; }

private:
    uint32_t drop_every_;
    uint32_t video_serial_ = 0, audio_serial_ = 0;
    uint64_t video_count_ = 0, dropped_ = 0;
};

}  // namespace vistrel::sim
