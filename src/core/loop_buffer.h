// Loop buffers (ring buffers): a byte area of fixed size with a write index
// and a read index, each below the size. A loop buffer is empty exactly when
// the two indexes are equal, and never completely full: at most 95 % of the
// free room may be written at a time.
//
// The send cache, the video receive cache and the player's stream buffers
// are loop buffers. The free functions are the arithmetic on the three
// values (or pointers to the indexes) that every owner uses; Loop_Buffer is
// an owner of its area and indexes with the same operations as members.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace vistrel {

uint32_t get_Loop_Buf_Len(uint32_t write, uint32_t read, uint32_t size);
// Writable bytes: (size - stored) * 95 / 100, truncating.
uint32_t get_Loop_Buf_Free(uint32_t write, uint32_t read, uint32_t size);
// Appends `count` bytes; -1 (nothing changed) for a missing source, area or
// index, a count of 0 or one above the free room.
int add_Loop_Buf(const uint8_t* source, uint8_t* area, uint32_t count, uint32_t* write,
                 uint32_t* read, uint32_t size);
// Takes out `count` bytes; -1 (nothing changed) for a missing area,
// destination or index, a count of 0 or one above the bytes stored.
int sub_Loop_Buf(uint8_t* area, uint8_t* destination, uint32_t count, uint32_t* write,
                 uint32_t* read, uint32_t size);
// Copies `count` bytes from the read index without consuming them and
// without any check: the caller knows they are stored.
int copy_Loop_Buf(const uint8_t* area, uint8_t* destination, uint32_t count, uint32_t write,
                  uint32_t read, uint32_t size);
// Consumes `count` bytes without copying; -1 for more than are stored.
int add_Loop_Buf_Read_P(uint32_t count, uint32_t write, uint32_t* read, uint32_t size);
// Steps the read index back by `count` bytes (un-reading bytes just
// consumed); -1 for a count that is not below the size.
int sub_Loop_Buf_Read_P(uint32_t count, uint32_t write, uint32_t* read, uint32_t size);

// A stretch of a loop buffer's area in at most two pieces: the second, when
// the stretch wraps, starts at the area's start.
struct Loop_Pieces {
    std::span<const uint8_t> first;
    std::span<const uint8_t> second;
    uint32_t size() const { return static_cast<uint32_t>(first.size() + second.size()); }
};

// A loop buffer that owns its area, allocated once.
struct Loop_Buffer {
    uint32_t write = 0;
    uint32_t read = 0;
    uint32_t size = 0;  // 0 until allocated
    std::unique_ptr<uint8_t[]> area;

    // Allocates `capacity` bytes the first time and empties the buffer; later
    // calls only empty it. Not zeroed: a loop buffer is read only where it
    // was written, and pages never written are never touched.
    void Allocate(uint32_t capacity);
    void Empty() {
        write = 0;
        read = 0;
    }
    // Bytes stored, and bytes that may be appended now (0 without an area).
    uint32_t Stored() const;
    uint32_t Room() const;
    // The free functions' operations on this buffer, with their results.
    int Append(const uint8_t* source, uint32_t count);
    int Take(uint8_t* destination, uint32_t count);
    int Consume(uint32_t count);
    int Unread(uint32_t count);
    // Copies `count` bytes from the read index without consuming them; -1
    // (nothing copied) for more than are stored.
    int Peek(uint8_t* destination, uint32_t count) const;
    // Appends the bytes of `pieces` (from another loop buffer), both pieces
    // or nothing, under the same refusals as Append.
    int Append(const Loop_Pieces& pieces);
    // The `count` bytes of the area from position `at`, as they lie; an empty
    // stretch when `at` or `count` is not inside the area. What the stretch
    // holds is the caller's knowledge (a body it put there).
    Loop_Pieces Pieces(uint32_t at, uint32_t count) const;
};

}  // namespace vistrel
