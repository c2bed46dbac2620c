// Shape selections: rectangles, ellipses, rounded rectangles and polygons, each
// optionally turned about its centre, rasterised into the mask with their coverage.
#include <cmath>
#include <numbers>

#include "KivImageTransform/Selection.h"
#include "KivVecLib/KivVecLib.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

using KivVecLib::CKivTransMatrix;
using KivVecLib::CKivTransMatrixRotation;
using KivVecLib::CKivTransMatrixTranslation;

// Coordinates beyond this are refused: positions and sizes must stay well inside int.
constexpr double kMaxCoordinate = 1 << 30;
// Masks of more pixels than this are refused before anything is allocated.
constexpr double kMaxMaskPixels = double(1 << 28);

// The finite test is needed as well as the bound, and callers also test sums such as x0 + w,
// because two values near 2^30 can add up to 2^31, which no longer fits an int.
bool Usable(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

// Translate by -(cx, cy), turn by `degrees`, translate back; inverted.
CKivTransMatrix TurnAbout(double cx, double cy, double degrees) {
    CKivTransMatrix m = CKivTransMatrixTranslation(-cx, -cy);
    m.Multiply(CKivTransMatrixRotation(degrees * std::numbers::pi / 180));
    m.Multiply(CKivTransMatrixTranslation(cx, cy));
    // The inverse of a turn about a point is the opposite turn about the same point. The corner
    // box and the drawn path both get their matrix here, so they agree on the direction.
    m.Invert();
    return m;
}

}  // namespace

void CKivObjSelection::CRectangleSelection::GetShapeSize(double& width, double& height) const {
    // The absolute differences keep the size non-negative whichever corner was given first.
    width = std::fabs(m_x2 - m_x1);
    height = std::fabs(m_y2 - m_y1);
}

void CKivObjSelection::CRectangleSelection::GetShapeOrigin(double& x, double& y) const {
    x = m_x1;
    y = m_y1;
}

// The box goes where the caller says, at (ox, oy) in the mask, so the shape's own origin plays no
// part in the path.
void CKivObjSelection::CRectangleSelection::AddShapePath(PathType& path, double ox, double oy) const {
    double w, h;
    GetShapeSize(w, h);
    path.MoveTo(ox, oy);
    path.LineTo(ox, oy + h);
    path.LineTo(ox + w, oy + h);
    path.LineTo(ox + w, oy);
    path.LineTo(ox, oy);
    path.ClosePolygon();
}

void CKivObjSelection::CRoundRectSelection::AddShapePath(PathType& path, double ox, double oy) const {
    double w, h;
    GetShapeSize(w, h);
    KivVecLib::CKivRoundRect outline(ox, oy, ox + w, oy + h, m_radius);
    path.ConcatPath(outline);
    path.ClosePolygon();
}

void CKivObjSelection::CEllipseSelection::AddShapePath(PathType& path, double ox, double oy) const {
    double w, h;
    GetShapeSize(w, h);
    // An ellipse is a full arc from 0 to 2 pi with half the box as its radii: a 10 by 6 box at (0,
    // 0) gives centre (5, 3) and radii 5 and 3.
    KivVecLib::CKivArc outline(ox + w / 2, oy + h / 2, w / 2, h / 2, 0, 6.283185307179586, true);
    path.ConcatPath(outline);
    path.ClosePolygon();
}

void CKivObjSelection::CPolygonSelection::GetShapeOrigin(double& x, double& y) const {
    // Starts above any coordinate that CreatePolygonSelection lets through, so the first point
    // always replaces it.
    x = 2147483647.0;
    y = 2147483647.0;
    for (int i = 0; i < m_count; ++i) {
        // Points are stored as x, y pairs, point i at 2i and 2i + 1; the index is widened before
        // doubling so that it cannot overflow an int.
        x = std::min(x, m_points[2 * std::size_t(i)]);
        y = std::min(y, m_points[2 * std::size_t(i) + 1]);
    }
}

void CKivObjSelection::CPolygonSelection::GetShapeSize(double& width, double& height) const {
    double minX, minY, maxX = -2147483647.0, maxY = -2147483647.0;
    GetShapeOrigin(minX, minY);
    for (int i = 0; i < m_count; ++i) {
        maxX = std::max(maxX, m_points[2 * std::size_t(i)]);
        maxY = std::max(maxY, m_points[2 * std::size_t(i) + 1]);
    }
    width = maxX - minX;
    height = maxY - minY;
}

void CKivObjSelection::CPolygonSelection::AddShapePath(PathType& path, double ox, double oy) const {
    double minX, minY;
    GetShapeOrigin(minX, minY);
    for (int i = 0; i < m_count; ++i) {
        // Moves the polygon so that its smallest x and y land on (ox, oy): with minimum (5, 5) and
        // target (1, 0), the point (9, 8) becomes (5, 3).
        const double x = m_points[2 * std::size_t(i)] + ox - minX,
                     y = m_points[2 * std::size_t(i) + 1] + oy - minY;
        if (i == 0)
            path.MoveTo(x, y);
        else
            path.LineTo(x, y);
    }
    if (KivVecLib::IsVertexCommand(path.LastCommand())) path.ClosePolygon();
}

// Sizes the mask from the turned corners of the shape's box, then draws the unturned path centred
// in that mask and lets the fill turn it. The present selection is not touched before Transfer, so
// each earlier return of 0 leaves it as it was.
int CKivObjSelection::CreateShapeSelection(const CShapeSelection& shape) {
    double w, h, x0, y0;
    shape.GetShapeSize(w, h);
    shape.GetShapeOrigin(x0, y0);
    if (!Usable(w) || !Usable(h) || !Usable(x0) || !Usable(y0) || !Usable(x0 + w) || !Usable(y0 + h) ||
        !std::isfinite(shape.m_angle)) {
        return 0;
    }
    const CKivTransMatrix m1 = TurnAbout(x0 + w / 2, y0 + h / 2, shape.m_angle);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    const double cx[4] = {x0, x0 + w, x0 + w, x0}, cy[4] = {y0, y0, y0 + h, y0 + h};
    for (int i = 0; i < 4; ++i) {
        double x = cx[i], y = cy[i];
        m1.Transform(&x, &y);
        // The first corner seeds the limits; starting from 0 would stretch the box to the image's
        // origin.
        minX = i ? std::min(minX, x) : x;
        minY = i ? std::min(minY, y) : y;
        maxX = i ? std::max(maxX, x) : x;
        maxY = i ? std::max(maxY, y) : y;
    }
    // Rounds to the nearest whole size: 10.5 becomes 11, while 0.4 becomes 0 and is refused below.
    const double fw = std::floor(maxX - minX + 0.5), fh = std::floor(maxY - minY + 0.5);
    // The area is compared as doubles before the casts, so the product cannot overflow an int. A
    // mask of 16384 by 16384 is exactly the limit and passes.
    if (!(fw > 0 && fh > 0) || fw * fh > kMaxMaskPixels || !Usable(minX) || !Usable(minY)) return 0;
    const int W = static_cast<int>(fw), H = static_cast<int>(fh);
    const CKivTransMatrix m2 = TurnAbout(W * 0.5, H * 0.5, shape.m_angle);
    // The levels go straight into the new mask: the same coverage the work bitmap's
    // alpha byte would carry, without a 32-bit picture four times the mask's size.
    CKivObjImage mask;
    if (!mask.Create(W, H, 8, 0)) return 0;
    const bool filled = KivCommon::NoThrow(false, [&] {
        PathType path;
        // Centres the unturned box on the mask's centre, which m2 turns about. The offset may be
        // negative: a 10 by 4 box at 90 degrees has a 4 by 10 mask, so the path starts at (-3, 3)
        // and falls inside only once turned.
        shape.AddShapePath(path, (W - w) * 0.5, (H - h) * 0.5);
        // Mask rows lie bottom first in memory, so going from row 0 to the next one steps back by
        // a pitch.
        return KivVecLib::FillShapeLevels(mask.GetBits(0), -static_cast<std::ptrdiff_t>(mask.GetPitch()), W,
                                          H, path, m2, 1) == 1;
    });
    if (!filled) return 0;
    Transfer(mask);
    ResetOutline();
    // Floor, not a plain cast, keeps negative positions consistent: -0.5 gives -1, where a cast
    // would give 0.
    m_ptPos = POINT{static_cast<LONG>(std::floor(minX)), static_cast<LONG>(std::floor(minY))};
    return 1;
}

int CKivObjSelection::CreateShapeSelection(BITMAPINFOHEADER* bitmap, PathType& path,
                                           const CKivTransMatrix& m) {
    const KivVecLib::_TEXTFILLMODE mode{0, 0, 0};
    // A failed fill returns before the selection is replaced, though the caller's bitmap may
    // already have been drawn on.
    if (!KivVecLib::FillShape(bitmap, path, m, mode, 1)) return 0;
    return CreateSelectionFromMask(bitmap);
}

int CKivObjSelection::CreateRectanleSelection(const double& x1, const double& y1, const double& x2,
                                              const double& y2, const double& angle) {
    return CreateShapeSelection(CRectangleSelection(x1, y1, x2, y2, angle));
}

int CKivObjSelection::CreateEllipseSelection(const double& x1, const double& y1, const double& x2,
                                             const double& y2, const double& angle) {
    const int done = CreateShapeSelection(CEllipseSelection(x1, y1, x2, y2, angle));
    // Runs only on success, so a refused shape leaves the earlier selection alone.
    if (done) SelectionOptimize();
    return done;
}

int CKivObjSelection::CreateRoundRectSelection(const double& x1, const double& y1, const double& x2,
                                               const double& y2, const double& angle, const double& radius) {
    // CreateShapeSelection checks size, origin and angle but never sees the radius, so it is
    // checked here.
    if (!std::isfinite(radius)) return 0;
    const int done = CreateShapeSelection(CRoundRectSelection(x1, y1, x2, y2, angle, radius));
    if (done) SelectionOptimize();
    return done;
}

int CKivObjSelection::CreatePolygonSelection(const double* points, int count, const double& angle) {
    if (!points || count < 3) return 0;
    // Each coordinate is tested here because std::min and std::max, as called in the size methods,
    // pass over a NaN and would hide it from the later checks. The count is doubled as long long,
    // since 2 * count can exceed an int.
    for (long long i = 0; i < 2LL * count; ++i)
        if (!Usable(points[i])) return 0;
    const int done = CreateShapeSelection(CPolygonSelection(points, count, angle));
    if (done) SelectionOptimize();
    return done;
}

}  // namespace KivImageTransform
