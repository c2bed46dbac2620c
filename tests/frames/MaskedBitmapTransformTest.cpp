// Preparing masked frames for output.
#include <gtest/gtest.h>

#include "FrameSupport.h"

using namespace kivtest;

namespace {

const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;
using M = CMaskedBitmapTransform;

TEST(ExpandDIB, MarginsAreTransparentAndMaskedPixelsStayZero) {
    DibPtr f = Picture(8, {{1, 2, 3}}, {K, R, G, B});
    DibPtr m = Mask({".#."});
    Out out;
    // The 3 x 1 picture grows to 5 x 3: two columns at the left, one row above and one below. The
    // new pixels and the masked one, which held 2, store index 0.
    ASSERT_EQ(M::ExpandDIB(f.get(), m.get(), &out.image, &out.mask, 2, 1, 0, 1), 1);
    EXPECT_EQ(TableOf(out.image), TableOf(f.get()));
    EXPECT_EQ(out.image->biClrUsed, 4u);
    EXPECT_EQ(MaskRowsOf(out.mask), (std::vector<std::string>{"#####", "##.#.", "#####"}));
    std::vector<std::uint32_t> row;
    for (int x = 0; x < 5; ++x) row.push_back(Stored(out.image, x, 1));
    EXPECT_EQ(row, (std::vector<std::uint32_t>{0, 0, 1, 0, 3}));
    // No margins and no mask: a copy of the picture and an all-opaque mask.
    Out copy;
    ASSERT_EQ(M::ExpandDIB(f.get(), nullptr, &copy.image, &copy.mask, 0, 0, 0, 0), 1);
    EXPECT_EQ(Colors(copy.image), Colors(f.get()));
    EXPECT_EQ(MaskRowsOf(copy.mask), (std::vector<std::string>{"..."}));
}

TEST(OutputDIBStream, TransparentPixelsTakeTheFillColourOrItsIndex) {
    DibPtr f = Picture(1, {{0, 1, 0}}, {R, G});
    DibPtr m = Mask({"#.."});
    // Blue is not in the table, so it is appended as entry 2; three entries no longer fit 1 bit,
    // and the result is 4 bits deep.
    DibPtr grown(M::OutputDIBStream(f.get(), m.get(), Ref(B)));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->biBitCount, 4);
    EXPECT_EQ(TableOf(grown.get()), (std::vector<std::uint32_t>{R, G, B}));
    EXPECT_EQ(Colors(grown.get()), (Grid{{B, G, R}}));
    DibPtr kept(M::OutputDIBStream(f.get(), m.get(), Ref(G)));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->biBitCount, 1);
    EXPECT_EQ(Stored(kept.get(), 0, 0), 1u);
    EXPECT_EQ(M::OutputDIBStream(f.get(), nullptr, Ref(G)), nullptr);  // the mask is required
}

TEST(Spilt32BitsDIBForGIF, BlendsPartialAlphaAndMasksZeroAlpha) {
    // Top-down and bottom-up sources give the same picture.
    for (bool topDown : {false, true}) {
        DibPtr f(NewDib(3, 1, 32));
        unsigned char* p = Row(f.get(), 0, 0);
        const unsigned char px[12] = {10, 20, 30, 255, 0, 0, 200, 128, 1, 2, 3, 0};
        std::memcpy(p, px, 12);
        // A single row lies at the same place in both orders, so changing the sign after the
        // pixels are written leaves them valid.
        if (topDown) f->biHeight = -1;
        Out out;
        ASSERT_EQ(M::Spilt32BitsDIBForGIF(f.get(), Ref(W), Ref(0x00FF00), &out.image, &out.mask), 1);
        EXPECT_EQ(out.image->biBitCount, 24);
        EXPECT_EQ(out.image->biHeight, 1);
        // Alpha 128 blends with the white given first: red is (200 * 128 + 255 * 127) / 255 = 227,
        // green and blue are 127. The pixel of alpha 0 takes the second colour instead of its own
        // bytes.
        const std::uint32_t half =
            ((200 * 128 + 255 * 127) / 255 << 16) | ((255 * 127 / 255) << 8) | 255 * 127 / 255;
        EXPECT_EQ(Colors(out.image), (Grid{{0x1E140A, half, 0x00FF00}}));
        EXPECT_EQ(MaskRowsOf(out.mask), (std::vector<std::string>{"..#"}));
    }
    // With alpha 255 throughout there is nothing to mask, and the mask comes back null.
    DibPtr opaque = Picture(32, {{0xFF000000u, 0xFF123456u}});
    Out out;
    ASSERT_EQ(M::Spilt32BitsDIBForGIF(opaque.get(), Ref(W), Ref(K), &out.image, &out.mask), 1);
    EXPECT_EQ(out.mask, nullptr);
}

TEST(FillMask, MarksTheRegionOrReturnsTheMaskItselfWhenNothingChanges) {
    DibPtr m = Mask({"##..", "##.."});
    HRGN covered = CreateRectRgn(0, 0, 2, 2);
    // The result can be the argument itself, so it is compared raw here: a second DibPtr around it
    // would free the mask twice.
    EXPECT_EQ(M::FillMask(m.get(), covered), m.get());
    HRGN wider = CreateRectRgn(1, 1, 9, 9);
    DibPtr filled(M::FillMask(m.get(), wider));
    ASSERT_NE(filled.get(), m.get());
    EXPECT_EQ(MaskRowsOf(filled.get()), (std::vector<std::string>{"##..", "####"}));
    EXPECT_EQ(MaskRowsOf(m.get()), (std::vector<std::string>{"##..", "##.."}));
    DeleteObject(covered);
    DeleteObject(wider);
}

TEST(FillMaskDIBBits, SetsOrClearsTheRectangleInPlaceAndSwapInvertsTheTable) {
    DibPtr m = Mask({"..........", "..........", ".........."});
    // Right and bottom are exclusive: this sets columns 1 to 9 of rows 1 and 2, the next call
    // clears columns 3 and 4 of row 2, and the last is clipped to pixel (0, 0).
    M::FillMaskDIBBits(m.get(), RECT{1, 1, 10, 3}, true);
    M::FillMaskDIBBits(m.get(), RECT{3, 2, 5, 3}, false);
    M::FillMaskDIBBits(m.get(), RECT{-5, -5, 1, 1}, true);
    EXPECT_EQ(MaskRowsOf(m.get()), (std::vector<std::string>{"#.........", ".#########", ".##..#####"}));
    // The table goes from black, white to white, black while the stored bits stay, so MaskRowsOf,
    // which reads bits and not colours, gives the same row.
    M::Swap1BitsDIB(m.get());
    EXPECT_EQ(TableOf(m.get()), (std::vector<std::uint32_t>{W, K}));
    EXPECT_EQ(MaskRowsOf(m.get())[0], "#.........");
}

TEST(MarkedBmpAndMaskDIB, FillTheSharedAreaWithTheTopLeftValueAndCopyTheMarks) {
    DibPtr marks = Mask({"#.#", "..#"});                                                         // 3 x 2
    DibPtr f = Picture(32, {{0x11223344u, 0x01020304u}, {0xAA000000u, 0x99000000u}, {5u, 6u}});  // 2 x 3
    // The marks matter here for their size, not their bits: (1, 0) and (0, 1) are filled although
    // unmarked.
    DibPtr marked(M::MarkedBmpDIB(f.get(), marks.get()));
    ASSERT_NE(marked, nullptr);
    // The 2 x 2 shared area takes the top-left colour; each pixel keeps its fourth byte.
    EXPECT_EQ(Stored(marked.get(), 1, 0), 0x01223344u);
    EXPECT_EQ(Stored(marked.get(), 0, 1), 0xAA223344u);
    EXPECT_EQ(Stored(marked.get(), 1, 1), 0x99223344u);
    EXPECT_EQ(Stored(marked.get(), 0, 2), 5u);
    DibPtr m = Mask({"..", "..", "##"});
    DibPtr markedMask(M::MarkedMaskDIB(m.get(), marks.get()));
    ASSERT_NE(markedMask, nullptr);
    EXPECT_EQ(MaskRowsOf(markedMask.get()), (std::vector<std::string>{"#.", "..", "##"}));
    // The marks cover three of the four pixels, so the shared area ends inside a byte: the last
    // pixel shares its byte with the third and has to keep its index.
    DibPtr f4 = Picture(4, {{3, 1, 2, 1}}, {K, R, G, B});
    DibPtr marked4(M::MarkedBmpDIB(f4.get(), marks.get()));
    EXPECT_EQ(Colors(marked4.get()), (Grid{{B, B, B, R}}));
}

TEST(MarkHighBitsDIB, MarkBitsOneTakeTheTopLeftColourAndZeroItsComplement) {
    DibPtr marks = Mask({"#.", ".#"});
    // In the 16-bit case the fields 2, 4, 8 read as 0x10, 0x20, 0x40. The complement 0xEF, 0xDF,
    // 0xBF loses its low three bits when stored and reads as 0xE8D8B8.
    const struct {
        int bits;
        std::uint32_t topLeft;  // stored value
        std::uint32_t on, off;  // colours
    } cases[] = {
        {24, 0x000000, K, W},
        {32, 0x00102030, 0x102030, 0xEFDFCF},
        {16, (2u << 10) | (4u << 5) | 8u, 0x102040, 0xE8D8B8},  // 5-5-5 written from the complement
    };
    for (const auto& c : cases) {
        DibPtr f = Picture(c.bits, {{c.topLeft, 0, 7}, {0, 0, 7}});
        DibPtr out(M::MarkHighBitsDIB(f.get(), marks.get()));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Colors(out.get()),
                  (Grid{{c.on, c.off, ColorAt(f.get(), 2, 0)}, {c.off, c.on, ColorAt(f.get(), 2, 1)}}))
            << c.bits;
        // ColorAt drops the fourth byte, so it is checked apart: 255 where the source pixel held
        // 0.
        if (c.bits == 32) {
            EXPECT_EQ(Stored(out.get(), 1, 0) >> 24, 255u);
        }
    }
    DibPtr palette = Picture(8, {{1}}, {K, W});
    DibPtr copy(M::MarkHighBitsDIB(palette.get(), marks.get()));
    EXPECT_EQ(Colors(copy.get()), Colors(palette.get()));
}

TEST(MarkLowBitsDIB, MarkBitsZeroTakeTheFarthestTableEntry) {
    DibPtr marks = Mask({"#.", ".#"});
    // Top-left index 1 (dark grey); the farthest entry is white at index 2 (before the
    // second white).
    DibPtr f = Picture(8, {{1, 0, 3}, {0, 0, 3}}, {K, 0x202020, W, W});
    // From 0x20, black is 32 away in each channel and white 223. Entries 2 and 3 are both white
    // and the first wins, which colours could not show, so stored indexes are compared.
    DibPtr out(M::MarkLowBitsDIB(f.get(), marks.get()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Stored(out.get(), 0, 0), 1u);
    EXPECT_EQ(Stored(out.get(), 1, 0), 2u);
    EXPECT_EQ(Stored(out.get(), 0, 1), 2u);
    EXPECT_EQ(Stored(out.get(), 1, 1), 1u);
    EXPECT_EQ(Stored(out.get(), 2, 1), 3u);
    // With two entries, the farthest from red is green; the third pixel lies beyond the marks and
    // stays red.
    DibPtr bits1 = Picture(1, {{0, 0, 0}}, {R, G});
    DibPtr out1(M::MarkLowBitsDIB(bits1.get(), marks.get()));
    EXPECT_EQ(Colors(out1.get()), (Grid{{R, G, R}}));
}

}  // namespace
