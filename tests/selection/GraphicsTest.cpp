// Graphics layers: their blend rules, cropping to a selection, compositing two layers
// through a selection, and the zoom conversions.
#include "SelectionSupport.h"

namespace {

using namespace kivtest;

TEST(Graphics, BlendRules) {
    const int opacity[][3] = {{0, 0, 0}, {255, 0, 255}, {255, 200, 255}, {128, 128, 192}, {0, 100, 100}};
    for (const auto& c : opacity) {
        EXPECT_EQ(CKivObjGraphics::BlendOpacity(c[0], c[1]), c[2]) << c[0] << "," << c[1];
    }
    CKivObjGraphics g;
    // lower colour, upper alpha, lower alpha, upper colour, result alpha -> value
    const int rgb[][6] = {
        {10, 255, 77, 200, 255, 200},  // an opaque upper layer shows itself
        {10, 0, 255, 200, 255, 10},    // a clear upper layer shows the lower one
        {90, 0, 255, 30, 0, 255},      // no result alpha: the undivided sum, clamped
        {100, 128, 128, 200, 192, (100 * 127 * 128 / 255 + 200 * 128) / 192},
    };
    for (const auto& c : rgb) {
        EXPECT_EQ(g.BlendRGBValue(c[0], c[1], c[2], c[3], c[4]), c[5]) << c[0] << "," << c[1] << "," << c[2];
    }
}

TEST(Graphics, CropTakesThePartUnderTheSelectionWithScaledAlpha) {
    CKivObjImage picture = ImageFromRows(
        3, 32,
        {{1, 2, 3, 255, 4, 5, 6, 200, 7, 8, 9, 100}, {10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}});
    CKivObjGraphics layer(picture.GetImageBits(), POINT{10, 20}, 33);
    // Selection 2 x 2 at (11, 19): only its bottom row meets the layer's top row.
    const CKivObjSelection sel = MaskAt(11, 19, 2, 2, {255, 255, 128, 255});
    CKivObjGraphics cut;
    ASSERT_EQ(cut.CropSelection(layer, sel), 1);
    EXPECT_EQ(cut.GetGraphicsOffset().x, 11);
    EXPECT_EQ(cut.GetGraphicsOffset().y, 20);
    EXPECT_EQ(cut.GetTransparencyLevel(), 33);
    ASSERT_EQ(cut.Width(), 2);
    ASSERT_EQ(cut.Height(), 1);
    const unsigned char* p = Px(cut, 0, 0);
    EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{4, 5, 6, 200 * 128 / 255, 7, 8, 9, 100}));
    // The layer is borrowed, not owned, and a selection elsewhere changes nothing.
    EXPECT_EQ(layer.GetImageBits(), picture.GetImageBits());
    EXPECT_EQ(cut.CropSelection(layer, MaskAt(50, 50, 1, 1, {255})), 0);
    EXPECT_EQ(cut.Width(), 2);
    EXPECT_EQ(cut.CropSelection(layer, CKivObjSelection()), 0);
}

TEST(Graphics, CombinePaintsTheUpperLayerOverTheLowerInsideTheSelection) {
    CKivObjImage lowerPicture = ImageFromRows(2, 32, {{50, 60, 70, 200, 80, 90, 100, 255}});
    CKivObjImage upperPicture = ImageFromRows(1, 32, {{200, 100, 0, 128}});
    const CKivObjGraphics lower(lowerPicture.GetImageBits(), POINT{0, 0}, 55);
    const CKivObjGraphics upper(upperPicture.GetImageBits(), POINT{1, 0}, 0);
    const CKivObjSelection sel = MaskAt(0, 0, 3, 1, {255, 128, 255});
    CKivObjGraphics out;
    ASSERT_EQ(out.CombineSelection(lower, upper, sel), 1);
    EXPECT_EQ(out.GetGraphicsOffset().x, 0);
    EXPECT_EQ(out.GetTransparencyLevel(), 0);
    ASSERT_EQ(out.Width(), 2);
    // (0, 0): lower alone, alpha 200 - 55.
    const unsigned char* p = Px(out, 0, 0);
    const int la0 = 145;
    EXPECT_EQ(std::vector<int>(p, p + 4),
              (std::vector<int>{(50 * 255 * la0 / 255) / la0, (60 * 255 * la0 / 255) / la0,
                                (70 * 255 * la0 / 255) / la0, la0}));
    // (1, 0): upper alpha 128 over lower alpha 200, level 128.
    p = Px(out, 1, 0);
    const int ua = 128, la = 200, a = 255 - (127 * 55) / 255;
    const int lo[3] = {80, 90, 100}, up[3] = {200, 100, 0};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p[i], std::min(255, ((lo[i] * (255 - ua) * la) / 255 + up[i] * ua) / a)) << i;
    EXPECT_EQ(p[3], a * 128 / 255);
    // A fully clear upper layer leaves the lower colours with the alpha scaled by the level.
    CKivObjImage clear = ImageFromRows(2, 32, {{9, 9, 9, 0, 9, 9, 9, 0}});
    const CKivObjGraphics clearUpper(clear.GetImageBits(), POINT{0, 0}, 0),
        plainLower(lowerPicture.GetImageBits(), POINT{0, 0}, 0);
    ASSERT_EQ(out.CombineSelection(plainLower, clearUpper, sel), 1);
    EXPECT_EQ(std::vector<int>(Px(out, 1, 0), Px(out, 1, 0) + 4), (std::vector<int>{80, 90, 100, 128}));
}

TEST(Graphics, CopiesAndReset) {
    CKivObjImage picture = ImageFromRows(1, 32, {{1, 2, 3, 4}});
    CKivObjGraphics borrowed(picture.GetImageBits(), POINT{5, 6}, 7);
    CKivObjGraphics copy(borrowed);
    EXPECT_EQ(copy.GetImageBits(), picture.GetImageBits());  // still borrowed
    CKivObjGraphics owned;
    ASSERT_EQ(owned.CropSelection(borrowed, MaskAt(5, 6, 1, 1, {255})), 1);
    CKivObjGraphics deep(owned);
    EXPECT_NE(deep.GetImageBits(), owned.GetImageBits());
    CKivObjGraphics keeps = owned;
    keeps = CKivObjGraphics();  // no bitmap: keeps its own, takes offset and level
    EXPECT_TRUE(keeps.IsValidImage());
    EXPECT_EQ(keeps.GetGraphicsOffset().x, 0);
    const RECT r = borrowed.GetRect();
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{5, 6, 6, 7}));
    borrowed.Reset();
    EXPECT_FALSE(borrowed.IsValidImage());
    EXPECT_EQ(borrowed.GetTransparencyLevel(), 0);
}

TEST(Graphics, ZoomConversions) {
    // zoom, actual, scaled from actual, actual from scaled of that same number
    const int cases[][4] = {{-3, 10, 3, 30}, {-3, -10, -3, -30}, {4, 10, 40, 2}, {0, 10, 10, 10},
                            {1, -7, -7, -7}, {-1, 7, 7, 7},      {2, -3, -6, -1}};
    for (const auto& c : cases) {
        const CKivZoomScale z(c[0]);
        POINT p{c[1], c[1]};
        z.Actual_to_Scaled(p);
        EXPECT_EQ(p.x, c[2]) << c[0];
        EXPECT_EQ(p.y, c[2]) << c[0];
        p = POINT{c[1], 0};
        z.Scaled_to_Actual(p);
        EXPECT_EQ(p.x, c[3]) << c[0];
        RECT r{c[1], 0, c[1], c[1]};
        z.Actual_to_Scaled(r);
        EXPECT_EQ(r.left, c[2]);
        EXPECT_EQ(r.bottom, c[2]);
    }
    CKivZoomScale z(5);
    z.SetZoomScale(-3);
    POINT p{3, 3};
    z.Scaled_to_Actual(p);
    EXPECT_EQ(p.x, 9);
}

}  // namespace
