// Vertex sources for curved outlines: elliptic arcs and rounded rectangles,
// flattened into line segments no further than 1/32 pixel from the
// true curve.
#pragma once

namespace KivVecLib {

class CKivArc {
public:
    CKivArc() = default;
    // Centre, radii, start and end angle in radians; ccw runs towards growing
    // angles (from +x towards +y).
    CKivArc(double x, double y, double rx, double ry, double a1, double a2, bool ccw = true);
    void Init(double x, double y, double rx, double ry, double a1, double a2, bool ccw = true);
    void Rewind(unsigned pathId);
    // A move-to, line-tos to the end angle, then the stop command.
    unsigned Vertex(double* x, double* y);

private:
    double x_ = 0, y_ = 0, rx_ = 0, ry_ = 0, start_ = 0, end_ = 0, step_ = 0;
    bool ccw_ = true, initialized_ = false;
    unsigned count_ = 0, index_ = 0;
};

class CKivRoundRect {
public:
    CKivRoundRect() = default;
    // Corners (x1, y1) and (x2, y2) in any order; the radius is limited to half
    // the shorter side.
    CKivRoundRect(double x1, double y1, double x2, double y2, double r);
    void Rewind(unsigned pathId);
    // The outline as one contour (move-to, line-tos), then the stop command.
    unsigned Vertex(double* x, double* y);

private:
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0, r_ = 0;
    unsigned corner_ = 0;
    bool started_ = false;
    CKivArc arc_;
};

}  // namespace KivVecLib
