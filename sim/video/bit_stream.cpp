/*
 * Moves H.264 syntax between packed bits and numbers. Reader and writer each keep a bit cursor and
 * a failure flag that is never cleared, so a run of fields can be handled first and Ok() asked
 * once. Emulation bytes have to be removed before parsing and put back after writing, since the
 * bit classes know nothing of them.
 */
#include "sim/video/bit_stream.h"

namespace vistrel::sim {

uint32_t Bit_Reader::Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t bit = 0;
        if (pos_ < size_bits_) {
            bit = (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u;
            ++pos_;
        } else {
            overrun_ = true;
        }
        v = (v << 1) | bit;
    }
    return v;
}

// Counts leading zeros, then reads as many bits again: 00101 has two, giving 3 + 1 = 4. The limit
// of 31 keeps the shift below 32 bits, and the overrun test ends the loop when the data runs out
// in zeros.
uint32_t Bit_Reader::Ue() {
    int zeros = 0;
    while (!Bit()) {
        if (++zeros > 31 || overrun_) {
            overrun_ = true;
            return 0;
        }
    }
    if (zeros == 0) return 0;
    return ((1u << zeros) - 1) + Bits(zeros);
}

// Codes 1, 2, 3, 4 stand for 1, -1, 2, -2.
int32_t Bit_Reader::Se() {
    uint32_t k = Ue();
    if (k & 1u) return static_cast<int32_t>((k + 1) / 2);
    return -static_cast<int32_t>(k / 2);
}

// Writes all n bits or none; the position stays put on overflow.
void Bit_Writer::Bits(uint32_t value, int n) {
    if (pos_ + static_cast<size_t>(n) > capacity_bits_) {
        overflow_ = true;
        return;
    }
    // Fill the current byte as far as it goes, a fresh byte starting cleared.
    while (n > 0) {
        const int used = static_cast<int>(pos_ & 7);
        const int room = 8 - used;
        const int take = n < room ? n : room;
        const uint32_t chunk = (value >> (n - take)) & ((1u << take) - 1u);
        uint8_t& byte = data_[pos_ >> 3];
        // Clearing here lets the caller pass a buffer with old contents.
        if (used == 0) byte = 0;
        byte = static_cast<uint8_t>(byte | (chunk << (room - take)));
        pos_ += static_cast<size_t>(take);
        n -= take;
    }
}

void Bit_Writer::Ue(uint32_t value) {
    // codeNum k is written as (bits of k + 1) with as many leading zeros as
    // it has bits after the first.
    const uint64_t k1 = uint64_t{value} + 1;
    int len = 0;
    while ((k1 >> len) > 1) ++len;
    // Value 4 becomes 00 and then 101. Value 0xFFFFFFFF makes k1 need 33 bits, hence the separate
    // top bit.
    Bits(0, len);
    Bits(static_cast<uint32_t>(k1 >> 32), len >= 32 ? 1 : 0);
    Bits(static_cast<uint32_t>(k1), len >= 32 ? 32 : len + 1);
}

void Bit_Writer::Se(int32_t value) {
    const uint32_t k = value > 0 ? 2u * static_cast<uint32_t>(value) - 1
                                 : 2u * static_cast<uint32_t>(-int64_t{value});
    Ue(k);
}

void Bit_Writer::Copy(const uint8_t* src, size_t from_bit, size_t to_bit) {
    size_t p = from_bit;
    // Bring the source to a byte boundary, then move whole bytes.
    while (p < to_bit && (p & 7) != 0) {
        Bits((src[p >> 3] >> (7 - (p & 7))) & 1u, 1);
        ++p;
    }
    while (p + 8 <= to_bit) {
        Bits(src[p >> 3], 8);
        p += 8;
    }
    while (p < to_bit) {
        Bits((src[p >> 3] >> (7 - (p & 7))) & 1u, 1);
        ++p;
    }
}

// At a byte boundary this adds a whole byte, 0x80.
void Bit_Writer::Trailing_Bits() {
    Bits(1, 1);
    while ((pos_ & 7) != 0 && !overflow_) Bits(0, 1);
}

size_t Nal_To_Rbsp(const uint8_t* nal, size_t size, uint8_t* rbsp, size_t capacity) {
    size_t out = 0;
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = nal[i];
        if (zeros >= 2 && b == 0x03) {
            zeros = 0;  // an emulation-prevention byte: dropped
            continue;
        }
        if (out >= capacity) return 0;
        rbsp[out++] = b;
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

// The count restarts at the inserted 03, so 00 00 00 00 becomes 00 00 03 00 00. The output can
// grow by half.
size_t Rbsp_To_Nal(const uint8_t* rbsp, size_t size, uint8_t* nal, size_t capacity) {
    size_t out = 0;
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = rbsp[i];
        if (zeros >= 2 && b <= 0x03) {
            if (out >= capacity) return 0;
            nal[out++] = 0x03;
            zeros = 0;
        }
        if (out >= capacity) return 0;
        nal[out++] = b;
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Trailing zero bytes are skipped: a last nonzero byte 0x50 at index 2 gives 16 + 3 = 19.
size_t Rbsp_Stop_Bit(const uint8_t* rbsp, size_t size) {
    for (size_t i = size; i-- > 0;) {
        if (rbsp[i] == 0) continue;
        int bit = 0;
        while (((rbsp[i] >> bit) & 1u) == 0) ++bit;
        return i * 8 + static_cast<size_t>(7 - bit);
    }
    return size * 8;
}

}  // namespace vistrel::sim
