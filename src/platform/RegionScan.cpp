// Scan conversion at pixel centres: polygons by an active-edge sweep, rounded
// rectangles and ellipses row by row from their corner ellipses.
#include "platform/RegionScan.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace KivPlatform::detail {

namespace {

// First pixel whose centre is at or right of (or below) v.
LONG FirstCentreAtOrAfter(double v) { return static_cast<LONG>(std::ceil(v - 0.5)); }

// Appends pixel span [a, b) to a row, joining it to the previous span it touches.
void PushSpan(std::vector<LONG>& row, LONG a, LONG b) {
    // A span between two pixel centres contains none of them and rounds to nothing. Spans have to
    // arrive ordered by left edge, since only the last one is looked at.
    if (b <= a) return;
    if (!row.empty() && row.back() >= a) {
        row.back() = std::max(row.back(), b);
        return;
    }
    row.push_back(a);
    row.push_back(b);
}

}  // namespace

// Contours add up over calls until Fill reads them. The last point is joined back to the first, so
// callers need not repeat it.
void PolygonScan::AddContour(const ScanPoint* points, std::size_t count) {
    if (count < 2) return;
    for (std::size_t i = 0; i < count; ++i) {
        const ScanPoint& p = points[i];
        const ScanPoint& q = points[(i + 1) % count];
        // A horizontal edge never crosses a row of centres at one point and would divide by zero
        // in Fill; edges with infinite or NaN coordinates are left out as well.
        if (p.y == q.y || !std::isfinite(p.x + p.y + q.x + q.y)) continue;
        // Edges are stored running downwards, and the sign keeps the original direction for the
        // winding count.
        if (p.y < q.y)
            edges_.push_back(Edge{p.x, p.y, q.x, q.y, 1});
        else
            edges_.push_back(Edge{q.x, q.y, p.x, p.y, -1});
    }
}

void PolygonScan::Fill(int fillMode, RegionData& out) const {
    out.Clear();
    if (edges_.empty()) return;
    std::vector<const Edge*> order;
    order.reserve(edges_.size());
    double yMax = edges_.front().y1;
    for (const Edge& e : edges_) {
        order.push_back(&e);
        yMax = std::max(yMax, e.y1);
    }
    std::sort(order.begin(), order.end(), [](const Edge* a, const Edge* b) { return a->y0 < b->y0; });
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> cross;
    std::vector<LONG> row;
    std::size_t next = 0;
    // Exclusive: the first row whose centre is at or past the lowest edge end.
    const LONG yEnd = FirstCentreAtOrAfter(yMax);
    for (LONG y = FirstCentreAtOrAfter(order.front()->y0); y < yEnd; ++y) {
        const double cy = y + 0.5;
        while (next < order.size() && order[next]->y0 <= cy) active.push_back(order[next++]);
        // An edge counts from its top inclusive to its bottom exclusive, so a vertex shared by two
        // edges that continue downwards is crossed once, not twice.
        std::erase_if(active, [cy](const Edge* e) { return e->y1 <= cy; });
        cross.clear();
        for (const Edge* e : active) {
            if (e->y0 > cy) continue;
            cross.emplace_back(e->x0 + (cy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
        }
        std::sort(cross.begin(), cross.end());
        row.clear();
        int winding = 0;
        // Each pair of neighbouring crossings bounds one stretch. Two nested squares drawn in the
        // same direction give windings of 1, 2, 1: WINDING fills all three stretches, ALTERNATE
        // leaves out the middle one.
        for (std::size_t k = 0; k + 1 < cross.size(); ++k) {
            winding += fillMode == WINDING ? cross[k].second : 1;
            const bool inside = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (inside) {
                // Crossings at 2.0 and 8.0 give pixels 2 to 7, those whose centres lie between
                // them.
                PushSpan(row, FirstCentreAtOrAfter(cross[k].first), FirstCentreAtOrAfter(cross[k + 1].first));
            }
        }
        // Rows are added one at a time; AppendBand folds equal neighbours into one band and drops
        // empty rows.
        out.AppendBand(y, y + 1, row.data(), row.size());
    }
}

bool InsideRoundRect(double left, double top, double right, double bottom, double rx, double ry, double px,
                     double py) {
    // Left and top edges belong to the shape, right and bottom ones don't, so adjoining rectangles
    // share no pixel.
    if (px < left || px >= right || py < top || py >= bottom) return false;
    if (rx <= 0 || ry <= 0) return true;
    const double cyTop = top + ry, cyBottom = bottom - ry;
    if (py >= cyTop && py < cyBottom) return true;
    // Distances are scaled by the radii, so the corner ellipse becomes a unit circle. For a 10 by
    // 10 ellipse the centre (0.5, 0.5) gives -0.9 both ways, and 0.81 + 0.81 = 1.62 puts it
    // outside.
    const double dy = (py - (py < cyTop ? cyTop : cyBottom)) / ry;
    const double cl = left + rx, cr = right - rx;
    if (px >= cl && px < cr) return dy * dy < 1;
    const double dx = (px - (px < cl ? cl : cr)) / rx;
    return dx * dx + dy * dy < 1;
}

void RoundRectScan(double left, double top, double right, double bottom, double rx, double ry,
                   RegionData& out) {
    out.Clear();
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // Radii beyond half the size would make opposite corners overlap. If either ends up zero, both
    // do, which gives a plain rectangle.
    rx = std::min(std::max(rx, 0.0), (right - left) / 2);
    ry = std::min(std::max(ry, 0.0), (bottom - top) / 2);
    if (rx <= 0 || ry <= 0) rx = ry = 0;
    auto inside = [&](LONG x, double py) {
        return InsideRoundRect(left, top, right, bottom, rx, ry, x + 0.5, py);
    };
    // Rows between the corner zones all hold the full width: one band.
    const LONG yEnd = FirstCentreAtOrAfter(bottom);
    // With rows 0 to 10 and ry = 3 the straight part is rows 3 to 6; with ry = 5 both limits are 5
    // and there is none.
    const LONG straightTop = FirstCentreAtOrAfter(top + ry);
    const LONG straightEnd = FirstCentreAtOrAfter(bottom - ry);
    for (LONG y = FirstCentreAtOrAfter(top); y < yEnd; ++y) {
        const double py = y + 0.5;
        if (y >= straightTop && y < straightEnd) {
            const LONG span[2] = {FirstCentreAtOrAfter(left), FirstCentreAtOrAfter(right)};
            if (span[1] > span[0]) out.AppendBand(y, straightEnd, span, 2);
            // The loop's own increment then goes on at straightEnd.
            y = straightEnd - 1;
            continue;
        }
        // Estimate the row's extent, then settle it on the exact test.
        double half = 0;
        if (ry > 0) {
            const double c = py < top + ry ? top + ry : bottom - ry;
            half = rx * std::sqrt(std::max(0.0, 1 - (py - c) * (py - c) / (ry * ry)));
        }
        // The square root can be off by a rounding error at the edges. The loops below move both
        // ends until they agree with InsideRoundRect, first outwards, then inwards; a row of this
        // convex shape is a single span, so its two ends describe it fully.
        LONG lo = FirstCentreAtOrAfter(left + rx - half);
        LONG hi = FirstCentreAtOrAfter(right - rx + half);
        while (inside(lo - 1, py)) --lo;
        while (lo < hi && !inside(lo, py)) ++lo;
        while (inside(hi, py)) ++hi;
        while (hi > lo && !inside(hi - 1, py)) --hi;
        // A row near the tip of a corner may hold no pixel centre and adds nothing.
        if (hi > lo) {
            const LONG span[2] = {lo, hi};
            out.AppendBand(y, y + 1, span, 2);
        }
    }
}

}  // namespace KivPlatform::detail
