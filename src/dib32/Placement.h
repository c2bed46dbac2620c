// Bitmaps laid on the common placement plane of the compositing toolkit, and the
// one clipping rule every block operation shares: the area of work is the
// intersection of the placed rectangles, walked row by row from the top.
#pragma once

#include <algorithm>
#include <cstdint>

#include "KivImageTransform/PlatformTypes.h"

namespace KivImageTransform::dib32 {

using KivPlatform::BITMAPINFOHEADER;
using KivPlatform::POINT;
using KivPlatform::RECT;

// First pixel byte: after the header, 12 mask bytes for bit-field images, and the
// colour table of images of 8 bits or less.
inline std::int64_t PixelOffset(const BITMAPINFOHEADER* h) {
    std::int64_t off = h->biSize;
    if (h->biCompression == 3) off += 12;
    if (h->biBitCount <= 8) off += 4 * static_cast<std::int64_t>(h->biClrUsed ? h->biClrUsed : (1u << h->biBitCount));
    return off;
}

inline std::int64_t RowStride(std::int64_t width, int bits) { return ((width * bits + 31) / 32) * 4; }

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
    bool Contains(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
};

inline Layer MakeLayer(BITMAPINFOHEADER* h, int ox = 0, int oy = 0) {
    Layer l;
    l.bits = reinterpret_cast<unsigned char*>(h) + PixelOffset(h);
    l.width = h->biWidth;
    l.height = h->biHeight;
    l.stride = RowStride(h->biWidth, h->biBitCount);
    l.bytesPerPixel = h->biBitCount / 8;
    l.ox = ox;
    l.oy = oy;
    return l;
}
inline Layer MakeLayer(BITMAPINFOHEADER* h, const POINT& org) { return MakeLayer(h, org.x, org.y); }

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

// Calls row(dstPixel, srcPixel, count) for every row of the area of two layers.
template <class RowFn>
void ForEachRow(const Layer& d, const Layer& s, RowFn row) {
    const Area a = Intersect(d, s);
    if (a.Empty()) return;
    for (int y = a.top; y < a.bottom; ++y) row(d.At(a.left, y), s.At(a.left, y), a.Width());
}

// The same with a third layer (a mask) placed by its own origin.
template <class RowFn>
void ForEachRow(const Layer& d, const Layer& s, const Layer& m, RowFn row) {
    const Area a = Intersect(d, s, m);
    if (a.Empty()) return;
    for (int y = a.top; y < a.bottom; ++y)
        row(d.At(a.left, y), s.At(a.left, y), m.At(a.left, y), a.Width());
}

// Area of one layer clipped to itself (whole bitmap) walked row by row.
template <class RowFn>
void ForEachOwnRow(const Layer& l, RowFn row) {
    for (int y = 0; y < l.height; ++y) row(l.Row(y), y);
}


}  // namespace KivImageTransform::dib32
