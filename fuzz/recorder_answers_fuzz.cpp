// Fuzz target for the recorder's answers: any bytes as if read from the main
// socket of a logged-in connection, landing in the receive buffer where the
// socket read puts them, and, for a recorder that streams over the secondary
// channel, bytes arriving on that channel's socket. The ticks that follow cut
// HTTP answers out of the buffer, decode their packets, dispatch the records
// to the services' read handlers (session, commands and settings records,
// named controls, titles, playback bar), deliver the video and audio bodies
// in order from the receive cache, and let the player assemble, decode and
// compose what arrives, the audio step fill its ring and, in a backup
// download, the movie writer write its file.
//
// The first byte of an input says how the rest arrives:
//   bit 0     the target puts right the check sum of every record it can find
//             (so that mutated bodies reach the read handlers instead of
//             stopping at the check sum);
//   bits 1-4  the size of the socket reads (0: all at once, n: pieces of
//             61 x n bytes, one a tick), so that answers split over reads are
//             parsed too;
//   bits 5-6  the use mode the connection is in (recorder_rig.h): live,
//             remote playback, backup download, setup;
//   bit 7     the recorder streams over the secondary channel: the next four
//             bytes (little-endian) give how many of the rest go to the main
//             socket; the bytes after those arrive on the secondary channel.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "recorder_rig.h"

namespace {

using namespace vistrel;
using fuzz::Recorder_Rig;
using fuzz::Scenario;

// Answers are parsed one a tick; after the last bytes, a quarter of a second
// of ticks lets the player pace and show the frames that arrived.
constexpr int kMaxTicks = 4096;
constexpr int kQuietTicks = 8;

constexpr uint8_t kRepairCheckSums = 0x01;
constexpr uint32_t kPieceShift = 1;
constexpr uint32_t kPieceMask = 0x0F;
constexpr uint32_t kScenarioShift = 5;
constexpr uint32_t kScenarioMask = 0x03;
constexpr uint8_t kSecondaryChannel = 0x80;
constexpr size_t kReadPiece = 61;  // a prime, so pieces cut answers at changing places

// Finds `text` in [from, size) of `data`; size when it is not there.
size_t Find(const uint8_t* data, size_t from, size_t size, const char* text) {
    const size_t n = std::strlen(text);
    for (size_t i = from; i + n <= size; ++i) {
        if (std::memcmp(data + i, text, n) == 0) return i;
    }
    return size;
}

// Writes the right check sum into every record of every answer that frames
// whole: the answers are cut as the client cuts them, but leniently, so that
// a damaged one only stops the repair.
void Repair_Check_Sums(uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size) {
        const size_t end = Find(data, at, size, "\r\n\r\n");
        if (end == size) return;
        const size_t field = Find(data, at, end, "Content-Length: ");
        if (field == end) return;
        uint64_t length = 0;
        for (size_t i = field + 16; i < end && data[i] != '\r' && length < size; ++i) {
            if (data[i] >= '0' && data[i] <= '9') length = length * 10 + (data[i] - '0');
        }
        const size_t body = end + 4;
        if (length > size - body) return;
        uint8_t* packet = data + body;
        if (length >= kPacketHeadSize) {
            const uint32_t total = get_u32le(packet);
            const size_t limit = total < length ? total : static_cast<size_t>(length);
            size_t r = kPacketHeadSize;
            while (r + kServiceHeadSize <= limit) {
                const uint32_t record = get_u32le(packet + r);
                if (record < kServiceHeadSize || record > limit - r) break;
                put_u32le(packet + r + 8, Record_Check_Sum(packet + r + kServiceHeadSize,
                                                           record - kServiceHeadSize));
                r += record;
            }
        }
        at = body + static_cast<size_t>(length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static Recorder_Rig rig;  // one engine for the whole process, as the client keeps its own
    static uint8_t* arriving = new uint8_t[kRcvBufSize];
    const uint8_t mode = data[0];
    ++data;
    --size;
    const bool secondary = (mode & kSecondaryChannel) != 0;
    size_t main_size = size;
    const uint8_t* second = nullptr;
    size_t second_size = 0;
    if (secondary) {
        if (size < 4) return 0;
        main_size = std::min<size_t>(get_u32le(data), size - 4);
        data += 4;
        size -= 4;
        second = data + main_size;
        second_size = size - main_size;
    }
    // No more than the receive buffer can ever take.
    main_size = std::min<size_t>(main_size, kRcvBufSize);
    std::memcpy(arriving, data, main_size);
    if ((mode & kRepairCheckSums) != 0) Repair_Check_Sums(arriving, main_size);
    const size_t pieces = (mode >> kPieceShift) & kPieceMask;
    rig.Reset(static_cast<Scenario>((mode >> kScenarioShift) & kScenarioMask), secondary);

    size_t sent = 0;
    size_t sent_second = 0;
    // Ticks run while bytes arrive or something in the client still moves
    // (the receive buffer shrinks, the player takes units), then a few more;
    // bytes that can never be taken (a full buffer nobody empties) end it too.
    int quiet = 0;
    for (int tick = 0; tick < kMaxTicks && quiet < kQuietTicks; ++tick) {
        // One socket read a tick on each socket: what has arrived, as far as
        // there is room.
        const size_t n = pieces == 0 ? main_size : kReadPiece * pieces;
        const size_t took = rig.Arrive_Main(arriving + sent, std::min(n, main_size - sent));
        sent += took;
        const size_t m = pieces == 0 ? second_size : kReadPiece * pieces;
        const size_t took_second =
            rig.Arrive_Secondary(second + sent_second, std::min(m, second_size - sent_second));
        sent_second += took_second;
        const uint32_t waiting = rig.Main_Waiting();
        const uint32_t read = rig.Video_Read();
        rig.Tick();
        const bool moved = took != 0 || took_second != 0 || rig.Main_Waiting() != waiting ||
                           rig.Video_Read() != read;
        quiet = moved ? 0 : quiet + 1;
    }
    rig.Finish();
    return 0;
}
