// Fixtures for the compositing tests: 32-bit bitmaps built from pixel values and
// read back through the bottom-up layout, independently of the toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "TestSupport.h"

namespace kivtest {

using Px = std::array<unsigned char, 4>;  // blue, green, red, alpha

struct DibDeleter {
    void operator()(BITMAPINFOHEADER* h) const { ReleaseBitmapBlock(h); }
};
using DibPtr = std::unique_ptr<BITMAPINFOHEADER, DibDeleter>;

inline DibPtr New32(int w, int h, Px fill = {0, 0, 0, 0}) {
    DibPtr d(NewDib(w, h, 32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memcpy(Row(d.get(), y, 0) + 4 * x, fill.data(), 4);
    return d;
}

inline Px Get(BITMAPINFOHEADER* h, int x, int y) {
    Px p;
    std::memcpy(p.data(), Row(h, y, 0) + 4 * x, 4);
    return p;
}
inline void Set(BITMAPINFOHEADER* h, int x, int y, Px p) { std::memcpy(Row(h, y, 0) + 4 * x, p.data(), 4); }

// An 8-bit bitmap (one byte per pixel) with a 256-entry colour table.
inline DibPtr New8(int w, int h) { return DibPtr(NewDib(w, h, 8)); }
inline unsigned char& At8(BITMAPINFOHEADER* h, int x, int y, int tableBytes = 1024) {
    return Row(h, y, tableBytes)[x];
}

// Deterministic pixels mixing edge values and pseudo-random ones.
inline std::vector<Px> MixedPixels(std::size_t n, std::uint32_t seed) {
    static const unsigned char edges[] = {0, 1, 2, 126, 127, 128, 129, 252, 253, 254, 255};
    std::vector<Px> out(n);
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const unsigned v = seed >> 24;
            out[i][c] = (seed >> 8) & 1 ? edges[v % sizeof edges] : static_cast<unsigned char>(v);
        }
    return out;
}

}  // namespace kivtest
