// The recorder as a strict judge of what a client sends: every request packet
// and every service record in it is checked against the byte tables of the
// client's side of the wire, and every breach is reported as one protocol
// error. The session acts on a request as before; the judge only tells.
//
// What a client must not do: send a head of a kind other than 0 (login) or 5
// (records), a login with a payload, a payload over 1,280 bytes, a record cut
// off at the end of its payload, a connection or sub-connection index other
// than 0, a request while the answer to its previous one is still on its way,
// ICMD packets whose sequence numbers skip or repeat, connect bodies other
// than the two fixed ones, records of a wrong length or check sum, or VDTT
// records out of shape (sim/vdtt_answers.h; the session reports the chunks
// of an upload that are not the ones it asked for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "sim/records.h"
#include "sim/wire.h"

namespace vistrel::sim {

class ProtocolJudge {
public:
    // Largest payload a client may put behind one packet head.
    static constexpr size_t kMaxPayload = 1280;
    // The client's answer time-out: after this long without a byte of the
    // answer it may send again.
    static constexpr int64_t kAnswerTimeoutMs = 60000;

    // Called once per protocol error with its description.
    using Sink = std::function<void(const std::string&)>;
    explicit ProtocolJudge(Sink sink) : sink_(std::move(sink)) {}

    // A request arrived while `unsent` bytes of earlier answers were not yet
    // written (`started`: some of them were), the oldest queued `waited_ms`
    // ago.
    void Check_Request_Timing(size_t unsent, bool started, int64_t waited_ms);
    // The 64-byte head and the framing of the payload behind it.
    void Check_Packet(const uint8_t* packet, size_t n);
    // One record of a logged-in session's payload.
    void Check_Record(const RecordView& rec, uint32_t session);
    // A new login: the client's ICMD numbering may go on from anywhere.
    void Restart() { icmd_seen_ = false; }

    // Something the session itself found wrong with the request.
    void Report(const std::string& what);
    uint64_t Errors() const { return errors_; }

private:
    void Check_Inet(const ServiceRecord& r);
    void Check_Icmd(const ServiceRecord& r);
    void Check_Setup_Body(const ServiceRecord& r);
    void Check_Vido(const ServiceRecord& r);
    void Check_Ictl(const ServiceRecord& r);

    Sink sink_;
    uint64_t errors_ = 0;
    bool icmd_seen_ = false;
    uint32_t icmd_seq_ = 0;
};

// The two connect bodies every client sends, byte for byte.
void Fill_First_Connect(uint8_t* body);
void Fill_Second_Connect(uint8_t* body);

}  // namespace vistrel::sim
