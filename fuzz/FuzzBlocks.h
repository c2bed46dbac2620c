// Packed bitmap blocks for the library targets: the layout a header claims, the
// pixel values read straight from the bytes, a block built from the input exactly
// as large as its header says, and the model every block handed back must fit.
#pragma once

#include <KivImageTransform/KivImageTransform.h>

#include <cstring>
#include <memory>

#include "FuzzSupport.h"

namespace kivfuzz {

using KivImageTransform::BITMAPINFOHEADER;

// The layout computed from the header alone, in 64 bits.
struct Layout {
    std::int64_t entries = 0, table = 0, stride = 0, pixelsAt = 0, size = 0;
};

// False when the header's block would be too large to be worth building.
inline bool LayoutOf(const BITMAPINFOHEADER& h, Layout& l, std::int64_t maxPixels = 4096) {
    if (h.biSize < 40 || h.biSize > 4096 || h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > 4096 ||
        h.biHeight > 4096 || h.biBitCount == 0 || h.biBitCount > 32 || h.biClrUsed > 4096) {
        return false;
    }
    const int bits = h.biBitCount;
    l.entries = bits <= 8 ? (h.biClrUsed ? std::int64_t{h.biClrUsed} : std::int64_t{1} << bits) : 0;
    l.table = bits == 16 && h.biCompression == 3 ? 12 : 4 * l.entries;
    l.stride = ((std::int64_t{h.biWidth} * bits + 31) / 32) * 4;
    l.pixelsAt = std::int64_t{h.biSize} + l.table;
    l.size = l.pixelsAt + l.stride * h.biHeight;
    return l.size <= (1 << 16) && std::int64_t{h.biWidth} * h.biHeight <= maxPixels;
}

// The header from the input's first 40 bytes, when the input has at least `least`
// bytes and the header's block is worth building.
inline bool HeaderOf(const std::uint8_t* data, std::size_t size, std::size_t least, BITMAPINFOHEADER& h,
                     Layout& l, std::int64_t maxPixels = 4096) {
    if (size < least || size < 40) return false;
    std::memcpy(&h, data, 40);
    return LayoutOf(h, l, maxPixels);
}

// Pixel (x, y), rows from the top, read from the bytes where the packed bitmap rules
// place it.
inline unsigned long PixelOf(const unsigned char* block, const BITMAPINFOHEADER& h, const Layout& l, int x,
                             int y) {
    const unsigned char* row = block + l.pixelsAt + (std::int64_t{h.biHeight} - 1 - y) * l.stride;
    switch (h.biBitCount) {
        case 1:
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4:
            return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        case 8:
            return row[x];
        case 16:
            return row[2 * x] | (row[2 * x + 1] << 8);
        case 24:
            return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<unsigned long>(row[3 * x + 2]) << 16);
        default:
            return row[4 * x] | (row[4 * x + 1] << 8) | (static_cast<unsigned long>(row[4 * x + 2]) << 16) |
                   (static_cast<unsigned long>(row[4 * x + 3]) << 24);
    }
}

// True when every pixel of a palette block has an entry in its table.
inline bool IndicesFit(const BITMAPINFOHEADER* h, const Layout& l) {
    if (h->biBitCount > 8) return true;
    const auto* block = reinterpret_cast<const unsigned char*>(h);
    for (int y = 0; y < h->biHeight; ++y)
        for (int x = 0; x < h->biWidth; ++x)
            if (PixelOf(block, *h, l, x, y) >= static_cast<unsigned long>(l.entries)) return false;
    return true;
}

struct BlockRelease {
    void operator()(void* block) const { KivImageTransform::ReleaseBitmapBlock(block); }
};
using Block = std::unique_ptr<BITMAPINFOHEADER, BlockRelease>;

// The header is `header`; the rest of the block is `fill` over and over (zeros
// without fill). Null when the block cannot be allocated.
inline Block BuildBlock(const BITMAPINFOHEADER& header, const Layout& l, const std::uint8_t* fill,
                        std::size_t fillSize) {
    auto* bytes =
        static_cast<unsigned char*>(KivImageTransform::AllocateBitmapBlock(static_cast<std::size_t>(l.size)));
    if (!bytes) return nullptr;
    std::memcpy(bytes, &header, 40);
    for (std::int64_t i = 40; i < l.size; ++i)
        bytes[i] = fillSize ? fill[static_cast<std::size_t>(i - 40) % fillSize] : 0;
    return Block(reinterpret_cast<BITMAPINFOHEADER*>(bytes));
}

// A plain bottom-up picture of the given size and depth with `entries` colours in its
// table (palette depths), every byte after the header taken from the input in order
// (zeros past its end). A 1-bit picture of two entries is a mask: black, white.
inline Block ReadPicture(ByteReader& in, int width, int height, int bits, int entries) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<KivImageTransform::WORD>(bits);
    h.biClrUsed = bits <= 8 ? static_cast<KivImageTransform::DWORD>(entries) : 0;
    Layout l;
    if (!LayoutOf(h, l, std::int64_t{1} << 16)) return nullptr;
    Block block = BuildBlock(h, l, nullptr, 0);
    if (!block) return nullptr;
    auto* bytes = reinterpret_cast<unsigned char*>(block.get());
    for (std::int64_t i = 40; i < l.size; ++i) bytes[i] = in.U8();
    return block;
}

inline Block ReadMask(ByteReader& in, int width, int height) {
    Block mask = ReadPicture(in, width, height, 1, 2);
    if (mask) {
        auto* table = reinterpret_cast<unsigned char*>(mask.get()) + 40;
        std::memset(table, 0, 4);
        std::memset(table + 4, 0xFF, 3);
    }
    return mask;
}

// The depths the library takes, picked by a byte.
inline int DepthOf(std::uint8_t b) {
    static const int depths[] = {1, 4, 8, 16, 24, 32};
    return depths[b % 6];
}

// A block handed back by the library (or copied by it): a bottom-up header of a depth
// the library makes, the colour table no larger than the depth allows, every palette
// index within it; every pixel is read (under the address sanitizer a block shorter
// than its header claims stops the run). Gives the layout. Without `indicesFit` the
// indices are not held to the table (for results of sources whose indices were not).
inline Layout CheckBlockModel(const BITMAPINFOHEADER* h, bool indicesFit = true) {
    KIV_FUZZ_CHECK(h != nullptr);
    KIV_FUZZ_CHECK(h->biSize >= 40 && h->biWidth > 0 && h->biHeight > 0);
    const int bits = h->biBitCount;
    KIV_FUZZ_CHECK(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    KIV_FUZZ_CHECK(h->biCompression == 0 || (h->biCompression == 3 && (bits == 16 || bits == 32)));
    Layout l;
    KIV_FUZZ_CHECK(LayoutOf(*h, l, std::int64_t{1} << 24));
    KIV_FUZZ_CHECK(l.entries <= (bits <= 8 ? (1 << bits) : 0));
    const auto* block = reinterpret_cast<const unsigned char*>(h);
    volatile unsigned long sink = 0;
    for (int y = 0; y < h->biHeight; ++y) {
        for (int x = 0; x < h->biWidth; ++x) {
            const unsigned long v = PixelOf(block, *h, l, x, y);
            if (bits <= 8 && indicesFit) KIV_FUZZ_CHECK(v < static_cast<unsigned long>(l.entries));
            sink = sink + v;
        }
    }
    (void)sink;
    return l;
}

// Blue, green and red of pixel (x, y) of a block whose layout is `l`: palette
// entries for 1, 4 and 8 bits, 5-5-5 (or 5-6-5 bit fields) widened by shifting.
inline std::uint32_t ColourOf(const BITMAPINFOHEADER* h, const Layout& l, int x, int y) {
    const auto* block = reinterpret_cast<const unsigned char*>(h);
    const unsigned long v = PixelOf(block, *h, l, x, y);
    if (h->biBitCount <= 8) {
        const unsigned char* e = block + h->biSize + 4 * v;
        return e[0] | (e[1] << 8) | (std::uint32_t{e[2]} << 16);
    }
    if (h->biBitCount == 16) {
        if (h->biCompression == 3)
            return ((v & 0x1F) << 3) | (((v >> 5) & 0x3F) << 10) | (((v >> 11) & 0x1F) << 19);
        return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19);
    }
    return static_cast<std::uint32_t>(v & 0xFFFFFF);
}

}  // namespace kivfuzz
