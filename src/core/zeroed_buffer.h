// A fixed block of zero bytes that costs no resident memory until written:
// calloc takes a block this large straight from the kernel, whose fresh pages
// are zero already, so it does not clear them, and a page becomes resident
// only when the program first touches it. For buffers sized for the largest
// case (a panel, a frame) of which a run may use a part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace vistrel {

struct Free_Bytes {
    void operator()(uint8_t* p) const { std::free(p); }
};
// The same as a plain array pointer, for a member used as one.
using Zeroed_Bytes = std::unique_ptr<uint8_t[], Free_Bytes>;

inline Zeroed_Bytes Make_Zeroed_Bytes(size_t size) {
    Zeroed_Bytes bytes(static_cast<uint8_t*>(std::calloc(size, 1)));
    if (!bytes) throw std::bad_alloc();
    return bytes;
}

class Zeroed_Buffer {
public:
    explicit Zeroed_Buffer(size_t size)
        : data_(static_cast<uint8_t*>(std::calloc(size, 1))), size_(size) {
        if (data_ == nullptr) throw std::bad_alloc();
    }

    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t, Free_Bytes> data_;
    size_t size_;
};

}  // namespace vistrel
