/*
 * Implements ring buffer arithmetic as free functions on caller-held indexes, with Loop_Buffer's
 * members as thin wrappers that pass their own fields. Data enters through Put at the write index
 * and leaves at the read index, and both wrap to 0 at the size. Checks are made before anything is
 * copied or moved, so a refused call leaves the indexes as they were. Nothing here locks.
 */
#include "core/loop_buffer.h"

#include <cstring>

namespace vistrel {

namespace {

// Copies `count` bytes to the area at `*write`, wrapping at the end, and
// advances the index; the caller has checked that they fit.
void Put(const uint8_t* source, uint8_t* area, uint32_t count, uint32_t* write, uint32_t size) {
    // With size 10, write 8 and count 5, two bytes go to the end and three to the start, and the
    // index goes from 13 to 3. An exact fit copies 0 bytes in the second step and wraps to 0.
    const uint32_t to_end = size - *write;
    if (count >= to_end) {
        std::memcpy(area + *write, source, to_end);
        std::memcpy(area, source + to_end, count - to_end);
    } else {
        std::memcpy(area + *write, source, count);
    }
    *write += count;
    if (*write >= size) *write -= size;
}

}  // namespace

uint32_t get_Loop_Buf_Len(uint32_t write, uint32_t read, uint32_t size) {
    return write >= read ? write - read : write + size - read;
}

// Rounding down keeps the buffer from filling: one free byte gives 95 / 100 = 0, so write never
// catches up with read, which would look empty. The product is 64-bit because size * 95 can exceed
// 32 bits.
uint32_t get_Loop_Buf_Free(uint32_t write, uint32_t read, uint32_t size) {
    return static_cast<uint32_t>((uint64_t{size} - get_Loop_Buf_Len(write, read, size)) * 95u /
                                 100u);
}

int add_Loop_Buf(const uint8_t* source, uint8_t* area, uint32_t count, uint32_t* write,
                 uint32_t* read, uint32_t size) {
    if (source == nullptr || area == nullptr || write == nullptr || read == nullptr) return -1;
    if (count == 0 || count > get_Loop_Buf_Free(*write, *read, size)) return -1;
    Put(source, area, count, write, size);
    return 0;
}

int copy_Loop_Buf(const uint8_t* area, uint8_t* destination, uint32_t count, uint32_t /*write*/,
                  uint32_t read, uint32_t size) {
    uint32_t to_end = size - read;
    if (count >= to_end) {
        std::memcpy(destination, area + read, to_end);
        std::memcpy(destination + to_end, area, count - to_end);
    } else {
        std::memcpy(destination, area + read, count);
    }
    return 0;
}

int sub_Loop_Buf(uint8_t* area, uint8_t* destination, uint32_t count, uint32_t* write,
                 uint32_t* read, uint32_t size) {
    if (area == nullptr || destination == nullptr || write == nullptr || read == nullptr) return -1;
    if (count == 0 || count > get_Loop_Buf_Len(*write, *read, size)) return -1;
    copy_Loop_Buf(area, destination, count, *write, *read, size);
    // The read index moves only after the copy, once the bytes are out.
    return add_Loop_Buf_Read_P(count, *write, read, size);
}

int add_Loop_Buf_Read_P(uint32_t count, uint32_t write, uint32_t* read, uint32_t size) {
    if (read == nullptr || count > get_Loop_Buf_Len(write, *read, size)) return -1;
    *read += count;
    if (*read >= size) *read -= size;
    return 0;
}

// Does not look at the write index: the caller must know that no append has reused the bytes
// since. With size 10, read 2 and count 5, read becomes 12 - 5 = 7.
int sub_Loop_Buf_Read_P(uint32_t count, uint32_t /*write*/, uint32_t* read, uint32_t size) {
    if (read == nullptr || count >= size) return -1;
    if (*read < count) *read += size;
    *read -= count;
    return 0;
}

// A later call with another capacity keeps the first area and size.
void Loop_Buffer::Allocate(uint32_t capacity) {
    if (!area) {
        area = std::make_unique_for_overwrite<uint8_t[]>(capacity);
        size = capacity;
    }
    Empty();
}

uint32_t Loop_Buffer::Stored() const {
    return area ? get_Loop_Buf_Len(write, read, size) : 0;
}

uint32_t Loop_Buffer::Room() const {
    return area ? get_Loop_Buf_Free(write, read, size) : 0;
}

int Loop_Buffer::Append(const uint8_t* source, uint32_t count) {
    return add_Loop_Buf(source, area.get(), count, &write, &read, size);
}

int Loop_Buffer::Take(uint8_t* destination, uint32_t count) {
    return sub_Loop_Buf(area.get(), destination, count, &write, &read, size);
}

int Loop_Buffer::Consume(uint32_t count) {
    return add_Loop_Buf_Read_P(count, write, &read, size);
}

int Loop_Buffer::Unread(uint32_t count) {
    return sub_Loop_Buf_Read_P(count, write, &read, size);
}

// Unlike Take, a count of 0 succeeds here, provided there is an area and a destination.
int Loop_Buffer::Peek(uint8_t* destination, uint32_t count) const {
    if (!area || destination == nullptr || count > Stored()) return -1;
    if (count != 0) copy_Loop_Buf(area.get(), destination, count, write, read, size);
    return 0;
}

int Loop_Buffer::Append(const Loop_Pieces& pieces) {
    const uint32_t count = pieces.size();
    // The room is checked for both pieces together before the first Put, since that already
    // advances the write index from which the second piece continues.
    if (!area || count == 0 || count > Room()) return -1;
    if (!pieces.first.empty()) {
        Put(pieces.first.data(), area.get(), static_cast<uint32_t>(pieces.first.size()), &write,
            size);
    }
    if (!pieces.second.empty()) {
        Put(pieces.second.data(), area.get(), static_cast<uint32_t>(pieces.second.size()), &write,
            size);
    }
    return 0;
}

// Takes a position in the area, not an offset from the read index, and does not check what is
// stored there. The spans point into the area, so later appends can overwrite what they show. With
// size 10, at 8 and count 5 give pieces of 2 and 3 bytes.
Loop_Pieces Loop_Buffer::Pieces(uint32_t at, uint32_t count) const {
    if (!area || at >= size || count > size) return {};
    const uint8_t* base = area.get();
    const uint32_t to_end = size - at;
    if (count <= to_end) return {{base + at, count}, {}};
    return {{base + at, to_end}, {base, count - to_end}};
}

}  // namespace vistrel
