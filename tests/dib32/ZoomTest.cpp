/*
 * Checks the zooming and stretching members of CDIB32 by where a destination pixel takes its
 * colour from. Two kinds of reference are used. At scale one the result must equal, byte for byte,
 * that of a blit run on an identical destination; at other scales the sampled position is read
 * back from sources whose pixels encode their own coordinates or palette index. Position tests
 * start from destinations with known bytes, so that unpainted pixels can be told apart.
 */
#include <gtest/gtest.h>

#include "Dib32Support.h"

using namespace kivtest;

namespace {

using Zoom = void (*)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, int, unsigned char);
using Blit = void (*)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char);

// Equal arguments must give equal pictures: FactorOneMatchesTheBlits builds its two destinations
// from the same seed and compares them afterwards.
DibPtr Random32(int w, int h, std::uint32_t seed) {
    DibPtr d = New32(w, h);
    const std::vector<Px> px = MixedPixels(static_cast<std::size_t>(w) * h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Set(d.get(), x, y, px[static_cast<std::size_t>(y) * w + x]);
    return d;
}

// Opaque source whose pixel (x, y) is (x, y, 100, 255): the sampled position is
// readable from the destination.
DibPtr Indexed(int w, int h) {
    DibPtr d = New32(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Set(d.get(), x, y, {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 100, 255});
    return d;
}

// Compares the 40-byte header together with the pixels. The length comes from a alone, so b must
// be at least as large, and biHeight must be positive.
bool SameBytes(BITMAPINFOHEADER* a, BITMAPINFOHEADER* b) {
    return std::memcmp(Bytes(a), Bytes(b), 40 + 4 * static_cast<std::size_t>(a->biWidth) * a->biHeight) == 0;
}

TEST(Zoom, FactorOneMatchesTheBlits) {
    const struct {
        Zoom zoom;
        Blit blit;
        bool onlyT0;
    } pairs[] = {
        {&CDIB32::ZoomIn32DIB, &CDIB32::BitBlt32DIB, false},
        {&CDIB32::ZoomOut32DIB, &CDIB32::BitBlt32DIB, false},
        {&CDIB32::ZoomIn32DIBMMX, &CDIB32::Mix32BitsDIBMMX, true},
        {&CDIB32::ZoomOut32DIBMMX, &CDIB32::Mix32BitsDIBMMX, true},
    };
    // Destination origin first, then source origin. The negative values bring clipping into play
    // on both sides.
    const POINT origins[][2] = {{{0, 0}, {0, 0}}, {{3, -2}, {-1, 4}}, {{-5, 1}, {2, 2}}};
    for (const auto& p : pairs)
        for (const auto& o : origins)
            for (unsigned t : {0u, 40u, 255u}) {
                if (p.onlyT0 && t) continue;
                DibPtr a = Random32(37, 9, 1), b = Random32(37, 9, 1), s = Random32(21, 7, 2);
                // The members take their origins by non-const reference, so the two calls get
                // separate copies.
                POINT d1 = o[0], s1 = o[1], d2 = o[0], s2 = o[1];
                p.zoom(a.get(), d1, s.get(), s1, 1, static_cast<unsigned char>(t));
                p.blit(b.get(), d2, s.get(), s2, static_cast<unsigned char>(t));
                EXPECT_TRUE(SameBytes(a.get(), b.get())) << "t=" << t;
            }
}

TEST(Zoom, InByThreeAndOutByTwo) {
    DibPtr src = Indexed(2, 2);
    {
        DibPtr d = New32(12, 6);
        POINT o{0, 0}, so{1, 0};
        // Source origin 1 at factor 3 moves the picture right by three columns: x = 3 to 5 show
        // source column 0, x = 6 to 8 show column 1. Row 4 lies in the second block of three and
        // shows source row 1.
        CDIB32::ZoomIn32DIB(d.get(), o, src.get(), so, 3, 0);
        for (int x = 0; x < 12; ++x) {
            const Px got = Get(d.get(), x, 4);
            if (x < 3 || x > 8)
                EXPECT_EQ(got[3], 0) << x;
            else
                EXPECT_EQ(got, (Px{static_cast<unsigned char>((x - 3) / 3), 1, 100, 255})) << x;
        }
    }
    {
        DibPtr wide = Indexed(6, 2), d = New32(6, 2);
        POINT o{0, 0}, so{3, 0};
        // The expected columns fit 2 * (x - 3 / 2) in integer arithmetic: x = 1, 2, 3 give 0, 2,
        // 4, while x = 0 gives -2 and x = 4 gives 6, both outside the six-column source.
        CDIB32::ZoomOut32DIB(d.get(), o, wide.get(), so, 2, 0);
        EXPECT_EQ(Get(d.get(), 0, 0)[3], 0);
        EXPECT_EQ(Get(d.get(), 1, 0), (Px{0, 0, 100, 255}));
        EXPECT_EQ(Get(d.get(), 2, 0), (Px{2, 0, 100, 255}));
        EXPECT_EQ(Get(d.get(), 3, 0), (Px{4, 0, 100, 255}));
        EXPECT_EQ(Get(d.get(), 4, 0)[3], 0);
    }
}

using Stretch4 = void (*)(BITMAPINFOHEADER*, BITMAPINFOHEADER*, POINT&, unsigned long);
using Stretch5 = void (*)(BITMAPINFOHEADER*, BITMAPINFOHEADER*, POINT&, unsigned long, unsigned char);
// Four wrappers bring the overloads to the Stretch4 signature so that one table can hold them; the
// five-argument ones pass 0 last.
void S4(BITMAPINFOHEADER* d, BITMAPINFOHEADER* s, POINT& o, unsigned long k) {
    CDIB32::Stretch32DIB(d, s, o, k);
}
void S4MMX(BITMAPINFOHEADER* d, BITMAPINFOHEADER* s, POINT& o, unsigned long k) {
    CDIB32::Stretch32DIBMMX(d, s, o, k);
}
void S5(BITMAPINFOHEADER* d, BITMAPINFOHEADER* s, POINT& o, unsigned long k) {
    CDIB32::Stretch32DIB(d, s, o, k, 0);
}
void S5MMX(BITMAPINFOHEADER* d, BITMAPINFOHEADER* s, POINT& o, unsigned long k) {
    CDIB32::Stretch32DIBMMX(d, s, o, k, 0);
}

struct StretchCase {
    const char* name;
    Stretch4 run;
    // Fixed point with 32768 as one to one: 65536 doubles, 16384 halves.
    unsigned long scale;
    POINT origin;
    int dstW, dstH;
    std::vector<int> cols, rows;  // source column / row per destination column / row; -1 = unpainted
};

TEST(Stretch, SampledSourcePositions) {
    // At half size column 2 would need source column 4, past the last one, hence -1. S5 rounds
    // rows up early: at double size row 1 falls at 0.5 and shows row 1, at scale 1.5 row 2 falls
    // at 1.33 and shows row 2. Columns round down.
    const StretchCase cases[] = {
        {"1:1", S4, 32768, {0, 0}, 4, 3, {0, 1, 2, 3}, {0, 1, 2}},
        {"1:1 mmx", S5MMX, 32768, {0, 0}, 4, 3, {0, 1, 2, 3}, {0, 1, 2}},
        {"double", S4, 65536, {0, 0}, 5, 5, {0, 0, 1, 1, 2}, {0, 0, 1, 1, 2}},
        {"double mmx", S4MMX, 65536, {0, 0}, 5, 5, {0, 0, 1, 1, 2}, {0, 0, 1, 1, 2}},
        {"double mmx t", S5MMX, 65536, {0, 0}, 5, 5, {0, 0, 1, 1, 2}, {0, 0, 1, 1, 2}},
        {"double quarter rows", S5, 65536, {0, 0}, 4, 4, {0, 0, 1, 1}, {0, 1, 1, 2}},
        {"shifted origin", S4, 65536, {1, 0}, 6, 2, {-1, -1, 0, 0, 1, 1}, {0, 0}},
        {"half", S4, 16384, {0, 0}, 3, 3, {0, 2, -1}, {0, 2, -1}},
        // Rows past the source after rounding are clamped to the last row.
        {"clamped row", S5, 49152, {0, 0}, 3, 5, {0, 0, 1}, {0, 1, 2, 2, 2}},
    };
    for (const StretchCase& c : cases) {
        DibPtr src = Indexed(4, 3), d = New32(c.dstW, c.dstH);
        POINT o = c.origin;
        c.run(d.get(), src.get(), o, c.scale);
        for (int y = 0; y < c.dstH; ++y)
            for (int x = 0; x < c.dstW; ++x) {
                const Px got = Get(d.get(), x, y);
                if (c.cols[x] < 0 || c.rows[y] < 0) {
                    EXPECT_EQ(got[3], 0) << c.name << " " << x << "," << y;
                } else {
                    EXPECT_EQ(got, (Px{static_cast<unsigned char>(c.cols[x]),
                                       static_cast<unsigned char>(c.rows[y]), 100, 255}))
                        << c.name << " " << x << "," << y;
                }
            }
    }
}

TEST(Stretch, BlendRulesAndTransparentSource) {
    const std::vector<Px> dpx = MixedPixels(64, 4), spx = MixedPixels(64, 8);
    // The element type selects the five-argument overloads. Index i pairs a stretch with the blit
    // that must blend alike at scale 32768.
    const Stretch5 members[] = {&CDIB32::Stretch32DIB, &CDIB32::Stretch32DIBMMX};
    const Blit same[] = {&CDIB32::BitBlt32DIB, &CDIB32::Mix32BitsDIBMMX};
    for (int i = 0; i < 2; ++i) {
        DibPtr a = New32(64, 1), b = New32(64, 1), s = New32(64, 1);
        for (int x = 0; x < 64; ++x)
            Set(a.get(), x, 0, dpx[x]), Set(b.get(), x, 0, dpx[x]), Set(s.get(), x, 0, spx[x]);
        POINT o{0, 0}, o2{0, 0};
        members[i](a.get(), s.get(), o, 32768, 0);
        same[i](b.get(), o2, s.get(), o, 0);
        EXPECT_TRUE(SameBytes(a.get(), b.get())) << i;
    }
    // The source has alpha 0 but visible colour bytes, so a copy that ignored alpha would show.
    // The four wrappers draw on the same d in turn, and one check at the end covers them together.
    DibPtr clear = New32(3, 3, {9, 9, 9, 0}), d = New32(6, 6, {1, 2, 3, 4});
    POINT o{0, 0};
    for (Stretch4 f : {S4, S4MMX, S5, S5MMX}) f(d.get(), clear.get(), o, 65536);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Get(d.get(), x, y), (Px{1, 2, 3, 4}));
}

TEST(Zoom8Bits, PaletteColoursAndMaskBitOfTheSampledPixel) {
    DibPtr src = New8(2, 2), mask(NewDib(2, 2, 1));
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(Bytes(src.get()) + 40);
    for (int i = 0; i < 4; ++i) table[i] = RGBQUAD{static_cast<BYTE>(10 * i), 0, 0, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) At8(src.get(), x, y) = static_cast<unsigned char>(2 * y + x);
    Row(mask.get(), 1, 8)[0] = 0x40;  // source pixel (1, 1) is not painted
    DibPtr d = New32(4, 4, {7, 7, 7, 7});
    POINT o{0, 0}, so{0, 0};
    CDIB32::ZoomIn8BitsDIB(d.get(), o, src.get(), mask.get(), so, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Destination (3, 2) gives i = 2 * 1 + 1 = 3, the masked pixel, and keeps its four 7s.
            // Painted pixels take three colour bytes from the palette and keep the destination's
            // alpha of 7.
            const int i = 2 * (y / 2) + x / 2;
            EXPECT_EQ(Get(d.get(), x, y),
                      (i == 3 ? Px{7, 7, 7, 7} : Px{static_cast<unsigned char>(10 * i), 0, 0, 7}));
        }
    // A null mask hides nothing: the single pixel takes palette entry 0.
    DibPtr e = New32(1, 1, {7, 7, 7, 7});
    CDIB32::ZoomOut8BitsDIB(e.get(), o, src.get(), nullptr, so, 2);
    EXPECT_EQ(Get(e.get(), 0, 0), (Px{0, 0, 0, 7}));
}

}  // namespace
