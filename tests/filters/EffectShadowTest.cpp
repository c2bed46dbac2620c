// Drop shadow and inner bevel.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "FilterSupport.h"

using namespace kivtest;

namespace {

using Bgra = std::array<int, 4>;

Bgra At(const CKivObjImage& image, int x, int y) {
    const unsigned char* p = image.GetBits(x, y);
    // Without an alpha channel the fourth value is -1, which no byte can equal, so a comparison
    // also checks the depth.
    return {p[0], p[1], p[2], image.ColorBits() == 32 ? p[3] : -1};
}

CKivObjImage Plain(int w, int h, Bgra c, int bits = 32) {
    BITMAPINFOHEADER* dib = NewDib(w, h, bits);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = PixelAt(dib, x, y);
            // At 24 bits the loop stops after three bytes, and the alpha given in c is ignored.
            for (int i = 0; i < bits / 8; ++i) p[i] = static_cast<unsigned char>(c[i]);
        }
    }
    return CKivObjImage(dib, 0);
}

// The shadow colour keeps its default of 0xFF4B4B4B, that is 75 in each channel, unless a test
// replaces it.
SHADOWDATA Shadow(int blur, int dx, int dy, int opacity = 75) {
    SHADOWDATA s;
    s.nBlurSize = blur, s.nOffsetX = dx, s.nOffsetY = dy, s.nOpacity = opacity;
    return s;
}

TEST(EffectShadow, DefaultsAndLimits) {
    const SHADOWDATA d;
    EXPECT_EQ(d.nBlurSize, 5);
    EXPECT_EQ(d.crShadow, 0xFF4B4B4Bu);
    EXPECT_EQ(d.nOpacity, 75);
    EXPECT_EQ(d.nOffsetX, 5);
    EXPECT_EQ(d.nOffsetY, 5);
    // The limits are applied in the constructor, so they can be read before any image is
    // processed: a blur of 0 is raised to 2 and an opacity of 0 to 1.
    const CKivPixelAddShadow low(Shadow(0, 0, 0, 0));
    EXPECT_EQ(low.m_shadow.nBlurSize, 2);
    EXPECT_EQ(low.m_shadow.nOpacity, 1);
    const CKivPixelAddShadow high(Shadow(9, 0, 0, 500));
    EXPECT_EQ(high.m_shadow.nOpacity, 100);
}

TEST(EffectShadow, EnlargesToTheUnionAndPlacesThePicture) {
    struct Case {
        int blur, dx, dy;
        int width, height, imageX, imageY;
    };
    const Case cases[] = {
        {5, 5, 5, 20, 20, 0, 0},  {2, -5, -5, 17, 17, 7, 7}, {3, 0, 0, 16, 16, 3, 3},
        {2, 20, 0, 32, 14, 0, 2}, {4, -3, 6, 18, 20, 7, 0},
    };
    for (const Case& c : cases) {
        CKivObjImage image = Plain(10, 10, {10, 20, 30, 255});
        CKivPixelAddShadow shadow(Shadow(c.blur, c.dx, c.dy));
        ASSERT_EQ(image.SinglePixelProcessProc(shadow, nullptr), 1);
        EXPECT_EQ(image.Width(), c.width) << c.blur << " " << c.dx << "," << c.dy;
        EXPECT_EQ(image.Height(), c.height);
        EXPECT_EQ(image.ColorBits(), 32);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                ASSERT_EQ(At(image, c.imageX + x, c.imageY + y), (Bgra{10, 20, 30, 255})) << x << "," << y;
            }
        }
    }
}

TEST(EffectShadow, ShadowTakesColourAndOpacityAndFadesOut) {
    CKivObjImage image = Plain(10, 10, {10, 20, 30, 255});
    SHADOWDATA data = Shadow(5, 5, 5);
    data.crShadow = 0x00102030;  // the colour's own alpha byte is not used
    CKivPixelAddShadow shadow(data);
    ASSERT_EQ(image.SinglePixelProcessProc(shadow, nullptr), 1);
    // Inside the shadow, away from its blurred border: 255 * 75 / 100 = 191.
    EXPECT_EQ(At(image, 12, 12), (Bgra{0x30, 0x20, 0x10, 191}));
    EXPECT_EQ(At(image, 19, 0)[3], 0);  // beyond the blur
    EXPECT_EQ(At(image, 0, 19)[3], 0);
    const int edge = At(image, 15, 12)[3];  // the blur spreads the shadow's edge
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 191);
}

TEST(EffectShadow, TransparentPartsShowTheShadow) {
    CKivObjImage image = Plain(10, 10, {200, 200, 200, 0});
    image.GetBits(4, 4)[3] = 255;  // one opaque pixel casts the only shadow
    CKivPixelAddShadow shadow(Shadow(2, 0, 0, 100));
    ASSERT_EQ(image.SinglePixelProcessProc(shadow, nullptr), 1);
    ASSERT_EQ(image.Width(), 14);  // the picture sits at (2, 2)
    EXPECT_EQ(At(image, 2 + 4, 2 + 4), (Bgra{200, 200, 200, 255}));
    // The 2 x 2 box spreads the shadow pixel over x ... x + 1: a quarter of 255 each.
    EXPECT_EQ(At(image, 2 + 5, 2 + 5), (Bgra{75, 75, 75, 63}));
    EXPECT_EQ(At(image, 2 + 8, 2 + 8), (Bgra{255, 255, 255, 0}));  // both clear: white, alpha 0
}

TEST(EffectShadow, RefusesOtherDepths) {
    CKivObjImage image = Plain(4, 4, {1, 2, 3, 0}, 24);
    CKivPixelAddShadow shadow{SHADOWDATA{}};
    EXPECT_EQ(image.SinglePixelProcessProc(shadow, nullptr), 0);
    // The width shows that a refused image is not enlarged either; the default blur and offset
    // would have made it 14 wide.
    EXPECT_EQ(image.Width(), 4);
}

TEST(EffectBevel, FillScalesColoursByTheLightMap) {
    struct Case {
        int light, colour, expected;
    };
    const Case cases[] = {{100, 77, 77}, {160, 100, 160}, {160, 200, 255}, {40, 99, 39}, {0, 255, 0}};
    for (const Case& c : cases) {
        CKivObjImage light = Plain(2, 2, {0, 0, 0, c.light});
        CKivPixelInnerBevel::__CKivPixelFillInnerBevel fill(&light);
        CKivObjImage image = Plain(2, 2, {c.colour, c.colour, c.colour, 9});
        ASSERT_EQ(image.SinglePixelProcessProc(fill, nullptr), 1);
        EXPECT_EQ(At(image, 1, 1), (Bgra{c.expected, c.expected, c.expected, 9}))
            << c.light << " " << c.colour;
    }
}

TEST(EffectBevel, FillRowPathMatchesThePixelPath) {
    using Fill = CKivPixelInnerBevel::__CKivPixelFillInnerBevel;
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{20, 10}}) {  // the second leaves pixels unlit
        CKivObjImage light = SeededImage(w, h, 32, 3);
        Fill rows(&light);
        ASSERT_NE(FindRowPath(rows), nullptr);
        PerPixel<Fill> pixels(&light);
        EXPECT_EQ(Apply(pixels, SeededImage(37, 23, 24)), Apply(rows, SeededImage(37, 23, 24))) << w;
    }
}

TEST(EffectBevel, LightsTopLeftAndShadesBottomRight) {
    // Width 3 and the smallest blur, a 2 x 2 box over x - 1 ... x and y - 1 ... y.
    struct Case {
        int x, y, expected;
    };
    const Case cases[] = {
        {20, 20, 100},  // flat middle
        {1, 20, 160},   // left bevel
        {20, 1, 160},   // top bevel
        {38, 20, 70},   // half of the window in the right bevel: (100 + 100 + 40 + 40) / 4
        {39, 20, 40},   // right bevel
        {20, 39, 40},   // bottom bevel
    };
    // With a colour of 100 the resulting bytes are the light percentages themselves: 160 on the
    // lit sides, 40 on the shaded ones.
    CKivObjImage image = Plain(40, 40, {100, 100, 100, 255});
    CKivPixelInnerBevel bevel(3, 0);
    ASSERT_EQ(image.SinglePixelProcessProc(bevel, nullptr), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(At(image, c.x, c.y), (Bgra{c.expected, c.expected, c.expected, 255})) << c.x << "," << c.y;
    }
    CKivObjImage rgb = Plain(12, 12, {100, 100, 100, 0}, 24);
    // The same bevel object is used again with another size and depth, so nothing kept from the
    // first run may affect this one.
    ASSERT_EQ(rgb.SinglePixelProcessProc(bevel, nullptr), 1);
    EXPECT_EQ(At(rgb, 6, 6), (Bgra{100, 100, 100, -1}));
}

class CancelAtFirst : public CKivCommonProgress {
public:
    void SetProgress(float) override { Cancel(); }
};

TEST(EffectShadow, CancelFailsAndStepsClose) {
    CKivPixelAddShadow shadow{SHADOWDATA{}};
    CKivPixelInnerBevel bevel(3, 4);
    CKivInterfacePixelProcess* procs[] = {&shadow, &bevel};
    for (CKivInterfacePixelProcess* p : procs) {
        CKivObjImage image = Plain(12, 12, {1, 2, 3, 255});
        CancelAtFirst progress;
        EXPECT_EQ(image.SinglePixelProcessProc(*p, &progress), 0);
        EXPECT_EQ(progress.OpenSteps(), 0u);
    }
}

}  // namespace
