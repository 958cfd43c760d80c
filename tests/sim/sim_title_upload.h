// A client's title upload as the tests write it, from the byte tables: the
// 1,160-byte title data record, the four image sets filled with a pattern
// that differs in every byte, the title check sum, and the loop that answers
// the recorder's next-chunk requests until it asks for area 0.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sim_test_client.h"

namespace vistrel::sim::testing {

constexpr size_t kSetBytes[4] = {50176, 30976, 20736, 12544};
constexpr size_t kImageBytes[4] = {3136, 1936, 1296, 784};

struct Title_Upload_Data {
    std::vector<uint8_t> data = std::vector<uint8_t>(1160, 0);
    std::array<std::vector<uint8_t>, 4> sets;

    std::vector<uint8_t>& Area(uint32_t area) { return area == 16 ? data : sets[area - 1]; }
    // Stores the title check sum: byte sums of the record (its sum field
    // zero) and of the four sets.
    void Seal() {
        put32(data, 1144, 0);
        uint32_t sum = byte_sum(data.data(), data.size());
        for (const auto& s : sets) sum += byte_sum(s.data(), s.size());
        put32(data, 1144, sum);
    }
};

inline Title_Upload_Data Make_Upload(const std::vector<std::string>& titles, uint32_t seed = 1) {
    Title_Upload_Data u;
    for (size_t c = 0; c < titles.size() && c < 16; ++c)
        std::memcpy(u.data.data() + 4 + 64 * c, titles[c].data(), titles[c].size());
    std::memcpy(u.data.data() + 1060, "Liberation Sans", 15);
    put32(u.data, 1132, 60);
    uint32_t x = seed * 2654435761u;
    for (size_t s = 0; s < 4; ++s) {
        u.sets[s].resize(kSetBytes[s]);
        for (uint8_t& b : u.sets[s]) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(x >> 24);
        }
    }
    u.Seal();
    return u;
}

struct Sent_Chunk {
    uint32_t area, offset, length;
};

// The VDTT next-chunk request of an answer (operation 1, Read): area, offset
// and length; false when the answer holds none.
inline bool Chunk_Request(const Parsed_Answer& a, Sent_Chunk* out) {
    for (const Answer_Record* r : a.with_tag("VDTT")) {
        if (r->word(36) != 1 || r->word(40) != 0 || r->bytes.size() != 96) continue;
        *out = {r->word(44), r->word(64), r->word(68)};
        return true;
    }
    return false;
}

// Uploads u: area 16 from offset 0, then each chunk the recorder asks for,
// until it asks for area 0 (or 300 chunks). `spoil` may change a chunk's
// record before it is sent. Returns the chunks sent; *ended says whether the
// recorder asked for area 0.
inline std::vector<Sent_Chunk> Drive_Upload(
    Test_Client& client, Title_Upload_Data& u,
    const std::function<Parsed_Answer(const std::vector<uint8_t>&)>& exchange, bool* ended,
    const std::function<void(const Sent_Chunk&, std::vector<uint8_t>&)>& spoil = nullptr) {
    std::vector<Sent_Chunk> sent;
    Sent_Chunk next{16, 0, 1152};
    *ended = false;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t>& area = u.Area(next.area);
        uint32_t len =
            next.offset >= area.size()
                ? 0
                : std::min<uint32_t>(next.length, static_cast<uint32_t>(area.size() - next.offset));
        std::vector<uint8_t> rec =
            client.Vdtt_Write(0, next.area, next.offset, area.data() + next.offset, len);
        const Sent_Chunk c{next.area, next.offset, len};
        if (spoil) spoil(c, rec);
        sent.push_back(c);
        Parsed_Answer a = exchange(client.Head(5, rec));
        if (!Chunk_Request(a, &next)) return sent;
        if (next.area == 0) {
            *ended = true;
            return sent;
        }
    }
    return sent;
}

}  // namespace vistrel::sim::testing
