/*
 * Checks the CDIB32 members that build new bitmaps, by merging, converting, creating or trimming,
 * along with the pixel queries and the rectangle list. The merges place two layers by their
 * origins and return the bounding bitmap and its origin through out parameters. Every bitmap
 * received goes into a DibPtr, which releases it at the end of the scope. Tagged gives each pixel
 * its own position, so a misplaced copy shows up as a wrong value.
 */
#include <gtest/gtest.h>

#include "Dib32Support.h"

using namespace kivtest;

namespace {

struct Union {
    DibPtr dib;
    POINT org;
    int ok;
};

// Bitmap whose pixels carry their own position and a chosen alpha.
DibPtr Tagged(int w, int h, unsigned char tag, unsigned char alpha) {
    // The position is stored in single bytes, so pixels are distinct only up to 256 columns and
    // rows.
    DibPtr d = New32(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Set(d.get(), x, y, {static_cast<unsigned char>(x), static_cast<unsigned char>(y), tag, alpha});
    return d;
}

// The union runs from x = -4 to 3 + 3 = 6 and from y = 0 to 3, hence 10 by 3 with its origin at
// (-4, 0). The second layer therefore begins at column 3 - (-4) = 7.
TEST(Unions, MergeTwoLayersFarApartLeavesTheGapZero) {
    DibPtr a = Tagged(2, 2, 10, 255), b = Tagged(3, 1, 20, 200);
    POINT oa{-4, 0}, ob{3, 2};
    BITMAPINFOHEADER* out = nullptr;
    POINT uo{99, 99};
    ASSERT_EQ(CDIB32::Merge32BitsDIB(a.get(), oa, b.get(), ob, &out, &uo), 1);
    DibPtr u(out);
    EXPECT_EQ(uo.x, -4);
    EXPECT_EQ(uo.y, 0);
    ASSERT_EQ(u->biWidth, 10);
    ASSERT_EQ(u->biHeight, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) {
            Px want{0, 0, 0, 0};
            if (x < 2 && y < 2)
                want = {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 10, 255};
            if (x >= 7 && y == 2) want = {static_cast<unsigned char>(x - 7), 0, 20, 200};
            EXPECT_EQ(Get(u.get(), x, y), want) << x << "," << y;
        }
}

// The second layer lies wholly inside the first, so the union has the first layer's size. Its
// colour bytes must not show through at alpha 0.
TEST(Unions, TransparentSecondLayerKeepsTheFirst) {
    DibPtr a = Tagged(3, 3, 10, 128), b = Tagged(2, 2, 20, 0);
    POINT oa{0, 0}, ob{1, 1};
    BITMAPINFOHEADER* out = nullptr;
    POINT uo;
    ASSERT_EQ(CDIB32::Merge32BitsDIB(a.get(), oa, b.get(), ob, &out, &uo), 1);
    DibPtr u(out);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Get(u.get(), x, y), Get(a.get(), x, y));
}

// t1 and t2 are subtracted from the alpha of their layer, stopping at 0, before the blend: alpha
// 128 with t2 = 60 counts as 68. The union is 6 by 5 because the second layer starts at (2, 1).
TEST(Unions, CombineLaysTheSecondLayerOverTheFirst) {
    const std::vector<Px> p1 = MixedPixels(16, 1), p2 = MixedPixels(16, 2);
    DibPtr a = New32(4, 4), b = New32(4, 4);
    for (int i = 0; i < 16; ++i) Set(a.get(), i % 4, i / 4, p1[i]), Set(b.get(), i % 4, i / 4, p2[i]);
    POINT oa{0, 0}, ob{2, 1};
    const unsigned char t1 = 30, t2 = 60;
    BITMAPINFOHEADER* out = nullptr;
    POINT uo;
    ASSERT_EQ(CDIB32::CombineDIBs(a.get(), oa, t1, b.get(), ob, t2, &out, &uo), 1);
    DibPtr u(out);
    ASSERT_EQ(u->biWidth, 6);
    ASSERT_EQ(u->biHeight, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            Px lower{0, 0, 0, 0};
            if (x < 4 && y < 4) {
                lower = Get(a.get(), x, y);
                lower[3] = static_cast<unsigned char>(lower[3] > t1 ? lower[3] - t1 : 0);
            }
            // Outside the second layer the first keeps its colour bytes even if its alpha has
            // dropped to 0. Inside it, a result alpha of 0 also gives colour 0.
            Px want = lower;
            if (x >= 2 && y >= 1) {
                const Px s = Get(b.get(), x - 2, y - 1);
                const int s2 = s[3] > t2 ? s[3] - t2 : 0, ad = lower[3];
                const int ao = 255 - (255 - ad) * (255 - s2) / 255;
                for (int c = 0; c < 3; ++c) {
                    int n = lower[c] * (255 - s2) * ad / 255 + s[c] * s2;
                    if (ao) n /= ao;
                    want[c] = static_cast<unsigned char>(std::min(n, 255));
                }
                want[3] = static_cast<unsigned char>(ao);
            }
            EXPECT_EQ(Get(u.get(), x, y), want) << x << "," << y;
        }
}

// Without a colour the rectangle wins and clears what it covers; with a colour the bitmap wins,
// although its alpha is 0, and the rest of the rectangle becomes opaque. The corners (2, 0) and
// (0, 2) belong to neither and stay zero.
TEST(Unions, RectangleMerges) {
    DibPtr a = Tagged(2, 2, 10, 0);
    POINT oa{1, 1};
    const RECT rc{0, 0, 2, 2};
    BITMAPINFOHEADER* out = nullptr;
    POINT uo;
    ASSERT_EQ(CDIB32::Merge32BitsDIB(a.get(), oa, rc, &out, &uo), 1);
    // Has to take ownership before the next call overwrites out.
    DibPtr cleared(out);
    ASSERT_EQ(CDIB32::Merge32BitsDIB(a.get(), oa, RGB(1, 2, 3), rc, &out, &uo), 1);
    DibPtr coloured(out);
    ASSERT_EQ(cleared->biWidth, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const bool inRect = x < 2 && y < 2, inDib = x >= 1 && y >= 1;
            const Px dib = inDib ? Get(a.get(), x - 1, y - 1) : Px{0, 0, 0, 0};
            EXPECT_EQ(Get(cleared.get(), x, y), (inRect ? Px{0, 0, 0, 0} : dib)) << x << "," << y;
            EXPECT_EQ(Get(coloured.get(), x, y), (inDib ? dib : inRect ? Px{3, 2, 1, 255} : Px{0, 0, 0, 0}));
        }
}

// Coverage is decided by alpha being nonzero, not by its size: the pixel with alpha 1 replaces the
// first layer's colour unblended, and alphas 9 and 1 both end as 255.
TEST(Unions, Merge32DIBsIsOpaqueWhereCovered) {
    DibPtr a = Tagged(2, 1, 10, 9), b = Tagged(2, 1, 20, 0);
    Set(b.get(), 1, 0, {7, 7, 7, 1});
    POINT oa{0, 0}, ob{1, 0};
    BITMAPINFOHEADER* out = nullptr;
    POINT uo;
    ASSERT_EQ(CDIB32::Merge32DIBs(a.get(), oa, b.get(), ob, &out, &uo), 1);
    DibPtr u(out);
    EXPECT_EQ(Get(u.get(), 0, 0), (Px{0, 0, 10, 255}));
    EXPECT_EQ(Get(u.get(), 1, 0), (Px{1, 0, 10, 255}));  // second layer transparent there
    EXPECT_EQ(Get(u.get(), 2, 0), (Px{7, 7, 7, 255}));
}

TEST(Conversions, BitFieldsAndOtherDepths) {
    DibPtr w565(NewDib(2, 1, 16, 0, 3));
    const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    // The three masks follow the 40-byte header, so the pixels start 12 bytes further on, which is
    // the 12 passed to Row.
    std::memcpy(Bytes(w565.get()) + 40, masks, 12);
    unsigned char* row = Row(w565.get(), 0, 12);
    row[0] = 0xFF, row[1] = 0xFF, row[2] = 0x1F, row[3] = 0x00;  // white, pure blue
    DibPtr mask(NewDib(2, 1, 1));
    Row(mask.get(), 0, 8)[0] = 0x40;  // pixel 1 transparent
    DibPtr a(CDIB32::ConvertTo32BitsDIB(w565.get(), mask.get(), 1, 2));
    ASSERT_TRUE(a);
    // Five and six bit channels are shifted up with zeros below, not stretched to 255: 31 * 8 =
    // 248 and 63 * 4 = 252. The mask decides alpha, 255 for a clear bit and 0 for a set one.
    EXPECT_EQ(Get(a.get(), 0, 0), (Px{248, 252, 248, 255}));
    EXPECT_EQ(Get(a.get(), 1, 0), (Px{248, 0, 0, 0}));

    DibPtr pal(NewDib(3, 1, 4));
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(Bytes(pal.get()) + 40);
    table[5] = RGBQUAD{1, 2, 3, 99}, table[10] = RGBQUAD{4, 5, 6, 99};
    // The high half of a byte is the left pixel, so the indexes are 5, 10, 5. The 64 skips 16
    // table entries of 4 bytes. The fourth byte of an entry, 99, does not reach the alpha, which
    // is 77 as no mask is given.
    Row(pal.get(), 0, 64)[0] = 0x5A, Row(pal.get(), 0, 64)[1] = 0x50;
    DibPtr b(CDIB32::ConvertTo32BitsDIB(pal.get(), nullptr, 77, 88));
    ASSERT_TRUE(b);
    EXPECT_EQ(Get(b.get(), 0, 0), (Px{1, 2, 3, 77}));
    EXPECT_EQ(Get(b.get(), 1, 0), (Px{4, 5, 6, 77}));
    EXPECT_EQ(Get(b.get(), 2, 0), (Px{1, 2, 3, 77}));

    DibPtr c = Tagged(3, 2, 42, 0);
    DibPtr t24(CDIB32::Convert32To24BitsBitmap(c.get()));
    ASSERT_TRUE(t24);
    EXPECT_EQ(t24->biBitCount, 24);
    const unsigned char want[9] = {0, 1, 42, 1, 1, 42, 2, 1, 42};
    EXPECT_EQ(0, std::memcmp(Row(t24.get(), 1, 0), want, 9));
    EXPECT_EQ(CDIB32::Convert32To24BitsBitmap(nullptr), nullptr);
}

TEST(Creators, SimpleColourIconMaskAndQueries) {
    // A width of 9 makes the icon mask below spill into a second byte per row.
    DibPtr d(CDIB32::CreateSimple32BitsDIB(9, 3, RGB(10, 20, 30), 128));
    ASSERT_TRUE(d);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(Get(d.get(), x, y), (Px{30, 20, 10, 128}));
    EXPECT_EQ(CDIB32::IsFullOpacity32BitsImage(d.get()), 0);
    EXPECT_EQ(CDIB32::IsTranslucence32BitsImage(d.get()), 1);
    CDIB32::MakeAllPixelsSameOpacity(d.get(), 255);
    EXPECT_EQ(CDIB32::IsFullOpacity32BitsImage(d.get()), 1);
    EXPECT_EQ(CDIB32::IsTranslucence32BitsImage(d.get()), 0);
    Set(d.get(), 8, 2, {0, 0, 0, 0});
    // Replaces the colour and leaves alpha alone, so (8, 2) remains transparent.
    CDIB32::Make32BitsSimpleColorDIB(d.get(), RGB(1, 2, 3));
    EXPECT_EQ(Get(d.get(), 8, 2), (Px{3, 2, 1, 0}));
    EXPECT_EQ(Get(d.get(), 0, 0), (Px{3, 2, 1, 255}));
    // (8, 2) lies inside the bounds but has alpha 0, so it counts as outside. (9, 0) and (0, 3)
    // are one step past the edges.
    const struct {
        POINT p;
        int in;
    } points[] = {{{0, 0}, 1}, {{8, 2}, 0}, {{-1, 0}, 0}, {{9, 0}, 0}, {{0, 3}, 0}};
    for (auto pt : points) EXPECT_EQ(CDIB32::IsIn32BitsDIB(d.get(), pt.p), pt.in) << pt.p.x << "," << pt.p.y;
    DibPtr icon(CDIB32::CreateIconMaskFromAlphaChannel(d.get()));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->biBitCount, 1);
    // A set bit marks a transparent pixel; pixel 8 is the top bit of the second byte.
    EXPECT_EQ(Row(icon.get(), 2, 8)[1], 0x80);
    EXPECT_EQ(Row(icon.get(), 2, 8)[0], 0x00);
    DibPtr blank(CDIB32::CreateBlank32BitsDIB(2, 2));
    EXPECT_EQ(Get(blank.get(), 1, 1), (Px{0, 0, 0, 0}));
}

// The four results are counts of blank columns and rows: to the right of column 3 there are 10 - 1
// - 3 = 6. In an empty bitmap each side reports the whole width or height. Trim takes the same
// four margins, so these values cut down to the single pixel.
TEST(Borders, TrimAndBlankBorder) {
    DibPtr d = New32(10, 8);
    Set(d.get(), 3, 5, {1, 2, 3, 4});
    int l = -1, t = -1, r = -1, b = -1;
    CDIB32::CheckBlankBorder(d.get(), &l, &t, &r, &b);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(t, 5);
    EXPECT_EQ(r, 6);
    EXPECT_EQ(b, 2);
    DibPtr clear = New32(4, 3);
    CDIB32::CheckBlankBorder(clear.get(), &l, &t, &r, &b);
    EXPECT_EQ(l, 4);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(b, 3);

    DibPtr tr(CDIB32::Trim32BitsDIB(d.get(), 3, 5, 6, 2));
    ASSERT_TRUE(tr);
    EXPECT_EQ(tr->biWidth, 1);
    EXPECT_EQ(tr->biHeight, 1);
    EXPECT_EQ(Get(tr.get(), 0, 0), (Px{1, 2, 3, 4}));
    // Margins outside the bitmap are clipped to it; nothing is left means no bitmap.
    DibPtr clipped(CDIB32::Trim32BitsDIB(d.get(), -2, 5, 0, -3));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->biWidth, 10);
    EXPECT_EQ(clipped->biHeight, 3);
    EXPECT_EQ(Get(clipped.get(), 3, 0), (Px{1, 2, 3, 4}));
    // Margins of 5 and 5 use up all ten columns, so the result is null.
    EXPECT_EQ(CDIB32::Trim32BitsDIB(d.get(), 5, 0, 5, 0), nullptr);
}

// AddRect returns the new count, which has to be passed to the next call. Rectangles sharing a
// full side become one, and a duplicate adds nothing.
TEST(RectList, MergesTouchingRectangles) {
    RECT list[8] = {};
    int n = 0;
    n = CDIB32::AddRect(list, n, RECT{0, 0, 2, 1});
    n = CDIB32::AddRect(list, n, RECT{2, 0, 3, 1});
    EXPECT_EQ(n, 1);
    EXPECT_EQ(list[0].right, 3);
    RECT again[4] = {{0, 0, 3, 1}};
    EXPECT_EQ(CDIB32::AddRect(again, 1, RECT{0, 0, 3, 1}), 1);
    // A column that grows downwards, then a pixel that joins it from the right.
    RECT col[4] = {};
    int m = 0;
    m = CDIB32::AddRect(col, m, RECT{5, 5, 6, 6});
    m = CDIB32::AddRect(col, m, RECT{5, 6, 6, 7});
    // The first two have merged into rows 5 to 7 of column 5, and this one spans the same rows, so
    // all three end as one entry.
    m = CDIB32::AddRect(col, m, RECT{6, 5, 7, 7});
    EXPECT_EQ(m, 1);
    EXPECT_EQ(col[0].left, 5);
    EXPECT_EQ(col[0].right, 7);
    EXPECT_EQ(col[0].bottom, 7);
}

}  // namespace
