// With the allocator failing from the n-th allocation on, for every n: the quantizer
// and the dithering never throw; a picking that completes keeps at most N leaves, and
// a dithering either fails with its output untouched or gives the full result (a cell
// without memory for its answers is answered by a whole-palette scan).
#include <gtest/gtest.h>

#include <cstring>

#include "FailingAllocation.h"
#include "QuantizeFixtures.h"

using namespace kivtest;

namespace {

TEST(OutOfMemory, QuantizerNeverThrowsAndKeepsItsLimit) {
    const CKivObjImage image = Random24(40, 30, 8);
    bool threw = false;
    int picked = 0;
    unsigned leaves = 0;
    HPALETTE palette = nullptr;
    ForEachAllocationFailure([&] { palette = nullptr; },
                             [&] {
                                 try {
                                     CKivQColorQuantizer q(20);
                                     picked = q.PickColorBitmap(image, CKivObjImage(), nullptr);
                                     leaves = q.GetLeafs();
                                     palette = q.FillPalette();
                                 } catch (...) {
                                     threw = true;
                                 }
                             },
                             [&](bool) {
                                 ASSERT_FALSE(threw);
                                 if (picked == 1) {
                                     EXPECT_LE(leaves, 20u);
                                 }
                                 if (palette) {
                                     EXPECT_LE(PaletteColours(palette).size(), 20u);
                                 }
                                 DeleteObject(palette);
                             });
}

TEST(OutOfMemory, DitheringFailsCleanlyOrGivesTheFullResult) {
    const CKivObjImage image = Random24(40, 30, 9);
    HPALETTE handle = MakePalette(RandomColours(64, 4));
    CDitherMaskedBitmap dither(handle);
    for (int method : {0, 4, 9}) {
        SCOPED_TRACE(method);
        CKivObjImage full;
        ASSERT_EQ(dither.DitherBitmap(image, CKivObjImage(), full, method, 100, nullptr), 1);
        const std::size_t bytes = 40 + 4 * 64 + static_cast<std::size_t>(Stride(40, 8)) * 30;
        bool threw = false;
        int done = 0;
        CKivObjImage out;
        BITMAPINFOHEADER* before = nullptr;
        ForEachAllocationFailure(
            [&] {
                out.Create(2, 2, 24, 0);
                before = out.GetImageBits();
            },
            [&] {
                try {
                    done = dither.DitherBitmap(image, CKivObjImage(), out, method, 100, nullptr);
                } catch (...) {
                    threw = true;
                }
            },
            [&](bool) {
                ASSERT_FALSE(threw);
                if (done == 0) {
                    EXPECT_EQ(out.GetImageBits(), before);
                    return;
                }
                ASSERT_EQ(out.Width(), 40);
                EXPECT_EQ(std::memcmp(out.GetImageBits(), full.GetImageBits(), bytes), 0);
            });
    }
    DeleteObject(handle);
}

}  // namespace
