// Selections built from bytes for the tests: masks and 32-bit pictures written row by
// row into fresh packed bitmaps, independently of the selection's own accessors.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"

namespace kivtest {

// An 8-bit block of levels, top row first.
inline BITMAPINFOHEADER* LevelBlock(int w, int h, const std::vector<unsigned char>& levels) {
    BITMAPINFOHEADER* b = NewDib(w, h, 8);
    for (int y = 0; y < h; ++y) std::memcpy(Row(b, y, 1024), &levels[static_cast<std::size_t>(y) * w], w);
    return b;
}

// A selection owning the given levels at canvas position (x, y).
inline CKivObjSelection MaskAt(int x, int y, int w, int h, const std::vector<unsigned char>& levels) {
    CKivObjSelection s;
    CKivObjImage block(LevelBlock(w, h, levels), 0);
    s.Transfer(block);
    s.SetSelectionPos(x, y);
    return s;
}

// The mask bytes, read from the block's layout, top row first.
inline std::vector<unsigned char> LevelsOf(const CKivObjSelection& s) {
    std::vector<unsigned char> out;
    BITMAPINFOHEADER* h = s.GetImageBits();
    if (!h) return out;
    for (int y = 0; y < h->biHeight; ++y) {
        const unsigned char* r = Row(h, y, 1024);
        out.insert(out.end(), r, r + h->biWidth);
    }
    return out;
}

// A 32-bit picture of pseudo-random bytes.
inline CKivObjImage Noise32(int w, int h, std::uint32_t seed) {
    BITMAPINFOHEADER* b = NewDib(w, h, 32);
    FillPattern(Row(b, h - 1, 0), static_cast<std::size_t>(Stride(w, 32)) * h, seed);
    return CKivObjImage(b, 0);
}

// Pointer to pixel (x, y) of a 32-bit picture, from the header alone.
inline unsigned char* Px(const CKivObjImage& image, int x, int y) {
    return Row(image.GetImageBits(), y, 0) + 4 * x;
}

}  // namespace kivtest
