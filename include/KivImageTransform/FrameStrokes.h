// The host's drawing tools rasterised on the platform's drawing surfaces: lines into
// 1-bit masks (entry 0 black, entry 1 white; bit 1 = transparent in the frame model)
// and polygons, ellipses and rounded rectangles into 4-bit pictures whose three
// table entries are 0 black (the outline), 1 red (the fill) and 2 white (background).
//
// A stroke of pen width w is drawn into the bounding box of its points (or its shape
// rectangle) grown by w / 2 + 10 on every side; coordinates are picture coordinates
// with y downwards, and an out origin receives the picture position of the returned
// bitmap's top-left pixel. Strokes without points, negative widths (and widths below
// 1 for the lines), and drawing areas of more than 8192 x 8192 pixels give null.
// Every bitmap handed back belongs to the caller (ReleaseBitmapBlock).
#pragma once

#include "Platform.h"

namespace KivImageTransform {

// The area's mask (the picture, a 1-bit mask of the area's size, when given; else
// all 0) with a white line from `from` to `to` (picture coordinates) added as bit 1.
KIV_API BITMAPINFOHEADER* PaintLineOnPic(BITMAPINFOHEADER* picture, const RECT& area, const POINT& from,
                                         const POINT& to, int penWidth, int roundEnds);

// A black polyline through the points on white, in the points' grown box cut by the
// clip rectangle: stroke pixels bit 0, the rest bit 1.
KIV_API BITMAPINFOHEADER* PaintLineOnPic2(const RECT& clip, POINT* points, int count, int penWidth,
                                          int roundEnds, POINT* outOrigin);

// The polygon through the points (alternate fill), outlined when the width is at least
// 1 and filled when `filled` is non-zero, cut to its drawn pixels; null when nothing
// was drawn.
KIV_API BITMAPINFOHEADER* PaintPolygonOnPic(POINT* points, int count, int penWidth, int filled,
                                            POINT* outOrigin);

// The ellipse (`ellipse` non-zero) or the rounded rectangle with corner ellipse
// corner.x by corner.y in the half-open shape rectangle, drawn and cut as the polygon.
KIV_API BITMAPINFOHEADER* PaintShapeOnPic(const RECT& shape, int penWidth, int ellipse, int filled,
                                          const POINT& corner, POINT* outOrigin);

}  // namespace KivImageTransform
