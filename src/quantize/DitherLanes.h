// The error-diffusion arithmetic on one pixel at a time, red, green and blue (and an
// unused fourth lane) as signed 16-bit lanes: an accumulator is read back as a channel
// value, the difference to the chosen colour becomes the error passed on, and weighted
// shares of it are added to accumulators. SSE2 does the three channels at once; other
// targets get the same integers lane by lane. Units built for another instruction set
// include this too; each build's functions live in a namespace of their own.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__AVX2__)
#define KIV_LANES_ISA avx2
#else
#define KIV_LANES_ISA base
#endif

// For the per-pixel steps of the diffusion run, which the compiler would otherwise
// call out of line once the run has more than one caller.
#if defined(__GNUC__)
#define KIV_PIXEL_STEP [[gnu::always_inline]] inline
#define KIV_PIXEL_STEP_LAMBDA __attribute__((always_inline))
#else
#define KIV_PIXEL_STEP inline
#define KIV_PIXEL_STEP_LAMBDA
#endif

namespace KivImageTransform::quantize {
inline namespace KIV_LANES_ISA {

constexpr int kLanes = 4;

// An accumulator holds a channel value times the kernel's divisor D (at most 48) plus
// the shares received; those shares are each at most 255 times a weight and their
// weights add up to at most D, so every accumulator lies in -255 D ... 510 D.
constexpr int kMaxDivisor = 48;
static_assert(510 * kMaxDivisor + kMaxDivisor < 0x7FFF, "accumulators fit 16-bit lanes");

// floor(v / D) as (v * Multiplier) >> (16 + Shift), exact for 0 <= v <= 511 D.
struct Reciprocal {
    int multiplier = 0, shift = 0;
};
constexpr bool ExactReciprocal(int d, Reciprocal r) {
    for (long v = 0; v <= 511L * d; ++v)
        if (((v * r.multiplier) >> (16 + r.shift)) != v / d) return false;
    return true;
}
constexpr Reciprocal ReciprocalOf(int d) {
    for (int shift = 0; shift < 16; ++shift) {
        const long m = ((1L << (16 + shift)) + d - 1) / d;
        if (m < 0x10000 && ExactReciprocal(d, Reciprocal{static_cast<int>(m), shift}))
            return Reciprocal{static_cast<int>(m), shift};
    }
    return Reciprocal{};
}

// ratio * d / 100, truncated toward zero, as (|ratio * d| * 5243) >> 19 with the sign
// put back; exact for |ratio * d| <= 100 * 255.
constexpr int kPercentMultiplier = 5243, kPercentShift = 19;
constexpr bool ExactPercent() {
    for (long v = 0; v <= 25500; ++v)
        if (((v * kPercentMultiplier) >> kPercentShift) != v / 100) return false;
    return true;
}
static_assert(ExactPercent());

#if defined(__SSE2__)
struct Px {
    __m128i v;  // the low four 16-bit lanes
};
inline Px LoadPx(const std::int16_t* p) { return Px{_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))}; }
inline void StorePx(std::int16_t* p, Px a) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), a.v); }
inline Px AddPx(Px a, Px b) { return Px{_mm_add_epi16(a.v, b.v)}; }
inline Px SubPx(Px a, Px b) { return Px{_mm_sub_epi16(a.v, b.v)}; }
inline Px MulPx(Px a, int w) { return Px{_mm_mullo_epi16(a.v, _mm_set1_epi16(static_cast<short>(w)))}; }
inline void AddTo(std::int16_t* p, Px a) { StorePx(p, AddPx(LoadPx(p), a)); }

// The channel values an accumulator reads as (0 ... 255): v / D, rounded up when the
// remainder is above D / 2, with negative accumulators read as 0.
template <int D>
inline Px ValueOf(Px a) {
    constexpr int bias = D - 1 - D / 2;
    const __m128i x = _mm_add_epi16(_mm_max_epi16(a.v, _mm_setzero_si128()), _mm_set1_epi16(bias));
    __m128i q;
    if constexpr ((D & (D - 1)) == 0) {
        q = _mm_srli_epi16(x, __builtin_ctz(D));
    } else {
        constexpr Reciprocal r = ReciprocalOf(D);
        static_assert(r.multiplier != 0);
        q = _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(r.multiplier))), r.shift);
    }
    return Px{_mm_min_epi16(q, _mm_set1_epi16(255))};
}

// Red | green << 8 | blue << 16 of channel values.
inline std::uint32_t PackedRgb(Px v) {
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v.v, v.v)));
}

// ratio * d / 100 per lane, truncated toward zero (ratio 0 ... 100, |d| <= 255).
inline Px PercentOf(Px d, int ratio) {
    const __m128i sign = _mm_srai_epi16(d.v, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(d.v, sign), sign);
    const __m128i product = _mm_mullo_epi16(magnitude, _mm_set1_epi16(static_cast<short>(ratio)));
    const __m128i q =
        _mm_srli_epi16(_mm_mulhi_epu16(product, _mm_set1_epi16(kPercentMultiplier)), kPercentShift - 16);
    return Px{_mm_sub_epi16(_mm_xor_si128(q, sign), sign)};
}
#else
struct Px {
    int v[3];
};
inline Px LoadPx(const std::int16_t* p) { return Px{{p[0], p[1], p[2]}}; }
inline void StorePx(std::int16_t* p, Px a) {
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::int16_t>(a.v[c]);
}
inline Px AddPx(Px a, Px b) { return Px{{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2]}}; }
inline Px SubPx(Px a, Px b) { return Px{{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]}}; }
inline Px MulPx(Px a, int w) { return Px{{a.v[0] * w, a.v[1] * w, a.v[2] * w}}; }
inline void AddTo(std::int16_t* p, Px a) { StorePx(p, AddPx(LoadPx(p), a)); }
template <int D>
inline Px ValueOf(Px a) {
    Px r{};
    for (int c = 0; c < 3; ++c) {
        const int x = a.v[c] < 0 ? 0 : a.v[c];
        const int q = (x + D - 1 - D / 2) / D;
        r.v[c] = q > 255 ? 255 : q;
    }
    return r;
}
inline std::uint32_t PackedRgb(Px v) {
    return static_cast<std::uint32_t>(v.v[0]) | static_cast<std::uint32_t>(v.v[1]) << 8 |
           static_cast<std::uint32_t>(v.v[2]) << 16;
}
inline Px PercentOf(Px d, int ratio) {
    return Px{{ratio * d.v[0] / 100, ratio * d.v[1] / 100, ratio * d.v[2] / 100}};
}
#endif

}  // namespace KIV_LANES_ISA
}  // namespace KivImageTransform::quantize
