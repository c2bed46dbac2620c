/*
 * Checks the shadow bitmaps made from a small picture: their size, colour and alpha. The flat and
 * perspective builders are given a scale and a blur margin, and the expected sizes follow from
 * these by simple arithmetic. Bad input and empty results must come back as null.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Dib32Support.h"

using namespace kivtest;

namespace {

// An opaque square in the middle of a transparent picture.
DibPtr Square(int w, int h) {
    // Integer division sets the border: 16 by 12 gives an opaque area of x 4 to 11 and y 3 to 8,
    // while 1 by 1 has no border and its single pixel is opaque.
    DibPtr d = New32(w, h, {9, 9, 9, 0});
    for (int y = h / 4; y < h - h / 4; ++y)
        for (int x = w / 4; x < w - w / 4; ++x) Set(d.get(), x, y, {50, 60, 70, 255});
    return d;
}

TEST(Shadow, SilhouetteKeepsAlphaAndTakesTheColour) {
    DibPtr pic = Square(8, 6);
    // An in-between alpha shows that alpha is carried over as it is, not cut to 0 or 255.
    Set(pic.get(), 0, 0, {1, 2, 3, 77});
    DibPtr s(CShadowBuilder::CreateParaShadowDIB(pic.get(), RGB(200, 100, 50)));
    ASSERT_TRUE(s);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Get(s.get(), x, y), (Px{50, 100, 200, Get(pic.get(), x, y)[3]}));
    EXPECT_EQ(CDIB32::CreateParaShadowDIB(nullptr, 0), nullptr);
}

TEST(Shadow, FlatShadowSizesAndPlacement) {
    DibPtr pic = Square(16, 12);
    DibPtr same(CShadowBuilder::BuildParaShadowDIB(pic.get(), RGB(0, 0, 255), 1.0, 0));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->biWidth, 16);
    EXPECT_EQ(same->biHeight, 12);
    EXPECT_EQ(Get(same.get(), 8, 6), (Px{255, 0, 0, 255}));
    EXPECT_EQ(Get(same.get(), 0, 0)[3], 0);

    // The blur adds its radius on all four sides: 16 + 2 * 5 = 26 and 12 + 2 * 5 = 22.
    DibPtr blurred(CShadowBuilder::BuildParaShadowDIB(pic.get(), RGB(0, 0, 255), 1.0, 5));
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->biWidth, 26);
    EXPECT_EQ(blurred->biHeight, 22);
    EXPECT_GT(Get(blurred.get(), 13, 11)[3], 128);  // centre of the square, moved by (5, 5)
    EXPECT_EQ(Get(blurred.get(), 0, 0)[3], 0);
    EXPECT_EQ(Get(blurred.get(), 0, 0)[0], 255);  // canvas colour at alpha 0

    DibPtr half(CShadowBuilder::BuildParaShadowDIB(pic.get(), 0, 0.5, 2));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->biWidth, 8 + 4);
    EXPECT_EQ(half->biHeight, 6 + 4);

    // A picture scaled down to nothing without a blur margin leaves no canvas to make.
    DibPtr dot = Square(1, 1);
    // One pixel scaled by 0.2 rounds to no columns and no rows.
    EXPECT_EQ(CShadowBuilder::BuildParaShadowDIB(dot.get(), 0, 0.2, 0), nullptr);
}

TEST(Shadow, PerspectiveCanvas) {
    DibPtr pic = Square(16, 12);
    DibPtr upright(CShadowBuilder::BuildPerspectiveShadowDIB(pic.get(), 0, RGB(0, 0, 0), 1.0, 3, 90, 100));
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->biWidth, 16 + 6);   // f is 0 at 90 degrees
    EXPECT_EQ(upright->biHeight, 12 + 6);  // q is the picture's height
    EXPECT_GT(Get(upright.get(), 11, 9)[3], 0);

    DibPtr flat(CShadowBuilder::BuildPerspectiveShadowDIB(pic.get(), 2, RGB(0, 0, 0), 2.0, 0, 30, 50));
    ASSERT_TRUE(flat);
    // Here q is 3 and f about 5.2, so the canvas is 37 by 3. The scale of 2 widens the picture to
    // 32 but does not enter the height. Adding 0.5 before the floor absorbs a sine that falls a
    // hair below one half.
    const double q = std::sin(30 * 3.14159265358979 / 180) * 12 * 50 / 100;
    const double f = std::cos(30 * 3.14159265358979 / 180) * 12 * 50 / 100;
    EXPECT_EQ(flat->biWidth, static_cast<int>(std::floor(32 + f)));
    EXPECT_EQ(flat->biHeight, static_cast<int>(std::floor(q + 0.5)));
    for (int kind : {-1, 4})
        EXPECT_EQ(CShadowBuilder::BuildPerspectiveShadowDIB(pic.get(), kind, 0, 1.0, 0, 45, 50), nullptr);
    EXPECT_EQ(CShadowBuilder::BuildParaShadowDIB(nullptr, 0, 1.0, 0), nullptr);
}

}  // namespace
