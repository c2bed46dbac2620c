// The AVX2 build of the row kernels: this unit alone is compiled with -mavx2, and
// is only called after the processor reported AVX2.
#include "dib32/RowKernels.h"

#if defined(KIV_AVX2)
#if !defined(__AVX2__)
#error "this unit must be compiled with AVX2 enabled"
#endif

#include "dib32/RowKernelTable.h"

namespace KivImageTransform::dib32 {

const RowKernels* Avx2RowKernels() { return &kRowKernels; }

}  // namespace KivImageTransform::dib32
#endif
