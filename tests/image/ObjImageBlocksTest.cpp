// Block copies, alpha byte, blending, frames and depth changes of CKivObjImage.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "TestSupport.h"

using namespace kivtest;

namespace {

using Bytes4 = std::array<unsigned char, 4>;

// Pixel (x, y) of a true-colour block, located from the header alone.
unsigned char* Px(BITMAPINFOHEADER* h, int x, int y) { return Row(h, y, 0) + x * (h->biBitCount / 8); }

// Reads four bytes, so the block must be 32-bit. At 24 bits the fourth byte would belong to the
// next pixel or the row padding.
Bytes4 Get4(BITMAPINFOHEADER* h, int x, int y) {
    const unsigned char* p = Px(h, x, y);
    return {p[0], p[1], p[2], p[3]};
}

// A 32-bit image whose every pixel is (x, y, 10 * x + y, 200 + y): positions readable
// from the bytes.
CKivObjImage Numbered(int w, int h) {
    BITMAPINFOHEADER* dib = NewDib(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = Px(dib, x, y);
            // Pixel (2, 1) becomes 2, 1, 21, 201. The values fit a byte for the small images used
            // here; the largest, 8 x 10, reaches 79 in the third byte and 209 in the fourth.
            p[0] = static_cast<unsigned char>(x), p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(10 * x + y), p[3] = static_cast<unsigned char>(200 + y);
        }
    // The 0 hands the block over to the image, so it is not released here.
    return CKivObjImage(dib, 0);
}

// A uniform image serves as background: a pixel that differs from v afterwards was written by the
// call under test.
CKivObjImage Solid32(int w, int h, Bytes4 v) {
    BITMAPINFOHEADER* dib = NewDib(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memcpy(Px(dib, x, y), v.data(), 4);
    return CKivObjImage(dib, 0);
}

TEST(ObjImageCoverBlock, CopiesTheOverlapOnly) {
    struct Case {
        int x, y, cx, cy;
        bool ok;
        int firstX, firstY, lastX, lastY;
    };
    // Source 3 x 2 onto a 5 x 4 destination; first/last: destination span covered.
    const Case cases[] = {
        {1, 1, 99, 99, true, 1, 1, 3, 2},    // whole source; cx, cy limited to it
        {-2, -1, 99, 99, true, 0, 0, 0, 0},  // only the bottom-right source pixel shows
        {3, 3, 99, 99, true, 3, 3, 4, 3},    // clipped right and bottom
        {1, 1, 2, 1, true, 1, 1, 2, 1},      // only the top-left 2 x 1 part
        {5, 0, 99, 99, false, 0, 0, -1, -1}, {0, -2, 99, 99, false, 0, 0, -1, -1},
        {0, 0, 0, 5, false, 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh destination, since pixels left by an earlier case would
        // look like covered ones.
        CKivObjImage dst = Solid32(5, 4, {9, 9, 9, 9});
        const CKivObjImage src = Numbered(3, 2);
        EXPECT_EQ(dst.CoverBlock(src, c.x, c.y, c.cx, c.cy), c.ok) << c.x << "," << c.y;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // The refused cases have last positions of -1, so no pixel counts as covered and
                // the whole destination has to keep its 9s.
                const bool covered = x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
                // Subtracting the offset turns a destination position back into the source
                // position. With offset (-2, -1), destination (0, 0) shows source (2, 1), that is
                // 2, 1, 21, 201.
                const Bytes4 want =
                    covered ? Bytes4{static_cast<unsigned char>(x - c.x), static_cast<unsigned char>(y - c.y),
                                     static_cast<unsigned char>(10 * (x - c.x) + y - c.y),
                                     static_cast<unsigned char>(200 + y - c.y)}
                            : Bytes4{9, 9, 9, 9};
                EXPECT_EQ(Get4(dst.GetImageBits(), x, y), want)
                    << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
}

TEST(ObjImageCoverBlock, RejectsMixedOrLowDepthsAndCopiesItselfSafely) {
    // Covering the 4-bit image with itself rules out a depth mismatch as the cause, so the refusal
    // shows that packed depths are rejected on their own account.
    CKivObjImage dst32(4, 4, 32), src24(2, 2, 24), four(4, 4, 4);
    EXPECT_FALSE(dst32.CoverBlock(src24, 0, 0));
    EXPECT_FALSE(four.CoverBlock(four, 0, 0));
    EXPECT_FALSE(dst32.CoverBlockAlphaChannel(src24, 0, 0));

    // Covering an image with itself one pixel down reads the pixels as they were.
    CKivObjImage self = Numbered(2, 3);
    // Row 2 has to receive the old row 1. Copying row by row from the top without care for the
    // overlap would carry row 0 on into row 2 and leave 0 there instead of 1.
    EXPECT_TRUE(self.CoverBlock(self, 0, 1));
    for (int y = 1; y < 3; ++y) EXPECT_EQ(Px(self.GetImageBits(), 1, y)[1], y - 1);
    CKivObjImage alpha = Numbered(2, 3);
    EXPECT_TRUE(alpha.CoverBlockAlphaChannel(alpha, 0, 1));
    for (int y = 1; y < 3; ++y) EXPECT_EQ(Px(alpha.GetImageBits(), 1, y)[3], 200 + y - 1);
}

TEST(ObjImageCoverBlock, AlphaChannelCopiesOnlyTheAlphaByte) {
    CKivObjImage dst = Solid32(3, 3, {1, 2, 3, 4});
    const CKivObjImage src = Numbered(2, 2);
    // At offset (1, -1) source row 1 lands on destination row 0, which gives the alpha 201 in
    // columns 1 and 2. Source row 0 falls above the image, so destination row 1 keeps its 4.
    EXPECT_TRUE(dst.CoverBlockAlphaChannel(src, 1, -1));
    EXPECT_EQ(Get4(dst.GetImageBits(), 1, 0), (Bytes4{1, 2, 3, 201}));
    EXPECT_EQ(Get4(dst.GetImageBits(), 2, 0), (Bytes4{1, 2, 3, 201}));
    EXPECT_EQ(Get4(dst.GetImageBits(), 0, 0), (Bytes4{1, 2, 3, 4}));
    EXPECT_EQ(Get4(dst.GetImageBits(), 1, 1), (Bytes4{1, 2, 3, 4}));
}

TEST(ObjImageTileBlock, RepeatsFromTheStartPointOnly) {
    struct Case {
        int x, y;
    };
    // The three starts lie inside the image, before it and far to the left of it. From
    // -1000000000, walking tile by tile would take some 333 million steps before the first visible
    // column.
    for (const Case c : {Case{1, 1}, Case{-7, -4}, Case{-1000000000, 2}}) {
        CKivObjImage dst = Solid32(7, 7, {0, 0, 0, 0});
        dst.TileBlock(Numbered(3, 3), c.x, c.y);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const unsigned char* p = Px(dst.GetImageBits(), x, y);
                // Tiles are not repeated to the left of or above the start point. The tile's alpha
                // is at least 200, so an alpha of 0 shows that nothing was written there.
                if (x < c.x || y < c.y) {
                    EXPECT_EQ(p[3], 0) << x << "," << y;
                    continue;
                }
                // The distance from the start point modulo the tile size gives the tile pixel. For
                // start (-7, -4), pixel (0, 0) shows tile pixel (7 % 3, 4 % 3) = (1, 1).
                const long long tx = ((x - c.x) % 3 + 3) % 3, ty = ((y - c.y) % 3 + 3) % 3;
                EXPECT_EQ(p[0], tx) << x << "," << y;
                EXPECT_EQ(p[1], ty) << x << "," << y;
            }
    }
    CKivObjImage dst(4, 4, 32);
    dst.TileBlock(CKivObjImage(), 0, 0);  // an empty tile places nothing and returns
}

TEST(ObjImageCrop, CountsRowsFromTheBottomEdge) {
    struct Case {
        long l, t, r, b;
        bool ok;
        int w, h, x0, y0;
    };
    // Top and bottom are heights above the lower edge, while x0 and y0 count from the top-left
    // corner. In 10 rows, top 8 and bottom 3 select 5 rows starting at 10 - 8 = 2. Swapped edges
    // are put in order and edges outside are clamped; a rectangle without area fails.
    const Case cases[] = {
        {2, 8, 6, 3, true, 4, 5, 2, 2},     {2, 3, 6, 8, true, 4, 5, 2, 2},  // top and bottom swapped
        {6, 3, 2, 8, true, 4, 5, 2, 2},                                      // left and right swapped
        {0, 10, 8, 0, true, 8, 10, 0, 0},                                    // the whole image
        {0, 3, 8, 0, true, 8, 3, 0, 7},                                      // the bottom 3 rows
        {-5, 20, 3, -1, true, 3, 10, 0, 0},                                  // clamped to the image
        {4, 2, 4, 8, false, 0, 0, 0, 0},    {0, 10, 8, 10, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The target starts empty, so after a refused crop IsValidImage tells whether anything was
        // stored in it.
        CKivObjImage image = Numbered(8, 10), out;
        EXPECT_EQ(image.Crop(c.l, c.t, c.r, c.b, &out), c.ok);
        // With a separate target the source keeps its size; only a null target makes the crop
        // replace the image itself.
        EXPECT_EQ(image.Width(), 8);
        if (!c.ok) {
            EXPECT_FALSE(out.IsValidImage());
            continue;
        }
        ASSERT_EQ(out.Width(), c.w);
        ASSERT_EQ(out.Height(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                EXPECT_EQ(Px(out.GetImageBits(), x, y)[0], c.x0 + x);
                EXPECT_EQ(Px(out.GetImageBits(), x, y)[1], c.y0 + y);
            }
    }
}

TEST(ObjImageCrop, CopiesPackedPixelsAndPaletteAndReplacesItselfWithoutTarget) {
    BITMAPINFOHEADER* dib = NewDib(5, 2, 4);
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(Bytes(dib) + 40);
    for (int i = 0; i < 16; ++i) table[i] = RGBQUAD{static_cast<BYTE>(i), 0, 0, 0};
    // The 16 table entries take 64 bytes, so the rows begin 64 bytes behind the header.
    unsigned char* top = Row(dib, 0, 64);
    top[0] = 0x12, top[1] = 0x34, top[2] = 0x50;  // indices 1 2 3 4 5
    CKivObjImage image(dib, 0);
    // The cut starts at an odd column, in the low half of a byte, so the indices have to move by
    // four bits: 0x12 0x34 becomes 0x23 0x4-. The crop replaces the image's block, which is why
    // the checks below fetch it again instead of using dib, table or top.
    ASSERT_TRUE(image.Crop(1, 2, 4, 1, nullptr));  // row 0, columns 1 ... 3
    ASSERT_EQ(image.Width(), 3);
    ASSERT_EQ(image.Height(), 1);
    EXPECT_EQ(Row(image.GetImageBits(), 0, 64)[0], 0x23);
    // Only the high half is compared, because the low half lies behind the third and last pixel.
    EXPECT_EQ(Row(image.GetImageBits(), 0, 64)[1] >> 4, 4);
    EXPECT_EQ(reinterpret_cast<RGBQUAD*>(Bytes(image.GetImageBits()) + 40)[7].rgbBlue, 7);
}

TEST(ObjImageSubBlock, CopiesTheClippedRectangleWithItsPalette) {
    BITMAPINFOHEADER* dib = NewDib(4, 3, 8);
    reinterpret_cast<RGBQUAD*>(Bytes(dib) + 40)[5] = RGBQUAD{1, 2, 3, 0};
    // Marks the bottom-right pixel (3, 2). With the cut starting at (2, 1) it has to turn up at
    // (1, 1) of the result.
    Row(dib, 2, 1024)[3] = 5;
    const CKivObjImage image(dib, 0);
    CKivObjImage sub;
    // The rectangle counts rows from the top, unlike Crop, and its right and bottom edges are
    // exclusive. Clipped to 4 x 3 it becomes columns 2 to 3 and rows 1 to 2.
    EXPECT_TRUE(image.GetSubBlock(&sub, RECT{2, 1, 10, 10}));
    ASSERT_EQ(sub.Width(), 2);
    ASSERT_EQ(sub.Height(), 2);
    EXPECT_EQ(Row(sub.GetImageBits(), 1, 1024)[1], 5);
    EXPECT_EQ(reinterpret_cast<RGBQUAD*>(Bytes(sub.GetImageBits()) + 40)[5].rgbRed, 3);
    // Left 4 equals the width, so nothing is left after clipping and the call fails.
    EXPECT_FALSE(image.GetSubBlock(&sub, RECT{4, 0, 6, 2}));
    EXPECT_FALSE(image.GetSubBlock(nullptr, RECT{0, 0, 1, 1}));
    CKivObjImage one(4, 4, 1);
    EXPECT_FALSE(one.GetSubBlock(&sub, RECT{0, 0, 1, 1}));
}

TEST(ObjImageAlpha, SplitAndAppendRestoreTheAlphaBytes) {
    CKivObjImage image = Numbered(3, 2), alpha;
    image.GetAlphaChannel(&alpha);
    ASSERT_EQ(alpha.ColorBits(), 8);
    EXPECT_EQ(Row(alpha.GetImageBits(), 1, 1024)[2], 201);
    // Overwrites every alpha byte first, so that the values 200 and 201 checked after the append
    // can only come from the separated channel. The value 0x1FF does not fit a byte and has to end
    // as 0xFF.
    image.SetAlphaChannelValue(0x1FF);
    EXPECT_EQ(Px(image.GetImageBits(), 2, 1)[3], 0xFF);
    image.AppendAlphaChannel(alpha);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Get4(image.GetImageBits(), x, y), Get4(Numbered(3, 2).GetImageBits(), x, y));
    // A channel image of another size is ignored, so the first pixel keeps its 200.
    CKivObjImage wrongSize(2, 2, 8);
    image.AppendAlphaChannel(wrongSize);
    EXPECT_EQ(Px(image.GetImageBits(), 0, 0)[3], 200);
}

TEST(ObjImageAlphaBlend, BlendsByOpacityAndSourceAlpha) {
    struct Case {
        int opacity;
        unsigned char srcAlpha;
        RECT srcRect;
        unsigned char want;
    };
    // Destination blue 0, source blue 255: the result shows a = o * alpha / 100.
    const Case cases[] = {
        {50, 255, {0, 0, 2, 2}, 127},  {100, 128, {0, 0, 2, 2}, 128},
        {100, 255, {0, 0, 2, 2}, 255}, {150, 255, {0, 0, 2, 2}, 255},  // opacity limited to 100
        {0, 255, {0, 0, 2, 2}, 0},     {-20, 255, {0, 0, 2, 2}, 0},
        {100, 255, {0, 0, 3, 2}, 0},  // sticks out of the source by one pixel
        {100, 255, {1, 0, 1, 2}, 0},  // empty source rectangle
    };
    // Opacity 50 becomes o = 50 * 255 / 100 = 127 in integer arithmetic; with source alpha 255 the
    // blue value is 127. A refused rectangle leaves the destination blue at 0, the same result as
    // zero opacity.
    for (const auto& c : cases) {
        CKivObjImage dst = Solid32(2, 2, {0, 100, 0, 7});
        dst.AlphaBlend(Solid32(2, 2, {255, 100, 200, c.srcAlpha}), RECT{0, 0, 2, 2}, c.srcRect, c.opacity);
        const Bytes4 p = Get4(dst.GetImageBits(), 1, 1);
        EXPECT_EQ(p[0], c.want) << c.opacity;
        // Green is 100 on both sides, so every correct weighting gives 100 again; a different
        // value would mean that the two weights do not add up to the whole.
        EXPECT_EQ(p[1], 100);
        EXPECT_EQ(p[3], 7);  // the destination alpha is never changed
    }
}

TEST(ObjImageAlphaBlend, ScalesByNearestNeighbourOntoTrueColour) {
    CKivObjImage dst(4, 4, 24);
    const CKivObjImage src = Numbered(2, 2);
    // The destination rectangle is 8 wide for 2 source columns and starts 2 pixels left of the
    // image. Scaling has to use the full rectangle and clip afterwards; scaling the visible part
    // alone would give the same columns here only by symmetry.
    dst.AlphaBlend(src, RECT{-2, 0, 6, 4}, RECT{0, 0, 2, 2}, 100);
    // Columns -2 ... 5 map to source columns 0 0 0 0 1 1 1 1; rows 0 ... 3 to 0 0 1 1.
    const int wantX[] = {0, 0, 1, 1};
    const int wantY[] = {0, 0, 1, 1};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const unsigned char* p = Px(dst.GetImageBits(), x, y);
            const int a = 200 + wantY[y], sx = wantX[x], sy = wantY[y];
            EXPECT_EQ(p[0], sx * a / 255);
            // The destination starts black, so the result is the source times its alpha over 255.
            // At (3, 3) that is 11 * 201 / 255 = 8. The expected blue is 0 throughout, as 1 * 201
            // / 255 rounds down, which leaves red to tell the source pixels apart.
            EXPECT_EQ(p[2], (10 * sx + sy) * a / 255);
        }
}

TEST(ObjImageCombineImage, CompositesWithBothAlphas) {
    struct Case {
        Bytes4 dst, src;
        int opacity;
        Bytes4 want;
    };
    // Both colours are weighted by alpha. In the first case the source weighs 128 * 255 = 32640
    // and the destination 128 * 127 = 16256, together 48896, which gives alpha 48896 / 255 = 191
    // and blue 170. Two zero alphas yield transparent white. Opacity 50 scales the source weight
    // to 127 and leaves 128 for the destination.
    const Case cases[] = {
        {{0, 0, 0, 128}, {255, 0, 90, 128}, 100, {255 * 32640 / 48896, 0, 90 * 32640 / 48896, 191}},
        {{10, 20, 30, 0}, {1, 2, 3, 0}, 100, {255, 255, 255, 0}},
        {{10, 20, 30, 5}, {1, 2, 3, 0}, 100, {10, 20, 30, 5}},
        {{10, 20, 30, 0}, {1, 2, 3, 40}, 100, {1, 2, 3, 40}},
        {{10, 20, 30, 9}, {1, 2, 3, 255}, 100, {1, 2, 3, 255}},
        {{10, 20, 30, 9},
         {1, 2, 3, 255},
         50,
         {(10 * 9 * 128 + 1 * 255 * 127) / (9 * 128 + 255 * 127),
          (20 * 9 * 128 + 2 * 255 * 127) / (9 * 128 + 255 * 127),
          (30 * 9 * 128 + 3 * 255 * 127) / (9 * 128 + 255 * 127), (9 * 128 + 255 * 127) / 255}},
    };
    for (const auto& c : cases) {
        CKivObjImage dst = Solid32(2, 2, c.dst);
        // The single source pixel goes to (1, 0), so the pixel beside it and the one below it have
        // to keep their value.
        dst.CombineImage(Solid32(1, 1, c.src), 1, 0, c.opacity);
        EXPECT_EQ(Get4(dst.GetImageBits(), 1, 0), c.want);
        EXPECT_EQ(Get4(dst.GetImageBits(), 0, 0), c.dst);
        EXPECT_EQ(Get4(dst.GetImageBits(), 1, 1), c.dst);
    }
}

TEST(ObjImageLogicalBlend, AppliesTheOperationToTheFirstByte) {
    struct Case {
        LOGICAL_OP op;
        unsigned char d, s, want;
    };
    // AND, OR and XOR combine the bytes bit by bit. SET and CLEAR act only where the source byte
    // is exactly 0xFF: 0xFE and 0x7F leave 0x10 alone. An operation value outside the list also
    // changes nothing.
    const Case cases[] = {
        {LOGICAL_AND, 0xF0, 0x3C, 0x30},   {LOGICAL_OR, 0xF0, 0x3C, 0xFC},
        {LOGICAL_XOR, 0xF0, 0x3C, 0xCC},   {LOGICAL_SET, 0x10, 0xFF, 0xFF},
        {LOGICAL_SET, 0x10, 0xFE, 0x10},   {LOGICAL_CLEAR, 0x10, 0xFF, 0x00},
        {LOGICAL_CLEAR, 0x10, 0x7F, 0x10}, {static_cast<LOGICAL_OP>(5), 0x10, 0xFF, 0x10},
    };
    for (const auto& c : cases) {
        BITMAPINFOHEADER* d = NewDib(3, 1, 8);
        BITMAPINFOHEADER* s = NewDib(2, 1, 8);
        std::memset(Row(d, 0, 1024), c.d, 3);
        std::memset(Row(s, 0, 1024), c.s, 2);
        CKivObjImage dst(d, 0);
        // At x = 2 only the first of the two source pixels falls inside the 3-pixel row; the
        // second is clipped. Index 1, just before the start, must stay as it was.
        dst.LogicalBlend(CKivObjImage(s, 0), c.op, 2, 0);
        EXPECT_EQ(Row(d, 0, 1024)[1], c.d);
        EXPECT_EQ(Row(d, 0, 1024)[2], c.want) << c.op;
    }
}

TEST(ObjImageLogicalBlend, ReadsASharedBlockAsItWasAndSkipsItself) {
    BITMAPINFOHEADER* d = NewDib(4, 1, 8);
    const unsigned char start[4] = {0x01, 0x02, 0x04, 0x08};
    std::memcpy(Row(d, 0, 1024), start, 4);
    CKivObjImage dst(d, 0);
    dst.LogicalBlend(dst, LOGICAL_XOR, 1, 0);
    EXPECT_EQ(Row(d, 0, 1024)[1], 0x02);
    const CKivObjImage borrower(d, 1);
    // The borrower is another object on the same block, so the skip for the image itself does not
    // apply. Every source byte must be the one from before the call: 0x04 ^ 0x02 = 0x06. Working
    // in place from the left would use the changed 0x03 and give 0x07.
    dst.LogicalBlend(borrower, LOGICAL_XOR, 1, 0);
    const unsigned char want[4] = {0x01, 0x03, 0x06, 0x0C};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Row(d, 0, 1024)[x], want[x]) << x;
}

TEST(ObjImageExpandFrame, AddsZeroOrReplicatedMargins) {
    CKivObjImage image = Numbered(2, 2);
    // The margins come in the order left, top, right, bottom, so the width becomes 2 + 2 + 1 = 5
    // and the height 1 + 2 + 2 = 5.
    image.ExpandFrame(true, 2, 1, 1, 2);
    ASSERT_EQ(image.Width(), 5);
    ASSERT_EQ(image.Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // Clamping gives the nearest original pixel, so a corner of the frame repeats the
            // corner pixel of the image.
            const int sx = std::clamp(x - 2, 0, 1), sy = std::clamp(y - 1, 0, 1);
            EXPECT_EQ(Get4(image.GetImageBits(), x, y), Get4(Numbered(2, 2).GetImageBits(), sx, sy))
                << x << "," << y;
        }

    CKivObjImage plain = Numbered(2, 2);
    // Without replication the new top row is zero in all four bytes, alpha included, and the old
    // row 1 moves to row 2.
    plain.ExpandFrame(false, 0, 1, 0, 0);
    ASSERT_EQ(plain.Height(), 3);
    EXPECT_EQ(Get4(plain.GetImageBits(), 1, 0), (Bytes4{0, 0, 0, 0}));
    EXPECT_EQ(Get4(plain.GetImageBits(), 1, 2), (Bytes4{1, 1, 11, 201}));
    // One negative margin rejects the whole call; the other three are not applied either.
    plain.ExpandFrame(false, -1, 1, 1, 1);
    EXPECT_EQ(plain.Height(), 3);
}

TEST(ObjImageDepth, ConvertsEveryDepthToTrueColour) {
    struct Case {
        int bits;
        unsigned compression;
        std::vector<unsigned char> pixel;
        Bytes4 want;
    };
    // Each depth ends with alpha 255. The 4-bit pixel 0x30 selects entry 3 through its high half,
    // and the reserved byte 77 of that entry must not be taken over as alpha.
    const Case cases[] = {
        {8, 0, {3}, {30, 31, 32, 255}},
        {4, 0, {0x30}, {30, 31, 32, 255}},
        {16, 0, {0x1F, 0x7C}, {0xF8, 0x00, 0xF8, 255}},  // 5-5-5: red and blue full
        {16, 3, {0xE0, 0x07}, {0x00, 0xFC, 0x00, 255}},  // 5-6-5: green full
        {24, 0, {1, 2, 3}, {1, 2, 3, 255}},
    };
    for (const auto& c : cases) {
        BITMAPINFOHEADER* dib = NewDib(1, 1, c.bits, 0, c.compression);
        int table = c.bits <= 8 ? 4 << c.bits : 0;
        if (c.bits <= 8) reinterpret_cast<RGBQUAD*>(Bytes(dib) + 40)[3] = RGBQUAD{30, 31, 32, 77};
        if (c.compression == 3) {
            const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
            std::memcpy(Bytes(dib) + 40, masks, 12);
            table = 12;
        }
        std::memcpy(Row(dib, 0, table), c.pixel.data(), c.pixel.size());
        CKivObjImage image(dib, 0);
        image.ConvertTo32Bit();
        ASSERT_EQ(image.ColorBits(), 32);
        EXPECT_EQ(Get4(image.GetImageBits(), 0, 0), c.want) << c.bits;
    }
    CKivObjImage same = Numbered(2, 2);
    // An image that already has 32 bits keeps its very block, so pointers into it stay valid after
    // the call.
    BITMAPINFOHEADER* before = same.GetImageBits();
    same.ConvertTo32Bit();
    EXPECT_EQ(same.GetImageBits(), before);
    same.ConvertTo24Bit();
    EXPECT_EQ(Px(same.GetImageBits(), 1, 1)[2], 11);
}

TEST(ObjImageDepth, GrayScaleWeightsRedGreenBlue) {
    struct Case {
        int bits;
        int clrUsed;
    };
    // The case with 8 bits and 4 colours has a table of only 16 bytes, so its pixels start at byte
    // 56; assuming 256 entries would read behind the block.
    for (const Case c : {Case{24, 0}, Case{32, 0}, Case{8, 0}, Case{8, 4}, Case{4, 0}, Case{1, 0}}) {
        BITMAPINFOHEADER* dib = NewDib(2, 1, c.bits, c.clrUsed);
        int table = 0;
        if (c.bits <= 8) {
            auto* pal = reinterpret_cast<RGBQUAD*>(Bytes(dib) + 40);
            pal[0] = RGBQUAD{0, 0, 255, 0};  // pure red
            pal[1] = RGBQUAD{255, 255, 255, 0};
            table = 4 * (c.clrUsed ? c.clrUsed : 1 << c.bits);
            Row(dib, 0, table)[0] = c.bits == 8 ? 0 : 0x01;  // pixel 0 index 0, pixel 1 index 1
            if (c.bits == 8) Row(dib, 0, table)[1] = 1;
            // At 1 bit the leftmost pixel is the highest bit, so 0x40 means index 0 followed by
            // index 1. It replaces the 0x01 set above, which means the same at 4 bits.
            if (c.bits == 1) Row(dib, 0, table)[0] = 0x40;
        } else {
            unsigned char* p = Row(dib, 0, 0);
            // The third byte of a pixel is red, so pixel 0 becomes pure red; the next line fills
            // the three colour bytes of pixel 1 and makes it white.
            p[2] = 255;
            std::memset(p + c.bits / 8, 255, 3);
        }
        CKivObjImage image(dib, 0);
        EXPECT_TRUE(image.GrayScale());
        ASSERT_EQ(image.ColorBits(), 8);
        ASSERT_EQ(image.GetPaletteEntryCount(), 256);
        EXPECT_TRUE(image.IsGrayScale());
        // Red has the weight 306 of 1024: 306 * 255 = 78030, shifted right by 10 gives 76. White
        // has to reach the full 255. The result has a 256-entry table whatever the source had, so
        // its pixels start 1024 bytes behind the header.
        EXPECT_EQ(Row(image.GetImageBits(), 0, 1024)[0], 306 * 255 >> 10) << c.bits;
        EXPECT_EQ(Row(image.GetImageBits(), 0, 1024)[1], 255) << c.bits;
    }
    CKivObjImage empty;
    EXPECT_FALSE(empty.GrayScale());
}

}  // namespace
