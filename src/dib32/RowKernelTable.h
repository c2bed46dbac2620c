// The row kernels as built for the instruction set of the including unit (see
// Lanes.h), gathered in one table. Included by the baseline unit and the AVX2 unit.
#pragma once

#include "dib32/BlendKernels.h"
#include "dib32/OverRule.h"
#include "dib32/RowKernels.h"

namespace KivImageTransform::dib32::inline KIV_DIB32_ISA {

inline void BlitSubtractRow(unsigned char* d, const unsigned char* s, int n, unsigned t, bool blendAlpha) {
    BlitRow(d, s, nullptr, n, SubtractAlpha{t}, blendAlpha);
}

inline void MixSubtractRow(unsigned char* d, const unsigned char* s, int n, unsigned t) {
    MixRow(d, s, nullptr, n, SubtractAlpha{t});
}

inline void MixScaledRow(unsigned char* d, const unsigned char* s, const unsigned char* m, int n,
                         unsigned k) {
    MixRow(d, s, m, n, ScaledAlpha{k});
}

inline constexpr RowKernels kRowKernels{&BlitSubtractRow, &MixSubtractRow, &MixScaledRow, &OverRow};

}  // namespace KivImageTransform::dib32::inline KIV_DIB32_ISA
