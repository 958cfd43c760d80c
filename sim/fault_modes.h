// Recorder failures as users meet them, injected into the answers of a
// working session: an answer cut off by a close, no answer at all, bytes
// that are no answer, a broken or oversized Content-Length, a status other
// than 200 OK, answers trickling in a byte at a time, wrong check sums, a
// wrong session number, login requests instead of answers, an answer larger
// than a client takes, an impossible channel count, and a backup download
// that goes silent while the connection stays up, or whose frame heads lie
// (a stamp 400 days out, a picture size, a sound unit's length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::sim {

enum class FaultKind {
    kNone,
    kCloseMidAnswer,     // half an answer, then the connection closes
    kStall,              // requests are taken but never answered
    kGarbage,            // bytes that are not an HTTP answer
    kOversizeLength,     // a Content-Length larger than any client buffer
    kMalformedLength,    // a Content-Length without digits
    kStatus,             // "HTTP/1.1 503 Service Unavailable" (or another status)
    kDrip,               // every answer one byte at a time, a millisecond apart
    kBadChecksum,        // every record's check sum off by one
    kWrongSession,       // answers for another session number
    kNewPeer,            // login requests (kind 0) where answers belong
    kOversizeBody,       // an answer of 400,000 bytes, Content-Length and all
    kChannels,           // the second connect reply reports `value` channels
    kBackupSilence,      // a backup download sends `value` units, then none while
                         // every answer still goes out
    kBackupStampJump,    // a backup's `value`-th picture is stamped 400 days later
    kBackupHugePicture,  // a backup's frame heads claim 4080 x 4080 pictures
    kBackupSoundLength,  // a backup's sound units claim four times their length
};

struct FaultMode {
    FaultKind kind = FaultKind::kNone;
    uint32_t value = 0;  // status code, channel count, or units before the silence
    uint32_t after = 0;  // answers served well before the fault starts
};

// Reads "NAME" or "NAME:VALUE" ("close-mid-answer", "status:503",
// "channels:17", "backup-silence:250"); false for an unknown name or a bad
// value.
bool Parse_Fault(const std::string& text, FaultMode* out);

// What to do with an answer under a fault.
struct FaultAction {
    bool send = true;          // false: the answer is held back for ever
    bool close_after = false;  // close the connection once it is written
    bool drip = false;         // write it one byte at a time
};

// Rewrites one finished answer (HTTP header and packet) for the fault. The
// login answer (kind 1) is left alone by the faults that are about records
// and sessions, so that they show after login.
FaultAction Apply_Fault(const FaultMode& fault, std::vector<uint8_t>& answer);

// The channel count the second connect reply reports.
uint32_t Fault_Channels(const FaultMode& fault, uint32_t channels);

// Whether a backup download that has sent `units` units goes silent.
bool Fault_Backup_Silent(const FaultMode& fault, uint64_t units);

// Rewrites one unit (frame head and data) of a backup download for the
// faults that lie in its frame head; `pictures` counts the pictures sent
// before this one.
void Fault_Backup_Unit(const FaultMode& fault, std::vector<uint8_t>& unit, bool sound,
                       uint64_t pictures);

}  // namespace vistrel::sim
