// Region handle operations.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "KivImageTransform/PlatformRegion.h"
#include "common/NoThrow.h"
#include "platform/RegionObject.h"
#include "platform/RegionScan.h"

namespace KivPlatform {

using detail::RegionData;
using detail::RegionFromHandle;
using detail::RegionUnion;
using KivCommon::NoThrow;

namespace {

// The corners may come in any order: (10, 10, 0, 0) becomes the rows and columns 0 to 10. Without
// the min and max, SetRect would take swapped corners for an empty rectangle. Equal edges still
// give an empty region.
RegionData RectData(int left, int top, int right, int bottom) {
    RegionData data;
    data.SetRect(
        RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
    return data;
}

HRGN FromRect(int left, int top, int right, int bottom) {
    return NoThrow(nullptr, [&] { return detail::NewRegionHandle(RectData(left, top, right, bottom)); });
}

// The corners go on unsorted because RoundRectScan orders them and clamps the radii itself.
HRGN FromRoundRect(int left, int top, int right, int bottom, double rx, double ry) {
    return NoThrow(nullptr, [&] {
        RegionData data;
        detail::RoundRectScan(left, top, right, bottom, rx, ry, data);
        return detail::NewRegionHandle(std::move(data));
    });
}

// Allocates without catching failures, so it has to run inside NoThrow as CreatePolygonRgn does.
// The count must already be known not to be negative, since the cast to size_t would turn -1 into
// a huge size.
HRGN FromPolygon(const POINT* points, int count, int fillMode) {
    std::vector<detail::ScanPoint> contour(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) contour[i] = {double(points[i].x), double(points[i].y)};
    detail::PolygonScan scan;
    scan.AddContour(contour.data(), contour.size());
    RegionData data;
    scan.Fill(fillMode, data);
    return detail::NewRegionHandle(std::move(data));
}

// The rectangles arrive as raw bytes and are copied into real RECTs first, so the source needs no
// particular alignment. Order and overlaps don't matter, because RegionFromRects rebuilds the
// bands.
HRGN FromRects(const char* rects, std::size_t count) {
    std::vector<RECT> copy(count);
    if (count) std::memcpy(copy.data(), rects, count * sizeof(RECT));
    RegionData region;
    detail::RegionFromRects(copy.data(), copy.size(), region);
    return detail::NewRegionHandle(std::move(region));
}

// With no buffer the result is the size needed; with one that is too small nothing is written and
// the result is 0. One rectangle is written per span of each band, so two spans need 32 + 2 * 16 =
// 64 bytes.
DWORD WriteRegionData(const RegionData& d, DWORD count, RGNDATA* data) {
    const std::size_t rects = d.xs.size() / 2;
    const std::size_t need = sizeof(RGNDATAHEADER) + rects * sizeof(RECT);
    if (!data) return static_cast<DWORD>(need);
    if (count < need) return 0;
    data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects),
                              static_cast<DWORD>(rects * sizeof(RECT)), d.Box()};
    char* out = data->Buffer;
    for (const detail::RegionBand& b : d.bands) {
        // A band's x values come in left, right pairs, hence the step of two; each pair shares the
        // band's top and bottom.
        for (std::uint32_t k = 0; k < b.count; k += 2, out += sizeof(RECT)) {
            const RECT rc{d.xs[b.first + k], b.top, d.xs[b.first + k + 1], b.bottom};
            std::memcpy(out, &rc, sizeof rc);
        }
    }
    // Success returns the size the caller passed, not the size used: a 100-byte buffer for a
    // single rectangle returns 100 although 48 bytes were filled.
    return count;
}

// dst = a (mode) b. Either dst ends up holding the whole result or, when memory
// runs out, the set it held before.
int Combine(RegionUnion* d, RegionUnion* a, RegionUnion* b, int mode) {
    // Uniting in place is lazy; it is taken when the result's complexity can be
    // told without settling, which could fail once the piece is in.
    if (mode == RGN_OR && d == a && d != b && d->StaysComplexWith(b->Get())) {
        // The d != b test above matters here: Unite reads the piece while changing its own levels,
        // so the piece must not live in the same union.
        d->Unite(b->Get());
        return d->Complexity();
    }
    // The result is built apart from the inputs because dst may be the same region as either
    // source, and RegionData::Combine clears its output before reading them.
    RegionData out;
    if (mode == RGN_COPY)
        out = a->Get();
    else
        RegionData::Combine(a->Get(), b->Get(), mode, out);
    // Only now does dst change; a failure while building out leaves it as it was.
    d->Set(std::move(out));
    return d->Complexity();
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) noexcept {
    return FromRect(left, top, right, bottom);
}

// A null rectangle gives a null handle.
HRGN CreateRectRgnIndirect(const RECT* rc) noexcept {
    return rc ? FromRect(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

// Radii of half the width and height make the four corner ellipses meet, leaving no straight
// sides.
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) noexcept {
    // The sizes in double: a difference of two ints need not fit one.
    return FromRoundRect(left, top, right, bottom, 0.5 * std::abs(static_cast<double>(right) - left),
                         0.5 * std::abs(static_cast<double>(bottom) - top));
}

HRGN CreateEllipticRgnIndirect(const RECT* rc) noexcept {
    return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

// Width and height are the full axes of the corner ellipse and their sign is ignored. A width of
// 20 gives a radius of 10, which RoundRectScan cuts to 6 when the rectangle is only 12 wide.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) noexcept {
    return FromRoundRect(left, top, right, bottom, 0.5 * std::abs(static_cast<double>(width)),
                         0.5 * std::abs(static_cast<double>(height)));
}

// Zero or one point is accepted and yields an empty region, since AddContour then adds no edges.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) noexcept {
    if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
    return NoThrow(nullptr, [&] { return FromPolygon(points, count, fillMode); });
}

// Transforms are not supported: a non-null xform gives a null handle.
HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) noexcept {
    if (xform || !data || count < sizeof(RGNDATAHEADER)) return nullptr;
    const RGNDATAHEADER& h = data->rdh;
    // Dividing the space left, rather than multiplying nCount, keeps a huge count from overflowing
    // the check. With 80 bytes there is room for (80 - 32) / 16 = 3 rectangles. The header's
    // bounding box is not read.
    if (h.dwSize != sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES ||
        h.nCount > (count - sizeof(RGNDATAHEADER)) / sizeof(RECT)) {
        return nullptr;
    }
    return NoThrow(nullptr, [&] { return FromRects(data->Buffer, h.nCount); });
}

// Reading a region settles its pending unions, which needs memory: every query
// below reports running out as its failure value.
DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* data) noexcept {
    RegionUnion* r = RegionFromHandle(rgn);
    if (!r) return 0;
    return NoThrow(0, [&] { return WriteRegionData(r->Get(), count, data); });
}

// The destination must already be a live region, and its old content is replaced. src2 may be null
// or stale only for RGN_COPY, which reads src1 alone.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) noexcept {
    RegionUnion *d = RegionFromHandle(dst), *a = RegionFromHandle(src1), *b = RegionFromHandle(src2);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY || (mode != RGN_COPY && !b)) return ERROR;
    return NoThrow(ERROR, [&] { return Combine(d, a, b, mode); });
}

int OffsetRgn(HRGN rgn, int dx, int dy) noexcept {
    RegionUnion* r = RegionFromHandle(rgn);
    if (!r) return ERROR;
    // Mutable settles the waiting pieces before the move, so all of them shift together. Offset
    // refuses a move that would leave the LONG range, and the region then stays where it was.
    return NoThrow(ERROR, [&] { return r->Mutable().Offset(dx, dy) ? r->Complexity() : ERROR; });
}

int GetRgnBox(HRGN rgn, RECT* box) noexcept {
    RegionUnion* r = RegionFromHandle(rgn);
    if (!r || !box) return ERROR;
    return NoThrow(ERROR, [&] {
        *box = r->Get().Box();
        // Get has just settled the region, so this merges nothing further.
        return r->Complexity();
    });
}

BOOL PtInRegion(HRGN rgn, int x, int y) noexcept {
    RegionUnion* r = RegionFromHandle(rgn);
    if (!r) return FALSE;
    return NoThrow(FALSE, [&] { return r->Get().Contains(x, y) ? TRUE : FALSE; });
}

BOOL RectInRegion(HRGN rgn, const RECT* rc) noexcept {
    RegionUnion* r = RegionFromHandle(rgn);
    if (!r || !rc) return FALSE;
    // Intersects takes a rectangle with swapped edges for empty, so the edges are ordered first.
    // One with zero width or height still hits nothing.
    const RECT n{std::min(rc->left, rc->right), std::min(rc->top, rc->bottom), std::max(rc->left, rc->right),
                 std::max(rc->top, rc->bottom)};
    return NoThrow(FALSE, [&] { return r->Get().Intersects(n) ? TRUE : FALSE; });
}

BOOL EqualRgn(HRGN a, HRGN b) noexcept {
    RegionUnion *ra = RegionFromHandle(a), *rb = RegionFromHandle(b);
    if (!ra || !rb) return ERROR;
    // Equal sets have equal storage, so comparing the bands is enough. ERROR and FALSE are both
    // zero: a bad handle reads the same as unequal regions.
    return NoThrow(ERROR, [&] { return ra->Get() == rb->Get() ? TRUE : FALSE; });
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) noexcept {
    RegionUnion* r = RegionFromHandle(rgn);
    if (!r) return FALSE;
    return NoThrow(FALSE, [&] {
        // Set drops waiting pieces without merging them, as the old content is not needed.
        r->Set(RectData(left, top, right, bottom));
        return TRUE;
    });
}

}  // namespace KivPlatform
