// The octree quantizer's palettes on small pictures of every depth, its exchange
// records, progress and cancellation, and the inputs it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "QuantizeFixtures.h"

using namespace kivtest;

namespace {

std::vector<Colour> Pick(const CKivObjImage& image, unsigned n, const CKivObjImage& mask = {},
                         int* status = nullptr) {
    CKivQColorQuantizer q(n);
    const int s = q.PickColorBitmap(image, mask, nullptr);
    if (status) *status = s;
    HPALETTE pal = q.FillPalette();
    std::vector<Colour> out = PaletteColours(pal);
    DeleteObject(pal);
    return out;
}

// Pixels of one row as (r, g, b) in a 24-bit image.
CKivObjImage Row24(const std::vector<Colour>& pixels) {
    BITMAPINFOHEADER* h = NewDib(static_cast<int>(pixels.size()), 1, 24);
    unsigned char* p = Row(h, 0, 0);
    for (const Colour& c : pixels) {
        *p++ = static_cast<unsigned char>(c.b);
        *p++ = static_cast<unsigned char>(c.g);
        *p++ = static_cast<unsigned char>(c.r);
    }
    return CKivObjImage(h, 0);
}

// Colours with bit 7 of blue (child 1) and of red (child 4), and a pair that differs
// only in bit 0 of each channel and so shares one leaf; depth-first order is A, C, B.
const Colour kA{10, 20, 30}, kA1{11, 21, 31}, kB{200, 0, 0}, kC{0, 0, 248};

TEST(Octree, FewColoursGiveTheirExactAveragesInTreeOrder) {
    EXPECT_EQ(Pick(Row24({kB, kA, kC, kA1, kB}), 256), (std::vector<Colour>{kA, kC, kB}));
    // N = 1: everything in one leaf, the truncated average of all pixels.
    EXPECT_EQ(Pick(Row24({kB, kA, kC, kA1, kB}), 1), (std::vector<Colour>{{84, 8, 61}}));
}

TEST(Octree, EveryDepthReadsTheColoursItsPixelsStandFor) {
    // 8-bit and 4-bit: the table colours of the indices; 1-bit: two colours.
    BITMAPINFOHEADER* d8 = NewDib(4, 1, 8, 4);
    auto* t8 = reinterpret_cast<RGBQUAD*>(Bytes(d8) + 40);
    t8[0] = RGBQUAD{30, 20, 10, 0};
    t8[1] = RGBQUAD{0, 0, 200, 0};
    t8[2] = RGBQUAD{248, 0, 0, 0};
    t8[3] = RGBQUAD{31, 21, 11, 0};
    std::memcpy(Row(d8, 0, 16), "\x01\x00\x02\x03", 4);
    BITMAPINFOHEADER* d4 = NewDib(4, 1, 4, 4);
    std::memcpy(Bytes(d4) + 40, t8, 16);
    std::memcpy(Row(d4, 0, 16), "\x10\x23", 2);
    BITMAPINFOHEADER* d1 = NewDib(3, 1, 1, 2);
    auto* t1 = reinterpret_cast<RGBQUAD*>(Bytes(d1) + 40);
    t1[0] = RGBQUAD{248, 0, 0, 0};
    t1[1] = RGBQUAD{0, 0, 200, 0};
    Row(d1, 0, 8)[0] = 0x40;  // pixels 0, 1, 0
    // 16-bit 5-5-5: 0x001F is blue 248, 0x7C00 red 248; 5-6-5 (bit fields): 0xF800 red
    // 248, 0x07E0 green 252.
    BITMAPINFOHEADER* d16 = NewDib(2, 1, 16);
    std::memcpy(Row(d16, 0, 0), "\x1F\x00\x00\x7C", 4);
    BITMAPINFOHEADER* d565 = NewDib(2, 1, 16, 0, 3);
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(Bytes(d565) + 40, masks, 12);
    std::memcpy(Row(d565, 0, 12), "\x00\xF8\xE0\x07", 4);
    BITMAPINFOHEADER* d32 = NewDib(2, 1, 32);
    std::memcpy(Row(d32, 0, 0), "\x1E\x14\x0A\x00\x00\x00\xC8\x7F", 8);  // alpha is ignored
    struct Case {
        const char* name;
        BITMAPINFOHEADER* dib;
        std::vector<Colour> palette;
    } cases[] = {
        {"8", d8, {kA, kC, kB}},
        {"4", d4, {kA, kC, kB}},
        {"1", d1, {{0, 0, 248}, {200, 0, 0}}},
        {"16", d16, {{0, 0, 248}, {248, 0, 0}}},
        {"565", d565, {{0, 252, 0}, {248, 0, 0}}},
        {"32", d32, {kA, kB}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKivObjImage image(c.dib, 0);
        EXPECT_EQ(Pick(image, 256), c.palette);
    }
    CKivObjImage four(NewDib(4, 1, 4, 4), 0);
    CKivQColorQuantizer q(8);
    EXPECT_EQ(q.PickColor8BitBitmap(four, CKivObjImage(), nullptr), 0);  // the member's own depth only
    EXPECT_EQ(q.PickColor4BitBitmap(four, CKivObjImage(), nullptr), 1);
}

// A node picks its child by the bit at its own level, also in a tree put together by
// hand whose levels do not fall by one per generation.
TEST(Octree, EachNodeBranchesOnTheBitOfItsOwnLevel) {
    unsigned leafs = 0;
    CKivOctreeNode root(7, nullptr, leafs);
    auto* odd = new CKivOctreeNode(2, nullptr, leafs);  // a level-6 slot holding a level-2 node
    root.m_pChild[0] = odd;
    root.SetColor(0x04, 0x00, 0x04, nullptr, leafs);  // bits 2 of red and blue: child 5
    ASSERT_NE(odd->m_pChild[5], nullptr);
    EXPECT_EQ(odd->m_pChild[5]->m_nLevel, 1u);
    EXPECT_EQ(odd->m_nPixelCount, 1u);
    CKivOctreeNode high(9, nullptr, leafs);  // no channel bit at level 9: child 0
    high.SetColor(0xFF, 0xFF, 0xFF, nullptr, leafs);
    EXPECT_NE(high.m_pChild[0], nullptr);
}

TEST(Octree, MaskedPixelsAreSkippedAndAllMaskedGivesBlack) {
    const CKivObjImage image = Row24({kB, kA, kC});
    EXPECT_EQ(Pick(image, 256, MaskImage(3, 1, [](int x, int) { return x != 1; })),
              (std::vector<Colour>{kA}));
    EXPECT_EQ(Pick(image, 256, MaskImage(3, 1, [](int, int) { return true; })),
              (std::vector<Colour>{{0, 0, 0}}));
}

TEST(Octree, RefusedInputsLeaveTheTreeEmpty) {
    auto with = [](void (*change)(BITMAPINFOHEADER*)) {
        BITMAPINFOHEADER* h = NewDib(4, 2, 24);
        change(h);
        return CKivObjImage(h, 0);
    };
    BITMAPINFOHEADER* shortTable = NewDib(4, 1, 8, 2);  // index 5 has no table entry
    Row(shortTable, 0, 8)[3] = 5;
    struct Case {
        const char* name;
        CKivObjImage image, mask;
    } cases[] = {
        {"null", CKivObjImage(), CKivObjImage()},
        {"top-down", with([](BITMAPINFOHEADER* h) { h->biHeight = -2; }), CKivObjImage()},
        {"compressed", with([](BITMAPINFOHEADER* h) { h->biCompression = 1; }), CKivObjImage()},
        {"short header", with([](BITMAPINFOHEADER* h) { h->biSize = 12; }), CKivObjImage()},
        {"depth 2", with([](BITMAPINFOHEADER* h) { h->biBitCount = 2; }), CKivObjImage()},
        {"mask too small", with([](BITMAPINFOHEADER*) {}), MaskImage(3, 2, [](int, int) { return false; })},
        {"mask of 8 bits", with([](BITMAPINFOHEADER*) {}), CKivObjImage(NewDib(4, 2, 8), 0)},
        {"short colour table", CKivObjImage(shortTable, 0), CKivObjImage()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKivQColorQuantizer q(16);
        EXPECT_EQ(q.PickColorBitmap(c.image, c.mask, nullptr), 0);
        EXPECT_EQ(q.GetLeafs(), 0u);
    }
}

TEST(Octree, ProgressPerRowAndCancelSkipsTheFinalReduction) {
    BITMAPINFOHEADER* h = NewDib(2, 3, 24);
    for (int y = 0; y < 3; ++y) std::memcpy(Row(h, y, 0), "\x00\x00\xFF\xFF\x00\x00", 6);  // red, blue
    CKivObjImage image(h, 0);
    RecordingProgress all;
    CKivQColorQuantizer q(1);
    EXPECT_EQ(q.PickColorBitmap(image, CKivObjImage(), &all), 1);
    EXPECT_EQ(all.reports, (std::vector<float>{0.33f, 0.66f, 1.0f}));
    EXPECT_EQ(q.GetLeafs(), 1u);
    // Cancelled after the first row: only the root could still merge, and it is left.
    RecordingProgress cancel(1);
    CKivQColorQuantizer c(1);
    EXPECT_EQ(c.PickColorBitmap(image, CKivObjImage(), &cancel), 0);
    EXPECT_EQ(c.GetLeafs(), 2u);
}

TEST(Octree, ResultRecordsCarryLeavesIntoAnotherTree) {
    std::vector<QuantizerResult> records(257);
    *QuantizerResultCount(records.data()) = 0;
    CKivQColorQuantizer first(256);
    ASSERT_EQ(first.PickColorBitmap(Row24({kB, kA, kC, kA1, kB}), CKivObjImage(), nullptr), 1);
    first.FillQuantizerResult(records.data());
    ASSERT_EQ(*QuantizerResultCount(records.data()), 3u);
    const QuantizerResult& a = records[0];
    EXPECT_EQ(a.m_nRedSum, 21u);
    EXPECT_EQ(a.m_nGreenSum, 41u);
    EXPECT_EQ(a.m_nBlueSum, 61u);
    EXPECT_EQ(a.m_nPixelCount, 2u);
    EXPECT_EQ(records[2].m_nPixelCount, 2u);  // B twice
    // An unused record (no pixels) between them is skipped; the count word is limited to 256.
    records[3] = QuantizerResult{5, 5, 5, 0, 0};
    *QuantizerResultCount(records.data()) = 4;
    CKivQColorQuantizer merged(2);
    EXPECT_EQ(merged.MergeResult(records.data()), 1);
    HPALETTE pal = merged.FillPalette();
    // Two leaves: C, the smallest, merges into A, its nearer sibling by index (0 against 4).
    EXPECT_EQ(PaletteColours(pal), (std::vector<Colour>{{7, 13, 103}, kB}));
    DeleteObject(pal);
    *QuantizerResultCount(records.data()) = 100000;
    CKivQColorQuantizer many(256);
    EXPECT_EQ(many.MergeResult(records.data()), 1);
    EXPECT_EQ(many.MergeResult(nullptr), 0);
}

}  // namespace
