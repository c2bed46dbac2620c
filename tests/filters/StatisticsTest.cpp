// Levels, automatic stretches, colour balance and the measuring processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "PixelGrid.h"

using namespace kivtest;

namespace {

// A width x 1 image (24 or 32 bits) whose pixels are given as {blue, green, red[, alpha]}.
CKivObjImage Strip(int bits, const std::vector<std::vector<unsigned char>>& pixels) {
    // The pixels are laid end to end into one row, and the image width is the number of pixels.
    // Each inner list therefore has to hold bits / 8 bytes, three for 24 bits and four for 32, or
    // later pixels shift out of place.
    std::vector<unsigned char> row;
    for (const auto& p : pixels) row.insert(row.end(), p.begin(), p.end());
    return ImageFromRows(static_cast<int>(pixels.size()), bits, {row});
}

std::vector<unsigned char> PixelAt(CKivObjImage& image, int x, int y = 0) {
    // Row is given a colour table of 0 bytes, so this suits 24 and 32 bits but not a palette
    // image. The returned vector is 3 or 4 bytes long, and a comparison has to list the alpha byte
    // for 32 bits.
    const int step = image.ColorBits() / 8;
    const unsigned char* p = Row(image.GetImageBits(), y, 0) + x * step;
    return std::vector<unsigned char>(p, p + step);
}

// A grey 24-bit image with `count[i]` pixels of level `level[i]`.
CKivObjImage GreyLevels(const std::vector<std::pair<int, int>>& levelCounts, int width) {
    // The levels are laid out in list order, so a pixel's index follows from the counts before it.
    // The height is a whole-number division: the counts should add up to a multiple of the width,
    // as the pixels of an incomplete last row are dropped.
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
    struct Case {
        int low, high, in, out;
    };
    // The ramp is (in - low) / (high - low) * 255, rounded and held to 0 ... 255. With 200 and
    // 100, level 150 gives -50 / -100 * 255 = 127.5, so 128, and level 250 gives a negative value,
    // so 0. For -5 and 300, limits left unclamped would turn 128 into 111, while clamped to 0 and
    // 255 they keep it at 128.
    const Case cases[] = {
        {0, 255, 0, 0},       {0, 255, 77, 77},     {0, 255, 255, 255},  // identity
        {100, 100, 100, 0},   {100, 100, 101, 255},                      // a step at 100
        {200, 100, 150, 128}, {200, 100, 100, 255}, {200, 100, 250, 0},  // inverted ramp
        {-5, 300, 128, 128},                                             // limits clamped first
    };
    for (const auto& c : cases) {
        // The tested level sits in blue and red, the two selected channels. Green 9 and alpha 77
        // must come through unchanged, which shows that the channel mask is respected.
        CKivObjImage image =
            Strip(32, {{static_cast<unsigned char>(c.in), 9, static_cast<unsigned char>(c.in), 77}});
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
    // Taken from below, level 5 clips 3 of 1000 pixels, 0.3 points short of 0.6 %. Adding level 10
    // would clip 23, which is 1.7 points over, so the low limit becomes 10. The counts are
    // symmetric, so the high limit becomes 200 in the same way.
    CKivPixelColorLevel levels(true, 0, 255, CHANNEL_RGB);
    ASSERT_EQ(image.SinglePixelProcessProc(levels, nullptr), 1);
    for (IMAGE_CHANNEL c : {CHANNEL_RED, CHANNEL_GREEN, CHANNEL_BLUE}) {
        EXPECT_EQ(levels.GetLow(c), 10);
        EXPECT_EQ(levels.GetHigh(c), 200);
    }
    // (100 - 10) / 190 * 255 = 120.8; 5 and 250 fall outside the limits.
    const int out[] = {0, 0, 121, 255, 255};
    // Each index is the first pixel of one run of levels: 3, 3 + 20 = 23, 23 + 954 = 977 and 977 +
    // 20 = 997. With rows of 100 pixels, index 977 is x 77, y 9.
    const int at[] = {0, 3, 23, 977, 997};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(PixelAt(image, at[i] % 100, at[i] / 100)[1], out[i]) << i;

    // With a single level both limits meet at 90 and the ramp has no width. It becomes a step,
    // where 90 itself maps to (90 - 90) * 255 = 0. Red and blue are not selected and stay at 90.
    CKivObjImage flat = GreyLevels({{90, 12}}, 4);
    CKivPixelColorLevel onFlat(true, 0, 255, CHANNEL_GREEN);
    ASSERT_EQ(flat.SinglePixelProcessProc(onFlat, nullptr), 1);
    EXPECT_EQ(onFlat.GetLow(CHANNEL_GREEN), 90);
    EXPECT_EQ(onFlat.GetHigh(CHANNEL_GREEN), 90);
    EXPECT_EQ(PixelAt(flat, 2, 1), (std::vector<unsigned char>{90, 0, 90}));
}

// Low and high of one channel: the levels at which the clipped share, taken from
// either end, comes closest to 0.6 %.
std::pair<int, int> ReferenceAutoLimits(const Pixels& in, int channel) {
    std::vector<long long> h(256, 0);
    // Starting at the channel's byte offset and stepping by the pixel size visits that one
    // channel; offsets 0, 1 and 2 are blue, green and red.
    for (std::size_t i = channel; i < in.bytes.size(); i += in.bpp) ++h[in.bytes[i]];
    const double n = static_cast<double>(in.width) * in.height, t = 0.006;
    int low = 0, high = 255;
    long long acc = 0;
    // The walk ends as soon as taking in the next level would move the clipped share further from
    // t, and that next level becomes the limit. The comparison is strict, so empty levels, which
    // leave the share as it is, are passed over. Stopping at 254 keeps h[i + 1] inside the table.
    // If nothing ends the walk, as when all pixels are 0, low stays 0.
    for (int i = 0; i < 255; ++i) {
        acc += h[i];
        if (std::fabs((acc + h[i + 1]) / n - t) > std::fabs(acc / n - t)) {
            low = i + 1;
            break;
        }
    }
    // The sum starts afresh for the walk down from 255, so the two ends are clipped independently,
    // each with its own share of about 0.6 %.
    acc = 0;
    for (int k = 255; k >= 1; --k) {
        acc += h[k];
        if (std::fabs((acc + h[k - 1]) / n - t) > std::fabs(acc / n - t)) {
            high = k - 1;
            break;
        }
    }
    return {low, high};
}

TEST(ColorLevel, AutomaticLimitsMatchTheReferenceOnRandomImages) {
    struct Case {
        int bits;
        IMAGE_CHANNEL channels;
        unsigned seed;
    };
    const Case cases[] = {
        {24, CHANNEL_RGB, 3}, {32, CHANNEL_GREEN, 4}, {32, IMAGE_CHANNEL(CHANNEL_RED | CHANNEL_BLUE), 5}};
    for (const auto& c : cases) {
        Pixels in = RandomPixels(40, 30, c.bits, c.seed);
        // Skewed channels: green squeezed into 60 ... 187, red mostly dark.
        for (std::size_t i = 0; i < in.bytes.size(); i += in.bpp) {
            // Halving and shifting leaves empty levels at both ends of green, so its limits must
            // move inwards. Squaring red crowds it towards 0, for example 128 becomes 64, so its
            // low and high ends are populated very differently.
            in.bytes[i + 1] = static_cast<unsigned char>(60 + in.bytes[i + 1] / 2);
            in.bytes[i + 2] = static_cast<unsigned char>(in.bytes[i + 2] * in.bytes[i + 2] / 255);
        }
        CKivObjImage image = ToImage(in);
        // The limits 17 and 99 are decoys: with the automatic flag set, the limits read back below
        // must come from the histogram instead.
        CKivPixelColorLevel levels(true, 17, 99, c.channels);
        ASSERT_EQ(image.SinglePixelProcessProc(levels, nullptr), 1);
        Pixels expected = in;
        const IMAGE_CHANNEL names[3] = {CHANNEL_BLUE, CHANNEL_GREEN, CHANNEL_RED};
        for (int ch = 0; ch < 3; ++ch) {
            // Limits are checked for all three channels, including those outside the mask, because
            // the process measures them too. The mask decides only whether the bytes of a channel
            // are remapped.
            const auto [low, high] = ReferenceAutoLimits(in, ch);
            EXPECT_EQ(levels.GetLow(names[ch]), low) << ch;
            EXPECT_EQ(levels.GetHigh(names[ch]), high) << ch;
            if (!(c.channels & names[ch])) continue;
            for (std::size_t i = ch; i < expected.bytes.size(); i += in.bpp) {
                const int v = in.bytes[i];
                const double mapped =
                    low == high ? double(v - low) * 255 : double(v - low) / (high - low) * 255;
                // Levels outside the limits map below 0 or above 255, so the clamp has to come
                // before the narrowing to a byte, which would otherwise wrap them.
                expected.bytes[i] =
                    static_cast<unsigned char>(std::clamp<double>(std::round(mapped), 0, 255));
            }
        }
        EXPECT_EQ(FromImage(image).bytes, expected.bytes) << c.seed;
    }
}

TEST(AutoContrast, MatchesReferenceStretchOnRandomImages) {
    Pixels in = RandomPixels(13, 9, 32, 6);
    for (std::size_t i = 0; i < in.bytes.size(); i += 4) {
        in.bytes[i] = static_cast<unsigned char>(30 + in.bytes[i] % 101);  // blue in 30 ... 130
        in.bytes[i + 1] = 77;                                              // green constant
    }
    CKivObjImage image = ToImage(in);
    CKivPixelAutoContrast contrast;
    ASSERT_EQ(image.SinglePixelProcessProc(contrast, nullptr), 1);
    // Starting from a copy of the input keeps alpha in the expected bytes. It also keeps the
    // constant green channel, because lo < hi is false there and the stretch, which would divide
    // by zero, is skipped.
    Pixels expected = in;
    for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (std::size_t i = c; i < in.bytes.size(); i += 4)
            lo = std::min<int>(lo, in.bytes[i]), hi = std::max<int>(hi, in.bytes[i]);
        for (std::size_t i = c; i < in.bytes.size() && lo < hi; i += 4)
            expected.bytes[i] = static_cast<unsigned char>((in.bytes[i] - lo) * 255 / (hi - lo));
    }
    EXPECT_EQ(FromImage(image).bytes, expected.bytes);
}

TEST(AutoContrast, StretchesEachChannelOverItsOwnRange) {
    // Blue spans 50 ... 100, so 75 gives 25 * 255 / 50 = 127.5, cut to 127. Green has no range and
    // stays 7, and red already spans 0 ... 255 and keeps its values.
    CKivObjImage image = Strip(24, {{50, 7, 0}, {75, 7, 255}, {100, 7, 128}});
    CKivPixelAutoContrast contrast;
    ASSERT_EQ(image.SinglePixelProcessProc(contrast, nullptr), 1);
    EXPECT_EQ(PixelAt(image, 0), (std::vector<unsigned char>{0, 7, 0}));
    EXPECT_EQ(PixelAt(image, 1), (std::vector<unsigned char>{127, 7, 255}));
    EXPECT_EQ(PixelAt(image, 2), (std::vector<unsigned char>{255, 7, 128}));
}

TEST(AutoColorEnhance, StretchesChromaticValueAndKeepsGrey) {
    // Grey pixels have no chromatic part, so their chromatic values are all 0 and there is no
    // range to stretch.
    CKivObjImage grey = Strip(24, {{0, 0, 0}, {90, 90, 90}, {255, 255, 255}});
    CKivPixelAutoColorEnhance onGrey;
    ASSERT_EQ(grey.SinglePixelProcessProc(onGrey, nullptr), 1);
    EXPECT_EQ(PixelAt(grey, 1), (std::vector<unsigned char>{90, 90, 90}));

    // Chromatic values 1.0 and 127/255: the strongest keeps its colour, the weakest
    // has its chroma stretched to nothing.
    CKivObjImage image = Strip(32, {{0, 0, 255, 40}, {128, 128, 255, 41}});
    // The second pixel inverts to 127, 127, 0. Its value 127/255 is the smallest, so it is
    // stretched to 0, and inverting back gives white. The first has value 1, which the stretch
    // maps to 1 again. Both alpha bytes stay.
    CKivPixelAutoColorEnhance enhance;
    ASSERT_EQ(image.SinglePixelProcessProc(enhance, nullptr), 1);
    EXPECT_EQ(PixelAt(image, 0), (std::vector<unsigned char>{0, 0, 255, 40}));
    EXPECT_EQ(PixelAt(image, 1), (std::vector<unsigned char>{255, 255, 255, 41}));
}

// Value, saturation and hue of the chromatic part, as fractions.
void ReferenceHsv(int b, int g, int r, double& h, double& s, double& v) {
    const int mx = std::max({b, g, r}), mn = std::min({b, g, r});
    v = mx / 255.0;
    h = s = 0;
    // Equal parts have no hue, and leaving here with h and s at 0 also avoids dividing by a zero
    // spread, or by a zero maximum for black.
    if (mx == mn) return;
    s = double(mx - mn) / mx;
    const double d = (mx - mn) / 255.0;
    // Where two parts share the maximum, red is preferred, then green. With red on top and blue
    // above green the result is negative: blue 255, green 0, red 255 gives -1, so h is -1/6 and
    // wraps to 5/6 below.
    const double sextants = r == mx   ? (g - b) / 255.0 / d
                            : g == mx ? (b - r) / 255.0 / d + 2
                                      : (r - g) / 255.0 / d + 4;
    h = sextants / 6;
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
}

// Blue, green, red bytes of a colour given by hue, saturation and value.
std::vector<int> ReferenceRgb(double h, double s, double v) {
    double rgb[3] = {v, v, v};
    // A saturation below 2^-23 counts as grey, and the three parts keep the plain value v.
    if (s >= 1.0 / (1 << 23)) {
        // A hue of exactly 1 is the same as 0. Without this case h6 would be 6, one past the last
        // row of the table, and the colour would come out black.
        const double h6 = h == 1 ? 0 : 6 * h, f = h6 - std::trunc(h6);
        const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        const int i = static_cast<int>(h6);
        for (int c = 0; c < 3; ++c) rgb[c] = i >= 0 && i < 6 ? table[i][c] : 0;
    }
    // The conversion cuts instead of rounding, so 0.5 gives 127. The expected bytes are compared
    // exactly, which makes this choice matter.
    auto byte = [](double x) { return std::clamp(static_cast<int>(x * 255), 0, 255); };
    return {byte(rgb[2]), byte(rgb[1]), byte(rgb[0])};
}

TEST(AutoColorEnhance, MatchesReferenceValueStretchOnRandomImages) {
    for (int bits : {24, 32}) {
        Pixels in = RandomPixels(12, 8, bits, 40 + bits);
        // Pale colours, so that the chromatic values span only part of 0 ... 1.
        for (std::size_t i = 0; i < in.bytes.size(); ++i)
            if (bits == 24 || i % 4 != 3) in.bytes[i] = static_cast<unsigned char>(100 + in.bytes[i] % 120);
        CKivObjImage image = ToImage(in);
        CKivPixelAutoColorEnhance enhance;
        ASSERT_EQ(image.SinglePixelProcessProc(enhance, nullptr), 1);
        // Splits a pixel into its inverted grey part k and the colour left above it. Taking k out
        // brings the smallest part to 0, so s is 1 for any coloured pixel and 0 for a grey one;
        // the variation lies in h and v.
        auto chroma = [&](std::size_t i, int& k, double& h, double& s, double& v) {
            const unsigned char* p = &in.bytes[i];
            k = std::min({255 - p[0], 255 - p[1], 255 - p[2]});
            ReferenceHsv(255 - p[0] - k, 255 - p[1] - k, 255 - p[2] - k, h, s, v);
        };
        // The range has to be known for the whole image before any pixel can be stretched, hence
        // two passes over the same input.
        double vMax = 0, vMin = 1;
        for (std::size_t i = 0; i < in.bytes.size(); i += in.bpp) {
            int k;
            double h, s, v;
            chroma(i, k, h, s, v);
            vMax = std::max(vMax, v), vMin = std::min(vMin, v);
        }
        // The stretch below divides by vMax - vMin, so the random colours must really give two
        // different values.
        ASSERT_LT(vMin, vMax);
        Pixels expected = in;
        for (std::size_t i = 0; i < in.bytes.size(); i += in.bpp) {
            int k;
            double h, s, v;
            chroma(i, k, h, s, v);
            const std::vector<int> c = ReferenceRgb(h, s, (v - vMin) / (vMax - vMin));
            // The grey part goes back on after the stretch and the sum may pass 255. A stretched
            // part of 200 on a k of 100 makes 300, which is held at byte 0 instead of wrapping.
            for (int ch = 0; ch < 3; ++ch)
                expected.bytes[i + ch] = static_cast<unsigned char>(c[ch] + k < 256 ? 255 - (c[ch] + k) : 0);
        }
        EXPECT_EQ(FromImage(image).bytes, expected.bytes) << bits;
    }
}

TEST(ColorBalance, MovesOnlyTheChosenRegionAlongItsCurve) {
    // Amounts of zero must leave the pixel alone whichever region is chosen; the three levels lie
    // near the dark end, the middle and the bright end.
    for (TONE_REGION region : {TONE_SHADOWS, TONE_MIDTONES, TONE_HIGHLIGHTS}) {
        CKivObjImage image = Strip(24, {{3, 127, 250}});
        CKivPixelColorBalance none(false, region, 0, 0, 0);
        ASSERT_EQ(image.SinglePixelProcessProc(none, nullptr), 1);
        EXPECT_EQ(PixelAt(image, 0), (std::vector<unsigned char>{3, 127, 250})) << region;
    }
    // Midtone curve 0.667 * (1 - ((i - 127) / 127)^2): full weight at 127, none at 0.
    struct Case {
        unsigned char in, red;
    };
    // At 127 the curve gives 0.667 * 30 = 20.01, cut to 20, so red becomes 147. At 64 it gives
    // about 0.503 * 30 = 15.09, so 79. At 255 the curve is slightly negative, but -0.3 is cut to
    // 0. Blue and green have no amount and keep the input level.
    const Case cases[] = {{0, 0}, {127, 147}, {255, 255}, {64, 79}};
    for (const auto& c : cases) {
        CKivObjImage image = Strip(24, {{c.in, c.in, c.in}});
        CKivPixelColorBalance balance(false, TONE_MIDTONES, 30, 0, 0);
        ASSERT_EQ(image.SinglePixelProcessProc(balance, nullptr), 1);
        EXPECT_EQ(PixelAt(image, 0), (std::vector<unsigned char>{c.in, c.in, c.red})) << int(c.in);
    }
}

// The level table of one channel with the amounts of the shadows, midtones and
// highlights: each region moves the level by its curve times its amount.
std::vector<int> ReferenceBalanceTable(const int amounts[3]) {
    // This curve rises from 0.075 at 0 to about 1.016 at 255. Called with 255 - n it is mirrored
    // and weighs the dark levels most.
    auto hi = [](double i) { return 1.075 - 1 / (i * 0.0625 + 1); };
    auto mid = [](double i) { return 0.667 * (1 - ((i - 127) / 127) * ((i - 127) / 127)); };
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i) {
        double n = i;
        // The regions apply in sequence, each reading its curve at the level the one before left
        // behind. An amount of 0 moves nothing, so a table with one non-zero amount shows that
        // region alone.
        for (int region = 0; region < 3; ++region) {
            const int a = amounts[region];
            double curve;
            if (region == 0)
                curve = a > 0 ? mid(n) : hi(255 - n);
            else if (region == 1)
                curve = mid(n);
            else
                curve = a > 0 ? hi(n) : mid(n);
            // Working in double lets INT_MAX and INT_MIN be multiplied without overflow before the
            // clamp. The sign of the curve decides the end: mid(255) is about -0.0105, so a
            // midtone amount of INT_MAX sends level 255 to 0, while level 254, where mid is 0,
            // stays.
            n = std::clamp(n + std::trunc(curve * a), 0.0, 255.0);
        }
        table[i] = static_cast<int>(n);
    }
    return table;
}

// Every level of every channel against the reference tables, with and without the
// lightness of the original pixel put back. Amounts far beyond any slider move the
// levels to the ends instead of overflowing.
TEST(ColorBalance, MatchesReferenceTablesForEveryLevel) {
    struct Case {
        TONE_REGION region;
        int cyanRed, magentaGreen, yellowBlue;
    };
    const Case cases[] = {
        {TONE_SHADOWS, 30, -20, 100},
        {TONE_MIDTONES, -100, 55, -1},
        {TONE_HIGHLIGHTS, 70, -45, 0},
        {TONE_SHADOWS, -60, 1, -100},
        {TONE_HIGHLIGHTS, INT_MAX, INT_MIN, -7},
        {TONE_MIDTONES, INT_MIN, INT_MAX, 3},
    };
    std::vector<unsigned char> row;
    for (int i = 0; i < 256; ++i) {
        // Each channel passes through all 256 levels in a different order: 37 is odd, so i * 37
        // modulo 256 repeats no value, and the exclusive-or only reorders the alpha levels.
        row.insert(row.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                               static_cast<unsigned char>(i * 37), static_cast<unsigned char>(i ^ 0x5A)});
    }
    for (const auto& c : cases) {
        std::vector<int> tables[3];  // blue, green, red
        // The constructor takes the amounts as red, green, blue, while pixels and tables run blue,
        // green, red, so the order is turned round here.
        const int channelAmounts[3] = {c.yellowBlue, c.magentaGreen, c.cyanRed};
        for (int ch = 0; ch < 3; ++ch) {
            int amounts[3] = {0, 0, 0};
            // Using the region as an index relies on shadows, midtones and highlights being 0, 1
            // and 2, the order in which ReferenceBalanceTable applies them.
            amounts[c.region] = channelAmounts[ch];
            tables[ch] = ReferenceBalanceTable(amounts);
        }
        for (bool preserve : {false, true}) {
            CKivObjImage image = ImageFromRows(256, 32, {row});
            CKivPixelColorBalance balance(preserve, c.region, c.cyanRed, c.magentaGreen, c.yellowBlue);
            ASSERT_EQ(image.SinglePixelProcessProc(balance, nullptr), 1);
            const unsigned char* out = Row(image.GetImageBits(), 0, 0);
            for (int i = 0; i < 256; ++i) {
                const unsigned char* in = &row[4 * i];
                unsigned char want[4] = {static_cast<unsigned char>(tables[0][in[0]]),
                                         static_cast<unsigned char>(tables[1][in[1]]),
                                         static_cast<unsigned char>(tables[2][in[2]]), in[3]};
                if (preserve) {
                    double H, L, S;
                    RgbToHsl(want, H, L, S);
                    // Hue and saturation come from the balanced colour, but the lightness is that
                    // of the input pixel, the mean of its largest and smallest part. An input of
                    // 40, 127, 200 gives 240 / 2 / 255, about 0.47.
                    L = (std::max({in[0], in[1], in[2]}) + std::min({in[0], in[1], in[2]})) * 0.5 / 255;
                    const RGBQUAD q = HslToRgb(H, L, S);
                    want[0] = q.rgbBlue, want[1] = q.rgbGreen, want[2] = q.rgbRed;
                }
                ASSERT_TRUE(std::equal(want, want + 4, out + 4 * i))
                    << "region " << c.region << " amounts " << c.cyanRed << "," << c.magentaGreen << ","
                    << c.yellowBlue << " preserve " << preserve << " level " << i;
            }
        }
    }
}

TEST(ColorBalance, PreservedLuminosityKeepsTheLightnessOfThePixel) {
    for (const std::vector<unsigned char>& in :
         {std::vector<unsigned char>{127, 127, 127}, {40, 127, 200}, {200, 90, 60}}) {
        CKivObjImage image = Strip(24, {in});
        CKivPixelColorBalance balance(true, TONE_MIDTONES, 40, -30, 0);
        ASSERT_EQ(image.SinglePixelProcessProc(balance, nullptr), 1);
        const std::vector<unsigned char> out = PixelAt(image, 0);
        // The largest plus the smallest part is twice the lightness in byte units, so comparing
        // sums avoids halves. The tolerance of 2 leaves room for the return to whole bytes, and
        // the inequality below ensures that the balance did change the colour.
        const int before = *std::max_element(in.begin(), in.end()) + *std::min_element(in.begin(), in.end());
        const int after =
            *std::max_element(out.begin(), out.end()) + *std::min_element(out.begin(), out.end());
        EXPECT_NEAR(after, before, 2) << int(in[0]);
        EXPECT_NE(out, in) << int(in[0]);
    }
}

TEST(ColorsCount, CountsDistinctColoursAcrossRuns) {
    // Two of the four pixels are equal and a third differs from them in one byte, so three colours
    // are distinct.
    CKivObjImage image = ImageFromRows(2, 24, {{1, 2, 3, 1, 2, 3}, {1, 2, 4, 0, 0, 0}});
    CKivPixelColorsCount count;
    ASSERT_EQ(image.SinglePixelProcessProc(count, nullptr), 1);
    EXPECT_EQ(count.GetColorsNumber(), 3u);
    ASSERT_EQ(image.SinglePixelProcessProc(count, nullptr), 1);
    // The total adds up over runs of the same object: the second run counts the same three colours
    // again, giving 3 + 3. A count for one image needs a fresh object.
    EXPECT_EQ(count.GetColorsNumber(), 6u);
}

TEST(GetKeyColor, FindsTheSmallestUnusedColour) {
    struct Case {
        std::vector<unsigned char> row;
        RGBQUAD key;
    };
    // Candidates count up with blue as the lowest byte, so once black and blue 1 are used, the
    // next key is blue 2. In the first row black is free and is found at once.
    const Case cases[] = {
        {{9, 9, 9, 255, 255, 255}, {0, 0, 0, 0}}, {{0, 0, 0, 1, 0, 0}, {2, 0, 0, 0}},  // keys 0 and 1 taken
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
    // Just the alpha bytes at (1, 2) and (3, 0) are set, and an alpha of 1 must count as much as
    // 255. Right and bottom are exclusive: the last column 3 gives 4 and the last row 2 gives 3.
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
    // The combined bits are 0 exactly when all four edges are 0, the answer for an image with no
    // visible pixel.
    EXPECT_EQ(z.left | z.top | z.right | z.bottom, 0);
    // A 24-bit image has no alpha to measure, so the run must report failure instead of an empty
    // rectangle.
    CKivObjImage rgb(5, 4, 24);
    EXPECT_EQ(rgb.SinglePixelProcessProc(none, nullptr), 0);
}

}  // namespace
