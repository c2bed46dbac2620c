// Scan conversion of shapes into region bands. A pixel (x, y) covers the unit
// square [x, x + 1) x [y, y + 1) and belongs to a shape when its centre
// (x + 0.5, y + 0.5) does: polygons take the centres in [left edge, right edge)
// of every row, rounded shapes the centres strictly inside their curved corners.
// Regions and the drawing layer share these converters.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/RegionData.h"

namespace KivPlatform::detail {

struct ScanPoint {
    double x;
    double y;
};

// Edges of any number of closed contours, filled even-odd (ALTERNATE) or by
// non-zero winding (WINDING); contours of one orientation filled by winding give
// their union.
class PolygonScan {
public:
    void AddContour(const ScanPoint* points, std::size_t count);
    void Clear() { edges_.clear(); }
    void Fill(int fillMode, RegionData& out) const;

private:
    struct Edge {
        double x0, y0, x1, y1;  // y0 < y1
        int dir;
    };
    std::vector<Edge> edges_;
};

// Pixels of the rectangle [left, right) x [top, bottom) whose corners are cut by
// quarter ellipses of radii (rx, ry); rx and ry are limited to half the size, so
// radii of half the size give the inscribed ellipse.
void RoundRectScan(double left, double top, double right, double bottom, double rx, double ry,
                   RegionData& out);

// Whether pixel centre (px, py) lies inside that rounded rectangle, by the same
// rule as RoundRectScan.
bool InsideRoundRect(double left, double top, double right, double bottom, double rx, double ry, double px,
                     double py);

}  // namespace KivPlatform::detail
