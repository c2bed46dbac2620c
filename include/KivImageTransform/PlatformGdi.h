// In-process stand-ins for the platform's palettes, bitmap handles and device
// contexts. Bitmaps live in memory; the "display" keeps every device-dependent
// bitmap in the format it was created from, so pixels round-trip exactly.
#pragma once

#include "PlatformTypes.h"

namespace KivPlatform {

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int NULL_PEN = 8;
constexpr int DEFAULT_PALETTE = 15;

constexpr UINT CLR_INVALID = 0xFFFFFFFF;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// Palettes.
KIV_API HPALETTE CreatePalette(const LOGPALETTE* pal) noexcept;
KIV_API UINT GetPaletteEntries(HPALETTE pal, UINT first, UINT count, PALETTEENTRY* out) noexcept;
KIV_API UINT SetPaletteEntries(HPALETTE pal, UINT first, UINT count, const PALETTEENTRY* in) noexcept;
// Index of the entry closest to the colour (sum of squared channel differences,
// lowest index among equals); CLR_INVALID for a bad handle.
KIV_API UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color) noexcept;
KIV_API HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL forceBackground) noexcept;
KIV_API UINT RealizePalette(HDC dc) noexcept;

// Generic object operations. GetObjectW fills a BITMAP for a bitmap handle and a
// 16-bit entry count for a palette handle; it returns the bytes written.
KIV_API int GetObjectW(HGDIOBJ obj, int size, void* out) noexcept;
KIV_API BOOL DeleteObject(HGDIOBJ obj) noexcept;
KIV_API HGDIOBJ GetStockObject(int which) noexcept;
KIV_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) noexcept;

// Device contexts.
KIV_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData) noexcept;
KIV_API HDC CreateCompatibleDC(HDC dc) noexcept;
KIV_API BOOL DeleteDC(HDC dc) noexcept;
KIV_API HDC GetDC(HWND window) noexcept;
KIV_API int ReleaseDC(HWND window, HDC dc) noexcept;

// Bitmaps.
KIV_API HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                               const BITMAPINFO* info, UINT usage) noexcept;
KIV_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                 DWORD offset) noexcept;
// The depth and colour table of the context's selected bitmap: monochrome for a
// fresh memory context, 32 bits for the display (or a null context).
KIV_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) noexcept;
// Rows are top-down, each padded to an even byte count, as device bitmaps are.
KIV_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) noexcept;
// Copies rows [start, start + lines) (counted from the bottom) of a packed-bitmap
// image into the bitmap, converting depths; returns the rows copied, 0 on failure.
KIV_API int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                      const BITMAPINFO* info, UINT usage) noexcept;
// With bits null: fills info's header (when biBitCount is 0) or its colour table and
// masks for the asked depth. Otherwise converts the rows into the asked format.
// Returns the rows handled, 0 on failure.
KIV_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
                      UINT usage) noexcept;
KIV_API UINT SetDIBColorTable(HDC dc, UINT first, UINT count, const RGBQUAD* colors) noexcept;
KIV_API UINT GetDIBColorTable(HDC dc, UINT first, UINT count, RGBQUAD* colors) noexcept;
KIV_API BOOL GdiFlush() noexcept;

}  // namespace KivPlatform
