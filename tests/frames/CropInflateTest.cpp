// Comparing, cropping, padding and measuring frames.
#include <gtest/gtest.h>

#include "FrameSupport.h"

using namespace kivtest;

namespace {

const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

// Owns a GDI region and deletes it at the end of the scope, also when a failed ASSERT returns
// early from the test. It must not be copied, as both copies would delete the same handle.
struct Region {
    HRGN h;
    ~Region() { DeleteObject(h); }
};

// Each comparison changes one thing against the same 3 x 2 picture. The palette picture spells it
// through its table, indices 2, 1, 0 giving red, green, blue, so equal colours must compare equal
// although the stored values and depths differ.
TEST(CompareFrame, ColoursAndTransparencyDecideWhateverTheDepths) {
    DibPtr truecolor = Picture(24, {{R, G, B}, {W, R, K}});
    DibPtr palette = Picture(8, {{2, 1, 0}, {3, 2, 4}}, {B, G, R, W, K});
    // Differs from the first picture only in the last pixel, and there by 1 in blue, so the
    // comparison has to be exact.
    DibPtr changed = Picture(24, {{R, G, B}, {W, R, 0x000001}});
    DibPtr hidesLast = Mask({"...", "..#"});
    DibPtr hidesFirst = Mask({"#..", "..."});
    DibPtr narrow = Picture(24, {{R, G}, {W, R}});
    EXPECT_EQ(CompareFrame(truecolor.get(), nullptr, palette.get(), nullptr), 1);
    EXPECT_EQ(CompareFrame(truecolor.get(), nullptr, changed.get(), nullptr), 0);
    // Pixels transparent on both sides are not compared.
    EXPECT_EQ(CompareFrame(truecolor.get(), hidesLast.get(), changed.get(), hidesLast.get()), 1);
    // The colours are identical here and in the next check; only the transparency differs, first
    // as one transparent pixel against none, then as one transparent pixel on each side in
    // different places.
    EXPECT_EQ(CompareFrame(truecolor.get(), hidesLast.get(), truecolor.get(), nullptr), 0);
    EXPECT_EQ(CompareFrame(truecolor.get(), hidesLast.get(), truecolor.get(), hidesFirst.get()), 0);
    EXPECT_EQ(CompareFrame(truecolor.get(), nullptr, narrow.get(), nullptr), 0);
}

TEST(CropFrame, ARectangleKeepsStoredValuesTableAndNoMask) {
    // A 4-bit frame of 5 x 3 with 6 table entries, cut to columns 1-3 of rows 1-2.
    DibPtr f = Picture(4, {{0, 1, 2, 3, 4}, {5, 4, 3, 2, 1}, {1, 3, 5, 1, 3}}, {K, R, G, B, W, 0x808080});
    // The right and bottom edges of a region rectangle are exclusive, so (1, 1, 4, 3) covers 3 x 2
    // pixels.
    Region rgn{CreateRectRgn(1, 1, 4, 3)};
    Out out;
    ASSERT_EQ(CropFrame(f.get(), nullptr, rgn.h, &out.image, &out.mask), 1);
    EXPECT_EQ(out.mask, nullptr);
    ASSERT_EQ(out.image->biBitCount, 4);
    // The cut part uses the indices 1 to 5 only, yet the table keeps all 6 entries: indices are
    // carried over as they are and not renumbered.
    EXPECT_EQ(out.image->biClrUsed, 6u);
    EXPECT_EQ(TableOf(out.image), TableOf(f.get()));
    ASSERT_EQ(out.image->biWidth, 3);
    ASSERT_EQ(out.image->biHeight, 2);
    // The cut starts at an odd column, so every 4-bit index moves to the other half of a byte. Row
    // 1 of the source, 5 4 3 2 1, gives 4 3 2.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Stored(out.image, x, y), Stored(f.get(), x + 1, y + 1));
}

TEST(CropFrame, AnEllipseAndTheFramesMaskMakeTheCornersTransparent) {
    Grid g(8, std::vector<std::uint32_t>(8));
    // Red holds the column and green the row, so no two pixels share a colour and a shift by one
    // pixel in either direction shows up.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) g[y][x] = 0x010000u * x + 0x000100u * y + 7;
    DibPtr f = Picture(24, g);
    DibPtr m = Mask(
        {"........", "........", "........", "....#...", "........", "........", "........", "........"});
    Region rgn{CreateEllipticRgn(1, 1, 7, 7)};
    Out out;
    ASSERT_EQ(CropFrame(f.get(), m.get(), rgn.h, &out.image, &out.mask), 1);
    // The size and origin of the result are taken from the region's own bounding box, since the
    // pixels an elliptic region covers need not reach the rectangle it was created from.
    RECT box;
    GetRgnBox(rgn.h, &box);
    ASSERT_EQ(out.image->biWidth, box.right - box.left);
    ASSERT_NE(out.mask, nullptr);
    for (int y = 0; y < out.image->biHeight; ++y)
        for (int x = 0; x < out.image->biWidth; ++x) {
            const int sx = x + box.left, sy = y + box.top;
            // A pixel is shown only if the ellipse contains it and the frame's own mask does not
            // hide it; the one masked pixel is (4, 3) in source coordinates.
            const bool shown = PtInRegion(rgn.h, sx, sy) && !(sx == 4 && sy == 3);
            EXPECT_EQ(Stored(out.mask, x, y), shown ? 0u : 1u) << x << "," << y;
            // The colour is checked for transparent pixels too: cropping keeps what lies beneath
            // them and changes only the mask.
            EXPECT_EQ(ColorAt(out.image, x, y), g[sy][sx]);
        }
    EXPECT_EQ(Stored(out.mask, 0, 0), 1u);  // a corner
}

TEST(Crop32BitsDIB, ClearsTheFourthByteOutsideTheRegionAndSkipsChannelMasks) {
    // Compression 0 is plain RGB. With 3 (BI_BITFIELDS) three 4-byte channel masks stand between
    // header and pixels, so the rows start 12 bytes later; the result must be plain RGB in both
    // cases.
    for (unsigned compression : {0u, 3u}) {
        const int masks = compression == 3 ? 3 : 0;
        DibPtr f(NewDib(4, 4, 32, 0, compression, masks));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                unsigned char* p = Row(f.get(), y, 4 * masks) + 4 * x;
                p[0] = static_cast<unsigned char>(x), p[1] = static_cast<unsigned char>(y), p[2] = 9,
                p[3] = 200;
            }
        // Two 2 x 2 squares touching at a corner: their bounding box is the whole picture, so
        // clearing by the box alone would miss the other two quarters.
        Region a{CreateRectRgn(0, 0, 2, 2)}, b{CreateRectRgn(2, 2, 4, 4)};
        // CombineRgn writes into a region that already exists, hence the empty one created first.
        Region both{CreateRectRgn(0, 0, 0, 0)};
        CombineRgn(both.h, a.h, b.h, RGN_OR);
        OffsetRgn(both.h, 0, 0);
        DibPtr out(Crop32BitsDIB(f.get(), both.h));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->biCompression, 0u);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // The two comparisons agree exactly in the top left and bottom right squares.
                // Pixel (3, 1) lies outside them, so its fourth byte becomes 0 while its colour
                // stays, giving 0x00090103.
                const std::uint32_t alpha = (x < 2) == (y < 2) ? 200u : 0u;
                EXPECT_EQ(Stored(out.get(), x, y), (alpha << 24) | (9u << 16) | (y << 8) | x) << compression;
            }
    }
}

TEST(InflateDib, DepthTableAndFillFollowTheFillColour) {
    const std::uint32_t fill = 0x336699;
    struct Case {
        const char* what;
        DibPtr image;
        int bits, entries;
        std::uint32_t leftColor;  // the source's first pixel, seen at (1, 1)
    };
    // A fill colour the table lacks takes a new entry, and the depth grows only when the entries
    // no longer fit: 2 + 1 exceed 1 bit and give 4, 16 + 1 give 8. A colour already in the table
    // adds nothing. Equal entries are not merged, as the table of sixteen reds shows.
    Case cases[] = {
        {"1-bit, new colour", Picture(1, {{1, 0}}, {R, G}), 4, 3, G},
        {"1-bit, colour in the table", Picture(1, {{1, 0}}, {R, fill}), 1, 2, fill},
        {"1-bit, one entry", Picture(1, {{0, 0}}, {R}), 1, 2, R},
        {"4-bit, 5 entries", Picture(4, {{4, 0}}, {R, G, B, W, K}), 4, 6, K},
        {"4-bit, full", Picture(4, {{15, 0}}, std::vector<std::uint32_t>(16, R)), 8, 17, R},
        {"16-bit", Picture(16, {{0x8000 | (1u << 10), 0}}), 16, 0, 0x080000},
        {"24-bit", Picture(24, {{W, K}}), 24, 0, W},
        {"32-bit", Picture(32, {{0xAA00FF00, 0}}), 32, 0, G},
    };
    // A grey ramp using all 256 entries, none of them the fill colour, so an 8-bit picture has no
    // room left and must become 24-bit.
    std::vector<std::uint32_t> full(256);
    for (int i = 0; i < 256; ++i) full[i] = 0x010101u * i;
    for (Case& c : cases) {
        // One pixel of margin left and top, two right, none bottom: 5 x 2.
        DibPtr m = Mask({".#"});
        DibPtr out(InflateDib(c.image.get(), m.get(), Ref(fill), 1, 1, 2, 0));
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(out->biBitCount, c.bits) << c.what;
        if (c.bits <= 8) {
            EXPECT_EQ(static_cast<int>(out->biClrUsed), c.entries) << c.what;
        }
        std::uint32_t shown = fill;
        // Five bits a channel drop the low three: 0x33 becomes 0x30, 0x66 becomes 0x60 and 0x99
        // becomes 0x98.
        if (c.bits == 16) shown = 0x306098;  // the fill as 5-5-5
        // The source's second pixel, at (2, 1) of the result, is masked and therefore shows the
        // fill like the margins do.
        EXPECT_EQ(Colors(out.get()),
                  (Grid{{shown, shown, shown, shown, shown}, {shown, c.leftColor, shown, shown, shown}}))
            << c.what;
        if (c.bits == 32) {
            // The source pixel has 0xAA in its fourth byte and, in the 16-bit case, its top bit
            // set; neither is carried into the result.
            EXPECT_EQ(Stored(out.get(), 1, 1) >> 24, 0u);
        }
        if (c.bits == 16) {
            EXPECT_EQ(Stored(out.get(), 1, 1) & 0x8000, 0u);
        }
    }
    DibPtr eightBit = Picture(8, {{255, 3}}, full);
    DibPtr out(InflateDib(eightBit.get(), nullptr, Ref(fill), 0, 0, 1, 0));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->biBitCount, 24);
    EXPECT_EQ(Colors(out.get()), (Grid{{0xFFFFFF, 0x030303, fill}}));
}

TEST(InflateDib, NegativeMarginsCutAndAnEmptyResultIsRefused) {
    DibPtr f = Picture(24, {{R, G, B}, {W, K, R}});
    DibPtr out(InflateDib(f.get(), nullptr, Ref(W), -1, -1, 0, 1));
    ASSERT_NE(out, nullptr);
    // Left and top of -1 drop the first column and row, leaving black and red; the bottom margin
    // of 1 adds a white row.
    EXPECT_EQ(Colors(out.get()), (Grid{{K, R}, {W, W}}));
    // Cutting 2 columns on the left and 1 on the right leaves a width of 0.
    EXPECT_EQ(InflateDib(f.get(), nullptr, Ref(W), -2, 0, -1, 0), nullptr);
    EXPECT_EQ(InflateDib(nullptr, nullptr, Ref(W), 1, 1, 1, 1), nullptr);
}

TEST(CaclOpaqueBoundary, MeasuresTheTransparentMargins) {
    // Each margin is the smallest over the rows or columns, so in the third mask the row with 3
    // clear pixels decides, not the one with 4. A wholly transparent mask reports its full width
    // on both sides and its full height above and below.
    const struct {
        std::vector<std::string> mask;
        int left, top, right, bottom;
    } cases[] = {
        {{"####", "####", "###."}, 3, 2, 0, 0},
        {{"###", "###"}, 3, 2, 3, 2},
        {{"#########", "#########", "###...###", "####.####", "#########"}, 3, 2, 3, 1},
        {{"..", ".."}, 0, 0, 0, 0},
        // The bits past the width in the last byte are 0 ("opaque") and do not count.
        {{"#######.##", "##########"}, 7, 0, 2, 1},
    };
    for (const auto& c : cases) {
        DibPtr m = Mask(c.mask);
        // Starting at -1 exposes an output that was never written, which a start at 0 would hide.
        int l = -1, t = -1, r = -1, b = -1;
        CaclOpaqueBoundary(m.get(), &l, &t, &r, &b);
        EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{c.left, c.top, c.right, c.bottom}))
            << c.mask[0];
    }
    int l = -1, t = -1, r = -1, b = -1;
    CaclOpaqueBoundary(nullptr, &l, &t, &r, &b);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(ExclusiveWhiteFill2BitsDib, SetsEveryBitOutsideTheRectangleOnly) {
    DibPtr m = Mask({"..........", "..#.......", "..........", ".........."});
    RECT rc{1, 1, 9, 3};
    // The pixel bits begin after the 40-byte header and the two 4-byte table entries of a 1-bit
    // picture, hence 48.
    ExclusiveWhiteFill2BitsDib(Bytes(m.get()) + 48, 10, 4, rc);
    // Columns 1 to 8 of rows 1 and 2 are inside. The bit already set at (2, 1) survives, so the
    // inside is left alone rather than cleared.
    EXPECT_EQ(MaskRowsOf(m.get()),
              (std::vector<std::string>{"##########", "#.#......#", "#........#", "##########"}));
    RECT outside{20, 20, 30, 30};
    ExclusiveWhiteFill2BitsDib(Bytes(m.get()) + 48, 10, 4, outside);
    EXPECT_EQ(MaskRowsOf(m.get())[1], "##########");
}

}  // namespace

namespace {

// Masks wider than a byte, with runs that start and end inside bytes and whole bytes
// of one value, through every function that walks mask runs.
TEST(FrameMasks, RunsAcrossBytesKeepEveryPixel) {
    // 45 pixels are five whole bytes and five bits, so each row also ends inside a byte.
    const int w = 45;
    std::vector<std::string> rows{"", "", ""};
    Grid g(3, std::vector<std::uint32_t>(w));
    for (int x = 0; x < w; ++x) {
        rows[0] += (x / 5) % 3 == 0 ? '#' : '.';
        // Transparent from 6 to 34: two bits of the first byte, three whole bytes, then three bits
        // of the next. The row below has one opaque pixel, 40, between transparent runs.
        rows[1] += x >= 6 && x < 35 ? '#' : '.';
        rows[2] += x < 16 || x == 40 ? '.' : '#';
        // Every pixel gets its own colour and none is black, so neither a misplaced pixel nor one
        // cleared to black can pass for the right one.
        for (int y = 0; y < 3; ++y) g[y][x] = 0x010203u * (x + 1) + 0x100000u * y;
    }
    DibPtr f = Picture(24, g);
    DibPtr m = Mask(rows);
    const std::uint32_t fill = 0xABCDEF;
    // A left margin of 3 moves the runs to other bit positions than in the source; the crop from
    // column 1 below moves them the other way.
    DibPtr flat(InflateDib(f.get(), m.get(), Ref(fill), 3, 0, 0, 0));
    Out expanded;
    ASSERT_EQ(
        CMaskedBitmapTransform::ExpandDIB(f.get(), m.get(), &expanded.image, &expanded.mask, 3, 0, 0, 0), 1);
    HRGN rgn = CreateRectRgn(1, 0, w, 3);
    Out cropped;
    ASSERT_EQ(CropFrame(f.get(), m.get(), rgn, &cropped.image, &cropped.mask), 1);
    DeleteObject(rgn);
    ASSERT_NE(flat, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) {
            const bool clear = rows[y][x] == '#';
            // The same transparent pixel ends differently in each function: the fill colour here,
            // black with its mask bit set in the expanded picture, and just the mask bit in the
            // cropped one.
            EXPECT_EQ(ColorAt(flat.get(), x + 3, y), clear ? fill : g[y][x]) << x << "," << y;
            EXPECT_EQ(Stored(expanded.mask, x + 3, y), clear ? 1u : 0u) << x << "," << y;
            EXPECT_EQ(ColorAt(expanded.image, x + 3, y), clear ? 0u : g[y][x]) << x << "," << y;
            if (x > 0) {
                EXPECT_EQ(Stored(cropped.mask, x - 1, y), clear ? 1u : 0u) << x << "," << y;
            }
        }
}

}  // namespace
