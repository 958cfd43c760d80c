// Little-endian (wire) and big-endian (movie file) integer access, and a
// bounds-checked reader whose reads succeed whole or not at all, so a short
// packet can never be over-read. Received bytes are never cast onto structs.
//
// Fixed records are read and written by a Read_/Write_ pair of their own that
// takes the record's bytes as a fixed-size span and names every field's
// offset; the field accessors below check at compile time that each field
// lies inside the record. Variable-length walks go through ByteReader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace vistrel {

inline uint16_t get_u16le(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t get_u32le(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline int32_t get_i32le(const uint8_t* p) {
    return static_cast<int32_t>(get_u32le(p));
}
inline void put_u16le(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_u32le(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint16_t get_u16be(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t get_u32be(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline void put_u16be(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void put_u32be(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The `N` bytes from `p` on as a fixed-size span, the argument of a record's
// Read_ or Write_ function. The caller has made sure that they are there.
template <size_t N>
std::span<const uint8_t, N> fixed_bytes(const uint8_t* p) {
    return std::span<const uint8_t, N>(p, N);
}
template <size_t N>
std::span<uint8_t, N> fixed_bytes(uint8_t* p) {
    return std::span<uint8_t, N>(p, N);
}

// Fields of a fixed record at offset `At`: a field that would pass the
// record's end does not compile.
template <size_t At, size_t N>
uint32_t get_u32le(std::span<const uint8_t, N> record) {
    static_assert(At + 4 <= N, "field outside the record");
    return get_u32le(record.data() + At);
}
template <size_t At, size_t N>
void put_u32le(std::span<uint8_t, N> record, uint32_t v) {
    static_assert(At + 4 <= N, "field outside the record");
    put_u32le(record.data() + At, v);
}
template <size_t At, size_t N>
void put_u16le(std::span<uint8_t, N> record, uint16_t v) {
    static_assert(At + 2 <= N, "field outside the record");
    put_u16le(record.data() + At, v);
}
template <size_t At, size_t Size, size_t N>
std::span<const uint8_t, Size> field_bytes(std::span<const uint8_t, N> record) {
    static_assert(At + Size <= N, "field outside the record");
    return record.template subspan<At, Size>();
}
template <size_t At, size_t Size, size_t N>
std::span<uint8_t, Size> field_bytes(std::span<uint8_t, N> record) {
    static_assert(At + Size <= N, "field outside the record");
    return record.template subspan<At, Size>();
}

// The four characters of a tag as a word, first character in the lowest byte.
constexpr uint32_t make_tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | (uint32_t(uint8_t(t[1])) << 8) |
           (uint32_t(uint8_t(t[2])) << 16) | (uint32_t(uint8_t(t[3])) << 24);
}

// Reads little-endian fields from a byte span. A read that would pass the end
// fails, returns false and leaves the position where it was.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    size_t position() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    const uint8_t* cursor() const { return data_ + pos_; }

    bool u32(uint32_t& out) {
        if (remaining() < 4) return false;
        out = get_u32le(data_ + pos_);
        pos_ += 4;
        return true;
    }
    bool u16(uint16_t& out) {
        if (remaining() < 2) return false;
        out = get_u16le(data_ + pos_);
        pos_ += 2;
        return true;
    }
    bool bytes(void* out, size_t n) {
        if (remaining() < n) return false;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool skip(size_t n) {
        if (remaining() < n) return false;
        pos_ += n;
        return true;
    }
    // The next `N` bytes as a fixed record, or nothing when fewer remain.
    template <size_t N>
    std::optional<std::span<const uint8_t, N>> record() {
        if (remaining() < N) return std::nullopt;
        std::span<const uint8_t, N> out(data_ + pos_, N);
        pos_ += N;
        return out;
    }
    // The next `n` bytes, or null when fewer remain.
    const uint8_t* take(size_t n) {
        if (remaining() < n) return nullptr;
        const uint8_t* out = data_ + pos_;
        pos_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Copies a fixed-size text field into `out` (capacity `n`), always ending it
// with a NUL at or before byte n - 1.
inline void copy_text_field(char* out, size_t n, const uint8_t* field, size_t field_size) {
    if (n == 0) return;
    size_t len = 0;
    while (len < field_size && len + 1 < n && field[len] != 0) ++len;
    std::memcpy(out, field, len);
    out[len] = '\0';
}

}  // namespace vistrel
