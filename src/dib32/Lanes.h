// Packed-integer and single-precision lane operations of the compositing row
// kernels, as one interface per vector width, so that each kernel step is written
// once and built for every width: SSE2 (four pixels per step) and, in the unit
// compiled for it, AVX2 (eight pixels per step). The AVX2 forms act on each 128-bit
// half like the SSE2 ones, so the byte, word and dword interleaves of a step give
// the same pixel order at both widths.
//
// Everything here and in the kernel headers lives in an inline namespace named
// after the instruction set the unit is compiled for: the AVX2 unit's copies of
// inline functions and templates are distinct symbols, never merged with the
// baseline ones by the linker.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>
#define KIV_DIB32_ISA isa_avx2
#elif defined(__SSE2__)
#include <emmintrin.h>
#define KIV_DIB32_ISA isa_sse2
#else
#define KIV_DIB32_ISA isa_scalar
#endif

namespace KivImageTransform::dib32::inline KIV_DIB32_ISA {

#if defined(__SSE2__)
struct Sse2Lanes {
    using V = __m128i;
    using F = __m128;
    static constexpr int kPixels = 4;

    static V Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(unsigned char* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // One mask byte per pixel widened to the low byte of its 32-bit lane.
    static V LoadMaskBytes(const unsigned char* m) {
        int v;
        std::memcpy(&v, m, 4);
        const __m128i z = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), z), z);
    }
    static V Zero() { return _mm_setzero_si128(); }
    static V Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V Set32(int v) { return _mm_set1_epi32(v); }
    static V Set64(std::int64_t v) { return _mm_set1_epi64x(v); }

    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }

    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V SubSatU16(V a, V b) { return _mm_subs_epu16(a, b); }
    static V MulLo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
    static V ShiftRight16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V ShiftLeft16(V a, int n) { return _mm_slli_epi16(a, n); }

    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V Equal32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V ShiftRight32(V a, int n) { return _mm_srli_epi32(a, n); }
    static V ShiftLeft32(V a, int n) { return _mm_slli_epi32(a, n); }

    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static V PackSatU8(V a, V b) { return _mm_packus_epi16(a, b); }

    static F ToFloat(V a) { return _mm_cvtepi32_ps(a); }
    static V Truncate(F a) { return _mm_cvttps_epi32(a); }
    static F SetF(float v) { return _mm_set1_ps(v); }
    static F AddF(F a, F b) { return _mm_add_ps(a, b); }
    static F SubF(F a, F b) { return _mm_sub_ps(a, b); }
    static F MulF(F a, F b) { return _mm_mul_ps(a, b); }
    static F DivF(F a, F b) { return _mm_div_ps(a, b); }
};
#endif

#if defined(__AVX2__)
struct Avx2Lanes {
    using V = __m256i;
    using F = __m256;
    static constexpr int kPixels = 8;

    static V Load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(unsigned char* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V LoadMaskBytes(const unsigned char* m) {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m)));
    }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V Set32(int v) { return _mm256_set1_epi32(v); }
    static V Set64(std::int64_t v) { return _mm256_set1_epi64x(v); }

    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }

    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V SubSatU16(V a, V b) { return _mm256_subs_epu16(a, b); }
    static V MulLo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V ShiftRight16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V ShiftLeft16(V a, int n) { return _mm256_slli_epi16(a, n); }

    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V Equal32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V ShiftRight32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V ShiftLeft32(V a, int n) { return _mm256_slli_epi32(a, n); }

    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    static V PackSatU8(V a, V b) { return _mm256_packus_epi16(a, b); }

    static F ToFloat(V a) { return _mm256_cvtepi32_ps(a); }
    static V Truncate(F a) { return _mm256_cvttps_epi32(a); }
    static F SetF(float v) { return _mm256_set1_ps(v); }
    static F AddF(F a, F b) { return _mm256_add_ps(a, b); }
    static F SubF(F a, F b) { return _mm256_sub_ps(a, b); }
    static F MulF(F a, F b) { return _mm256_mul_ps(a, b); }
    static F DivF(F a, F b) { return _mm256_div_ps(a, b); }
};
#endif

// trunc(x / 255) for 16-bit lanes.
template <class L>
typename L::V Div255Lanes(typename L::V x) {
    return L::ShiftRight16(L::MulHiU16(x, L::Set16(-32639)), 7);
}

// A per-pixel 32-bit lane value spread over the four 16-bit channel lanes of the
// pixels that UnpackLo8 (lo) and UnpackHi8 (hi) widen.
template <class L>
void SpreadLanes(typename L::V v, typename L::V& lo, typename L::V& hi) {
    const typename L::V both = L::Or(v, L::ShiftLeft32(v, 16));
    lo = L::UnpackLo32(both, both);
    hi = L::UnpackHi32(both, both);
}

// Runs a kernel over n pixels: its vector step with every lane set this unit is
// built for, widest first, then its one-pixel step for the rest. A kernel has
// `template <class L> void Step(int i)` for pixels i ... i + L::kPixels - 1 and
// `void One(int i)`.
template <class L, class Kernel>
int StepWith(const Kernel& k, int i, int n) {
    for (; i + L::kPixels <= n; i += L::kPixels) k.template Step<L>(i);
    return i;
}

template <class Kernel>
void RunRow(const Kernel& k, int n) {
    int i = 0;
#if defined(__AVX2__)
    i = StepWith<Avx2Lanes>(k, i, n);
#endif
#if defined(__SSE2__)
    i = StepWith<Sse2Lanes>(k, i, n);
#endif
    for (; i < n; ++i) k.One(i);
}

}  // namespace KivImageTransform::dib32::inline KIV_DIB32_ISA
