// Layout rules of packed bitmaps shared by the library, the vector layer and the
// tool: row stride, colour-table size and where the pixels start, computed in 64
// bits. Two offset rules are in use and give different answers for bit-field images
// of 24 or 32 bits, so each is named for what it follows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KivImageTransform/PlatformTypes.h"

namespace KivCommon {

using KivPlatform::BITMAPINFOHEADER;

// Bytes of the header every block this library creates starts with.
inline constexpr std::int64_t kFixedHeaderBytes = 40;
// Bytes of the three channel masks of a bit-field image.
inline constexpr std::int64_t kMaskBytes = 12;

// Bytes per row, padded to `alignBytes` (4 for packed bitmaps, 2 for the rows of
// device bitmaps); 0 for a non-positive width or depth.
inline std::int64_t Stride(std::int64_t width, std::int64_t bits, std::int64_t alignBytes = 4) {
    if (width <= 0 || bits <= 0) return 0;
    const std::int64_t alignBits = 8 * alignBytes;
    return ((width * bits + alignBits - 1) / alignBits) * alignBytes;
}

// Colour-table entries of an image of 8 bits or less: biClrUsed, or 2^bits when that
// is 0; 0 above 8 bits and for a null header.
inline std::int64_t TableEntries(const BITMAPINFOHEADER* h) {
    if (!h || h->biBitCount > 8) return 0;
    if (h->biClrUsed != 0) return h->biClrUsed;
    return std::int64_t{1} << h->biBitCount;
}

// TableEntries as the image object reads it, an int: a biClrUsed past INT_MAX turns
// negative, which every size check downstream refuses.
inline int PaletteEntries(const BITMAPINFOHEADER* h) { return static_cast<int>(TableEntries(h)); }

// Colour-table bytes as the image object counts them: the three masks for a 16-bit
// bit-field image, else 4 per palette entry.
inline std::int64_t ColorTableBytes(const BITMAPINFOHEADER* h) {
    if (!h) return 0;
    if (h->biBitCount == 16 && h->biCompression == KivPlatform::BI_BITFIELDS) return kMaskBytes;
    return 4 * static_cast<std::int64_t>(PaletteEntries(h));
}

// First pixel byte by the rule the image object follows: biSize bytes of header, then
// the colour table as ColorTableBytes counts it (masks only at 16 bits).
inline std::int64_t PixelOffsetAfterHeader(const BITMAPINFOHEADER* h) {
    return static_cast<std::int64_t>(h->biSize) + ColorTableBytes(h);
}

// First pixel byte by the rule the compositing toolkit and the vector layer follow:
// biSize bytes of header, the masks of every bit-field image, then the colour table
// of an image of 8 bits or less.
inline std::int64_t PixelOffsetAfterHeaderAndMasks(const BITMAPINFOHEADER* h) {
    std::int64_t offset = h->biSize;
    if (h->biCompression == KivPlatform::BI_BITFIELDS) offset += kMaskBytes;
    return offset + 4 * TableEntries(h);
}

inline std::int64_t AbsHeight(const BITMAPINFOHEADER* h) {
    return h->biHeight < 0 ? -std::int64_t{h->biHeight} : h->biHeight;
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

inline bool IsSupportedDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

inline unsigned char* Bytes(BITMAPINFOHEADER* h) { return reinterpret_cast<unsigned char*>(h); }
inline const unsigned char* Bytes(const BITMAPINFOHEADER* h) {
    return reinterpret_cast<const unsigned char*>(h);
}

}  // namespace KivCommon
