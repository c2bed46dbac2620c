// Straight-alpha "source over destination" on the 255 scale, shared by the block
// combine, the layer union and the colour fills:
//   A' = 255 - (255 - Ad)(255 - s) / 255
//   C' = min(255, ((Cd (255 - s) Ad) / 255 + Cs s) / A')   (no division when A' = 0)
// The division by A' uses a reciprocal table that is exact for every numerator that
// can occur (below 2^17).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KivImageTransform::dib32 {

struct Reciprocals {
    std::array<std::uint64_t, 256> r{};
    constexpr Reciprocals() {
        for (unsigned d = 1; d < 256; ++d) r[d] = (std::uint64_t{1} << 32) / d + 1;
    }
};
inline constexpr Reciprocals kReciprocals{};

inline unsigned OverAlpha(unsigned ad, unsigned s) { return 255 - (255 - ad) * (255 - s) / 255; }

// One colour channel; n < 2^17 for channel values and alphas of 0..255.
inline unsigned char OverValue(unsigned ad, unsigned s, unsigned cd, unsigned cs, unsigned ao) {
    std::uint64_t n = (255 - s) * ad * cd / 255 + cs * s;
    if (ao != 0) n = (n * kReciprocals.r[ao]) >> 32;
    return static_cast<unsigned char>(n > 255 ? 255 : n);
}

// Lays colour (b, g, r) with alpha s over the 4-byte pixel d.
inline void OverPixel(unsigned char* d, unsigned b, unsigned g, unsigned r, unsigned s) {
    const unsigned ad = d[3];
    const unsigned ao = OverAlpha(ad, s);
    d[0] = OverValue(ad, s, d[0], b, ao);
    d[1] = OverValue(ad, s, d[1], g, ao);
    d[2] = OverValue(ad, s, d[2], r, ao);
    d[3] = static_cast<unsigned char>(ao);
}

// OverPixel of every source pixel with alpha As - t (0 when As <= t) over n pixels.
// The vector path works in single precision: every product stays below 2^24 and so
// is exact, and a correctly rounded quotient truncates to the exact integer quotient
// because a non-integer quotient n / q (q <= 255, result < 2^16) lies at least 1/255
// from the next integer, more than half a unit in the last place.
inline void OverRow(unsigned char* d, const unsigned char* s, int n, unsigned t) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i ff = _mm_set1_epi32(0xFF), tv = _mm_set1_epi32(static_cast<int>(t));
    const __m128 f255 = _mm_set1_ps(255.0f);
    for (; i + 4 <= n; i += 4) {
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        const __m128 ad = _mm_cvtepi32_ps(_mm_srli_epi32(dst, 24));
        const __m128 sa = _mm_cvtepi32_ps(_mm_subs_epu16(_mm_srli_epi32(src, 24), tv));
        const __m128 keep = _mm_sub_ps(f255, sa);
        const __m128i ao = _mm_sub_epi32(
            ff, _mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(_mm_sub_ps(f255, ad), keep), f255)));
        const __m128 aoNonZero = _mm_cvtepi32_ps(_mm_or_si128(ao, _mm_and_si128(_mm_cmpeq_epi32(ao, _mm_setzero_si128()), _mm_set1_epi32(1))));
        const __m128 w = _mm_mul_ps(keep, ad);
        __m128i out = _mm_slli_epi32(ao, 24);
        for (int c = 0; c < 3; ++c) {
            const __m128 cd = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(dst, 8 * c), ff));
            const __m128 cs = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(src, 8 * c), ff));
            const __m128 lower = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(cd, w), f255)));
            __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_add_ps(lower, _mm_mul_ps(cs, sa)), aoNonZero));
            q = _mm_min_epi16(q, ff);
            out = _mm_or_si128(out, _mm_slli_epi32(q, 8 * c));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), out);
    }
#endif
    for (; i < n; ++i) {
        const unsigned char* p = s + 4 * i;
        OverPixel(d + 4 * i, p[0], p[1], p[2], p[3] > t ? p[3] - t : 0);
    }
}

// OverPixel of one fixed colour and alpha over pixels whose alpha is known: the
// result alpha is fixed and each channel depends on its own value only.
struct OverTable {
    unsigned char alpha;
    unsigned char lut[3][256];
    OverTable(unsigned ad, unsigned b, unsigned g, unsigned r, unsigned s)
        : alpha(static_cast<unsigned char>(OverAlpha(ad, s))) {
        const unsigned f[3] = {b, g, r};
        for (int c = 0; c < 3; ++c)
            for (unsigned v = 0; v < 256; ++v) lut[c][v] = OverValue(ad, s, v, f[c], alpha);
    }
    void Apply(unsigned char* p) const {
        const unsigned char out[4] = {lut[0][p[0]], lut[1][p[1]], lut[2][p[2]], alpha};
        std::memcpy(p, out, 4);
    }
};

}  // namespace KivImageTransform::dib32
