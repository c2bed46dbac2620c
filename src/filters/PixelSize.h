// Dispatch on the byte size of a pixel, so that row loops copy whole pixels with a
// size known at compile time.
#pragma once

#include <cstring>
#include <type_traits>

#include "KivImageTransform/ObjImage.h"

namespace KivImageTransform::pixels {

template <int N>
using Size = std::integral_constant<int, N>;

// Calls f(Size<n>{}) for n = 1, 2, 3 or 4; nothing for other sizes.
template <class F>
void WithPixelSize(int bytes, F&& f) {
    switch (bytes) {
        case 1:
            f(Size<1>{});
            break;
        case 2:
            f(Size<2>{});
            break;
        case 3:
            f(Size<3>{});
            break;
        case 4:
            f(Size<4>{});
            break;
        default:
            break;
    }
}

// Flips, mirrors and turns accept every byte-aligned depth: 8, 16, 24 and 32 bits.
inline bool ByteAlignedDepth(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() >= 8;
}

template <int N>
inline void SwapPixel(unsigned char* a, unsigned char* b) {
    unsigned char t[N];
    std::memcpy(t, a, N);
    std::memcpy(a, b, N);
    std::memcpy(b, t, N);
}

}  // namespace KivImageTransform::pixels
