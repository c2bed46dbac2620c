// Row kernels of the two packed-integer blends of the compositing toolkit.
//
//  * 256-scale blend:  C' = (Cd * (256 - e) + Cs * e) >> 8, with e = 0 leaving the
//    pixel and e = 255 copying it. Both ends fold into the formula by using the
//    weight 256 for e = 255, so the vector path needs no selects.
//  * 32768-scale blend: W = trunc(a * 32768 / 255), V = 32768 - W,
//    C' = 2 * (floor(Cd * V / 65536) + floor(Cs * W / 65536)); a = 0 leaves the
//    pixel and a = 255 copies it.
//
// The SSE2 paths (four pixels per step) give exactly the bytes of the scalar ones;
// other targets use the scalar loops.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KivImageTransform::dib32 {

// Weight of the 256-scale blend for an effective alpha e (0..255).
inline unsigned BlitWeight(unsigned e) { return e == 255 ? 256 : e; }

inline void BlitPixel(unsigned char* d, const unsigned char* s, unsigned e, bool blendAlpha) {
    const unsigned w = BlitWeight(e);
    const int channels = blendAlpha || w == 256 ? 4 : 3;
    for (int c = 0; c < channels; ++c) d[c] = static_cast<unsigned char>((d[c] * (256 - w) + s[c] * w) >> 8);
}

// W of the 32768-scale blend: a * 32768 / 255 = 128 a + 128 a / 255.
inline unsigned MixWeight(unsigned a) { return 128 * a + (128 * a) / 255; }

inline void MixPixel(unsigned char* d, const unsigned char* s, unsigned a) {
    if (a == 0) return;
    if (a == 255) {
        std::memcpy(d, s, 4);
        return;
    }
    const unsigned w = MixWeight(a), v = 32768 - w;
    for (int c = 0; c < 4; ++c) d[c] = static_cast<unsigned char>(2 * (((d[c] * v) >> 16) + ((s[c] * w) >> 16)));
}

// Effective alphas: As - t (0 when As <= t).
struct SubtractAlpha {
    unsigned t;
    unsigned One(const unsigned char* s, const unsigned char*) const { return s[3] > t ? s[3] - t : 0; }
#if defined(__SSE2__)
    __m128i Vec(__m128i src, const unsigned char*) const {
        return _mm_subs_epu16(_mm_srli_epi32(src, 24), _mm_set1_epi32(static_cast<int>(t)));
    }
#endif
};

#if defined(__SSE2__)
// trunc(x / 255) for 16-bit lanes.
inline __m128i Div255Lanes(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(-32639)), 7); }

// Four mask bytes widened to the low byte of four 32-bit lanes.
inline __m128i LoadMaskBytes(const unsigned char* m) {
    int v;
    std::memcpy(&v, m, 4);
    const __m128i z = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), z), z);
}

// A per-pixel 32-bit lane value spread over the four 16-bit channel lanes of the
// low two pixels (lo) and the high two pixels (hi).
inline void SpreadLanes(__m128i v, __m128i& lo, __m128i& hi) {
    const __m128i both = _mm_or_si128(v, _mm_slli_epi32(v, 16));
    lo = _mm_unpacklo_epi32(both, both);
    hi = _mm_unpackhi_epi32(both, both);
}
#endif

// The 256-scale blend over n pixels; alpha blended too when blendAlpha is set, else
// the destination alpha is kept except for full copies.
template <class Rule>
void BlitRow(unsigned char* d, const unsigned char* s, const unsigned char* m, int n, const Rule& rule,
             bool blendAlpha) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c256 = _mm_set1_epi16(256);
    const __m128i keep = blendAlpha ? _mm_set1_epi16(-1) : _mm_set_epi16(0x100, -1, -1, -1, 0x100, -1, -1, -1);
    for (; i + 4 <= n; i += 4) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        __m128i e = rule.Vec(src, m ? m + i : nullptr);
        e = _mm_sub_epi32(e, _mm_cmpeq_epi32(e, _mm_set1_epi32(255)));  // 255 -> 256
        __m128i wlo, whi;
        SpreadLanes(e, wlo, whi);
        wlo = _mm_and_si128(wlo, keep);
        whi = _mm_and_si128(whi, keep);
        const __m128i lo = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(c256, wlo)),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(src, zero), wlo)), 8);
        const __m128i hi = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), _mm_sub_epi16(c256, whi)),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(src, zero), whi)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const unsigned e = rule.One(s + 4 * i, m ? m + i : nullptr);
        if (e) BlitPixel(d + 4 * i, s + 4 * i, e, blendAlpha);
    }
}

// The 32768-scale blend over n pixels with per-pixel alphas from the rule.
template <class Rule>
void MixRow(unsigned char* d, const unsigned char* s, const unsigned char* m, int n, const Rule& rule) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        const __m128i a = rule.Vec(src, m ? m + i : nullptr);
        const __m128i a128 = _mm_slli_epi32(a, 7);
        const __m128i w = _mm_add_epi32(a128, Div255Lanes(a128));
        const __m128i v = _mm_sub_epi32(_mm_set1_epi32(32768), w);
        __m128i wlo, whi, vlo, vhi;
        SpreadLanes(w, wlo, whi);
        SpreadLanes(v, vlo, vhi);
        const __m128i lo = _mm_slli_epi16(
            _mm_add_epi16(_mm_mulhi_epi16(_mm_unpacklo_epi8(dst, zero), vlo),
                          _mm_mulhi_epi16(_mm_unpacklo_epi8(src, zero), wlo)), 1);
        const __m128i hi = _mm_slli_epi16(
            _mm_add_epi16(_mm_mulhi_epi16(_mm_unpackhi_epi8(dst, zero), vhi),
                          _mm_mulhi_epi16(_mm_unpackhi_epi8(src, zero), whi)), 1);
        const __m128i mixed = _mm_packus_epi16(lo, hi);
        const __m128i none = _mm_cmpeq_epi32(a, zero);
        const __m128i full = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
        const __m128i blend = _mm_andnot_si128(_mm_or_si128(none, full), mixed);
        const __m128i out = _mm_or_si128(blend, _mm_or_si128(_mm_and_si128(none, dst), _mm_and_si128(full, src)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), out);
    }
#endif
    for (; i < n; ++i) MixPixel(d + 4 * i, s + 4 * i, rule.One(s + 4 * i, m ? m + i : nullptr));
}

}  // namespace KivImageTransform::dib32
