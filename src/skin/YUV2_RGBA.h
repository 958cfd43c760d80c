// The panel canvas's macropixels (Y0 U Y1 V, each half one 16-bit unit,
// 0xFFFF transparent) into RGBA output pixels (R in the lowest byte,
// A = 255). A half equal to 0xFFFF converts as 0x8080; the pair fades toward
// white by 100 % when its even half is transparent, else by 25 % times the
// two lowest bits of U.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel {

// Converts `pairs` macropixels at `m` into 2 × pairs pixels at `out`: the
// even pixel then the odd one, or the odd one first when `swapped`. Uses the
// widest vector path the processor has.
void Macropixels_To_RGBA(const uint8_t* m, size_t pairs, uint8_t* out, bool swapped);

// The same one pixel at a time: the definition the vector path matches byte
// for byte, and the path of processors without one.
void Macropixels_To_RGBA_Scalar(const uint8_t* m, size_t pairs, uint8_t* out, bool swapped);

// One pixel: the even (odd = false) or odd half of the macropixel at `m`.
void Macropixel_Half_To_RGBA(const uint8_t* m, bool odd, uint8_t* out);

}  // namespace vistrel
