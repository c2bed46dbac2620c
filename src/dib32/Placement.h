// Bitmaps laid on the common placement plane of the compositing toolkit, and the
// one clipping rule every block operation shares: the area of work is the
// intersection of the placed rectangles, walked row by row from the top.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "KivImageTransform/PlatformTypes.h"
#include "common/DibLayout.h"
#include "common/WorkPool.h"

namespace KivImageTransform::dib32 {

using KivPlatform::BITMAPINFOHEADER;
using KivPlatform::POINT;
using KivPlatform::RECT;
using KivPlatform::RGBQUAD;

// First pixel byte: after the header, 12 mask bytes for bit-field images, and the
// colour table of images of 8 bits or less.
inline std::int64_t PixelOffset(const BITMAPINFOHEADER* h) {
    return KivCommon::PixelOffsetAfterHeaderAndMasks(h);
}

inline std::int64_t RowStride(std::int64_t width, int bits) { return KivCommon::Stride(width, bits); }

inline unsigned char* ColorTable(BITMAPINFOHEADER* h) {
    return reinterpret_cast<unsigned char*>(h) + h->biSize;
}

// A bitmap as rows addressed from the top, placed with its top-left pixel at (ox, oy).
struct Layer {
    unsigned char* bits = nullptr;  // first pixel byte (bottom row)
    std::int64_t stride = 0;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;  // 0 for 1-bit layers
    int ox = 0;
    int oy = 0;

    // Row y counted from the top of the bitmap.
    unsigned char* Row(int y) const { return bits + stride * (height - 1 - y); }
    // The pixel under plane point (x, y).
    unsigned char* At(int x, int y) const {
        return Row(y - oy) + static_cast<std::int64_t>(x - ox) * bytesPerPixel;
    }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// The pixel formats a bitmap argument may have: a set of bit counts, and whether
// only bit-field images (with their three channel masks) will do.
struct Format {
    std::uint64_t depths = 0;  // bit n set: n bits per pixel
    bool bitFieldsOnly = false;
};
constexpr std::uint64_t Depth(int bits) { return std::uint64_t{1} << bits; }
constexpr Format k32Bits{Depth(32)};
constexpr Format k8Bits{Depth(8)};
constexpr Format k1Bit{Depth(1)};
constexpr Format kBitField16{Depth(16), true};
constexpr Format kBytePixels{Depth(8) | Depth(16) | Depth(24) | Depth(32)};
constexpr Format kAnyDepth{Depth(1) | Depth(4) | Depth(8) | Depth(16) | Depth(24) | Depth(32)};

// True when the header describes bottom-up rows of uncompressed pixels of the
// format. Top-down images (negative height) are not walked by this toolkit.
inline bool Describes(const BITMAPINFOHEADER* h, const Format& f) {
    if (!h || h->biSize < 40 || h->biWidth <= 0 || h->biHeight <= 0) return false;
    if (h->biBitCount > 32 || !(f.depths & Depth(h->biBitCount))) return false;
    const bool fields = h->biCompression == 3;
    if (f.bitFieldsOnly) return fields;
    return h->biCompression == 0 || (fields && (h->biBitCount == 16 || h->biBitCount == 32));
}

// The bitmap as a layer at (ox, oy). A bitmap that is null or not of the format is
// an empty layer: it covers no pixel, so the walks below read and write nothing
// through it, however its rows would be sized.
inline Layer MakeLayer(BITMAPINFOHEADER* h, const Format& f, int ox = 0, int oy = 0) {
    Layer l;
    l.ox = ox;
    l.oy = oy;
    if (!Describes(h, f)) return l;
    l.bits = reinterpret_cast<unsigned char*>(h) + PixelOffset(h);
    l.width = h->biWidth;
    l.height = h->biHeight;
    l.stride = RowStride(h->biWidth, h->biBitCount);
    l.bytesPerPixel = h->biBitCount / 8;
    return l;
}
inline Layer MakeLayer(BITMAPINFOHEADER* h, const Format& f, const POINT& org) {
    return MakeLayer(h, f, org.x, org.y);
}

// A 1-bit mask read with the rows of a 1-bit image `width` pixels wide and its own
// height. Rows past a mask's height mask nothing; a mask whose own rows are shorter
// than that, or that is not a 1-bit image, has no rows.
inline Layer MakeRowMask(BITMAPINFOHEADER* mask, int width) {
    Layer m = MakeLayer(mask, k1Bit);
    m.stride = RowStride(width, 1);
    if (m.stride > RowStride(m.width, 1)) return Layer{};
    return m;
}

// True when the mask's bit for column x is set in row y (from the top).
inline bool MaskBitSet(const Layer& mask, int x, int y) {
    return y < mask.height && ((mask.Row(y)[x >> 3] >> (7 - (x & 7))) & 1);
}

// The colour table of an image of 8 bits or less as all 256 entries; entries the
// image does not hold are zero, so that no pixel value reads past its table.
struct Palette {
    RGBQUAD entries[256] = {};
    explicit Palette(BITMAPINFOHEADER* h) {
        if (!h || h->biBitCount > 8) return;
        const auto n = static_cast<std::uint64_t>(std::min<std::int64_t>(KivCommon::TableEntries(h), 256));
        std::memcpy(entries, ColorTable(h), 4 * n);
    }
    // Blue, green and red of an entry.
    const unsigned char* Bgr(unsigned index) const {
        return reinterpret_cast<const unsigned char*>(entries + index);
    }
};

// Half-open area of the plane; computed in 64 bits so that far origins cannot wrap.
struct Area {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
};

inline Area Placed(const Layer& l) {
    return Area{l.ox, l.oy, static_cast<int>(std::min<std::int64_t>(std::int64_t{l.ox} + l.width, INT32_MAX)),
                static_cast<int>(std::min<std::int64_t>(std::int64_t{l.oy} + l.height, INT32_MAX))};
}

inline Area Intersect(const Area& a, const Area& b) {
    Area r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.Empty()) return Area{};
    return r;
}

inline Area Intersect(const Layer& a, const Layer& b) { return Intersect(Placed(a), Placed(b)); }
inline Area Intersect(const Layer& a, const Layer& b, const Layer& c) {
    return Intersect(Intersect(a, b), Placed(c));
}

inline Area Union(const Area& a, const Area& b) {
    return Area{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// True when the pixel memory of the two layers is apart (an empty layer is apart
// from every other).
inline bool Disjoint(const Layer& a, const Layer& b) {
    const auto start = [](const Layer& l) { return reinterpret_cast<std::uintptr_t>(l.bits); };
    const auto end = [&](const Layer& l) {
        return start(l) + static_cast<std::uintptr_t>(l.stride * (l.Empty() ? 0 : l.height));
    };
    return end(a) <= start(b) || end(b) <= start(a);
}

// How the rows of an area are walked. When `apart`, no row reads pixel memory that
// another row writes: the rows may be split over the pool and go bottom first, the
// order of memory. Where the layers share memory the rows go top to bottom on one
// thread, as a later row may read what an earlier one wrote.
struct RowPlan {
    int threads = 1;
    bool apart = false;
};

inline RowPlan PlanRows(const Area& a, bool apart) {
    if (!apart || a.Empty()) return RowPlan{1, apart};
    return RowPlan{KivCommon::ThreadsFor(static_cast<long long>(a.Width()) * (a.bottom - a.top)), true};
}

// Calls row(y, slot) for every row y of the area as the plan says; rows worked at the
// same time have different slots in [0, plan.threads).
template <class RowFn>
void EachAreaRow(const Area& a, const RowPlan& plan, RowFn&& row) {
    if (a.Empty()) return;
    KivCommon::RunLines(
        a.bottom - a.top, plan.threads,
        [&](int i, int slot) { row(plan.apart ? a.bottom - 1 - i : a.top + i, slot); },
        [](int) { return true; });
}

// Calls row(dstPixel, srcPixel, count) for every row of the area of two layers.
template <class RowFn>
void ForEachRow(const Layer& d, const Layer& s, RowFn row) {
    const Area a = Intersect(d, s);
    EachAreaRow(a, PlanRows(a, Disjoint(d, s)),
                [&](int y, int) { row(d.At(a.left, y), s.At(a.left, y), a.Width()); });
}

// The same with a third layer (a mask) placed by its own origin.
template <class RowFn>
void ForEachRow(const Layer& d, const Layer& s, const Layer& m, RowFn row) {
    const Area a = Intersect(d, s, m);
    EachAreaRow(a, PlanRows(a, Disjoint(d, s) && Disjoint(d, m)),
                [&](int y, int) { row(d.At(a.left, y), s.At(a.left, y), m.At(a.left, y), a.Width()); });
}

// Calls fn(pixel, x, y) for every pixel of a 32-bit layer; each row reads and writes
// only itself.
template <class PixelFn>
void ForEachOwnPixel(const Layer& l, PixelFn fn) {
    const Area a{0, 0, l.width, l.height};
    EachAreaRow(a, PlanRows(a, true), [&](int y, int) {
        unsigned char* p = l.Row(y);
        for (int x = 0; x < l.width; ++x, p += 4) fn(p, x, y);
    });
}

}  // namespace KivImageTransform::dib32
