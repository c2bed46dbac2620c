// Affine transform arithmetic.
#include "KivVecLib/KivTransMatrix.h"

#include <cmath>

namespace KivVecLib {

// Composes, inverts and applies affine transforms, overwriting the coefficients or coordinates in
// place. Temporaries hold new values back until the old ones have been read for the last time, so
// the order of the assignments matters.
CKivTransMatrix& CKivTransMatrix::Multiply(const CKivTransMatrix& m) {
    const double t0 = sx * m.sx + shy * m.shx;
    const double t2 = shx * m.sx + sy * m.shx;
    const double t4 = tx * m.sx + ty * m.shx + m.tx;
    shy = sx * m.shy + shy * m.sy;
    sy = shx * m.shy + sy * m.sy;
    ty = tx * m.shy + ty * m.sy + m.ty;
    sx = t0;
    shx = t2;
    tx = t4;
    return *this;
}

CKivTransMatrix& CKivTransMatrix::Invert() {
    const double det = Determinant();
    if (det == 0 || !std::isfinite(det)) return *this;
    const double d = 1 / det;
    const double t0 = sy * d;
    sy = sx * d;
    shy = -shy * d;
    shx = -shx * d;
    // The new translation is the old one sent through the inverted linear part, so shx, shy and sy
    // must already hold their inverted values here.
    const double t4 = -tx * t0 - ty * shx;
    ty = -tx * shy - ty * sy;
    sx = t0;
    tx = t4;
    return *this;
}

void CKivTransMatrix::Transform(double* x, double* y) const {
    const double px = *x;
    *x = px * sx + *y * shx + tx;
    *y = px * shy + *y * sy + ty;
}

CKivTransMatrixRotation::CKivTransMatrixRotation(double angle)
    : CKivTransMatrix(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0) {}

}  // namespace KivVecLib
