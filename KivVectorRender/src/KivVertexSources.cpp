// Arc and rounded-rectangle flattening.
#include "KivVecLib/KivVertexSources.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "KivVecLib/KivPath.h"

namespace KivVecLib {

namespace {

// Flattens arcs and rounded rectangles into vertices handed out one at a time. CKivArc fixes its
// angles and segment count in Init, and Vertex then steps an index until it returns stop.
// CKivRoundRect drives a single CKivArc through four corners, setting it up afresh for each, and
// Rewind restarts either source.
constexpr double kTwoPi = 2 * std::numbers::pi;

// Segments for a sweep so that the chords stay within 1/32 pixel of the curve.
unsigned SegmentsFor(double radius, double sweep) {
    radius = std::max(radius, 1e-6);
    // For radius 10 the step is about 0.158 radians, so a quarter turn of 1.571 needs 10 segments.
    const double step = 2 * std::acos(radius / (radius + 0.03125));
    const double n = std::ceil(std::abs(sweep) / step);
    return static_cast<unsigned>(std::clamp(n, 4.0, 1e6));
}

}  // namespace

CKivArc::CKivArc(double x, double y, double rx, double ry, double a1, double a2, bool ccw) {
    Init(x, y, rx, ry, a1, a2, ccw);
}

void CKivArc::Init(double x, double y, double rx, double ry, double a1, double a2, bool ccw) {
    x_ = x;
    y_ = y;
    rx_ = rx;
    ry_ = ry;
    ccw_ = ccw;
    // Adds whole turns until the end is no longer behind the start: from 3 to 1 becomes 3 to about
    // 7.28. Equal angles stay an empty sweep, not a full circle.
    if (ccw && a2 < a1) a2 += kTwoPi * std::ceil((a1 - a2) / kTwoPi);
    if (!ccw && a2 > a1) a2 -= kTwoPi * std::ceil((a2 - a1) / kTwoPi);
    start_ = a1;
    end_ = a2;
    count_ = SegmentsFor((std::abs(rx) + std::abs(ry)) / 2, a2 - a1);
    step_ = (a2 - a1) / count_;
    initialized_ = true;
    index_ = 0;
}

void CKivArc::Rewind(unsigned) { index_ = 0; }

unsigned CKivArc::Vertex(double* x, double* y) {
    if (!initialized_ || index_ > count_) return KIV_PATH_CMD_STOP;
    // The last vertex uses the end angle itself, so rounding in the step cannot shift the end
    // point. There are count_ + 1 vertices in all.
    const double a = index_ == count_ ? end_ : start_ + step_ * index_;
    *x = x_ + std::cos(a) * rx_;
    *y = y_ + std::sin(a) * ry_;
    return index_++ == 0 ? KIV_PATH_CMD_MOVE_TO : KIV_PATH_CMD_LINE_TO;
}

CKivRoundRect::CKivRoundRect(double x1, double y1, double x2, double y2, double r) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    // The corners are ordered first because a negative upper limit would break the clamp.
    r_ = std::clamp(r, 0.0, std::min(x2 - x1, y2 - y1) / 2);
    Rewind(0);
}

void CKivRoundRect::Rewind(unsigned) {
    corner_ = 0;
    started_ = false;
}

unsigned CKivRoundRect::Vertex(double* x, double* y) {
    const double pi = std::numbers::pi;
    // Corners clockwise on a y-down picture: top left, top right, bottom right,
    // bottom left, each a quarter arc.
    const double cx[4] = {x1_ + r_, x2_ - r_, x2_ - r_, x1_ + r_};
    const double cy[4] = {y1_ + r_, y1_ + r_, y2_ - r_, y2_ - r_};
    while (corner_ < 4) {
        if (!started_) {
            const double a = pi + corner_ * pi / 2;
            arc_.Init(cx[corner_], cy[corner_], r_, r_, a, a + pi / 2, true);
            started_ = true;
        }
        const unsigned cmd = arc_.Vertex(x, y);
        if (!IsStop(cmd)) {
            // The move-to of each later arc becomes a line-to, which draws the straight side from
            // the previous corner. The last side is left to whoever closes the contour.
            return corner_ == 0 && IsMoveTo(cmd) ? KIV_PATH_CMD_MOVE_TO : KIV_PATH_CMD_LINE_TO;
        }
        ++corner_;
        started_ = false;
    }
    return KIV_PATH_CMD_STOP;
}

}  // namespace KivVecLib
