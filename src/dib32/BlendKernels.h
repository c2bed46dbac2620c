// Row kernels of the two packed-integer blends of the compositing toolkit.
//
//  * 256-scale blend:  C' = (Cd * (256 - e) + Cs * e) >> 8, with e = 0 leaving the
//    pixel and e = 255 copying it. Both ends fold into the formula by using the
//    weight 256 for e = 255, so the vector steps need no selects.
//  * 32768-scale blend: W = trunc(a * 32768 / 255), V = 32768 - W,
//    C' = 2 * (floor(Cd * V / 65536) + floor(Cs * W / 65536)); a = 0 leaves the
//    pixel and a = 255 copies it.
//
// The vector steps (Lanes.h) give exactly the bytes of the one-pixel steps; targets
// without them use the one-pixel steps alone.
#pragma once

#include <cstdint>
#include <cstring>

#include "dib32/Lanes.h"

namespace KivImageTransform::dib32::inline KIV_DIB32_ISA {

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
    for (int c = 0; c < 4; ++c)
        d[c] = static_cast<unsigned char>(2 * (((d[c] * v) >> 16) + ((s[c] * w) >> 16)));
}

// Effective alphas: As - t (0 when As <= t).
struct SubtractAlpha {
    unsigned t;
    unsigned One(const unsigned char* s, const unsigned char*) const { return s[3] > t ? s[3] - t : 0; }
    template <class L>
    typename L::V Vec(typename L::V src, const unsigned char*) const {
        return L::SubSatU16(L::ShiftRight32(src, 24), L::Set32(static_cast<int>(t)));
    }
};

// Effective alphas: As scaled by k / 255, then by the mask byte / 255 when there is
// a mask.
struct ScaledAlpha {
    unsigned k;
    unsigned One(const unsigned char* s, const unsigned char* m) const {
        const unsigned a = s[3] * k / 255;
        return m ? a * *m / 255 : a;
    }
    template <class L>
    typename L::V Vec(typename L::V src, const unsigned char* m) const {
        typename L::V a = L::ShiftRight32(src, 24);  // As * 255 / 255 = As
        if (k != 255) a = Div255Lanes<L>(L::MulLo16(a, L::Set32(static_cast<int>(k))));
        if (m) a = Div255Lanes<L>(L::MulLo16(a, L::LoadMaskBytes(m)));
        return a;
    }
};

// The 256-scale blend with alphas from the rule; alpha blended too when blendAlpha
// is set, else the destination alpha is kept except for full copies.
template <class Rule>
struct BlitKernel {
    unsigned char* d;
    const unsigned char* s;
    const unsigned char* m;
    const Rule& rule;
    bool blendAlpha;

    template <class L>
    void Step(int i) const {
        using V = typename L::V;
        const V zero = L::Zero(), c256 = L::Set16(256);
        const V keep = blendAlpha ? L::Set16(-1) : L::Set64(0x0100FFFFFFFFFFFF);
        const V src = L::Load(s + 4 * i), dst = L::Load(d + 4 * i);
        V e = rule.template Vec<L>(src, m ? m + i : nullptr);
        e = L::Sub32(e, L::Equal32(e, L::Set32(255)));  // 255 -> 256
        V wlo, whi;
        SpreadLanes<L>(e, wlo, whi);
        wlo = L::And(wlo, keep);
        whi = L::And(whi, keep);
        const auto half = [&](V dc, V sc, V w) {
            return L::ShiftRight16(L::Add16(L::MulLo16(dc, L::Sub16(c256, w)), L::MulLo16(sc, w)), 8);
        };
        L::Store(d + 4 * i, L::PackSatU8(half(L::UnpackLo8(dst, zero), L::UnpackLo8(src, zero), wlo),
                                         half(L::UnpackHi8(dst, zero), L::UnpackHi8(src, zero), whi)));
    }
    void One(int i) const {
        const unsigned e = rule.One(s + 4 * i, m ? m + i : nullptr);
        if (e) BlitPixel(d + 4 * i, s + 4 * i, e, blendAlpha);
    }
};

// The 32768-scale blend with per-pixel alphas from the rule.
template <class Rule>
struct MixKernel {
    unsigned char* d;
    const unsigned char* s;
    const unsigned char* m;
    const Rule& rule;

    template <class L>
    void Step(int i) const {
        using V = typename L::V;
        const V zero = L::Zero();
        const V src = L::Load(s + 4 * i), dst = L::Load(d + 4 * i);
        const V a = rule.template Vec<L>(src, m ? m + i : nullptr);
        const V a128 = L::ShiftLeft32(a, 7);
        const V w = L::Add32(a128, Div255Lanes<L>(a128));
        const V v = L::Sub32(L::Set32(32768), w);
        V wlo, whi, vlo, vhi;
        SpreadLanes<L>(w, wlo, whi);
        SpreadLanes<L>(v, vlo, vhi);
        const auto half = [&](V dc, V sc, V vw, V ww) {
            return L::ShiftLeft16(L::Add16(L::MulHi16(dc, vw), L::MulHi16(sc, ww)), 1);
        };
        const V mixed = L::PackSatU8(half(L::UnpackLo8(dst, zero), L::UnpackLo8(src, zero), vlo, wlo),
                                     half(L::UnpackHi8(dst, zero), L::UnpackHi8(src, zero), vhi, whi));
        const V none = L::Equal32(a, zero);
        const V full = L::Equal32(a, L::Set32(255));
        const V blend = L::AndNot(L::Or(none, full), mixed);
        L::Store(d + 4 * i, L::Or(blend, L::Or(L::And(none, dst), L::And(full, src))));
    }
    void One(int i) const { MixPixel(d + 4 * i, s + 4 * i, rule.One(s + 4 * i, m ? m + i : nullptr)); }
};

template <class Rule>
void BlitRow(unsigned char* d, const unsigned char* s, const unsigned char* m, int n, const Rule& rule,
             bool blendAlpha) {
    RunRow(BlitKernel<Rule>{d, s, m, rule, blendAlpha}, n);
}

template <class Rule>
void MixRow(unsigned char* d, const unsigned char* s, const unsigned char* m, int n, const Rule& rule) {
    RunRow(MixKernel<Rule>{d, s, m, rule}, n);
}

}  // namespace KivImageTransform::dib32::inline KIV_DIB32_ISA
