// Frames for the tests, built and read byte by byte from the packed layout: pictures
// of any depth from colour values (0xRRGGBB) or stored values, masks from text rows
// ('#' transparent), independently of the library's accessors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace kivtest {

struct DibDeleter {
    void operator()(BITMAPINFOHEADER* h) const { ReleaseBitmapBlock(h); }
};
using DibPtr = std::unique_ptr<BITMAPINFOHEADER, DibDeleter>;

using Grid = std::vector<std::vector<std::uint32_t>>;  // rows from the top

inline int TableEntries(const BITMAPINFOHEADER* h) {
    if (h->biBitCount > 8) return h->biBitCount == 16 && h->biCompression == 3 ? 3 : 0;
    return h->biClrUsed ? static_cast<int>(h->biClrUsed) : 1 << h->biBitCount;
}
inline unsigned char* PixelRow(BITMAPINFOHEADER* h, int y) { return Row(h, y, 4 * TableEntries(h)); }
inline RGBQUAD* Table(BITMAPINFOHEADER* h) { return reinterpret_cast<RGBQUAD*>(Bytes(h) + 40); }

// The stored value of pixel (x, y): index, 16-bit word, or the pixel's bytes.
inline std::uint32_t Stored(BITMAPINFOHEADER* h, int x, int y) {
    return StoredPixel(h, x, y, 4 * TableEntries(h));
}

inline void Store(BITMAPINFOHEADER* h, int x, int y, std::uint32_t v) {
    unsigned char* r = PixelRow(h, y);
    switch (h->biBitCount) {
        case 1:
            r[x / 8] = static_cast<unsigned char>((r[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8)));
            return;
        case 4:
            r[x / 2] =
                static_cast<unsigned char>(x % 2 ? (r[x / 2] & 0xF0) | (v & 15) : (r[x / 2] & 15) | (v << 4));
            return;
        default:
            for (int i = 0; i < h->biBitCount / 8; ++i)
                r[x * (h->biBitCount / 8) + i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

// Colour 0xRRGGBB of pixel (x, y), 16 bits read as 5-5-5.
inline std::uint32_t ColorAt(BITMAPINFOHEADER* h, int x, int y) {
    const std::uint32_t v = Stored(h, x, y);
    if (h->biBitCount <= 8) {
        const RGBQUAD& e = Table(h)[v];
        return (std::uint32_t(e.rgbRed) << 16) | (e.rgbGreen << 8) | e.rgbBlue;
    }
    if (h->biBitCount == 16) return (((v >> 10) & 31) << 19) | (((v >> 5) & 31) << 11) | ((v & 31) << 3);
    return v & 0xFFFFFF;
}

inline RGBQUAD Quad(std::uint32_t rgb) {
    return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
}

// A picture of stored values; palette depths get the given table (biClrUsed = its size).
inline DibPtr Picture(int bits, const Grid& values, const std::vector<std::uint32_t>& table = {}) {
    const int h = static_cast<int>(values.size()), w = static_cast<int>(values[0].size());
    DibPtr d(NewDib(w, h, bits, bits <= 8 ? static_cast<int>(table.size()) : 0));
    for (std::size_t i = 0; i < table.size(); ++i) Table(d.get())[i] = Quad(table[i]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Store(d.get(), x, y, values[y][x]);
    return d;
}

// A 1-bit mask from rows of '#' (transparent) and '.' (opaque).
inline DibPtr Mask(const std::vector<std::string>& rows) {
    DibPtr m =
        Picture(1, Grid(rows.size(), std::vector<std::uint32_t>(rows[0].size())), {0x000000, 0xFFFFFF});
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) Store(m.get(), int(x), int(y), rows[y][x] == '#');
    return m;
}

// Rows of '#' and '.' read back from a mask; "" for a null mask.
inline std::vector<std::string> MaskRowsOf(BITMAPINFOHEADER* m) {
    std::vector<std::string> out;
    if (!m) return out;
    for (int y = 0; y < m->biHeight; ++y) {
        std::string r;
        for (int x = 0; x < m->biWidth; ++x) r += Stored(m, x, y) ? '#' : '.';
        out.push_back(r);
    }
    return out;
}

// Every pixel colour of a picture, rows from the top.
inline Grid Colors(BITMAPINFOHEADER* h) {
    Grid g(h->biHeight, std::vector<std::uint32_t>(h->biWidth));
    for (int y = 0; y < h->biHeight; ++y)
        for (int x = 0; x < h->biWidth; ++x) g[y][x] = ColorAt(h, x, y);
    return g;
}

// The colours a frame shows: kClear where its mask (if any) is transparent.
constexpr std::uint32_t kClear = 0x1000000;
inline Grid Shown(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask) {
    Grid g = Colors(image);
    for (int y = 0; mask && y < mask->biHeight; ++y)
        for (int x = 0; x < mask->biWidth; ++x)
            if (Stored(mask, x, y)) g[y][x] = kClear;
    return g;
}

// The colour table as 0xRRGGBB values.
inline std::vector<std::uint32_t> TableOf(BITMAPINFOHEADER* h) {
    std::vector<std::uint32_t> t;
    for (int i = 0; i < TableEntries(h) && h->biBitCount <= 8; ++i)
        t.push_back((std::uint32_t(Table(h)[i].rgbRed) << 16) | (Table(h)[i].rgbGreen << 8) |
                    Table(h)[i].rgbBlue);
    return t;
}

// A colour reference (red in the low byte) for 0xRRGGBB.
inline unsigned long Ref(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// Out parameters of a frame function, released at the end of the test.
struct Out {
    BITMAPINFOHEADER* image = nullptr;
    BITMAPINFOHEADER* mask = nullptr;
    POINT offset{-999, -999};
    ~Out() {
        ReleaseBitmapBlock(image);
        ReleaseBitmapBlock(mask);
    }
};

}  // namespace kivtest
