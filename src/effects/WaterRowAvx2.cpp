// The ripple's propagation row built for AVX2 processors: this file alone is compiled
// with AVX2 enabled, eight cells a step where the baseline takes four, and is called
// only where the processor reports AVX2.
#include "effects/WaterRow.h"

#ifdef KIV_AVX2
#ifndef __AVX2__
#error "WaterRowAvx2.cpp must be compiled with -mavx2"
#endif

namespace KivImageTransform::effects {

void CalcWaterRowAvx2(const int* read, int* write, std::ptrdiff_t w, std::ptrdiff_t y, int shift) {
    CalcWaterRowIn(read, write, w, y, shift);
}

}  // namespace KivImageTransform::effects
#endif
