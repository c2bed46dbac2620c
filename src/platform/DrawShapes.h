// The pixel sets of pen strokes and shape fills, in device coordinates.
#pragma once

#include <cstddef>

#include "platform/DrawObjects.h"
#include "platform/RegionData.h"

namespace KivPlatform::draw {

// The pixels a pen covers along the polyline through the points (closed: back
// to the first point). One-pixel pens step from pixel to pixel and leave out
// the last point of an open line; wider pens cover the centres within half the
// width of the path.
void StrokeRegion(const Pen& pen, const POINT* points, std::size_t count, bool closed,
                  detail::RegionData& out);
// The pixel centres inside the polygon through the points' pixel centres.
void PolygonFillRegion(const POINT* points, std::size_t count, int fillMode, detail::RegionData& out);
// Fill and outline of a shape rectangle with corner radii (rx, ry): the path
// runs through the centres of the rectangle's outermost pixels.
void RoundShapeRegions(const Pen& pen, RECT rc, double rx, double ry, detail::RegionData* fill,
                       detail::RegionData* outline);

}  // namespace KivPlatform::draw
