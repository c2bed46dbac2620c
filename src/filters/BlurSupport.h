// Alpha-weighted window sums shared by the whole-image blurs.
#pragma once

#include "KivImageTransform/PixelProcess.h"

namespace KivImageTransform::filters {

// Window sums in blue, green, red, alpha order. Colours are weighted by the pixel's
// alpha (255 for images without alpha); the alpha sum adds the weights.
template <typename Sum>
inline void AddWeighted(Sum* s, const unsigned char* p, bool alpha) {
    const int a = alpha ? p[3] : 255;
    s[0] += static_cast<Sum>(p[0] * a);
    s[1] += static_cast<Sum>(p[1] * a);
    s[2] += static_cast<Sum>(p[2] * a);
    s[3] += static_cast<Sum>(a);
}

template <typename Sum>
inline void SlideWeighted(Sum* s, const unsigned char* entering, const unsigned char* leaving, bool alpha) {
    const int ai = alpha ? entering[3] : 255, ao = alpha ? leaving[3] : 255;
    s[0] += static_cast<Sum>(entering[0] * ai - leaving[0] * ao);
    s[1] += static_cast<Sum>(entering[1] * ai - leaving[1] * ao);
    s[2] += static_cast<Sum>(entering[2] * ai - leaving[2] * ao);
    s[3] += static_cast<Sum>(ai - ao);
}

// Colour = colour sum / alpha sum (kept when the alpha sum is 0); a 32-bit pixel's
// alpha = alpha sum / samples. A pixel with no samples is kept.
template <typename Sum>
inline void WriteWeighted(const Sum* s, long long samples, bool alpha, unsigned char* dst) {
    if (samples <= 0) return;
    if (s[3] != 0) {
        dst[0] = static_cast<unsigned char>(s[0] / s[3]);
        dst[1] = static_cast<unsigned char>(s[1] / s[3]);
        dst[2] = static_cast<unsigned char>(s[2] / s[3]);
    }
    if (alpha) dst[3] = static_cast<unsigned char>(s[3] / samples);
}

// Weighted sums of a run of point samples (spin and zoom blurs).
struct WeightedSamples {
    long long sums[4] = {0, 0, 0, 0};
    long long count = 0;
    void Add(const unsigned char* p, bool alpha) {
        AddWeighted(sums, p, alpha);
        ++count;
    }
    void Write(unsigned char* dst, bool alpha) const { WriteWeighted(sums, count, alpha, dst); }
};

}  // namespace KivImageTransform::filters
