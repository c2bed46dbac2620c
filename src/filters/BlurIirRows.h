// The row and column passes of the recursive Gaussian blur: every row (or column) of an
// image filtered by the causal and anti-causal recursions. Two builds of the same kernel exist on x86-64,
// the portable one and one for AVX2 processors; both give the same bytes.
#pragma once

#include "KivImageTransform/ObjImage.h"
#include "KivImageTransform/PixelProcess.h"

namespace KivImageTransform::iir {

// Numerators and denominators of the causal (P) and anti-causal (M) recursions and
// the edge terms that stand for the samples beyond the row's ends.
struct Coefficients {
    double nP[5], nM[5], dP[5], dM[5], bdP[5], bdM[5];
};

// Filters the blue, green and red bytes of every row of a 24- or 32-bit image, top down,
// reporting after each row; returns 0 when cancelled (the later rows stay unchanged).
// The column passes take the same form: every column, left to right, reporting after
// each column (the later columns stay unchanged when cancelled).
using RowPass = int (*)(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress);

int RowPassPortable(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress);
int ColumnPassPortable(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress);
#ifdef KIV_AVX2
int RowPassAvx2(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress);
int ColumnPassAvx2(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress);
#endif

// The fastest builds this processor runs.
RowPass SelectedRowPass();
RowPass SelectedColumnPass();

}  // namespace KivImageTransform::iir
