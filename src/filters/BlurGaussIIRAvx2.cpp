// The row and column passes of the recursive Gaussian built for AVX2 processors: this file alone is
// compiled with AVX2 enabled (no fused multiply-add, which would change the doubles),
// and is called only where the processor reports AVX2.
#include "filters/BlurIirKernel.h"

#ifdef KIV_AVX2
#ifndef __AVX2__
#error "BlurGaussIIRAvx2.cpp must be compiled with -mavx2"
#endif

namespace KivImageTransform::iir {

int RowPassAvx2(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress) {
    return FilterRowGroups<4, 2>(image, k, progress);
}

int ColumnPassAvx2(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress) {
    return FilterColumnGroups<4, 2>(image, k, progress);
}

}  // namespace KivImageTransform::iir
#endif
