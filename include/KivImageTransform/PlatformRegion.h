// In-process stand-in for the platform's regions: sets of pixels in device
// coordinates, y downwards, right and bottom edges outside. Region handles are
// GDI objects: DeleteObject releases them.
#pragma once

#include "PlatformTypes.h"

namespace KivPlatform {

// Rectangle-list header of ExtCreateRegion and GetRegionData; the rectangles
// follow it in Buffer.
constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32, "RGNDATAHEADER must be 32 bytes");

struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};

struct XFORM {
    float eM11;
    float eM12;
    float eM21;
    float eM22;
    float eDx;
    float eDy;
};

KIV_API HRGN CreateRectRgn(int left, int top, int right, int bottom) noexcept;
KIV_API HRGN CreateRectRgnIndirect(const RECT* rc) noexcept;
// The pixels whose centres lie strictly inside the ellipse inscribed in the box.
KIV_API HRGN CreateEllipticRgn(int left, int top, int right, int bottom) noexcept;
KIV_API HRGN CreateEllipticRgnIndirect(const RECT* rc) noexcept;
// The box with its corners cut by quarter ellipses of the given full width and height.
KIV_API HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) noexcept;
// The pixels whose centres lie inside the polygon (left edges inside, right edges
// outside), by even-odd (ALTERNATE) or non-zero winding (WINDING) filling.
KIV_API HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) noexcept;
// The union of the listed rectangles. Only a null transform is supported.
KIV_API HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) noexcept;
// Writes the region's rectangles (bands top down, left to right); with null data
// returns the bytes needed, 0 when `count` is too small.
KIV_API DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* data) noexcept;

// dst = src1 (mode) src2; dst may be one of the sources. Returns NULLREGION,
// SIMPLEREGION, COMPLEXREGION or ERROR.
KIV_API int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) noexcept;
KIV_API int OffsetRgn(HRGN rgn, int dx, int dy) noexcept;
KIV_API int GetRgnBox(HRGN rgn, RECT* box) noexcept;
KIV_API BOOL PtInRegion(HRGN rgn, int x, int y) noexcept;
KIV_API BOOL RectInRegion(HRGN rgn, const RECT* rc) noexcept;
KIV_API BOOL EqualRgn(HRGN a, HRGN b) noexcept;
KIV_API BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) noexcept;

}  // namespace KivPlatform
