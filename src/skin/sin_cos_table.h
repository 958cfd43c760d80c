// Sine and cosine of 256 angle steps around the circle (step i is i × 360 / 256
// degrees), in 16.16 fixed point, for the circle painter and its hit test.
#pragma once

#include <array>
#include <cstdint>

namespace vistrel {

constexpr int kAngleSteps = 256;

namespace detail {

constexpr double kPi = 3.14159265358979323846;

// Taylor series of sin on [-pi, pi]; enough terms for full double precision.
constexpr double Sin_Series(double x) {
    double term = x;
    double sum = x;
    for (int n = 1; n < 30; ++n) {
        term *= -x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

constexpr int32_t Round_Fixed(double v) {
    const double scaled = v * 65536.0;
    return static_cast<int32_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

constexpr std::array<int32_t, kAngleSteps> Make_Table(int quarter_shift) {
    std::array<int32_t, kAngleSteps> t{};
    for (int i = 0; i < kAngleSteps; ++i) {
        int k = (i + quarter_shift) % kAngleSteps;  // cos(a) = sin(a + 90 degrees)
        double a = 2.0 * kPi * k / kAngleSteps;
        if (a > kPi) a -= 2.0 * kPi;
        t[i] = Round_Fixed(Sin_Series(a));
    }
    return t;
}

}  // namespace detail

inline constexpr std::array<int32_t, kAngleSteps> sin_table = detail::Make_Table(0);
inline constexpr std::array<int32_t, kAngleSteps> cos_table = detail::Make_Table(kAngleSteps / 4);

}  // namespace vistrel
