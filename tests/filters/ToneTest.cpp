// Tone-curve and colour-adjust filters.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <climits>
#include <utility>

#include "FilterSupport.h"

using namespace kivtest;

namespace {

// A 256 x 1 32-bit image whose pixel i is (i, i, i, 77).
CKivObjImage Ramp() {
    BITMAPINFOHEADER* h = NewDib(256, 1, 32);
    // One pixel for each level lets a single pass read back a whole tone curve: after filtering,
    // pixel i holds the curve's value at level i.
    for (int i = 0; i < 256; ++i) {
        unsigned char* p = PixelAt(h, i, 0);
        p[0] = p[1] = p[2] = static_cast<unsigned char>(i);
        // The alpha of 77 is a marker: a colour curve that wrongly touched the fourth byte would
        // turn it into something else.
        p[3] = 77;
    }
    return CKivObjImage(h, 0);
}

// Arguments come in memory order, blue first, so expected byte lists can be compared with the
// filter's output position by position.
CKivObjImage OnePixel(unsigned char b, unsigned char g, unsigned char r, unsigned char a = 255) {
    return ImageFromRows(1, 32, {{b, g, r, a}});
}

// Runs each filter over the ramp and checks the curve it yields, either at all 256 levels through
// a formula or at chosen levels where rounding and limiting show.
TEST(ToneLookupTables, MapLevelsAsTheirCurves) {
    using Make = std::function<std::unique_ptr<CKivPixelLUTRoutine>()>;
    struct Case {
        const char* name;
        // Building is put off until the case runs, and the filter comes back through its base
        // class, so one loop can drive filters with different constructor arguments.
        Make make;
        std::function<int(int)> identityOr;  // the whole curve, when it is simple
        // Pairs of input level and wanted output, left empty when identityOr already covers the
        // whole curve.
        std::vector<std::pair<int, int>> spots;
    };
    const auto id = [](int i) { return i; };
    // Brightness 200 doubles a level: 127 gives 254, 128 would give 256 and stops at 255. Contrast
    // 150 scales the distance from 128: 200 is 72 above, 72*1.5 = 108, giving 236. Gamma 2 takes a
    // square root: 255*sqrt(64/255) = 127.7, rounded to 128. Posterize 4 has steps of 85 and picks
    // the nearest: 42/85 = 0.49 goes to 0, 43/85 = 0.51 to 85. Solarize 300 acts like 255, so only
    // the top level is inverted.
    const Case cases[] = {
        {"brightness 100", [] { return std::make_unique<CKivPixelBrightness>(100, CHANNEL_RGB); }, id, {}},
        {"brightness -20",
         [] { return std::make_unique<CKivPixelBrightness>(-20, CHANNEL_RGB); },
         [](int) { return 0; },
         {}},
        {"brightness 200",
         [] { return std::make_unique<CKivPixelBrightness>(200, CHANNEL_RGB); },
         nullptr,
         {{0, 0}, {100, 200}, {127, 254}, {128, 255}, {255, 255}}},
        {"contrast 100", [] { return std::make_unique<CKivPixelContrast>(100, CHANNEL_RGB); }, id, {}},
        {"contrast 0",
         [] { return std::make_unique<CKivPixelContrast>(0, CHANNEL_RGB); },
         [](int) { return 128; },
         {}},
        {"contrast 150",
         [] { return std::make_unique<CKivPixelContrast>(150, CHANNEL_RGB); },
         nullptr,
         {{0, 0}, {127, 127}, {100, 86}, {200, 236}, {255, 255}}},  // -28*1.5 = -42: toward zero
        {"gamma 1", [] { return std::make_unique<CKivPixelGamma>(1.0, CHANNEL_RGB); }, id, {}},
        {"gamma 2",
         [] { return std::make_unique<CKivPixelGamma>(2.0, CHANNEL_RGB); },
         nullptr,
         {{0, 0}, {64, 128}, {255, 255}}},
        {"gamma 0.5",
         [] { return std::make_unique<CKivPixelGamma>(0.5, CHANNEL_RGB); },
         nullptr,
         {{128, 64}, {255, 255}}},
        {"gamma 0",
         [] { return std::make_unique<CKivPixelGamma>(0.0, CHANNEL_RGB); },
         [](int) { return 0; },
         {}},
        {"gamma -1",
         [] { return std::make_unique<CKivPixelGamma>(-1.0, CHANNEL_RGB); },
         [](int) { return 0; },
         {}},
        {"gamma tiny",
         [] { return std::make_unique<CKivPixelGamma>(1e-4, CHANNEL_RGB); },
         nullptr,
         {{0, 0}, {254, 0}, {255, 255}}},
        {"invert",
         [] { return std::make_unique<CKivPixelInvert>(CHANNEL_RGB); },
         [](int i) { return 255 - i; },
         {}},
        {"posterize 256", [] { return std::make_unique<CKivPixelPosterize>(256, CHANNEL_RGB); }, id, {}},
        {"posterize 1",
         [] { return std::make_unique<CKivPixelPosterize>(1, CHANNEL_RGB); },
         [](int i) { return i < 128 ? 0 : 255; },
         {}},
        {"posterize 4",
         [] { return std::make_unique<CKivPixelPosterize>(4, CHANNEL_RGB); },
         nullptr,
         {{42, 0}, {43, 85}, {127, 85}, {128, 170}, {213, 255}}},
        {"solarize 128",
         [] { return std::make_unique<CKivPixelSolarize>(128, CHANNEL_RGB); },
         [](int i) { return i >= 128 ? 255 - i : i; },
         {}},
        {"solarize 300",
         [] { return std::make_unique<CKivPixelSolarize>(300, CHANNEL_RGB); },
         [](int i) { return i == 255 ? 0 : i; },
         {}},
    };
    for (const auto& c : cases) {
        auto p = c.make();
        const std::vector<unsigned char> out = Apply(*p, Ramp());
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(out[4 * i + 3], 77) << c.name;
            // An empty std::function tests false, so cases built with nullptr skip the formula.
            // ASSERT ends the test at the first wrong level instead of reporting up to 256 of
            // them.
            if (c.identityOr) {
                ASSERT_EQ(out[4 * i], c.identityOr(i)) << c.name << " level " << i;
            }
            // Grey input and CHANNEL_RGB mean the three colour bytes must stay equal, so checking
            // the curve on the first byte is enough for all three.
            EXPECT_EQ(out[4 * i], out[4 * i + 1]);
            EXPECT_EQ(out[4 * i], out[4 * i + 2]);
        }
        for (const auto& [in, want] : c.spots) EXPECT_EQ(out[4 * in], want) << c.name << " level " << in;
    }
}

// Inverting makes a touched channel easy to tell from an untouched one, as none of 10, 20 and 30
// is its own inverse: they become 245, 235 and 225.
TEST(ToneLookupTables, ChangeOnlyTheChosenChannels) {
    // The channel set is an int because joining enum flags with | gives an int; it is cast back to
    // IMAGE_CHANNEL when the filter is built.
    struct Case {
        int channels;
        bool blue, green, red;
    };
    // The flags after the channel set are in blue, green, red order. The last row picks no channel
    // and expects the pixel back unchanged.
    const Case cases[] = {{CHANNEL_GREEN, false, true, false},
                          {CHANNEL_RED | CHANNEL_BLUE, true, false, true},
                          {CHANNEL_RGB, true, true, true},
                          {0, false, false, false}};
    for (const auto& c : cases) {
        CKivPixelInvert invert(static_cast<IMAGE_CHANNEL>(c.channels));
        const auto out = Apply(invert, OnePixel(10, 20, 30, 40));
        // Alpha stays 40 in all four cases, CHANNEL_RGB included.
        EXPECT_EQ(out, (std::vector<unsigned char>{static_cast<unsigned char>(c.blue ? 245 : 10),
                                                   static_cast<unsigned char>(c.green ? 235 : 20),
                                                   static_cast<unsigned char>(c.red ? 225 : 30), 40}));
    }
}

// A subclass that replaces the per-pixel method must not be bypassed by the faster row path of its
// base class, or its own code would never run. The test checks that the row path is withheld from
// the subclass and that both routes still give the same bytes.
TEST(ToneLookupTables, HostSubclassOverridingProcessPixelIsDrivenPerPixel) {
    CKivPixelBrightness library(150, CHANNEL_RGB);
    PerPixel<CKivPixelBrightness> host(150, CHANNEL_RGB);
    EXPECT_NE(FindRowPath(library), nullptr);
    EXPECT_EQ(FindRowPath(host), nullptr);
    CKivObjImage a = SeededImage(5, 3, 24), b = SeededImage(5, 3, 24);
    ASSERT_EQ(a.SinglePixelProcessProc(library, nullptr), 1);
    ASSERT_EQ(b.SinglePixelProcessProc(host, nullptr), 1);
    // One call for each pixel of the 5 x 3 image; a lower count would mean some pixels went round
    // the override.
    EXPECT_EQ(host.calls, 15);
    EXPECT_EQ(PixelBytes(a), PixelBytes(b));
}

TEST(ToneAdjustRGB, AddsOffsetsLimitedToTheByte) {
    // The constructor takes red, green, blue while the pixel is listed blue first. So blue 200 -
    // 300 stops at 0, green stays 100 and red 10 + 300 stops at 255.
    CKivPixelAdjustRGB adjust(300, 0, -300);
    EXPECT_EQ(Apply(adjust, OnePixel(200, 100, 10, 9)), (std::vector<unsigned char>{0, 100, 255, 9}));
    CKivPixelAdjustRGB small(-5, 7, 3);
    EXPECT_EQ(Apply(small, OnePixel(1, 250, 3, 9)), (std::vector<unsigned char>{4, 255, 0, 9}));
    // Adding INT_MAX to red 3 directly would overflow an int, so the limit has to hold for extreme
    // offsets too: red ends at 255, green at 0.
    CKivPixelAdjustRGB extreme(INT_MAX, INT_MIN, 0);
    EXPECT_EQ(Apply(extreme, OnePixel(1, 2, 3, 9)), (std::vector<unsigned char>{1, 0, 255, 9}));
}

TEST(ToneAdjustRange, StretchesAlphaAndRefusesPercentsOutsideTheOpenRange) {
    // At 50 percent alpha is doubled and limited: 100 gives 200, 128 would give 256 and becomes
    // 255, 7 gives 14. The colour bytes are left alone.
    CKivPixelAdjustRange half(50);
    const auto out = Apply(half, ImageFromRows(3, 32, {{1, 2, 3, 100, 1, 2, 3, 128, 1, 2, 3, 7}}));
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 2, 3, 200, 1, 2, 3, 255, 1, 2, 3, 14}));
    // Both ends, 0 and 100, are refused along with values beyond them. The refusal shows up as a 0
    // from the processing call, not at construction.
    for (int percent : {0, -5, 100, 150}) {
        CKivPixelAdjustRange refused(percent);
        CKivObjImage image = OnePixel(1, 2, 3, 4);
        EXPECT_EQ(image.SinglePixelProcessProc(refused, nullptr), 0) << percent;
    }
    // A 24-bit image has no alpha byte to stretch, so even an accepted percent returns 0.
    CKivObjImage rgb(2, 2, 24);
    EXPECT_EQ(rgb.SinglePixelProcessProc(half, nullptr), 0);
}

TEST(ToneHsl, ConvertsPrimaryColoursBothWays) {
    struct Case {
        unsigned char b, g, r;
        double H, L, S;
    };
    // Hue runs from 0 to 1 round the colour circle, with green at 1/3 and blue at 2/3. For the
    // last colour it is (green - blue) / (largest - smallest) / 6 = 100/255/6, about 0.065.
    const Case cases[] = {
        {0, 0, 255, 0.0, 0.5, 1.0},       {0, 255, 0, 1.0 / 3, 0.5, 1.0},
        {255, 0, 0, 2.0 / 3, 0.5, 1.0},   {255, 255, 0, 0.5, 0.5, 1.0},
        {255, 0, 255, 5.0 / 6, 0.5, 1.0}, {0, 0, 0, 0.0, 0.0, 0.0},
        {255, 255, 255, 0.0, 1.0, 0.0},   {0, 100, 255, 100.0 / 255 / 6, 0.5, 1.0},
    };
    for (const auto& c : cases) {
        const unsigned char pixel[3] = {c.b, c.g, c.r};
        // Starting at -1 exposes an output that is never written, since black and red expect zeros
        // here.
        double H = -1, L = -1, S = -1;
        RgbToHsl(pixel, H, L, S);
        EXPECT_NEAR(H, c.H, 1e-9);
        EXPECT_NEAR(L, c.L, 1e-9);
        EXPECT_NEAR(S, c.S, 1e-9);
        const RGBQUAD back = HslToRgb(c.H, c.L, c.S);
        if (c.g == 100) continue;  // truncation may lose one level off the primaries
        EXPECT_EQ(back.rgbBlue, c.b);
        EXPECT_EQ(back.rgbGreen, c.g);
        EXPECT_EQ(back.rgbRed, c.r);
        EXPECT_EQ(back.rgbReserved, 255);
    }
}

TEST(ToneHueSaturation, ScalesHueAndSaturation) {
    struct Case {
        int hue, saturation;
        std::vector<unsigned char> in, want;
    };
    // Both settings are percentages. Hue 50 turns blue's 2/3 into 1/3, which is green. Saturation
    // 0 leaves only lightness: 0.5 * 255 = 127.5, cut to 127.
    const Case cases[] = {
        {100, 0, {0, 100, 255, 9}, {127, 127, 127, 9}},  // grey at lightness 0.5
        {-3, 0, {0, 0, 0, 9}, {0, 0, 0, 9}},
        {50, 100, {255, 0, 0, 9}, {0, 255, 0, 9}},  // blue's hue halved is green
        {100, 100, {255, 0, 0, 9}, {255, 0, 0, 9}},
    };
    for (const auto& c : cases) {
        CKivPixelHueSaturation hs(c.hue, c.saturation);
        EXPECT_EQ(Apply(hs, ImageFromRows(1, 32, {c.in})), c.want) << c.hue << "/" << c.saturation;
    }
}

TEST(ToneHueSaturation, RowPathGivesThePerPixelBytesForEveryChannelPair) {
    // Every (largest, smallest) pair of channel levels in all six channel orders, the
    // middle level cycling through the smallest, the largest and one in between; some
    // colours repeat up to three times in a row.
    std::vector<unsigned char> bytes;
    // A fixed start value and wrapping 32-bit unsigned arithmetic give the same colours on every
    // run, so a mismatch can be repeated.
    std::uint32_t seed = 3;
    for (int mx = 0; mx < 256; ++mx)
        for (int mn = 0; mn <= mx; ++mn)
            for (int order = 0; order < 6; ++order) {
                seed = seed * 1664525u + 1013904223u;
                const int pick = (mx + mn + order) % 3;
                // The + 1 lets the in-between level reach mx and keeps the divisor from being 0
                // when mx equals mn.
                const int mid = pick == 0   ? mn
                                : pick == 1 ? mx
                                            : mn + static_cast<int>((seed >> 8) % (mx - mn + 1));
                const int v[3] = {mx, mid, mn};
                static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                                  {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
                // The top four bits give 0 to 15, the remainder 0 to 2, and the <= makes that one
                // to three copies. Repeats matter because a row path may treat equal neighbours
                // specially.
                for (int repeat = 0; repeat <= static_cast<int>(seed >> 28) % 3; ++repeat) {
                    for (int c = 0; c < 3; ++c)
                        bytes.push_back(static_cast<unsigned char>(v[kOrders[order][c]]));
                    bytes.push_back(9);
                }
            }
    // The extra row takes the pixels left over after the last full row of 1024; the resize then
    // fills the remainder with zero bytes.
    const int width = 1024, height = static_cast<int>(bytes.size() / 4 / width) + 1;
    bytes.resize(4u * width * height, 0);
    struct Case {
        int hue, saturation;
    };
    const Case cases[] = {{80, 120}, {100, 100},  {0, 100}, {100, 0},
                          {250, 40}, {1000, 300}, {37, 1},  {INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        CKivPixelHueSaturation fast(c.hue, c.saturation);
        PerPixel<CKivPixelHueSaturation> slow(c.hue, c.saturation);
        // Without a row path both images would be processed pixel by pixel and the comparison
        // would prove nothing.
        ASSERT_NE(FindRowPath(fast), nullptr);
        CKivObjImage a(NewDib(width, height, 32), 0), b(NewDib(width, height, 32), 0);
        // Copying through GetBits row by row keeps the test independent of how rows are ordered in
        // memory; both images get the same source bytes.
        for (int y = 0; y < height; ++y) {
            std::memcpy(a.GetBits(y), &bytes[4u * width * y], 4u * width);
            std::memcpy(b.GetBits(y), &bytes[4u * width * y], 4u * width);
        }
        ASSERT_EQ(a.SinglePixelProcessProc(fast, nullptr), 1);
        ASSERT_EQ(b.SinglePixelProcessProc(slow, nullptr), 1);
        EXPECT_EQ(PixelBytes(a), PixelBytes(b)) << c.hue << "/" << c.saturation;
    }
}

TEST(ToneColorTone, GreyToneGivesSquaredLuminance) {
    CKivPixelColorTone tone(RGBQUAD{128, 128, 128, 0});
    const auto out = Apply(tone, Ramp());
    // The wanted value is a whole-number division: level 100 gives 10000/255 = 39, and level 255
    // stays 255.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(out[4 * i], i * i / 255) << i;
        ASSERT_EQ(out[4 * i + 2], i * i / 255) << i;
    }
    // A red tone keeps only red, at the level's own lightness and the tone's saturation.
    CKivPixelColorTone red(RGBQUAD{0, 0, 255, 0});
    // White has lightness 1, where hue and saturation no longer show, so the red tone leaves it
    // white.
    const auto tinted = Apply(red, OnePixel(255, 255, 255, 3));
    EXPECT_EQ(tinted, (std::vector<unsigned char>{255, 255, 255, 3}));
}

TEST(ToneThreshold, SplitsAtTheLevel) {
    struct Case {
        int level;
        unsigned char grey;
        unsigned char want;
    };
    // The level itself counts as dark: 128 gives 0 and 129 gives 255. Levels outside the byte act
    // as the nearest end: with 300 even 255 is dark, and with -4 level 0 stays dark, which a plain
    // 0 > -4 would not give.
    const Case cases[] = {{128, 128, 0}, {128, 129, 255}, {300, 255, 0}, {-4, 1, 255}, {-4, 0, 0}};
    for (const auto& c : cases) {
        CKivPixelThreshold t(c.level);
        EXPECT_EQ(Apply(t, OnePixel(c.grey, c.grey, c.grey, 5)),
                  (std::vector<unsigned char>{c.want, c.want, c.want, 5}))
            << c.level << " " << int{c.grey};
    }
}

}  // namespace
