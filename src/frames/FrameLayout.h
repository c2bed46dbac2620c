// How the frame functions read their arguments: a frame image addressed by rows
// from the top with its colour table, a 1-bit transparency mask checked against the
// image it belongs to, bit runs in 1-bit rows, and pixel values moved between rows
// of the same depth. Every check that refuses a bad argument lives here.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "KivImageTransform/BitmapCreator.h"
#include "KivImageTransform/Frames.h"
#include "image/DibLayout.h"
#include "platform/DibPixels.h"
#include "platform/DrawSurface.h"

namespace KivImageTransform::frames {

// Bit n set: n bits per pixel accepted.
using DepthSet = std::uint64_t;
constexpr DepthSet Depths(std::initializer_list<int> bits) {
    DepthSet s = 0;
    for (int b : bits) s |= DepthSet{1} << b;
    return s;
}
constexpr DepthSet kAnyDepth = Depths({1, 4, 8, 16, 24, 32});
constexpr DepthSet kPaletteDepths = Depths({1, 4, 8});
constexpr DepthSet kHighDepths = Depths({16, 24, 32});

// A frame image: bottom-up rows of 1, 4, 8, 16 (5-5-5), 24 or 32 bits, plain or (16
// bits) with bit fields. Palette indices beyond the table read as black.
struct Picture {
    BITMAPINFOHEADER* header = nullptr;
    unsigned char* bits = nullptr;  // first pixel byte (bottom row)
    std::int64_t stride = 0;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int entries = 0;          // colour-table entries the header declares
    RGBQUAD table[256] = {};  // those entries, the rest zero

    unsigned char* Row(int y) const { return bits + stride * (height - 1 - y); }
    const unsigned char* Bgr(unsigned index) const { return &table[index].rgbBlue; }
};

// Reads a frame image; false for a null, top-down, empty, compressed or oversized
// bitmap, or one of a depth not in `depths`.
bool OpenPicture(const BITMAPINFOHEADER* h, Picture& p, DepthSet depths = kAnyDepth);

// Bottom-up rows addressed from the top.
struct Rows {
    unsigned char* bits = nullptr;
    std::int64_t stride = 0;
    int height = 0;

    unsigned char* Row(int y) const { return bits + stride * (height - 1 - y); }
};

// A 1-bit mask over a width x height image; without bits nothing is transparent.
struct MaskRows : Rows {
    bool Present() const { return bits != nullptr; }
    bool Transparent(int x, int y) const { return bits && ((Row(y)[x >> 3] >> (7 - (x & 7))) & 1); }
    // Row y, or null without a mask (for ForEachMaskRun).
    const unsigned char* RowOrNull(int y) const { return bits ? Row(y) : nullptr; }
};

// Reads an optional mask for a width x height image: true with no rows for null,
// true for a plain 1-bit bitmap of exactly that size, false for anything else.
bool OpenMask(const BITMAPINFOHEADER* mask, int width, int height, MaskRows& m);

// A new all-opaque mask: 1 bit, entry 0 black, entry 1 white; null on failure.
BITMAPINFOHEADER* NewMask(int width, int height);

// A new zero-filled bitmap of the picture's depth, biClrUsed, compression and colour
// table (or bit-field masks), of another size; null when the size does not fit.
BITMAPINFOHEADER* NewLike(const Picture& p, int width, int height);

// The rows of a new bitmap made by this library (positive height, plain header).
inline Rows RowsOf(BITMAPINFOHEADER* h) {
    Rows m;
    m.bits = dib::Bytes(h) + dib::PixelOffset(h);
    m.stride = dib::Stride(h->biWidth, h->biBitCount);
    m.height = h->biHeight;
    return m;
}

inline bool GetBit(const unsigned char* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBit(unsigned char* row, int x) { row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7)); }
inline void ClearBit(unsigned char* row, int x) {
    row[x >> 3] &= static_cast<unsigned char>(~(0x80 >> (x & 7)));
}
// The first column from x on, below width, whose bit is `value`; width when none.
// Whole bytes without one are skipped at once.
inline int NextBitOf(const unsigned char* row, int x, int width, bool value) {
    while (x < width) {
        unsigned b = value ? row[x >> 3] : static_cast<unsigned char>(~row[x >> 3]);
        b &= 0xFFu >> (x & 7);
        if (b) return std::min(width, (x & ~7) + std::countl_zero(static_cast<unsigned char>(b)));
        x = (x & ~7) + 8;
    }
    return width;
}
// Sets (value true) or clears the bits [from, to) of a 1-bit row.
void FillBits(unsigned char* row, int from, int to, bool value);
// Copies `count` bits from bit `sx` of one row to bit `dx` of another.
void CopyBits(const unsigned char* src, int sx, unsigned char* dst, int dx, int count);

// The stored value of pixel x (index, 16-bit word, or up to 4 little-endian bytes).
inline std::uint32_t PixelValue(const unsigned char* row, int x, int bits) {
    return KivPlatform::draw::GetRowPixel(row, x, bits);
}
// Writes the low bits (or bytes) of a value as pixel x.
inline void PutPixelValue(unsigned char* row, int x, int bits, std::uint32_t value) {
    KivPlatform::draw::SetRowPixel(row, x, bits, value);
}
// Calls run(start, end, transparent) for the maximal runs of equal bits in [from, to)
// of a mask row, whole bytes at a time where they are uniform; a null row is one
// opaque run.
template <class Run>
void ForEachMaskRun(const unsigned char* row, int from, int to, Run run) {
    if (!row) {
        if (from < to) run(from, to, false);
        return;
    }
    for (int x = from; x < to;) {
        const bool bit = GetBit(row, x);
        const unsigned char uniform = bit ? 0xFF : 0x00;
        int end = x + 1;
        while (end < to) {
            if ((end & 7) == 0 && end + 8 <= to && row[end >> 3] == uniform) {
                end += 8;
                continue;
            }
            if (GetBit(row, end) != bit) break;
            ++end;
        }
        run(x, end, bit);
        x = end;
    }
}

// Pixels [from, to) of a row set to one stored value.
void FillPixels(unsigned char* row, int from, int to, int bits, std::uint32_t value);
// A copy of `image` whose area shared with the 1-bit `marks` (from the top-left
// corner) holds one stored value, chosen from the image by `value`; 32-bit pixels keep
// their fourth byte. Null for a bad image or marks, or without memory.
BITMAPINFOHEADER* MarkedFill(BITMAPINFOHEADER* image, BITMAPINFOHEADER* marks,
                             const std::function<std::uint32_t(const Picture&)>& value);
// Copies `count` stored pixel values from column sx to column dx of rows of one depth.
void CopyPixels(const unsigned char* src, int sx, unsigned char* dst, int dx, int count, int bits);

// Red, green and blue of every pixel of a row as 24-bit blue, green, red triples
// (16 bits read as 5-5-5).
class RgbRows {
public:
    // False when the line buffer cannot be had.
    bool Open(const Picture& p);
    const unsigned char* Read(int y);

private:
    const Picture* m_picture = nullptr;
    std::vector<unsigned char> m_line;
    std::optional<KivPlatform::pixels::RowConverter> m_converter;
};

// The rows [top, bottom) of a region, asked for from the top down: the columns of a
// row the region holds.
class RegionRows {
public:
    // False for a null region or when its rectangles cannot be read.
    bool Open(HRGN region);
    // Sets inside[x - left] to 1 for the columns x in [left, right) of row y that the
    // region holds and to 0 for the others. Rows must come in increasing order.
    void Row(int y, int left, int right, unsigned char* inside);
    RECT Box() const { return m_box; }

private:
    std::vector<RECT> m_rects;
    std::size_t m_cursor = 0;
    RECT m_box{};
};

// The union of two half-open canvas rectangles of frames, and a frame's rectangle,
// checked to fit an int: false when a coordinate would leave the int range.
struct CanvasRect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return static_cast<int>(right - left); }
    int Height() const { return static_cast<int>(bottom - top); }
    bool Empty() const { return right <= left || bottom <= top; }
    bool Holds(std::int64_t x, std::int64_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
};
CanvasRect FrameRect(const Picture& p, const POINT& offset);
bool FitsInt(const CanvasRect& r);
// The smallest rectangle holding both; empty when it would leave the int range.
CanvasRect UnionRect(const CanvasRect& a, const CanvasRect& b);

// A frame placed on the canvas and read one canvas row at a time.
class PlacedFrame {
public:
    // False for a bad image or mask, a rectangle beyond the int range, or no memory.
    bool Open(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, const POINT& offset);
    const CanvasRect& Rect() const { return m_rect; }
    // Loads canvas row y (nothing when the frame has no row there).
    void Seek(std::int64_t y) {
        m_line = nullptr;
        if (y < m_rect.top || y >= m_rect.bottom) return;
        m_row = static_cast<int>(y - m_rect.top);
        m_line = m_rgb.Read(m_row);
    }
    // ORs `bit` into flags[x - left] for every canvas column x in [left, right) where
    // the loaded row is opaque.
    void MarkOpaque(std::int64_t left, std::int64_t right, unsigned char* flags, unsigned char bit) const {
        if (!m_line) return;
        const int from = static_cast<int>(std::max(left, m_rect.left) - m_rect.left);
        const int to = static_cast<int>(std::min(right, m_rect.right) - m_rect.left);
        const std::int64_t shift = m_rect.left - left;
        ForEachMaskRun(m_mask.RowOrNull(m_row), from, to, [&](int start, int end, bool transparent) {
            if (!transparent) {
                for (int c = start; c < end; ++c) flags[c + shift] |= bit;
            }
        });
    }
    // Blue, green, red at canvas column x of the loaded row, which the frame covers.
    const unsigned char* At(std::int64_t x) const {
        return m_line + 3 * static_cast<std::size_t>(x - m_rect.left);
    }
    // Blue, green, red at canvas column x of the loaded row where the frame is opaque;
    // null where it is transparent or absent.
    const unsigned char* Opaque(std::int64_t x) const {
        if (!m_line || x < m_rect.left || x >= m_rect.right) return nullptr;
        const int c = static_cast<int>(x - m_rect.left);
        return m_mask.Transparent(c, m_row) ? nullptr : m_line + 3 * static_cast<std::size_t>(c);
    }

private:
    Picture m_picture;
    MaskRows m_mask;
    RgbRows m_rgb;
    CanvasRect m_rect;
    const unsigned char* m_line = nullptr;
    int m_row = 0;
};

// Frees a block on leaving the scope unless released.
class BlockGuard {
public:
    explicit BlockGuard(BITMAPINFOHEADER* h = nullptr) : m_h(h) {}
    BlockGuard(const BlockGuard&) = delete;
    BlockGuard& operator=(const BlockGuard&) = delete;
    ~BlockGuard() { ReleaseBitmapBlock(m_h); }
    BITMAPINFOHEADER* get() const { return m_h; }
    void reset(BITMAPINFOHEADER* h) {
        ReleaseBitmapBlock(m_h);
        m_h = h;
    }
    BITMAPINFOHEADER* release() {
        BITMAPINFOHEADER* h = m_h;
        m_h = nullptr;
        return h;
    }

private:
    BITMAPINFOHEADER* m_h;
};

}  // namespace KivImageTransform::frames
