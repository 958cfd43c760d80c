/*
 * Recognises and checks the single request that opens a secondary channel, then numbers the units
 * sent over it. Check_Stream_Request goes through the packet head, the user key and the QVRT head
 * in turn and stops at the first mismatch. SecondaryStream keeps separate running numbers for
 * video and audio and stamps them into the copies it appends.
 */
#include "sim/secondary_channel.h"

#include <cstring>

#include "sim/user_key.h"
#include "sim/wire.h"

namespace vistrel::sim {

namespace {

bool Zero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

}  // namespace

bool Is_Secondary_Head(const uint8_t* bytes, size_t n) {
    return n >= 64 && rd32(bytes + 4) == Tag("QNLP") && rd32(bytes + 56) == 1;
}

std::string Check_Stream_Request(const uint8_t* p, size_t n, const std::vector<Account>& accounts,
                                 int* account) {
    // Has to come first: the fixed offsets below rely on all 320 bytes being there.
    if (n != kStreamRequestSize) return "stream request of " + std::to_string(n) + " bytes";
    if (rd32(p) != kStreamRequestSize) return "stream request total length not 320";
    if (rd32(p + 4) != Tag("QNLP")) return "stream request without QNLP magic";
    if (rd32(p + 8) != 5) return "stream request not of kind 5";
    if (rd32(p + 12) != 0) return "stream request with a session number";
    if (rd32(p + 48) != 0 || rd32(p + 52) != 0 || rd32(p + 60) != 0) {
        return "stream request head with stray words";
    }
    if (rd32(p + 56) != 1) return "stream request not for sub-connection 1";
    const uint8_t* key = p + 16;
    const size_t key_len = strnlen(reinterpret_cast<const char*>(key), 32);
    // A length of 32 means the field has no NUL; otherwise everything after the text must be zero
    // too.
    if (key_len == 32 || !Zero(key + key_len, 32 - key_len)) {
        return "stream request user key not NUL-terminated and zero-filled";
    }
    const std::string text(reinterpret_cast<const char*>(key), key_len);
    *account = -1;
    // The first matching account wins. *account stays set if a later check fails, so callers must
    // go by the returned text.
    for (size_t i = 0; i < accounts.size(); ++i) {
        if (Check_User_Key(text, accounts[i].id, accounts[i].password)) {
            *account = static_cast<int>(i);
            break;
        }
    }
    if (*account < 0) return "stream request with a user key of no account";
    const uint8_t* q = p + 64;
    if (rd32(q) != 256) return "QVRT head length not 256";
    if (rd32(q + 4) != Tag("QVRT")) return "QVRT head without its tag";
    uint32_t sum = 0;
    // Sums single bytes from offset 32 on, leaving out the length, tag, check sum and reserved
    // bytes.
    for (size_t i = 32; i < 256; ++i) sum += q[i];
    if (rd32(q + 8) != sum) return "QVRT head check sum wrong";
    if (!Zero(q + 12, 20)) return "QVRT head reserved bytes not zero";
    if (rd32(q + 32) != Tag("GVDO")) return "QVRT request code not GVDO";
    if (!Zero(q + 36, 220)) return "QVRT head body not zero";
    return "";
}

void SecondaryStream::Add(const std::vector<uint8_t>& unit, bool audio, std::vector<uint8_t>& out) {
    if (unit.size() < 32) return;
    uint32_t& serial = audio ? audio_serial_ : video_serial_;
    // Counts up before use, so the first unit is number 1 and 1023 is followed by 0.
    serial = (serial + 1) % 1024;
    // With drop_every_ 3, video units 3, 6 and 9 are left out and the client sees 1, 2, 4, 5, 7.
    if (!audio && drop_every_ != 0 && ++video_count_ % drop_every_ == 0) {
        ++dropped_;
        return;
    }
    // Kept as an offset because the insert may move the buffer.
    const size_t at = out.size();
    out.insert(out.end(), unit.begin(), unit.end());
    // The serial number lives in bits 22-31 of the rate word.
    uint8_t* head = out.data() + at;
    // Keeps the low 22 bits of the word; the modulo above makes the serial fit the ten bits left.
    wr32(head + 0x18, (rd32(head + 0x18) & 0x3FFFFFu) | serial << 22);
}

}  // namespace vistrel::sim
