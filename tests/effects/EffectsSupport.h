// Fixtures of the transition-effect tests: 32-bit pictures built from bytes, the
// frame an effect hands back, and the comparison of a frame against a region.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "TestSupport.h"

namespace kivtest {

// A width x height 32-bit picture of patterned bytes; alpha is never 0, so that the
// parts an effect hides are told apart.
inline BITMAPINFOHEADER* Picture32(int width, int height, std::uint32_t seed = 7) {
    BITMAPINFOHEADER* h = NewDib(width, height, 32);
    unsigned char* bits = Bytes(h) + 40;
    FillPattern(bits, 4 * static_cast<std::size_t>(width) * height, seed);
    for (std::size_t i = 3; i < 4 * static_cast<std::size_t>(width) * height; i += 4) bits[i] |= 1;
    return h;
}

// The four bytes of pixel (x, y) of a 32-bit picture, rows from the top.
inline std::array<unsigned char, 4> Pixel(BITMAPINFOHEADER* h, int x, int y) {
    const unsigned char* p = Row(h, y, 0) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Owns a frame handed back by GeneralEffectFrame.
struct Frame {
    BITMAPINFOHEADER* image = nullptr;
    RECT position{-1, -1, -1, -1};
    int result = -1;
    ~Frame() { ReleaseBitmapBlock(image); }
    int Width() const { return image ? image->biWidth : -1; }
    int Height() const { return image ? image->biHeight : -1; }
};

inline void RunEffect(Frame& f, int number, BITMAPINFOHEADER* source, long a, long b) {
    f.result = GeneralEffectFrame(number, source, a, b, &f.image, &f.position);
}

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::string Describe(const RECT& r) {
    char text[80];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", r.left, r.top, r.right, r.bottom);
    return text;
}

}  // namespace kivtest
