// Reading bitmap handles back into packed bitmaps, and the clipboard copy.
#include <cstring>
#include <vector>

#include "KivImageTransform/BitmapConverter.h"
#include "KivImageTransform/BitmapCreator.h"
#include "image/DibLayout.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

// Reads header, colour table and rows of the bitmap into the block through a screen
// context holding the default palette; true when both reads succeed.
bool ReadBitmapBits(HBITMAP bitmap, BITMAPINFOHEADER* block, int height) {
    HDC dc = GetDC(nullptr);
    if (!dc) return false;
    HPALETTE previous = SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    RealizePalette(dc);
    auto* info = reinterpret_cast<BITMAPINFO*>(block);
    bool ok = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), nullptr, info, DIB_RGB_COLORS) != 0;
    if (ok) {
        // The first read may have switched a 16-bit block to bit fields (three masks).
        unsigned char* pixels = dib::Bytes(block) + dib::PixelOffset(block);
        ok = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels, info, DIB_RGB_COLORS) != 0;
    }
    if (previous) SelectPalette(dc, previous, FALSE);
    ReleaseDC(nullptr, dc);
    return ok;
}

// The 8-bit image's colour table as a palette; null for other depths or on failure.
HPALETTE PaletteOf(const BITMAPINFOHEADER* dib) {
    if (dib->biBitCount != 8) return nullptr;
    const int n = dib->biClrUsed != 0 ? static_cast<int>(dib->biClrUsed) : 256;
    if (n <= 0 || n > 0xFFFF) return nullptr;
    std::vector<unsigned char> storage;
    if (!KivCommon::TryResize(storage,
                              sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(n))) {
        return nullptr;
    }
    auto* pal = reinterpret_cast<LOGPALETTE*>(storage.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(n);
    const auto* table = reinterpret_cast<const RGBQUAD*>(dib::Bytes(dib) + 40);
    for (int i = 0; i < n; ++i)
        pal->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    return CreatePalette(pal);
}

// A movable global block holding a copy of the packed bitmap, or null.
HGLOBAL GlobalCopy(const BITMAPINFOHEADER* dib) {
    // A 16-bit bit-field image keeps its masks, so the pixels stay where the header says.
    const std::int64_t stride = dib::Stride(dib->biWidth, dib->biBitCount);
    const std::int64_t size = std::int64_t{dib->biSize} + dib::ColorTableBytes(dib) + stride * dib->biHeight;
    if (static_cast<std::uint64_t>(size) > SIZE_MAX) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<std::size_t>(size));
    if (!block) return nullptr;
    void* bytes = GlobalLock(block);
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(bytes, dib, static_cast<std::size_t>(size));
    GlobalUnlock(block);
    return block;
}

}  // namespace

BITMAPINFOHEADER* CBitmapConverter::ConvertDDBToDIB(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || GetObjectW(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return nullptr;
    // A 16-bit bitmap may come back as 5-6-5 bit fields: leave room for the masks.
    BITMAPINFOHEADER* block = CBitmapCreator::__CreateDibBlock(bm.bmWidth, bm.bmHeight, bm.bmBitsPixel, 0,
                                                               bm.bmBitsPixel == 16 ? 12 : 0);
    if (!block) return nullptr;
    if (!ReadBitmapBits(bitmap, block, bm.bmHeight)) {
        ReleaseBitmapBlock(block);
        return nullptr;
    }
    return block;
}

int CBitmapConverter::CopyBitmapToClipboard(BITMAPINFOHEADER* dib, HWND owner) {
    if (!dib || dib->biSize < 40 || dib->biWidth <= 0 || dib->biHeight <= 0 ||
        !dib::IsSupportedDepth(dib->biBitCount))
        return 0;
    HPALETTE palette = PaletteOf(dib);
    HGLOBAL block = GlobalCopy(dib);
    int placed = 0;
    if (block && OpenClipboard(owner)) {
        EmptyClipboard();
        if (palette && SetClipboardData(CF_PALETTE, palette)) palette = nullptr;
        if (SetClipboardData(CF_DIB, block)) {
            block = nullptr;
            placed = 1;
        }
        CloseClipboard();
    }
    // Whatever the clipboard did not take is released here.
    if (block) GlobalFree(block);
    if (palette) DeleteObject(palette);
    return placed;
}

}  // namespace KivImageTransform
