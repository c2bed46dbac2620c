// One row of a ripple propagation pass, built once per instruction set: the row is
// in an anonymous namespace, so each translation unit that includes this file (the
// baseline ripple and its AVX2 build) has a copy of its own that the linker never
// merges with another's. Integer work only: every build gives the same values.
#pragma once

#include <cstddef>

namespace KivImageTransform::effects {
namespace {

// One row of a propagation pass: the mean of the eight neighbours in `read` (shifted
// by two) less the value the row held before, damped by `shift`.
inline void CalcWaterRowIn(const int* read, int* __restrict write, std::ptrdiff_t w, std::ptrdiff_t y,
                           int shift) {
    const int* up = read + (y - 1) * w;
    const int* mid = read + y * w;
    const int* down = read + (y + 1) * w;
    int* __restrict out = write + y * w;
    for (std::ptrdiff_t x = 1; x < w - 1; ++x) {
        const int n = ((up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x + 1] + down[x - 1] + down[x] +
                        down[x + 1]) >>
                       2) -
                      out[x];
        out[x] = n - (n >> shift);
    }
}

}  // namespace

using WaterRow = void (*)(const int* read, int* write, std::ptrdiff_t w, std::ptrdiff_t y, int shift);

#ifdef KIV_AVX2
// The row built for AVX2 (WaterRowAvx2.cpp); only where the processor has it.
void CalcWaterRowAvx2(const int* read, int* write, std::ptrdiff_t w, std::ptrdiff_t y, int shift);
#endif

}  // namespace KivImageTransform::effects
