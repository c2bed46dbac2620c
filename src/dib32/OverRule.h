// Straight-alpha "source over destination" on the 255 scale, shared by the block
// combine, the layer union and the colour fills:
//   A' = 255 - (255 - Ad)(255 - s) / 255
//   C' = min(255, ((Cd (255 - s) Ad) / 255 + Cs s) / A')   (no division when A' = 0)
// The division by A' uses a reciprocal table that is exact for every numerator that
// can occur (below 2^17).
#pragma once

#include <cstdint>
#include <cstring>

#include "common/Reciprocals.h"
#include "dib32/Lanes.h"

namespace KivImageTransform::dib32::inline KIV_DIB32_ISA {

inline unsigned OverAlpha(unsigned ad, unsigned s) { return 255 - (255 - ad) * (255 - s) / 255; }

// One colour channel; n < 2^17 for channel values and alphas of 0..255.
inline unsigned char OverValue(unsigned ad, unsigned s, unsigned cd, unsigned cs, unsigned ao) {
    std::uint64_t n = (255 - s) * ad * cd / 255 + cs * s;
    if (ao != 0) n = (n * KivCommon::kReciprocals.value[ao]) >> 32;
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

// OverPixel of every source pixel with alpha As - t (0 when As <= t).
// The vector step works in single precision: every product stays below 2^24 and so
// is exact, and a correctly rounded quotient truncates to the exact integer quotient
// because a non-integer quotient n / q (q <= 255, result < 2^16) lies at least 1/255
// from the next integer, more than half a unit in the last place.
struct OverKernel {
    unsigned char* d;
    const unsigned char* s;
    unsigned t;

    template <class L>
    void Step(int i) const {
        using V = typename L::V;
        using F = typename L::F;
        const V ff = L::Set32(0xFF);
        const F f255 = L::SetF(255.0f);
        const V dst = L::Load(d + 4 * i), src = L::Load(s + 4 * i);
        const F ad = L::ToFloat(L::ShiftRight32(dst, 24));
        const F sa = L::ToFloat(L::SubSatU16(L::ShiftRight32(src, 24), L::Set32(static_cast<int>(t))));
        const F keep = L::SubF(f255, sa);
        const V ao = L::Sub32(ff, L::Truncate(L::DivF(L::MulF(L::SubF(f255, ad), keep), f255)));
        const F aoNonZero = L::ToFloat(L::Or(ao, L::And(L::Equal32(ao, L::Zero()), L::Set32(1))));
        const F w = L::MulF(keep, ad);
        V out = L::ShiftLeft32(ao, 24);
        for (int c = 0; c < 3; ++c) {
            const F cd = L::ToFloat(L::And(L::ShiftRight32(dst, 8 * c), ff));
            const F cs = L::ToFloat(L::And(L::ShiftRight32(src, 8 * c), ff));
            const F lower = L::ToFloat(L::Truncate(L::DivF(L::MulF(cd, w), f255)));
            const V q = L::Min16(L::Truncate(L::DivF(L::AddF(lower, L::MulF(cs, sa)), aoNonZero)), ff);
            out = L::Or(out, L::ShiftLeft32(q, 8 * c));
        }
        L::Store(d + 4 * i, out);
    }
    void One(int i) const {
        const unsigned char* p = s + 4 * i;
        OverPixel(d + 4 * i, p[0], p[1], p[2], p[3] > t ? p[3] - t : 0);
    }
};

inline void OverRow(unsigned char* d, const unsigned char* s, int n, unsigned t) {
    RunRow(OverKernel{d, s, t}, n);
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

}  // namespace KivImageTransform::dib32::inline KIV_DIB32_ISA
