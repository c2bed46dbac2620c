// Pen strokes, polygon fills and rounded shapes, and the drawing calls on them.
#include "platform/DrawShapes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "common/NoThrow.h"
#include "platform/DrawSurface.h"
#include "platform/RegionObject.h"
#include "platform/RegionScan.h"

namespace KivPlatform::draw {

namespace {

using detail::RegionData;
using detail::ScanPoint;

// One-pixel steps from a to b, b left out: the major axis advances by one and
// the minor one is rounded, so transposed lines give transposed pixels.
void AddThinSegment(POINT a, POINT b, std::vector<RECT>& pixels) {
    const int dx = b.x - a.x, dy = b.y - a.y;
    // Equal points give n = 0, so the loop is skipped and the division by n is never reached.
    const int n = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i < n; ++i) {
        // floor(v + 0.5) rounds halves upwards for negative offsets as well, where a plain cast
        // would cut towards zero. From (0,0) to (4,2) the pixels are (0,0), (1,1), (2,1) and
        // (3,2).
        const int x = a.x + static_cast<int>(std::floor(double(i) * dx / n + 0.5));
        const int y = a.y + static_cast<int>(std::floor(double(i) * dy / n + 0.5));
        pixels.push_back(RECT{x, y, x + 1, y + 1});
    }
}

// Adds a convex contour in counter-clockwise order, so that all pieces filled
// by non-zero winding unite.
void AddOriented(detail::PolygonScan& scan, std::vector<ScanPoint> pts) {
    // The shoelace sum is twice the signed area; only its sign is used. A contour of opposite
    // direction would cancel the winding where it overlaps another piece and leave a hole.
    double area = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const ScanPoint &p = pts[i], &q = pts[(i + 1) % pts.size()];
        area += p.x * q.y - q.x * p.y;
    }
    if (area < 0) std::reverse(pts.begin(), pts.end());
    scan.AddContour(pts.data(), pts.size());
}

// A square of side 2r with corner radius r is a circle.
void Disc(double cx, double cy, double r, RegionData& out) {
    detail::RoundRectScan(cx - r, cy - r, cx + r, cy + r, r, r, out);
}

// Builds the stroke from one rectangle per segment, collected in a single winding scan, and from
// discs for joins and round caps, united separately and merged at the end. Expects at least two
// points without consecutive repeats; the one exception is an open pair of equal points, which
// stands for a dot.
void ThickStroke(const Pen& pen, const POINT* points, std::size_t count, bool closed, RegionData& out) {
    const double h = pen.width / 2;
    const bool round = pen.endCap == PS_ENDCAP_ROUND, square = pen.endCap == PS_ENDCAP_SQUARE;
    detail::PolygonScan scan;
    detail::RegionUnion discs;
    RegionData disc;
    const std::size_t segments = closed ? count : count - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const ScanPoint p{points[i].x + 0.5, points[i].y + 0.5};
        const ScanPoint q{points[(i + 1) % count].x + 0.5, points[(i + 1) % count].y + 0.5};
        // A closed path has no first or last segment, so each of its vertices gets a join disc and
        // no caps are made.
        const bool first = !closed && i == 0, last = !closed && i + 1 == segments;
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        if (len == 0) {
            // Only the open two-point dot goes on from here: a round cap gives a disc, a square
            // one a square of the pen's width, a flat one nothing.
            if (segments > 1 || closed) continue;
            if (round) Disc(p.x, p.y, h, disc), discs.Unite(disc);
            if (square)
                AddOriented(scan,
                            {{p.x - h, p.y - h}, {p.x + h, p.y - h}, {p.x + h, p.y + h}, {p.x - h, p.y + h}});
            continue;
        }
        const double ux = (q.x - p.x) / len, uy = (q.y - p.y) / len;
        // The normal, scaled to half the width. With width 4 and a segment running right, it is
        // (0, 2) and the rectangle reaches 2 to either side of the path.
        const double nx = -uy * h, ny = ux * h;
        // Square caps lengthen only the outer ends of an open path, by half the width.
        const double e0 = first && square ? h : 0, e1 = last && square ? h : 0;
        const ScanPoint a{p.x - ux * e0, p.y - uy * e0}, b{q.x + ux * e1, q.y + uy * e1};
        AddOriented(scan,
                    {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
        // Round joins at every inner vertex, round caps at the ends.
        if (!first || round) Disc(p.x, p.y, h, disc), discs.Unite(disc);
        if (last && round) Disc(q.x, q.y, h, disc), discs.Unite(disc);
    }
    // out first serves as scratch for the rectangles, then receives their union with the discs.
    scan.Fill(WINDING, out);
    discs.Unite(out);
    out = discs.Get();
}

// The points without consecutive repeats (closed: nor a last point repeating the
// first). A repeat adds no segment, and left in it would make the caps of the
// real ends into a join and a flat end.
std::vector<POINT> DistinctPoints(const POINT* points, std::size_t count, bool closed) {
    std::vector<POINT> out;
    out.reserve(count);
    auto same = [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; };
    for (std::size_t i = 0; i < count; ++i)
        if (out.empty() || !same(out.back(), points[i])) out.push_back(points[i]);
    while (closed && out.size() > 1 && same(out.back(), out.front())) out.pop_back();
    return out;
}

}  // namespace

void StrokeRegion(const Pen& pen, const POINT* points, std::size_t count, bool closed, RegionData& out) {
    out.Clear();
    if (!pen.visible || count < 2) return;
    if (pen.geometric) {
        std::vector<POINT> pts = DistinctPoints(points, count, closed);
        // A single point: a dot of the caps when open, nothing when closed.
        if (pts.size() == 1 && !closed) pts.push_back(pts.front());
        if (pts.size() > 1) ThickStroke(pen, pts.data(), pts.size(), closed, out);
        return;
    }
    std::vector<RECT> pixels;
    // Each segment leaves out its end, which the next one starts with, so a shared vertex is not
    // listed twice and the final point of an open line is not listed by its last segment.
    for (std::size_t i = 0; i + 1 < count; ++i) AddThinSegment(points[i], points[i + 1], pixels);
    if (closed) AddThinSegment(points[count - 1], points[0], pixels);
    detail::RegionFromRects(pixels.data(), pixels.size(), out);
}

void PolygonFillRegion(const POINT* points, std::size_t count, int fillMode, RegionData& out) {
    std::vector<ScanPoint> pts(count);
    // Pixel x covers x to x + 1, so its centre lies at x + 0.5.
    for (std::size_t i = 0; i < count; ++i) pts[i] = {points[i].x + 0.5, points[i].y + 0.5};
    detail::PolygonScan scan;
    scan.AddContour(pts.data(), pts.size());
    scan.Fill(fillMode, out);
}

void RoundShapeRegions(const Pen& pen, RECT rc, double rx, double ry, RegionData* fill, RegionData* outline) {
    if (rc.right < rc.left) std::swap(rc.left, rc.right);
    if (rc.bottom < rc.top) std::swap(rc.top, rc.bottom);
    // right and bottom are exclusive: for 0 to 10 the path runs from 0.5 to 9.5, the centres of
    // pixels 0 and 9.
    const double l = rc.left + 0.5, t = rc.top + 0.5, r = rc.right - 0.5, b = rc.bottom - 0.5;
    if (fill) {
        fill->Clear();
        if (r > l && b > t) detail::RoundRectScan(l, t, r, b, rx, ry, *fill);
    }
    if (!outline) return;
    outline->Clear();
    // A shape one pixel wide has r == l and still gets an outline, though no fill; an empty one
    // has r < l and gets neither.
    if (!pen.visible || r < l || b < t) return;
    const double h = pen.width / 2;
    // The path's corner radii as the scan would limit them.
    rx = std::min(std::max(rx, 0.0), (r - l) / 2);
    ry = std::min(std::max(ry, 0.0), (b - t) / 2);
    // A corner with one radius at 0 is square, so the other radius is dropped before half the
    // width is added to both.
    if (rx <= 0 || ry <= 0) rx = ry = 0;
    RegionData outer, inner;
    // The outline is the path grown by half the width minus the path shrunk by it. With width 1
    // and a 0 to 10 rectangle, outer spans 0 to 10 and inner 1 to 9, a one-pixel frame.
    detail::RoundRectScan(l - h, t - h, r + h, b + h, rx + h, ry + h, outer);
    // When the pen covers the whole inside, inner stays empty and the outline is solid.
    if (r - l > 2 * h && b - t > 2 * h) {
        detail::RoundRectScan(l + h, t + h, r - h, b - h, std::max(rx - h, 0.0), std::max(ry - h, 0.0),
                              inner);
    }
    RegionData::Combine(outer, inner, RGN_DIFF, *outline);
}

}  // namespace KivPlatform::draw

namespace KivPlatform {

using detail::RegionData;
using draw::Surface;

namespace {

std::vector<POINT> ToDevice(const gdi::DC& dc, const POINT* points, std::size_t count) {
    std::vector<POINT> out(points, points + count);
    for (POINT& p : out) {
        p.x += dc.viewportOrg.x;
        p.y += dc.viewportOrg.y;
    }
    return out;
}

// Both pixel sets are made before either is painted: a drawing call that runs out
// of memory leaves the bitmap as it was.
void PaintShape(const Surface& s, const RegionData* fill, COLORREF fillColor, const RegionData& outline,
                COLORREF penColor) {
    // The fill goes first so that the pen covers it where both overlap.
    if (fill) s.Paint(*fill, fillColor);
    s.Paint(outline, penColor);
}

BOOL Stroke(HDC dc, const POINT* points, int count, bool closed, bool filled) noexcept {
    gdi::DC* d = gdi::Lookup<gdi::DC>(dc);
    Surface s(d);
    if (!s.Ok() || !points || count < 2) return FALSE;
    return KivCommon::NoThrow(FALSE, [&] {
        const std::vector<POINT> pts = ToDevice(*d, points, static_cast<std::size_t>(count));
        const draw::Brush& brush = draw::CurrentBrush(d);
        const draw::Pen& pen = draw::CurrentPen(d);
        const bool fills = filled && brush.visible;
        RegionData area, line;
        if (fills) draw::PolygonFillRegion(pts.data(), pts.size(), d->polyFillMode, area);
        draw::StrokeRegion(pen, pts.data(), pts.size(), closed, line);
        PaintShape(s, fills ? &area : nullptr, brush.color, line, pen.color);
        return TRUE;
    });
}

BOOL Shape(HDC dc, int left, int top, int right, int bottom, double rx, double ry) noexcept {
    gdi::DC* d = gdi::Lookup<gdi::DC>(dc);
    Surface s(d);
    if (!s.Ok()) return FALSE;
    const POINT o = d->viewportOrg;
    const RECT rc{left + o.x, top + o.y, right + o.x, bottom + o.y};
    const draw::Brush& brush = draw::CurrentBrush(d);
    const draw::Pen& pen = draw::CurrentPen(d);
    return KivCommon::NoThrow(FALSE, [&] {
        RegionData fill, outline;
        draw::RoundShapeRegions(pen, rc, rx, ry, brush.visible ? &fill : nullptr, &outline);
        PaintShape(s, brush.visible ? &fill : nullptr, brush.color, outline, pen.color);
        return TRUE;
    });
}

}  // namespace

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) noexcept {
    gdi::DC* d = gdi::Lookup<gdi::DC>(dc);
    if (!d) return FALSE;
    if (previous) *previous = d->position;
    d->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) noexcept {
    gdi::DC* d = gdi::Lookup<gdi::DC>(dc);
    if (!d) return FALSE;
    const POINT pts[2] = {d->position, POINT{x, y}};
    const BOOL ok = Stroke(dc, pts, 2, false, false);
    // The position moves even when nothing could be drawn. It is kept without the viewport origin,
    // which Stroke adds.
    d->position = pts[1];
    return ok;
}

BOOL Polyline(HDC dc, const POINT* points, int count) noexcept {
    return Stroke(dc, points, count, false, false);
}

BOOL Polygon(HDC dc, const POINT* points, int count) noexcept {
    return Stroke(dc, points, count, true, true);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) noexcept {
    return Shape(dc, left, top, right, bottom, 0, 0);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) noexcept {
    // Corner radii beyond half the size are limited to it: the inscribed ellipse.
    constexpr double kWhole = 1e12;
    return Shape(dc, left, top, right, bottom, kWhole, kWhole);
}

// width and height are the corner ellipse's full size, so 8 gives a radius of 4; the sign is
// ignored.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) noexcept {
    return Shape(dc, left, top, right, bottom, 0.5 * std::abs(width), 0.5 * std::abs(height));
}

}  // namespace KivPlatform
