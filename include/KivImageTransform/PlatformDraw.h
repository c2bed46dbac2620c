// In-process stand-ins for the platform's drawing into memory device contexts:
// pens, brushes, lines, polygons, ellipses, rounded rectangles, single pixels
// and block transfers, onto the bitmap selected into the context (1, 4, 8, 16,
// 24 or 32 bits; colours map to the nearest table colour on palette bitmaps).
//
// Conventions: logical coordinates plus the viewport origin give device pixels,
// y downwards. A pixel is the unit square right of and below its coordinates.
// Lines and polygon outlines run through pixel centres; shape rectangles are
// half-open, their outline runs through the centres of the outermost pixels.
// A pen of width w covers the pixels whose centres lie within w / 2 of the
// path (round or square ends extend that far beyond the end points, flat ends
// stop at them; joins are round). Fills take the pixel centres inside the path,
// so they never reach into the outer half of the outline.
#pragma once

#include <cstdint>

#include "PlatformTypes.h"

namespace KivPlatform {

using ULONG_PTR = std::uintptr_t;

// Pen styles, end caps, joins and types.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
constexpr DWORD PS_STYLE_MASK = 0x0000000F;
constexpr DWORD PS_ENDCAP_ROUND = 0x00000000;
constexpr DWORD PS_ENDCAP_SQUARE = 0x00000100;
constexpr DWORD PS_ENDCAP_FLAT = 0x00000200;
constexpr DWORD PS_ENDCAP_MASK = 0x00000F00;
constexpr DWORD PS_JOIN_ROUND = 0x00000000;
constexpr DWORD PS_JOIN_BEVEL = 0x00001000;
constexpr DWORD PS_JOIN_MITER = 0x00002000;
constexpr DWORD PS_JOIN_MASK = 0x0000F000;
constexpr DWORD PS_COSMETIC = 0x00000000;
constexpr DWORD PS_GEOMETRIC = 0x00010000;
constexpr DWORD PS_TYPE_MASK = 0x000F0000;

// Brush styles.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;

// Stock pens beside the stock brushes of PlatformGdi.h.
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;

// Raster operation of BitBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

// Width 0 or 1 gives a one-pixel line; wider pens are geometric with round ends
// and joins. Only solid and null styles draw.
KIV_API HPEN CreatePen(int style, int width, COLORREF color) noexcept;
// Geometric or cosmetic solid pens from a solid brush; user styles unsupported.
KIV_API HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                          const DWORD* styles) noexcept;
KIV_API HBRUSH CreateSolidBrush(COLORREF color) noexcept;

KIV_API BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) noexcept;
// Clips drawing to a copy of the region (device coordinates); null removes the
// clip. Returns the clip's complexity or ERROR.
KIV_API int SelectClipRgn(HDC dc, HRGN rgn) noexcept;
KIV_API int SetPolyFillMode(HDC dc, int mode) noexcept;

// Fills [left, right) x [top, bottom) with the brush; no outline.
KIV_API int FillRect(HDC dc, const RECT* rc, HBRUSH brush) noexcept;
KIV_API BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) noexcept;
// Draws from the current position to (x, y) and moves there. A one-pixel pen
// leaves out the last pixel.
KIV_API BOOL LineTo(HDC dc, int x, int y) noexcept;
KIV_API BOOL Polyline(HDC dc, const POINT* points, int count) noexcept;
// Filled with the brush (by the polygon fill mode), outlined with the pen.
KIV_API BOOL Polygon(HDC dc, const POINT* points, int count) noexcept;
KIV_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) noexcept;
KIV_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) noexcept;
KIV_API BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) noexcept;
// The colour actually stored, or CLR_INVALID outside the bitmap or the clip.
KIV_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) noexcept;
KIV_API COLORREF GetPixel(HDC dc, int x, int y) noexcept;

// Draws rows of a packed-bitmap image: the w x h block whose lower-left corner is
// (xSrc, ySrc) counted from the image's bottom-left pixel goes to (x, y). `bits`
// holds only the rows [startScan, startScan + lines) counted from the bottom.
// Returns the lines given, 0 on failure.
KIV_API int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                              UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) noexcept;
// Copies a block between the bitmaps of two contexts, converting the depth.
// Only SRCCOPY is supported.
KIV_API BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) noexcept;

}  // namespace KivPlatform
