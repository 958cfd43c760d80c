/*
 * Turns a fault named in text into a FaultMode and then bends outgoing bytes to match it.
 * Apply_Fault edits a finished answer in place and tells the sender, through FaultAction, whether
 * to hold, drip or close. The channel and backup kinds pass through it unchanged, because the
 * Fault_ functions serve them. Nothing here keeps state: the caller passes in the counts of units
 * and pictures that decide when a backup fault sets in.
 */
#include "sim/fault_modes.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sim/wire.h"

namespace vistrel::sim {
namespace {

constexpr size_t kOversizeBody = 400000;
constexpr size_t kGarbageBytes = 1200;

struct Name {
    const char* text;
    FaultKind kind;
    bool takes_value;
};

constexpr Name kNames[] = {
    {"close-mid-answer", FaultKind::kCloseMidAnswer, false},
    {"stall", FaultKind::kStall, false},
    {"garbage", FaultKind::kGarbage, false},
    {"oversize-length", FaultKind::kOversizeLength, false},
    {"malformed-length", FaultKind::kMalformedLength, false},
    {"status", FaultKind::kStatus, true},
    {"drip", FaultKind::kDrip, false},
    {"bad-checksum", FaultKind::kBadChecksum, false},
    {"wrong-session", FaultKind::kWrongSession, false},
    {"new-peer", FaultKind::kNewPeer, false},
    {"oversize-body", FaultKind::kOversizeBody, false},
    {"channels", FaultKind::kChannels, true},
    {"backup-silence", FaultKind::kBackupSilence, true},
    {"backup-stamp-jump", FaultKind::kBackupStampJump, true},
    {"backup-huge-picture", FaultKind::kBackupHugePicture, false},
    {"backup-sound-length", FaultKind::kBackupSoundLength, false},
};

// Where the packet starts: behind the first empty line of the HTTP header.
size_t Packet_Start(const std::vector<uint8_t>& answer) {
    std::string_view text(reinterpret_cast<const char*>(answer.data()), answer.size());
    size_t end = text.find("\r\n\r\n");
    // Without an empty line the whole answer counts as header, so the packet is empty and the size
    // check in Apply_Fault keeps the record and session faults off it.
    return end == std::string_view::npos ? answer.size() : end + 4;
}

// The answer with its header replaced by `header`.
void Replace_Header(std::vector<uint8_t>& answer, const std::string& header) {
    const size_t start = Packet_Start(answer);
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), answer.begin() + static_cast<std::ptrdiff_t>(start), answer.end());
    answer.swap(out);
}

std::string Header_With(const std::string& status, const std::string& length) {
    return status + "\r\nServer: vistrel-recorder\r\nContent-Length: " + length + "\r\n\r\n";
}

// Walks the records by their own length words. The caller must have checked that a whole packet
// head is present, or the unsigned subtraction in the loop could wrap.
void Spoil_Checksums(std::vector<uint8_t>& answer, size_t packet) {
    size_t at = packet + kPacketHeadSize;
    while (answer.size() - at >= kRecordHeadSize) {
        uint8_t* r = answer.data() + at;
        const uint32_t length = rd32(r);
        // A length of 0 would hold the walk on one record for ever, and one past the end would
        // carry it out of the buffer.
        if (length < kRecordHeadSize || length > answer.size() - at) return;
        wr32(r + 8, rd32(r + 8) + 1);
        at += length;
    }
}

}  // namespace

bool Parse_Fault(const std::string& text, FaultMode* out) {
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    for (const Name& n : kNames) {
        if (name != n.text) continue;
        // Filled apart from *out, so a refused text leaves the caller's value alone. Success
        // overwrites all of *out, which puts `after` back to 0.
        FaultMode f;
        f.kind = n.kind;
        if (n.kind == FaultKind::kStatus) f.value = 503;
        if (colon != std::string::npos) {
            if (!n.takes_value) return false;
            char* end = nullptr;
            const long v = std::strtol(text.c_str() + colon + 1, &end, 10);
            // Refuses "status:" (no digits) and "status:503x" (text left over). A small negative
            // number passes here and wraps in the cast: -1 becomes 4294967295, which the limits
            // below refuse for a silence or a status.
            if (end == text.c_str() + colon + 1 || *end != '\0' || v < -2147483648L ||
                v > 4294967295L) {
                return false;
            }
            f.value = static_cast<uint32_t>(v);
        } else if (n.kind == FaultKind::kChannels || n.kind == FaultKind::kBackupSilence) {
            return false;
        }
        if (f.kind == FaultKind::kBackupSilence && f.value > 0x7FFFFFFFu) return false;
        if (f.kind == FaultKind::kStatus && (f.value < 100 || f.value > 999 || f.value == 200)) {
            return false;
        }
        *out = f;
        return true;
    }
    return false;
}

FaultAction Apply_Fault(const FaultMode& fault, std::vector<uint8_t>& answer) {
    FaultAction action;
    const size_t packet = Packet_Start(answer);
    // Packet_Start never returns more than the size, so this cannot wrap. The kind word is read
    // only once the head is known to be there.
    const bool has_head = answer.size() - packet >= kPacketHeadSize;
    const bool login_answer = has_head && rd32(answer.data() + packet + 8) == kKindLoginAnswer;
    switch (fault.kind) {
        case FaultKind::kNone:
        case FaultKind::kChannels:
        case FaultKind::kBackupSilence:
        case FaultKind::kBackupStampJump:
        case FaultKind::kBackupHugePicture:
        case FaultKind::kBackupSoundLength:
            break;
        case FaultKind::kCloseMidAnswer:
            // The header stays whole and only the packet is halved: 300 bytes of packet leave 150.
            answer.resize(packet + (answer.size() - packet) / 2);
            action.close_after = true;
            break;
        case FaultKind::kStall:
            action.send = false;
            break;
        case FaultKind::kGarbage:
            answer.assign(kGarbageBytes, 0);
            for (size_t i = 0; i < answer.size(); ++i) {
                answer[i] = static_cast<uint8_t>((i * 131 + 7) & 0xFF);
            }
            answer[0] = 0x17;  // never the start of "HTTP"
            break;
        case FaultKind::kOversizeLength:
            Replace_Header(answer, Header_With("HTTP/1.1 200 OK", "99999999999"));
            break;
        case FaultKind::kMalformedLength:
            Replace_Header(answer, Header_With("HTTP/1.1 200 OK", "twelve"));
            break;
        case FaultKind::kStatus:
            // The length is worked out before Replace_Header runs, while `packet` still fits the
            // old header; afterwards that offset is stale.
            Replace_Header(answer,
                           Header_With("HTTP/1.1 " + std::to_string(fault.value) +
                                           (fault.value == 503 ? " Service Unavailable" : " Error"),
                                       std::to_string(answer.size() - packet)));
            break;
        case FaultKind::kDrip:
            action.drip = true;
            break;
        case FaultKind::kBadChecksum:
            if (has_head && !login_answer) Spoil_Checksums(answer, packet);
            break;
        case FaultKind::kWrongSession:
            if (has_head && !login_answer) {
                uint8_t* session = answer.data() + packet + 12;
                wr32(session, rd32(session) + 7919);
            }
            break;
        case FaultKind::kNewPeer:
            if (has_head && !login_answer) wr32(answer.data() + packet + 8, kKindLogin);
            break;
        case FaultKind::kOversizeBody: {
            if (!has_head || login_answer) break;
            std::vector<uint8_t> body(answer.begin() + static_cast<std::ptrdiff_t>(packet),
                                      answer.end());
            body.resize(kOversizeBody, 0);
            // Zeros now pad the old packet bytes. The packet's first word and the new
            // Content-Length must both say 400000 for the two to agree.
            wr32(body.data(), static_cast<uint32_t>(body.size()));
            const std::string header = Http_Header(body.size());
            answer.assign(header.begin(), header.end());
            answer.insert(answer.end(), body.begin(), body.end());
            break;
        }
    }
    return action;
}

uint32_t Fault_Channels(const FaultMode& fault, uint32_t channels) {
    return fault.kind == FaultKind::kChannels ? fault.value : channels;
}

bool Fault_Backup_Silent(const FaultMode& fault, uint64_t units) {
    // With a value of 250, counts 0 to 249 still send and 250 goes silent; a value of 0 is silent
    // from the start.
    return fault.kind == FaultKind::kBackupSilence && units >= fault.value;
}

void Fault_Backup_Unit(const FaultMode& fault, std::vector<uint8_t>& unit, bool sound,
                       uint64_t pictures) {
    if (unit.size() < 32) return;
    uint8_t* h = unit.data();
    switch (fault.kind) {
        case FaultKind::kBackupStampJump:
            // `pictures` excludes the present one, so a value of 3 hits when it is 2. That one
            // picture moves by 34,560,000 seconds.
            if (!sound && pictures + 1 == fault.value) wr32(h + 0x04, rd32(h + 0x04) + 400 * 86400);
            break;
        case FaultKind::kBackupHugePicture:
            // Both bytes count blocks of 16 pixels: 255 * 16 = 4080.
            if (!sound) h[0x0c] = h[0x0d] = 255;
            break;
        case FaultKind::kBackupSoundLength:
            // The length sits in the upper 16 bits and the lower half must survive: 160 there
            // becomes 640.
            if (sound)
                wr32(h + 0x10, (rd32(h + 0x10) & 0xFFFF) | ((rd32(h + 0x10) >> 16) * 4) << 16);
            break;
        default:
            break;
    }
}

}  // namespace vistrel::sim
