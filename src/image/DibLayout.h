// Layout rules of packed bitmaps shared by the whole library: palette entry count,
// colour-table size, stride and block size, computed in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KivImageTransform/Allocation.h"
#include "KivImageTransform/PlatformTypes.h"

namespace KivImageTransform::dib {

using KivPlatform::BITMAPINFOHEADER;
using KivPlatform::DWORD;
using KivPlatform::WORD;

// Bytes per row, padded to 4; 0 for a non-positive width or depth.
inline std::int64_t Stride(std::int64_t width, std::int64_t bits) {
    if (width <= 0 || bits <= 0) return 0;
    return ((width * bits + 31) / 32) * 4;
}

// Palette entries: 0 above 8 bits, else biClrUsed or 2^bits when that is 0.
inline int PaletteEntries(const BITMAPINFOHEADER* h) {
    if (!h || h->biBitCount > 8) return 0;
    if (h->biClrUsed != 0) return static_cast<int>(h->biClrUsed);
    return 1 << h->biBitCount;
}

// Colour-table bytes: 12 for a 16-bit bit-field image, else 4 per palette entry.
inline std::int64_t ColorTableBytes(const BITMAPINFOHEADER* h) {
    if (!h) return 0;
    if (h->biBitCount == 16 && h->biCompression == 3) return 12;
    return 4 * static_cast<std::int64_t>(PaletteEntries(h));
}

// Offset of the first pixel byte (bottom row) from the start of the block.
inline std::int64_t PixelOffset(const BITMAPINFOHEADER* h) {
    return static_cast<std::int64_t>(h->biSize) + ColorTableBytes(h);
}

// header + table + stride * height for non-negative parts; 0 when the total would
// not fit a size_t (or an int64).
inline std::size_t CheckedBlockSize(std::int64_t header, std::int64_t table, std::int64_t stride,
                                    std::int64_t height) {
    if (header < 0 || table < 0 || stride < 0 || height < 0) return 0;
    if (table > INT64_MAX / 4 || (stride != 0 && height > (INT64_MAX / 2 - table - header) / stride)) {
        return 0;
    }
    const std::int64_t total = header + table + stride * height;
    if (static_cast<std::uint64_t>(total) > SIZE_MAX) return 0;
    return static_cast<std::size_t>(total);
}

inline std::int64_t AbsHeight(const BITMAPINFOHEADER* h) {
    return h->biHeight < 0 ? -std::int64_t{h->biHeight} : h->biHeight;
}

// 40 + colour table + stride * |height|; 0 when it would not fit a size_t.
inline std::size_t BlockSize(const BITMAPINFOHEADER* h) {
    if (!h) return 0;
    return CheckedBlockSize(40, ColorTableBytes(h), Stride(h->biWidth, h->biBitCount), AbsHeight(h));
}

// A zero-filled block of 40 + tableBytes + stride * height bytes whose header has
// biSize 40, the given size and depth, one plane and biClrUsed = clrUsed; every other
// field is 0. Null when the size does not fit or the allocation fails.
inline BITMAPINFOHEADER* NewBlock(int width, int height, int bits, std::int64_t tableBytes,
                                  DWORD clrUsed = 0) {
    const std::size_t size =
        CheckedBlockSize(40, tableBytes, Stride(width, bits), height < 0 ? -std::int64_t{height} : height);
    if (size == 0) return nullptr;
    auto* h = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(size));
    if (!h) return nullptr;
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bits);
    h->biClrUsed = clrUsed;
    return h;
}

inline bool IsSupportedDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

inline unsigned char* Bytes(BITMAPINFOHEADER* h) { return reinterpret_cast<unsigned char*>(h); }
inline const unsigned char* Bytes(const BITMAPINFOHEADER* h) {
    return reinterpret_cast<const unsigned char*>(h);
}

}  // namespace KivImageTransform::dib
