// Affine transforms of the plane: x' = sx x + shx y + tx, y' = shy x + sy y + ty.
#pragma once

namespace KivVecLib {

class CKivTransMatrix {
public:
    double sx, shy, shx, sy, tx, ty;

    CKivTransMatrix() : sx(1), shy(0), shx(0), sy(1), tx(0), ty(0) {}
    CKivTransMatrix(double v0, double v1, double v2, double v3, double v4, double v5)
        : sx(v0), shy(v1), shx(v2), sy(v3), tx(v4), ty(v5) {}

    // This transform followed by m.
    CKivTransMatrix& Multiply(const CKivTransMatrix& m);
    // The inverse; a singular matrix is left unchanged.
    CKivTransMatrix& Invert();
    double Determinant() const { return sx * sy - shy * shx; }
    void Transform(double* x, double* y) const;
};

// Rotation by an angle in radians (counter-clockwise with y up, so clockwise on
// a y-down picture).
class CKivTransMatrixRotation : public CKivTransMatrix {
public:
    explicit CKivTransMatrixRotation(double angle);
};

class CKivTransMatrixTranslation : public CKivTransMatrix {
public:
    CKivTransMatrixTranslation(double x, double y) : CKivTransMatrix(1, 0, 0, 1, x, y) {}
};

class CKivTransMatrixScaling : public CKivTransMatrix {
public:
    explicit CKivTransMatrixScaling(double s) : CKivTransMatrix(s, 0, 0, s, 0, 0) {}
    CKivTransMatrixScaling(double x, double y) : CKivTransMatrix(x, 0, 0, y, 0, 0) {}
};

}  // namespace KivVecLib
