// Bit-level reading and writing of H.264 syntax (RBSP), and the conversion
// between a NAL unit's payload and its RBSP (emulation-prevention bytes).
// The recorder's own code: nothing here is shared with the client.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel::sim {

// Reads bits most significant first from an RBSP. Reads past the end yield
// zero bits and set the overrun flag, so a truncated header is detected by
// checking Ok() once after parsing.
class Bit_Reader {
public:
    Bit_Reader(const uint8_t* data, size_t size) : data_(data), size_bits_(size * 8) {}

    uint32_t Bits(int n);  // n from 0 to 32
    bool Bit() { return Bits(1) != 0; }
    uint32_t Ue();  // unsigned Exp-Golomb; codes longer than 32 bits fail
    int32_t Se();   // signed Exp-Golomb
    size_t Position() const { return pos_; }
    size_t Size_Bits() const { return size_bits_; }
    bool Ok() const { return !overrun_; }

private:
    const uint8_t* data_;
    size_t size_bits_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

// Writes bits most significant first into a fixed buffer. Writing past the
// capacity sets the overflow flag and drops the bits.
class Bit_Writer {
public:
    Bit_Writer(uint8_t* data, size_t capacity) : data_(data), capacity_bits_(capacity * 8) {}

    void Bits(uint32_t value, int n);  // the low n bits of value, n from 0 to 32
    void Bit(bool b) { Bits(b ? 1u : 0u, 1); }
    void Ue(uint32_t value);
    void Se(int32_t value);
    // Copies bits [from, to) of an RBSP.
    void Copy(const uint8_t* src, size_t from_bit, size_t to_bit);
    // rbsp_trailing_bits: a one bit, then zero bits to the byte boundary.
    void Trailing_Bits();
    size_t Position() const { return pos_; }
    size_t Bytes() const { return (pos_ + 7) / 8; }
    bool Ok() const { return !overflow_; }

private:
    uint8_t* data_;
    size_t capacity_bits_;
    size_t pos_ = 0;
    bool overflow_ = false;
};

// Removes emulation-prevention bytes (the 03 of 00 00 03) from a NAL payload.
// Returns the RBSP length, or 0 when it would not fit in capacity.
size_t Nal_To_Rbsp(const uint8_t* nal, size_t size, uint8_t* rbsp, size_t capacity);
// Inserts emulation-prevention bytes so that no 00 00 0x (x <= 3) appears.
// Returns the payload length, or 0 when it would not fit in capacity.
size_t Rbsp_To_Nal(const uint8_t* rbsp, size_t size, uint8_t* nal, size_t capacity);

// Bit position of the rbsp_stop_one_bit (the last one bit), or size x 8 when
// the RBSP holds no one bit.
size_t Rbsp_Stop_Bit(const uint8_t* rbsp, size_t size);

}  // namespace vistrel::sim
