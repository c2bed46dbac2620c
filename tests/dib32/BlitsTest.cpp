/*
 * Checks the blits of CDIB32 byte for byte against plain integer formulas and hand-worked values.
 * A Ref function computes one pixel from a destination pixel, a source pixel and a transparency;
 * kRules pairs such formulas with blits behind the common Blit signature, and the parameterised
 * test runs both over the same row. Further tests cover masks, origins, palette sources, 24-bit
 * destinations and the arithmetic helpers, and the exhaustive ones take CombineBlock through every
 * pair of alphas. A blit overwrites its destination, so expected values have to come from a
 * separate copy of the starting pixels.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "Dib32Support.h"

using namespace kivtest;

namespace {

using Blit = void (*)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char);
using Ref = Px (*)(Px d, Px s, unsigned t);

// The per-pixel rules, written out as plain formulas.
Px RefBlit256(Px d, Px s, unsigned t, int channels) {
    // Byte 3 is the alpha. The transparency t is subtracted from it, not multiplied in, and a
    // source alpha of t or less leaves the destination alone.
    if (s[3] <= t) return d;
    const unsigned e = s[3] - t;
    // The weights add up to 256 but e stops at 255, so the formula alone would turn white over
    // black into 255 * 255 >> 8 = 254. Full strength is therefore a copy, and it takes the source
    // alpha along even when only three channels are blended.
    if (e == 255) return s;
    for (int c = 0; c < channels; ++c) d[c] = static_cast<unsigned char>((d[c] * (256 - e) + s[c] * e) >> 8);
    return d;
}
// With four channels the alpha is blended like a colour; with three the destination alpha stays,
// except in the full-strength copy.
Px RefMMX(Px d, Px s, unsigned t) { return RefBlit256(d, s, t, 4); }
Px RefBitBlt(Px d, Px s, unsigned t) { return RefBlit256(d, s, t, 3); }

// Both alphas count here. For alphas 128 and 64 the result alpha is 255 - 127 * 191 / 255 = 160,
// and colours 40 and 250 give (40 * 191 * 128 / 255 + 250 * 64) / 160 = 123. The truncation after
// each division is part of the rule, so the terms cannot be regrouped.
Px RefCombine(Px d, Px s, unsigned t) {
    const int sa = s[3] > t ? s[3] - t : 0, ad = d[3];
    const int ao = 255 - (255 - ad) * (255 - sa) / 255;
    for (int c = 0; c < 3; ++c) {
        int n = d[c] * (255 - sa) * ad / 255 + s[c] * sa;
        // The result alpha is 0 only if both alphas are 0. The numerator is then 0 too, so the
        // division is skipped and the colour becomes black.
        if (ao) n /= ao;
        d[c] = static_cast<unsigned char>(n > 255 ? 255 : n);
    }
    d[3] = static_cast<unsigned char>(ao);
    return d;
}

// The colour is replaced whatever the alphas are; t only lowers the copied alpha, which stops at
// 0.
Px RefCopy5(Px d, Px s, unsigned t) {
    d = s;
    d[3] = static_cast<unsigned char>(s[3] > t ? s[3] - t : 0);
    return d;
}

// The two ends are exact; between them the weights are 15-bit fractions that add up to 32768.
Px MixWith(Px d, Px s, unsigned a) {
    if (a == 255) return s;
    if (a == 0) return d;
    const unsigned w = a * 32768 / 255, v = 32768 - w;
    // Each product is cut to half scale before the sum is doubled, so blended bytes are always
    // even. With a = 128 the weights are 16448 and 16320, and 255 over 255 gives 2 * (63 + 63) =
    // 252. Adding before dividing would lose this rounding.
    for (int c = 0; c < 4; ++c) d[c] = static_cast<unsigned char>(2 * (d[c] * v / 65536 + s[c] * w / 65536));
    return d;
}
// Here t scales the source alpha instead of being subtracted: alpha 200 at t = 55 becomes 200 *
// 200 / 255 = 156.
Px RefMix(Px d, Px s, unsigned t) {
    const unsigned k = 255 - t;
    if (k == 0) return d;
    return MixWith(d, s, k < 255 ? s[3] * k / 255 : s[3]);
}
// The mask byte scales the alpha once more, after the transparency and with its own truncation:
// 156 under a mask of 128 becomes 128 * 156 / 255 = 78.
Px RefMixMask(Px d, Px s, unsigned t, unsigned m) {
    const unsigned k = 255 - t;
    if (k == 0 || m == 0) return d;
    unsigned a = k < 255 ? s[3] * k / 255 : s[3];
    if (m != 255) a = m * a / 255;
    return MixWith(d, s, a);
}

// The last argument is a strength, not a transparency: 0 erases nothing and 255 takes off the full
// source alpha. The colour bytes stay and the alpha stops at 0, so alpha 50 less 200 * 100 / 255 =
// 78 gives 0.
Px RefErase(Px d, Px s, unsigned g) {
    const unsigned e = g == 0 ? 0 : g == 255 ? s[3] : s[3] * g / 255;
    d[3] = static_cast<unsigned char>(e < d[3] ? d[3] - e : 0);
    return d;
}

// The destination alpha is blended towards 256, not 255, so two opaque pixels give (255 * 1 + 255
// * 256) >> 8 = 255. The sum cannot exceed 255, and the colour bytes stay.
Px RefAlphaUnion(Px d, Px s, unsigned t) {
    if (s[3] > t) {
        const unsigned e = s[3] - t;
        d[3] = static_cast<unsigned char>((d[3] * (256 - e) + e * 256) >> 8);
    }
    return d;
}

struct RuleCase {
    const char* name;
    Blit run;
    Ref ref;
};

// Erase32BitsBlock can also take a mask and its origin; this wrapper gives the form without them
// the five-argument Blit signature.
void Erase5(BITMAPINFOHEADER* d, POINT& dp, BITMAPINFOHEADER* s, POINT& sp, unsigned char g) {
    CDIB32::Erase32BitsBlock(d, dp, s, sp, g);
}
void Copy5(BITMAPINFOHEADER* d, POINT& dp, BITMAPINFOHEADER* s, POINT& sp, unsigned char t) {
    CDIB32::CopyBlock(d, dp, s, sp, t);
}

const RuleCase kRules[] = {
    {"BitBlt32DIBMMX", &CDIB32::BitBlt32DIBMMX, RefMMX},
    {"BitBlt32DIB", &CDIB32::BitBlt32DIB, RefBitBlt},
    {"BitBltDIBAlphaChannelPlain", &CDIB32::BitBltDIBAlphaChannelPlain, RefAlphaUnion},
    {"CombineBlock", &CDIB32::CombineBlock, RefCombine},
    {"CopyBlock5", Copy5, RefCopy5},
    {"Mix32BitsDIBMMX", &CDIB32::Mix32BitsDIBMMX, RefMix},
    {"Erase32BitsBlock", Erase5, RefErase},
};

// Both ends with their neighbours and the middle, where shortcuts, truncation and sign errors in
// byte arithmetic show. For the erase rule the same numbers serve as strengths.
const unsigned kTransparencies[] = {0, 1, 2, 100, 127, 128, 200, 253, 254, 255};

constexpr int kRow = 1003;  // not a multiple of 4: vector steps and the scalar tail

class PixelRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PixelRules, EveryPixelFollowsItsFormula) {
    const RuleCase& rule = GetParam();
    // Different seeds keep the two rows unrelated, so many combinations of alphas and colours
    // meet.
    const std::vector<Px> dpx = MixedPixels(kRow, 7), spx = MixedPixels(kRow, 99);
    for (unsigned t : kTransparencies) {
        // Fresh bitmaps for each transparency, since the previous run has overwritten the
        // destination.
        DibPtr d = New32(kRow, 1), s = New32(kRow, 1);
        for (int x = 0; x < kRow; ++x) Set(d.get(), x, 0, dpx[x]), Set(s.get(), x, 0, spx[x]);
        POINT o{0, 0}, o2{0, 0};
        rule.run(d.get(), o, s.get(), o2, static_cast<unsigned char>(t));
        for (int x = 0; x < kRow; ++x) {
            const Px want = rule.ref(dpx[x], spx[x], t);
            ASSERT_EQ(Get(d.get(), x, 0), want) << rule.name << " t=" << t << " x=" << x;
        }
    }
}

// The rule's name becomes part of the test name, and GoogleTest accepts only letters and digits
// there, so names in kRules must not contain spaces.
INSTANTIATE_TEST_SUITE_P(Blits, PixelRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// The plain blit weighs the destination colour by Ad (256 - e) and the source colour
// by 256 e, with e = As - t, and keeps the weight over 256 as the alpha; worked out by
// hand for these pixels (quotients truncated).
TEST(PlainBlit, HandWorkedPixels) {
    // A pixel is listed as blue, green, red, alpha.
    const struct {
        const char* what;
        Px d, s;
        unsigned t;
        Px want;
    } cases[] = {
        // 10 * 255 * 1 + 200 * 256 * 255 = 13058550 over 256 * 255 + 255 = 65535: 199.26
        {"opaque over opaque", {10, 20, 30, 255}, {200, 100, 50, 255}, 0, {199, 99, 49, 255}},
        // (326400 + 6553600) / 65408 = 105.2; alpha 65408 / 256 = 255.5
        {"half over opaque", {10, 20, 30, 255}, {200, 100, 50, 128}, 0, {105, 60, 40, 255}},
        // the destination has no weight: the source colour with alpha e
        {"over transparent", {10, 20, 30, 0}, {200, 100, 50, 90}, 0, {200, 100, 50, 90}},
        {"source alpha at t", {10, 20, 30, 77}, {200, 100, 50, 60}, 60, {10, 20, 30, 77}},
        // e = 100: (10 * 255 * 156 + 200 * 25600) / 65380 = 84.4
        {"t lowers the alpha", {10, 20, 30, 255}, {200, 100, 50, 200}, 100, {84, 51, 37, 255}},
        // e = 64, Ad = 128: weights 24576 and 16384 over 40960, alpha 160
        {"translucent over translucent", {40, 80, 120, 128}, {250, 5, 0, 64}, 0, {124, 50, 72, 160}},
        // e = 1, Ad = 1: 65280 / 511 = 127.75, alpha 511 / 256 = 1
        {"faint over faint", {0, 0, 0, 1}, {255, 255, 255, 255}, 254, {127, 127, 127, 1}},
    };
    for (const auto& c : cases) {
        DibPtr d = New32(1, 1, c.d), s = New32(1, 1, c.s);
        POINT o{0, 0}, o2{0, 0};
        CDIB32::BitBlt32DIBPlain(d.get(), o, s.get(), o2, static_cast<unsigned char>(c.t));
        EXPECT_EQ(Get(d.get(), 0, 0), c.want) << c.what;
    }
}

// Two destinations start with the same pixels, one for the mix and one for the erase, so neither
// call sees the other's output.
TEST(MaskedRules, MixAndEraseFollowTheMaskByte) {
    const std::vector<Px> dpx = MixedPixels(kRow, 3), spx = MixedPixels(kRow, 5), mpx = MixedPixels(kRow, 11);
    for (unsigned t : kTransparencies) {
        DibPtr d = New32(kRow, 1), e = New32(kRow, 1), s = New32(kRow, 1), m = New8(kRow, 1);
        for (int x = 0; x < kRow; ++x) {
            Set(d.get(), x, 0, dpx[x]), Set(e.get(), x, 0, dpx[x]), Set(s.get(), x, 0, spx[x]);
            // The first byte of an unrelated pseudo-random pixel serves as the mask value.
            At8(m.get(), x, 0) = mpx[x][0];
        }
        POINT o{0, 0}, o2{0, 0};
        CPoint mo(0, 0);
        CDIB32::Mix32BitsDIBMMX_Mask(d.get(), o, s.get(), o2, static_cast<unsigned char>(t), m.get(), mo);
        CDIB32::Erase32BitsBlock(e.get(), o, s.get(), o2, static_cast<unsigned char>(t), m.get(), mo);
        for (int x = 0; x < kRow; ++x) {
            ASSERT_EQ(Get(d.get(), x, 0), RefMixMask(dpx[x], spx[x], t, mpx[x][0]))
                << "t=" << t << " x=" << x;
            // For the erase the mask is a switch: a byte other than 0 lets the full erase through,
            // while the mix scales its alpha by the byte.
            ASSERT_EQ(Get(e.get(), x, 0), mpx[x][0] ? RefErase(dpx[x], spx[x], t) : dpx[x]) << "t=" << t;
        }
    }
}

struct EdgeCase {
    const char* what;
    Blit run;
    Px d, s;
    unsigned t;
    Px want;
};

TEST(BlitEdges, ListedValues) {
    // Single pixels at the points where the rules part. White over opaque black is 255 * 65280 /
    // 65535 = 254 in the plain blit, which has no shortcut, while the blits with a copy at full
    // strength return the source exactly. A mix at alpha 128 over an empty pixel gives 2 * (255 *
    // 16448 / 65536) = 126.
    const EdgeCase cases[] = {
        {"plain has no copy shortcut",
         &CDIB32::BitBlt32DIBPlain,
         {0, 0, 0, 255},
         {255, 255, 255, 255},
         0,
         {254, 254, 254, 255}},
        {"plain over transparent gives the source",
         &CDIB32::BitBlt32DIBPlain,
         {9, 9, 9, 0},
         {10, 20, 30, 200},
         0,
         {10, 20, 30, 200}},
        {"mix floors each product",
         &CDIB32::Mix32BitsDIBMMX,
         {255, 255, 255, 255},
         {255, 255, 255, 128},
         0,
         {252, 252, 252, 190}},
        {"mix half alpha",
         &CDIB32::Mix32BitsDIBMMX,
         {0, 0, 0, 0},
         {255, 255, 255, 128},
         0,
         {126, 126, 126, 64}},
        {"opaque copy mmx", &CDIB32::BitBlt32DIBMMX, {1, 2, 3, 4}, {5, 6, 7, 255}, 0, {5, 6, 7, 255}},
        {"opaque copy keeps nothing", &CDIB32::BitBlt32DIB, {1, 2, 3, 4}, {5, 6, 7, 255}, 0, {5, 6, 7, 255}},
        {"opaque copy mix", &CDIB32::Mix32BitsDIBMMX, {1, 2, 3, 4}, {5, 6, 7, 255}, 0, {5, 6, 7, 255}},
        {"combine over nothing with nothing",
         &CDIB32::CombineBlock,
         {9, 8, 7, 0},
         {1, 2, 3, 0},
         0,
         {0, 0, 0, 0}},
        {"combine t=255 keeps", &CDIB32::CombineBlock, {9, 8, 7, 6}, {1, 2, 3, 255}, 255, {9, 8, 7, 6}},
        {"mix t=255 keeps", &CDIB32::Mix32BitsDIBMMX, {9, 8, 7, 6}, {1, 2, 3, 255}, 255, {9, 8, 7, 6}},
        {"erase full strength", Erase5, {9, 8, 7, 200}, {1, 2, 3, 255}, 255, {9, 8, 7, 0}},
    };
    for (const EdgeCase& c : cases) {
        DibPtr d = New32(1, 1, c.d), s = New32(1, 1, c.s);
        POINT o{0, 0}, o2{0, 0};
        c.run(d.get(), o, s.get(), o2, static_cast<unsigned char>(c.t));
        EXPECT_EQ(Get(d.get(), 0, 0), c.want) << c.what;
    }
}

struct Placement {
    POINT dst, src;
};

// Only plane pixels covered by both bitmaps change, each from the source pixel
// under the same plane point.
TEST(BlitPlacement, NegativeAndOutOfRangeOrigins) {
    // Only the difference of the two origins matters. The second case puts the source just left of
    // the destination, so nothing changes; the third leaves two pixels of overlap in the bottom
    // row; the one at -100000 overlaps like origins (0, 0) and (1, 1).
    const Placement cases[] = {{{0, 0}, {0, 0}},  {{2, 1}, {-1, -2}}, {{-3, -1}, {1, 2}},
                               {{0, 0}, {5, 3}},  {{0, 0}, {6, 0}},   {{0, 0}, {-3, 0}},
                               {{0, 0}, {0, -4}}, {{10, 10}, {8, 9}}, {{-100000, 0}, {-99999, 1}}};
    // With an opaque source and t = 0 these four all reduce to a copy, so one expected value
    // serves them all.
    const Blit members[] = {&CDIB32::BitBlt32DIBMMX, &CDIB32::Mix32BitsDIBMMX, &CDIB32::CombineBlock, Copy5};
    for (const Placement& p : cases) {
        for (Blit member : members) {
            // The destination starts as a uniform background, and each source pixel stores its own
            // column and row, so a pixel fetched from the wrong place shows where it came from.
            DibPtr d = New32(6, 4, {1, 1, 1, 1}), s = New32(3, 4);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 3; ++x)
                    Set(s.get(), x, y,
                        {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 200, 255});
            // A Blit takes its origins by non-const reference, so the constant cases are copied
            // first.
            POINT dOrg = p.dst, sOrg = p.src;
            member(d.get(), dOrg, s.get(), sOrg, 0);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) {
                    // From destination column to plane column to source column: with origins 0 and
                    // 5, destination column 5 reads source column 0.
                    const int sx = x + p.dst.x - p.src.x, sy = y + p.dst.y - p.src.y;
                    const bool in = sx >= 0 && sx < 3 && sy >= 0 && sy < 4;
                    const Px want =
                        in ? Px{static_cast<unsigned char>(sx), static_cast<unsigned char>(sy), 200, 255}
                           : Px{1, 1, 1, 1};
                    ASSERT_EQ(Get(d.get(), x, y), want)
                        << x << "," << y << " origins " << p.dst.x << "," << p.dst.y;
                }
        }
    }
}

TEST(BlitPlacement, MaskPlacedByItsOwnOrigin) {
    DibPtr d = New32(4, 1, {0, 0, 0, 0}), s = New32(4, 1, {50, 60, 70, 255}), m = New8(4, 1);
    At8(m.get(), 0, 0) = 255, At8(m.get(), 1, 0) = 0, At8(m.get(), 2, 0) = 255;
    POINT o{0, 0}, so{0, 0};
    CPoint mo(1, 0);  // mask column c covers plane column c + 1
    CDIB32::Mix32BitsDIBMMX_Mask(d.get(), o, s.get(), so, 0, m.get(), mo);
    // Destination column 0 lies outside the mask and stays unchanged, just as column 2 does under
    // a mask byte of 0.
    EXPECT_EQ(Get(d.get(), 0, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(Get(d.get(), 1, 0), (Px{50, 60, 70, 255}));
    EXPECT_EQ(Get(d.get(), 2, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(Get(d.get(), 3, 0), (Px{50, 60, 70, 255}));
}

TEST(BitBlt8Bits, PaletteColoursThroughTheMask) {
    const int w = 10;
    DibPtr d = New32(w, 2, {1, 2, 3, 77}), s = New8(w, 2);
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(Bytes(s.get()) + 40);
    // Blue rises while green falls with the index, so each index used here has its own colour.
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 9, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x) At8(s.get(), x, y) = static_cast<unsigned char>(10 * y + x);
    DibPtr mask(NewDib(w, 2, 1));
    // The offset 8 steps over the two table entries of a 1-bit bitmap. The highest bit is the
    // leftmost column, so 0x40 in the second byte is column 8 + 1.
    Row(mask.get(), 0, 8)[0] = 0x81;  // columns 0 and 7 of the top row
    Row(mask.get(), 1, 8)[1] = 0x40;  // column 9 of the bottom row
    // Without a mask every pixel is drawn; with one, a set bit protects the destination pixel.
    for (BITMAPINFOHEADER* mk : {static_cast<BITMAPINFOHEADER*>(nullptr), mask.get()}) {
        DibPtr out = New32(w, 2, {1, 2, 3, 77});
        POINT o{0, 0}, so{0, 0};
        CDIB32::BitBlt8BitsDIB(out.get(), o, s.get(), mk, so);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                const bool masked = mk && ((y == 0 && (x == 0 || x == 7)) || (y == 1 && x == 9));
                const unsigned char i = static_cast<unsigned char>(10 * y + x);
                // A drawn pixel takes its colour from the table but keeps the destination alpha of
                // 77; the table's reserved 0 must not replace it.
                const Px want = masked ? Px{1, 2, 3, 77} : Px{i, static_cast<unsigned char>(255 - i), 9, 77};
                EXPECT_EQ(Get(out.get(), x, y), want) << x << "," << y;
            }
    }
}

TEST(AlphaUnion, LastByteOfA24BitDestination) {
    DibPtr d(NewDib(2, 1, 24)), s = New32(2, 1, {0, 0, 0, 128});
    unsigned char* row = Row(d.get(), 0, 0);
    const unsigned char before[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(row, before, 6);
    POINT o{0, 0}, so{0, 0};
    CDIB32::BitBltDIBAlphaChannelPlain(d.get(), o, s.get(), so, 0);
    // At three bytes a pixel there is no alpha byte, and the union is applied to the third byte:
    // 30 becomes 143 and 60 becomes 158, while the other bytes stay.
    const unsigned char want[6] = {10, 20, (30 * 128 + 128 * 256) >> 8, 40, 50, (60 * 128 + 128 * 256) >> 8};
    EXPECT_EQ(0, std::memcmp(row, want, 6));
}

TEST(Arithmetic, OpacityAndChannelOverEveryAlphaPair) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // The arithmetic of RefCombine written out again, with a as destination alpha and b as
            // source alpha, so that the scalar helpers are tied to the same rounding as the block.
            const int ao = 255 - (255 - a) * (255 - b) / 255;
            ASSERT_EQ(CDIB32::CalcuOpacity(a, b), ao);
            for (int cd : {0, 128, 255})
                for (int cs : {0, 77, 255}) {
                    int n = (255 - b) * a * cd / 255 + cs * b;
                    // For a = b = 0 the helper is called with an opacity of 0 and has to return 0
                    // without dividing.
                    if (ao) n /= ao;
                    ASSERT_EQ(CDIB32::CalcuRGBValue(a, b, cd, cs, ao), std::min(n, 255)) << a << " " << b;
                }
        }
}

TEST(Arithmetic, MaskShiftAndLuma) {
    const struct {
        // The shift is the number of zero bits below the mask and the count the number of set
        // bits: 0x07E0 has five zeros, then six ones.
        unsigned long mask;
        int shift, count;
    } masks[] = {{0xF800, 11, 5}, {0x07E0, 5, 6}, {0x001F, 0, 5}, {0x7C00, 10, 5}, {0xFF000000, 24, 8}};
    for (const auto& m : masks) {
        // Starting at -1 shows that both outputs are written, even where the right shift is 0.
        int s = -1, c = -1;
        CDIB32::CalcuMaskShift(m.mask, &s, &c);
        EXPECT_EQ(s, m.shift);
        EXPECT_EQ(c, m.count);
    }
    const unsigned char p[4] = {0, 0, 255, 0}, q[4] = {255, 0, 0, 0};
    // The result is the luma of the first colour minus that of the second, with weights over 1024.
    // Pure red gives 76 and pure blue 29, so 47 is expected; the sign depends on the argument
    // order.
    EXPECT_EQ(CDIB32::CompareColors(p, q), (255 * 306 >> 10) - (255 * 117 >> 10));
}

TEST(WholeBitmapAlpha, ReduceAndSet) {
    DibPtr d = New32(3, 2, {5, 6, 7, 200});
    Set(d.get(), 1, 1, {5, 6, 7, 0});
    CDIB32::Reduce32BitsDIBOpacity(d.get(), 55);
    // Reducing by 55 keeps 200 / 255 of the alpha, so 200 becomes 156, and an alpha of 0 stays 0.
    EXPECT_EQ(Get(d.get(), 0, 0)[3], 200 * 200 / 255);
    EXPECT_EQ(Get(d.get(), 1, 1)[3], 0);
    // Setting the opacity, unlike reducing it, also reaches the pixel whose alpha was 0; the
    // colours stay as they were.
    CDIB32::MakeAllPixelsSameOpacity(d.get(), 9);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Get(d.get(), x, y), (Px{5, 6, 7, 9}));
}

}  // namespace

namespace {

// Every pair of destination and source alphas, with colours that change along the
// row, through the vector and the scalar paths of the combine.
TEST(CombineBlockExhaustive, EveryAlphaPair) {
    DibPtr d = New32(256, 256), s = New32(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto c = static_cast<unsigned char>((x * 7 + y * 3) & 255);
            // The row is the destination alpha and the column the source alpha, so 256 by 256
            // pixels meet each pair once.
            Set(d.get(), x, y, {c, static_cast<unsigned char>(255 - c), 255, static_cast<unsigned char>(y)});
            Set(s.get(), x, y, {static_cast<unsigned char>(255 - c), 0, c, static_cast<unsigned char>(x)});
        }
    DibPtr before = New32(256, 256);
    // Row 255 is the lowest in memory, as the bitmap is stored bottom-up, so one copy from there
    // takes all rows. Rows of 32-bit pixels need no padding, which makes the size exactly 256 *
    // 256 * 4.
    std::memcpy(Row(before.get(), 255, 0), Row(d.get(), 255, 0), 256 * 256 * 4);
    POINT o{0, 0}, so{0, 0};
    CDIB32::CombineBlock(d.get(), o, s.get(), so, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(Get(d.get(), x, y), RefCombine(Get(before.get(), x, y), Get(s.get(), x, y), 0))
                << x << "," << y;
}

// The same alpha pairs with pseudo-random colour bytes in every channel, so that
// each division of the vector path meets many numerators per pair.
TEST(CombineBlockExhaustive, EveryAlphaPairWithRandomColours) {
    // The repeated zeros are not redundant: the seeds below depend on the round, so each gives new
    // colours for the same alpha pairs.
    const unsigned transparencies[] = {0, 0, 0, 0, 0, 0, 1, 100};
    for (unsigned round = 0; round < std::size(transparencies); ++round) {
        const unsigned t = transparencies[round];
        const std::vector<Px> dpx = MixedPixels(256 * 256, 1000 + round),
                              spx = MixedPixels(256 * 256, 2000 + round);
        DibPtr d = New32(256, 256), s = New32(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                Px dp = dpx[256 * y + x], sp = spx[256 * y + x];
                // The random alphas are replaced by the row and column numbers, so a round still
                // covers every pair.
                dp[3] = static_cast<unsigned char>(y), sp[3] = static_cast<unsigned char>(x);
                Set(d.get(), x, y, dp), Set(s.get(), x, y, sp);
            }
        POINT o{0, 0}, so{0, 0};
        CDIB32::CombineBlock(d.get(), o, s.get(), so, static_cast<unsigned char>(t));
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // The inputs are rebuilt from the vectors because the destination bitmap now holds
                // the result; the alphas must be set exactly as above.
                Px dp = dpx[256 * y + x], sp = spx[256 * y + x];
                dp[3] = static_cast<unsigned char>(y), sp[3] = static_cast<unsigned char>(x);
                ASSERT_EQ(Get(d.get(), x, y), RefCombine(dp, sp, t)) << x << "," << y << " t=" << t;
            }
    }
}

}  // namespace
