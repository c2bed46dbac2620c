// Levels, automatic stretches, colour balance and the measuring processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TestSupport.h"

using namespace kivtest;

namespace {

// A width x 1 image (24 or 32 bits) whose pixels are given as {blue, green, red[, alpha]}.
CKivObjImage Strip(int bits, const std::vector<std::vector<unsigned char>>& pixels) {
    std::vector<unsigned char> row;
    for (const auto& p : pixels) row.insert(row.end(), p.begin(), p.end());
    return ImageFromRows(static_cast<int>(pixels.size()), bits, {row});
}

std::vector<unsigned char> PixelAt(CKivObjImage& image, int x, int y = 0) {
    const int step = image.ColorBits() / 8;
    const unsigned char* p = Row(image.GetImageBits(), y, 0) + x * step;
    return std::vector<unsigned char>(p, p + step);
}

// A grey 24-bit image with `count[i]` pixels of level `level[i]`.
CKivObjImage GreyLevels(const std::vector<std::pair<int, int>>& levelCounts, int width) {
    std::vector<unsigned char> levels;
    for (auto [level, count] : levelCounts) levels.insert(levels.end(), count, level);
    const int height = static_cast<int>(levels.size()) / width;
    BITMAPINFOHEADER* h = NewDib(width, height, 24);
    for (int i = 0; i < width * height; ++i) {
        unsigned char* p = Row(h, i / width, 0) + 3 * (i % width);
        p[0] = p[1] = p[2] = levels[i];
    }
    return CKivObjImage(h, 0);
}

TEST(ColorLevel, ManualLimitsMapThroughTheRoundedRamp) {
    struct Case { int low, high, in, out; };
    const Case cases[] = {
        {0, 255, 0, 0},     {0, 255, 77, 77},    {0, 255, 255, 255},  // identity
        {100, 100, 100, 0}, {100, 100, 101, 255},                     // a step at 100
        {200, 100, 150, 128}, {200, 100, 100, 255}, {200, 100, 250, 0},  // inverted ramp
        {-5, 300, 128, 128},                                          // limits clamped first
    };
    for (const auto& c : cases) {
        CKivObjImage image = Strip(32, {{static_cast<unsigned char>(c.in), 9, static_cast<unsigned char>(c.in), 77}});
        CKivPixelColorLevel levels(false, c.low, c.high, IMAGE_CHANNEL(CHANNEL_RED | CHANNEL_BLUE));
        ASSERT_EQ(image.SinglePixelProcessProc(levels, nullptr), 1);
        const std::vector<unsigned char> expected = {static_cast<unsigned char>(c.out), 9,
                                                     static_cast<unsigned char>(c.out), 77};
        EXPECT_EQ(PixelAt(image, 0), expected) << c.low << ".." << c.high << " at " << c.in;
    }
}

TEST(ColorLevel, AutomaticLimitsClipAboutSixTenthsOfAPercent) {
    // 1000 pixels: 0.3 % at the extremes is clipped, the 2 % shoulders are kept.
    CKivObjImage image = GreyLevels({{5, 3}, {10, 20}, {100, 954}, {200, 20}, {250, 3}}, 100);
    CKivPixelColorLevel levels(true, 0, 255, CHANNEL_RGB);
    ASSERT_EQ(image.SinglePixelProcessProc(levels, nullptr), 1);
    for (IMAGE_CHANNEL c : {CHANNEL_RED, CHANNEL_GREEN, CHANNEL_BLUE}) {
        EXPECT_EQ(levels.GetLow(c), 10);
        EXPECT_EQ(levels.GetHigh(c), 200);
    }
    // (100 - 10) / 190 * 255 = 120.8; 5 and 250 fall outside the limits.
    const int out[] = {0, 0, 121, 255, 255};
    const int at[] = {0, 3, 23, 977, 997};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(PixelAt(image, at[i] % 100, at[i] / 100)[1], out[i]) << i;

    CKivObjImage flat = GreyLevels({{90, 12}}, 4);
    CKivPixelColorLevel onFlat(true, 0, 255, CHANNEL_GREEN);
    ASSERT_EQ(flat.SinglePixelProcessProc(onFlat, nullptr), 1);
    EXPECT_EQ(onFlat.GetLow(CHANNEL_GREEN), 90);
    EXPECT_EQ(onFlat.GetHigh(CHANNEL_GREEN), 90);
    EXPECT_EQ(PixelAt(flat, 2, 1), (std::vector<unsigned char>{90, 0, 90}));
}

TEST(AutoContrast, StretchesEachChannelOverItsOwnRange) {
    CKivObjImage image = Strip(24, {{50, 7, 0}, {75, 7, 255}, {100, 7, 128}});
    CKivPixelAutoContrast contrast;
    ASSERT_EQ(image.SinglePixelProcessProc(contrast, nullptr), 1);
    EXPECT_EQ(PixelAt(image, 0), (std::vector<unsigned char>{0, 7, 0}));
    EXPECT_EQ(PixelAt(image, 1), (std::vector<unsigned char>{127, 7, 255}));
    EXPECT_EQ(PixelAt(image, 2), (std::vector<unsigned char>{255, 7, 128}));
}

TEST(AutoColorEnhance, StretchesChromaticValueAndKeepsGrey) {
    CKivObjImage grey = Strip(24, {{0, 0, 0}, {90, 90, 90}, {255, 255, 255}});
    CKivPixelAutoColorEnhance onGrey;
    ASSERT_EQ(grey.SinglePixelProcessProc(onGrey, nullptr), 1);
    EXPECT_EQ(PixelAt(grey, 1), (std::vector<unsigned char>{90, 90, 90}));

    // Chromatic values 1.0 and 127/255: the strongest keeps its colour, the weakest
    // has its chroma stretched to nothing.
    CKivObjImage image = Strip(32, {{0, 0, 255, 40}, {128, 128, 255, 41}});
    CKivPixelAutoColorEnhance enhance;
    ASSERT_EQ(image.SinglePixelProcessProc(enhance, nullptr), 1);
    EXPECT_EQ(PixelAt(image, 0), (std::vector<unsigned char>{0, 0, 255, 40}));
    EXPECT_EQ(PixelAt(image, 1), (std::vector<unsigned char>{255, 255, 255, 41}));
}

TEST(ColorBalance, MovesOnlyTheChosenRegionAlongItsCurve) {
    for (TONE_REGION region : {TONE_SHADOWS, TONE_MIDTONES, TONE_HIGHLIGHTS}) {
        CKivObjImage image = Strip(24, {{3, 127, 250}});
        CKivPixelColorBalance none(false, region, 0, 0, 0);
        ASSERT_EQ(image.SinglePixelProcessProc(none, nullptr), 1);
        EXPECT_EQ(PixelAt(image, 0), (std::vector<unsigned char>{3, 127, 250})) << region;
    }
    // Midtone curve 0.667 * (1 - ((i - 127) / 127)^2): full weight at 127, none at 0.
    struct Case { unsigned char in, red; };
    const Case cases[] = {{0, 0}, {127, 147}, {255, 255}, {64, 79}};
    for (const auto& c : cases) {
        CKivObjImage image = Strip(24, {{c.in, c.in, c.in}});
        CKivPixelColorBalance balance(false, TONE_MIDTONES, 30, 0, 0);
        ASSERT_EQ(image.SinglePixelProcessProc(balance, nullptr), 1);
        EXPECT_EQ(PixelAt(image, 0), (std::vector<unsigned char>{c.in, c.in, c.red})) << int(c.in);
    }
}

TEST(ColorBalance, PreservedLuminosityKeepsTheLightnessOfThePixel) {
    for (const std::vector<unsigned char>& in :
         {std::vector<unsigned char>{127, 127, 127}, {40, 127, 200}, {200, 90, 60}}) {
        CKivObjImage image = Strip(24, {in});
        CKivPixelColorBalance balance(true, TONE_MIDTONES, 40, -30, 0);
        ASSERT_EQ(image.SinglePixelProcessProc(balance, nullptr), 1);
        const std::vector<unsigned char> out = PixelAt(image, 0);
        const int before = *std::max_element(in.begin(), in.end()) + *std::min_element(in.begin(), in.end());
        const int after = *std::max_element(out.begin(), out.end()) + *std::min_element(out.begin(), out.end());
        EXPECT_NEAR(after, before, 2) << int(in[0]);
        EXPECT_NE(out, in) << int(in[0]);
    }
}

TEST(ColorsCount, CountsDistinctColoursAcrossRuns) {
    CKivObjImage image = ImageFromRows(2, 24, {{1, 2, 3, 1, 2, 3}, {1, 2, 4, 0, 0, 0}});
    CKivPixelColorsCount count;
    ASSERT_EQ(image.SinglePixelProcessProc(count, nullptr), 1);
    EXPECT_EQ(count.GetColorsNumber(), 3u);
    ASSERT_EQ(image.SinglePixelProcessProc(count, nullptr), 1);
    EXPECT_EQ(count.GetColorsNumber(), 6u);
}

TEST(GetKeyColor, FindsTheSmallestUnusedColour) {
    struct Case { std::vector<unsigned char> row; RGBQUAD key; };
    const Case cases[] = {
        {{9, 9, 9, 255, 255, 255}, {0, 0, 0, 0}},
        {{0, 0, 0, 1, 0, 0}, {2, 0, 0, 0}},  // keys 0 and 1 taken
    };
    for (const auto& c : cases) {
        CKivObjImage image = ImageFromRows(2, 24, {c.row});
        CKivPixelGetKeyColor key;
        ASSERT_EQ(image.SinglePixelProcessProc(key, nullptr), 1);
        ASSERT_TRUE(key.IsFind());
        const RGBQUAD got = key.GetKeyColor();
        EXPECT_EQ(got.rgbBlue, c.key.rgbBlue);
        EXPECT_EQ(got.rgbGreen, c.key.rgbGreen);
        EXPECT_EQ(got.rgbRed, c.key.rgbRed);
    }
}

TEST(GetOptimizedRect, BoundsPixelsWithNonZeroAlpha) {
    BITMAPINFOHEADER* h = NewDib(5, 4, 32);
    Row(h, 2, 0)[4 * 1 + 3] = 1;
    Row(h, 0, 0)[4 * 3 + 3] = 255;
    CKivObjImage image(h, 0);
    CKivPixelGetOptimizedRect rect;
    ASSERT_EQ(image.SinglePixelProcessProc(rect, nullptr), 1);
    const RECT r = rect.GetRect();
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 3);

    CKivObjImage clear(5, 4, 32);
    CKivPixelGetOptimizedRect none;
    ASSERT_EQ(clear.SinglePixelProcessProc(none, nullptr), 1);
    const RECT z = none.GetRect();
    EXPECT_EQ(z.left | z.top | z.right | z.bottom, 0);
    CKivObjImage rgb(5, 4, 24);
    EXPECT_EQ(rgb.SinglePixelProcessProc(none, nullptr), 0);
}

}  // namespace
