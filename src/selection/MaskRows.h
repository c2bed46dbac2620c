// Helpers over selection masks (8-bit images of levels) and canvas rectangles.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "KivImageTransform/ObjImage.h"

namespace KivImageTransform::selection {

// The rectangle of a w x h block whose top-left corner is at `pos`, its far edges
// held inside the int range.
inline RECT Placed(POINT pos, long long w, long long h) {
    const auto clip = [](long long v) {
        return static_cast<LONG>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    };
    return RECT{pos.x, pos.y, clip(pos.x + w), clip(pos.y + h)};
}

// True when any of the n bytes is not zero; eight bytes at a time.
inline bool AnySet(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v) return true;
    }
    for (; i < n; ++i)
        if (p[i]) return true;
    return false;
}

// The smallest box holding every non-zero level of the 8-bit mask; false when all
// levels are zero.
inline bool ContentBox(const CKivObjImage& mask, RECT& box) {
    const int w = mask.Width(), h = mask.Height();
    int top = 0, bottom = h;
    while (top < h && !AnySet(mask.GetBits(top), w)) ++top;
    if (top == h) return false;
    while (!AnySet(mask.GetBits(bottom - 1), w)) --bottom;
    int left = w, right = 0;
    for (int y = top; y < bottom; ++y) {
        const unsigned char* row = mask.GetBits(y);
        int l = 0;
        while (l < left && row[l] == 0) ++l;
        int r = w;
        while (r > right && row[r - 1] == 0) --r;
        left = std::min(left, l);
        right = std::max(right, r);
    }
    box = RECT{left, top, right, bottom};
    return true;
}

}  // namespace KivImageTransform::selection

namespace KivImageTransform::selection {

// True when all n levels are 255.
inline bool AllFull(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v != ~std::uint64_t{0}) return false;
    }
    for (; i < n; ++i)
        if (p[i] != 255) return false;
    return true;
}

// Blends `width` 32-bit pixels of `processed` into `dst` by the levels: 0 keeps dst,
// 255 takes the processed pixel, other levels L give (processed L + dst (255 - L)) / 255
// for each of the four bytes.
inline void BlendByLevels(unsigned char* dst, const unsigned char* processed, const unsigned char* levels,
                          int width) {
    for (int x = 0; x < width; ++x, dst += 4, processed += 4) {
        const int level = levels[x];
        if (level == 0) continue;
        if (level == 255) {
            std::memcpy(dst, processed, 4);
            continue;
        }
        for (int i = 0; i < 4; ++i)
            dst[i] = static_cast<unsigned char>((processed[i] * level + dst[i] * (255 - level)) / 255);
    }
}

}  // namespace KivImageTransform::selection
