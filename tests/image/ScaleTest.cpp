// Stretching and resampling of the image object.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestSupport.h"

using namespace kivtest;

namespace {

// Row y is filled from seed + y, so two calls with the same arguments give equal images. The tests
// use the second one as the untouched input, since scaling changes the image in place.
CKivObjImage Noise(int w, int h, int bits, std::uint32_t seed = 3) {
    BITMAPINFOHEADER* dib = NewDib(w, h, bits);
    for (int y = 0; y < h; ++y) FillPattern(Row(dib, y, 0), static_cast<std::size_t>(w) * bits / 8, seed + y);
    return CKivObjImage(dib, 0);
}

// Seeded levels on an identity grey table.
CKivObjImage GreyNoise(int w, int h, std::uint32_t seed = 3) {
    BITMAPINFOHEADER* dib = NewDib(w, h, 8);
    // The colour table follows the 40-byte header. Its 256 entries of 4 bytes take 1024 bytes,
    // which is the row offset used below.
    auto* table = reinterpret_cast<RGBQUAD*>(Bytes(dib) + 40);
    // Index and grey level are the same number here, so an interpolated level is itself a valid
    // index.
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    for (int y = 0; y < h; ++y) FillPattern(Row(dib, y, 1024), static_cast<std::size_t>(w), seed + y);
    return CKivObjImage(dib, 0);
}

// Gives the stored bytes of a pixel. The table size comes from the image's own entry count,
// because a palette may be shorter than 256 entries and the rows start right after it.
const unsigned char* Px(const CKivObjImage& image, int x, int y) {
    const int tableBytes = image.ColorBits() <= 8 ? 4 * image.GetPaletteEntryCount() : 0;
    return Row(image.GetImageBits(), y, tableBytes) + static_cast<std::size_t>(x) * image.ColorBits() / 8;
}

class RecordingProgress : public CKivCommonProgress {
public:
    void SetProgress(float f) override {
        reports.push_back(f);
        // The size is at least 1 here, so the default of -1 can't match and nothing is cancelled.
        if (static_cast<int>(reports.size()) == cancelAt) Cancel();
    }
    std::vector<float> reports;
    int cancelAt = -1;
};

TEST(Stretch, PicksTheSourcePixelOfEachNewPosition) {
    struct Case {
        int w, h, bits, nw, nh;
    };
    const Case cases[] = {{2, 2, 32, 4, 4}, {5, 3, 24, 3, 7}, {7, 4, 8, 2, 9}, {3, 5, 16, 8, 2}};
    for (const auto& c : cases) {
        CKivObjImage image = Noise(c.w, c.h, c.bits);
        const CKivObjImage input = Noise(c.w, c.h, c.bits);
        if (c.bits == 8) FillPattern(reinterpret_cast<unsigned char*>(image.GetPalette()), 1024, 9);
        image.Stretch(c.nw, c.nh);
        ASSERT_EQ(image.Width(), c.nw);
        ASSERT_EQ(image.Height(), c.nh);
        ASSERT_EQ(image.ColorBits(), c.bits);
        const int bpp = c.bits / 8;
        // The source position is i * w / nw in integers, rounded down. Going from 5 to 3 columns
        // picks 0, 1 and 3; going from 2 to 4 picks 0, 0, 1, 1.
        for (int j = 0; j < c.nh; ++j)
            for (int i = 0; i < c.nw; ++i)
                EXPECT_EQ(std::memcmp(Px(image, i, j), Px(input, i * c.w / c.nw, j * c.h / c.nh), bpp), 0)
                    << c.w << "x" << c.h << " at " << i << "," << j;
    }
    CKivObjImage eight = Noise(3, 3, 8);
    FillPattern(reinterpret_cast<unsigned char*>(eight.GetPalette()), 1024, 9);
    // The table is copied out first, because Stretch may replace the storage that the palette
    // pointer refers to.
    std::vector<unsigned char> table(reinterpret_cast<unsigned char*>(eight.GetPalette()),
                                     reinterpret_cast<unsigned char*>(eight.GetPalette()) + 1024);
    eight.Stretch(5, 2);
    EXPECT_EQ(std::memcmp(eight.GetPalette(), table.data(), 1024), 0);
}

TEST(Stretch, IgnoresWhatItCannotScale) {
    struct Case {
        int bits, nw, nh;
    };
    // These are two depths below 8 bits, a zero width, a negative height and the size the image
    // already has. In all five the storage must stay the same block.
    const Case cases[] = {{4, 6, 6}, {1, 6, 6}, {24, 0, 6}, {24, 6, -1}, {24, 3, 3}};
    for (const auto& c : cases) {
        CKivObjImage image = Noise(3, 3, c.bits);
        const BITMAPINFOHEADER* before = image.GetImageBits();
        image.Stretch(c.nw, c.nh);
        EXPECT_EQ(image.GetImageBits(), before) << c.bits << " " << c.nw << "x" << c.nh;
    }
}

// Reference of the smooth stretch, from the column and row rules and the sampler.
std::vector<unsigned char> SmoothReference(const CKivObjImage& in, int nw, int nh) {
    const int w = in.Width(), h = in.Height(), bpp = in.ColorBits() / 8;
    std::vector<unsigned char> out;
    for (int j = 0; j < nh; ++j) {
        // With h = 4 and nh = 9, j = 3 gives 12 / 9: row 1 and a fraction of 3/9 towards row 2.
        int iy = j * h / nh, fyn = j * h % nh;
        // The last source row has no row below it, so the pair moves up by one and takes the
        // largest fraction. With h = 4 and nh = 9, j = 8 gives row 3, which becomes row 2 with
        // 8/9.
        if (iy >= h - 1) iy = h - 2, fyn = nh - 1;
        for (int i = 0; i < nw; ++i) {
            int ix = i * w / nw, fxn = i * w % nw;
            if (ix >= w - 1) ix = w - 2, fxn = nw - 1;
            unsigned char px[4];
            // An exact hit is copied without blending. The copy reads four bytes even at 24 bits,
            // which stays inside the row because ix is at most w - 2; only bpp bytes are kept.
            if (fxn == 0 && fyn == 0) {
                std::memcpy(px, Px(in, ix, iy), 4);
            } else {
                SampleBilinear(double(fxn) / nw, double(fyn) / nh, Px(in, ix, iy), Px(in, ix + 1, iy),
                               Px(in, ix, iy + 1), Px(in, ix + 1, iy + 1), bpp == 4, px);
            }
            out.insert(out.end(), px, px + bpp);
        }
    }
    return out;
}

// Collects the pixel bytes row by row and leaves out row padding, so that images can be compared
// as plain vectors.
std::vector<unsigned char> Pixels(const CKivObjImage& image) {
    std::vector<unsigned char> out;
    const int bpp = image.ColorBits() / 8;
    for (int j = 0; j < image.Height(); ++j)
        out.insert(out.end(), Px(image, 0, j), Px(image, 0, j) + image.Width() * bpp);
    return out;
}

TEST(StretchSmooth, BlendsTheFourNeighboursOfEachNewPixel) {
    struct Case {
        int w, h, bits, nw, nh;
    };
    // The last case keeps its width of 4, and still its last column is blended: the edge rule
    // turns column 3 into column 2 with a fraction of 3/4.
    const Case cases[] = {{5, 4, 24, 7, 9}, {6, 6, 32, 12, 12}, {9, 7, 32, 4, 3}, {4, 5, 24, 4, 11}};
    for (const auto& c : cases) {
        CKivObjImage image = Noise(c.w, c.h, c.bits);
        const CKivObjImage input = Noise(c.w, c.h, c.bits);
        ASSERT_EQ(image.Stretch_Smooth(c.nw, c.nh, nullptr), 1);
        ASSERT_EQ(image.Width(), c.nw);
        ASSERT_EQ(image.Height(), c.nh);
        EXPECT_EQ(Pixels(image), SmoothReference(input, c.nw, c.nh)) << c.w << "x" << c.h;
    }
}

TEST(StretchSmooth, EdgeCases) {
    // A single pixel is first widened by replication: the result is uniform.
    CKivObjImage one = ImageFromRows(1, 24, {{10, 20, 30}});
    ASSERT_EQ(one.Stretch_Smooth(3, 3, nullptr), 1);
    // The bytes 10, 20, 30 read back as 0x1E140A, with blue in the low byte.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(one.GetPixelData(i, j), 0x1E140Au);
    // Transparent neighbours blend to transparent white.
    CKivObjImage clear = ImageFromRows(2, 32, {{1, 2, 3, 0, 4, 5, 6, 0}, {7, 8, 9, 0, 1, 1, 1, 0}});
    ASSERT_EQ(clear.Stretch_Smooth(3, 3, nullptr), 1);
    // The centre falls 2/3 of the way between the source pixels in both directions, so it is
    // blended rather than copied, and the source colours leave no trace.
    EXPECT_EQ(clear.GetPixelData(1, 1), 0x00FFFFFFu);
    CKivObjImage eight(4, 4, 8);
    // Palette images are refused with 0, because blending their indices would not blend their
    // colours.
    EXPECT_EQ(eight.Stretch_Smooth(8, 8, nullptr), 0);
    CKivObjImage same = Noise(4, 4, 24);
    const BITMAPINFOHEADER* before = same.GetImageBits();
    // The present size counts as success but must not replace the storage, while a zero width is a
    // failure.
    EXPECT_EQ(same.Stretch_Smooth(4, 4, nullptr), 1);
    EXPECT_EQ(same.GetImageBits(), before);
    EXPECT_EQ(same.Stretch_Smooth(0, 4, nullptr), 0);
}

TEST(StretchSmooth, ReportsRowsAndStopsOnCancel) {
    CKivObjImage image = Noise(4, 4, 24);
    RecordingProgress progress;
    ASSERT_EQ(image.Stretch_Smooth(5, 3, &progress), 1);
    // The floats are compared exactly, so the reported hundredths must be the same float values as
    // these literals.
    EXPECT_EQ(progress.reports, (std::vector<float>{0.33f, 0.66f, 1.0f}));

    CKivObjImage cancelled = Noise(4, 4, 24);
    RecordingProgress stop;
    stop.cancelAt = 1;
    EXPECT_EQ(cancelled.Stretch_Smooth(6, 5, &stop), 0);
    // The image already has its new size when the cancel takes effect: the finished row stays and
    // the rest is zero.
    ASSERT_EQ(cancelled.Width(), 6);
    const std::vector<unsigned char> want = SmoothReference(Noise(4, 4, 24), 6, 5);
    const std::vector<unsigned char> got = Pixels(cancelled);
    // One row of the result is 6 pixels of 3 bytes, so 18 bytes must match a full run.
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 18, want.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + 18, got.end(), [](unsigned char b) { return b == 0; }));
}

// The area average as a direct transcription of its integer rules.
std::vector<unsigned char> AreaReference(const CKivObjImage& in, int nw, int nh) {
    const int w = in.Width(), h = in.Height();
    const float xs = float(w) / float(nw), ys = float(h) / float(nh);
    // The total weight of one new pixel, cut to an integer. The sums are divided by it, and that
    // division rounds down too.
    const long long D = static_cast<long long>(xs * 1000 * ys);
    std::vector<unsigned char> out(static_cast<std::size_t>(nw) * nh * 3, 0);
    // The extra column takes the spill to the right of the last new column, so cur[c + 1] stays in
    // range.
    std::vector<std::vector<long long>> cur(nw + 1, std::vector<long long>(3)), next = cur;
    auto emit = [&](int c, int r) {
        for (int k = 0; k < 3; ++k)
            out[(static_cast<std::size_t>(r) * nw + c) * 3 + k] = static_cast<unsigned char>(cur[c][k] / D);
    };
    float yb = ys - 1;
    int r = 0;
    for (int y = 0; y < h; ++y) {
        // xb marks where the current new column ends: source pixels with x below it fit in whole.
        // From 13 to 5 columns xs is 2.6 and xb starts at 1.6, so pixels 0 and 1 are whole and
        // pixel 2 is split.
        float xb = xs - 1;
        int c = 0;
        for (int x = 0; x < w; ++x) {
            for (int k = 0; k < 3; ++k) {
                const long long v = Px(in, x, y)[k];
                if (yb > y) {
                    if (xb > x) {
                        cur[c][k] += 1000 * v;
                    } else {
                        // The share that spills into the next column, in thousandths. In the 13 to
                        // 5 case pixel 2 gives f = 400, leaving 600 for the current column.
                        const int f = static_cast<int>((x - xb) * 1000);
                        cur[c][k] += (1000 - f) * v;
                        cur[c + 1][k] += f * v;
                    }
                } else {
                    // g is the share of this source row that belongs to the next new row, and hh
                    // is what remains for the current one.
                    const int g = static_cast<int>((y - yb) * 1000), hh = 1000 - g;
                    if (xb > x) {
                        cur[c][k] += hh * v;
                        next[c][k] += g * v;
                    } else {
                        const int f = static_cast<int>((x - xb) * 1000);
                        // Two shares in thousandths are multiplied here, so one factor of 1000 is
                        // divided out to keep the scale of the other sums. The order of
                        // multiplying and dividing decides the rounding.
                        cur[c][k] += v * hh * (1000 - f) / 1000;
                        next[c][k] += v * (1000 - f) * g / 1000;
                        cur[c + 1][k] += v * hh * f / 1000;
                        // This assigns instead of adding because it is the first value for that
                        // column of next, which still holds sums from an earlier row. Adding would
                        // mix them in.
                        next[c + 1][k] = v * g * f / 1000;
                    }
                }
            }
            // The new column is complete, and may only be emitted now that the split pixel has
            // been added. When x equals xb the pixel ends the column with a spill of 0.
            if (xb <= x) {
                if (yb <= y) emit(c, r);
                ++c;
                xb += xs;
            }
        }
        if (yb <= y) {
            // Float rounding can leave xb just above the last x, so the last column was not closed
            // in the loop and is written here.
            if (c < nw) emit(c, r);
            std::swap(cur, next);
            // Only column 0 needs clearing, as the others are overwritten by the assignment at the
            // corner pixels.
            next[0] = {0, 0, 0};
            ++r;
            yb += ys;
        }
    }
    // The same rounding can keep yb above the last source row; the last new row is then still in
    // cur and is written here.
    if (r < nh)
        for (int c = 0; c < nw; ++c) emit(c, r);
    return out;
}

TEST(Resample, AreaAverageFollowsItsIntegerRules) {
    struct Case {
        int w, h, nw, nh;
    };
    const Case cases[] = {{4, 4, 2, 2},     {13, 11, 5, 4},   {17, 9, 6, 7},    {7, 7, 3, 2},
                          {101, 37, 10, 9}, {9, 31, 8, 3},    {15, 15, 14, 14}, {64, 301, 3, 2},
                          {333, 7, 2, 6},   {200, 150, 7, 5}, {12, 10, 3, 4},   {6, 1400, 4, 2}};
    for (const auto& c : cases) {
        CKivObjImage image = Noise(c.w, c.h, 24, c.w);
        const CKivObjImage input = Noise(c.w, c.h, 24, c.w);
        // Mode 0 averages areas when a 24-bit image shrinks in both directions, which holds for
        // all the cases above.
        ASSERT_TRUE(image.Resample(c.nw, c.nh, 0, nullptr));
        ASSERT_EQ(image.Width(), c.nw);
        ASSERT_EQ(image.Height(), c.nh);
        EXPECT_EQ(Pixels(image), AreaReference(input, c.nw, c.nh)) << c.w << "x" << c.h << " to " << c.nw;
    }
    // Each new pixel of a halved image is the mean of its 2 x 2 block (D = 4000).
    CKivObjImage quad = ImageFromRows(4, 24,
                                      {{0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12},
                                       {4, 4, 4, 8, 8, 8, 12, 12, 12, 16, 16, 16},
                                       {1, 2, 3, 1, 2, 3, 9, 9, 9, 9, 9, 9},
                                       {1, 2, 3, 1, 2, 3, 9, 9, 9, 9, 9, 9}});
    ASSERT_TRUE(quad.Resample(2, 2, 0, nullptr));
    // The first block sums to 0 + 4 + 4 + 8 = 16, so 16 * 1000 / 4000 gives 4.
    EXPECT_EQ(Pixels(quad), (std::vector<unsigned char>{4, 4, 4, 12, 12, 12, 1, 2, 3, 9, 9, 9}));
}

TEST(Resample, NearestAndBilinearFollowTheScaledPosition) {
    // Mode 1 repeats each pixel of a doubled row.
    CKivObjImage row = ImageFromRows(3, 24, {{1, 2, 3, 4, 5, 6, 7, 8, 9}});
    ASSERT_TRUE(row.Resample(6, 1, 1, nullptr));
    EXPECT_EQ(Pixels(row),
              (std::vector<unsigned char>{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7, 8, 9, 7, 8, 9}));
    // Mode 0 when not shrinking both ways: interpolation in floats.
    struct Case {
        int w, h, bits, nw, nh;
    };
    // Grey levels interpolate as one channel and stay levels of the grey table.
    const Case cases[] = {
        {5, 4, 24, 9, 7}, {6, 5, 32, 4, 8}, {5, 3, 24, 3, 3}, {5, 4, 8, 9, 7}, {7, 6, 8, 3, 4}};
    for (const auto& c : cases) {
        auto make = [&c] { return c.bits == 8 ? GreyNoise(c.w, c.h) : Noise(c.w, c.h, c.bits); };
        CKivObjImage image = make();
        const CKivObjImage input = make();
        const int channels = c.bits == 8 ? 1 : 3;
        // The 7 x 6 grey image shrinks both ways and is still interpolated, unlike the 24-bit
        // images of the area test. The other cases keep or enlarge at least one side.
        ASSERT_TRUE(image.Resample(c.nw, c.nh, 0, nullptr));
        const float xs = float(c.w) / float(c.nw), ys = float(c.h) / float(c.nh);
        for (int j = 0; j < c.nh; ++j) {
            for (int i = 0; i < c.nw; ++i) {
                const int a = int(j * ys), b = int(i * xs);
                const float fy = j * ys - a, fx = i * xs - b;
                // Past the last row or column the neighbour is the edge pixel itself. From 5 to 9
                // columns, i = 8 lands at 4.44, so both columns are 4.
                const int x1 = std::min(c.w - 1, b + 1), y1 = std::min(c.h - 1, a + 1);
                for (int k = 0; k < channels; ++k) {
                    // Blends down the two columns first and then across. The other order could
                    // round differently in floats and break the exact comparison.
                    const float left = Px(input, b, a)[k] + (Px(input, b, y1)[k] - Px(input, b, a)[k]) * fy;
                    const float right =
                        Px(input, x1, a)[k] + (Px(input, x1, y1)[k] - Px(input, x1, a)[k]) * fy;
                    EXPECT_EQ(Px(image, i, j)[k], int(left + (right - left) * fx)) << i << "," << j;
                }
                if (c.bits == 32) {
                    // The source has noise in its fourth byte, but the result must hold 0 there.
                    EXPECT_EQ(Px(image, i, j)[3], 0);
                }
            }
        }
    }
}

TEST(Resample, BSplineKeepsUniformColourAndLeavesAlphaZero) {
    BITMAPINFOHEADER* dib = NewDib(5, 4, 32);
    // The bytes are 40, 80, 120 and an alpha of 255, hence the 40 * (k + 1) expected below.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) std::memcpy(Row(dib, y, 0) + 4 * x, "\x28\x50\x78\xFF", 4);
    CKivObjImage image(dib, 0);
    CKivObjImage out;
    ASSERT_TRUE(image.Resample(9, 3, 2, &out));
    // With a separate target the source must keep its size.
    EXPECT_EQ(image.Width(), 5);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 9; ++i) {
            const unsigned char* p = Px(out, i, j);
            // The weights sum to 1 up to float rounding, which truncation may take below.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], 40 * (k + 1), 1) << i << "," << j;
            EXPECT_EQ(p[3], 0);
        }
    }
}

TEST(Resample, BSplineWeighsSixteenNeighbours) {
    struct Case {
        int bits, nw, nh;
    };
    // The 2 x 2 case shrinks both ways and must still use the spline, since the area average
    // belongs to mode 0.
    for (const Case c : {Case{24, 4, 7}, Case{32, 4, 7}, Case{32, 13, 3}, Case{24, 2, 2}}) {
        CKivObjImage image = Noise(6, 5, c.bits);
        const CKivObjImage input = Noise(6, 5, c.bits);
        ASSERT_TRUE(image.Resample(c.nw, c.nh, 2, nullptr));
        // The cubic B-spline weight, built from cubes that are 0 for negative input. R(0) is (8 -
        // 4) / 6, about 0.667, and R(1) and R(-1) are 1/6, so the three sum to 1.
        auto R = [](float t) {
            auto P = [](float u) { return u > 0 ? u * u * u : 0.0f; };
            // Beyond 2 the four terms no longer cancel, so the weight is set to 0 explicitly: at t
            // = 3 they would give -1/6. Below -2 the cubes are all 0 anyway.
            return t > 2 ? 0.0f : (P(t + 2) - 4 * P(t + 1) + 6 * P(t) - 4 * P(t - 1)) * 0.16666667f;
        };
        const float xs = 6.0f / c.nw, ys = 5.0f / c.nh;
        for (int j = 0; j < c.nh; ++j) {
            for (int i = 0; i < c.nw; ++i) {
                // The half pixel shift makes the first position -0.5, so floor is needed: a cast
                // to int would give 0 instead of -1. Row -1 with offsets -1 to 2 then clamps to
                // rows 0, 0, 0, 1.
                const float y = j * ys - 0.5f, x = i * xs - 0.5f;
                const float yi = std::floor(y), xi = std::floor(x), dy = y - yi, dx = x - xi;
                float sum[3] = {};
                for (int m = -1; m <= 2; ++m)
                    for (int n = -1; n <= 2; ++n)
                        for (int k = 0; k < 3; ++k)
                            sum[k] +=
                                R(m - dy) * R(dx - n) *
                                Px(input, std::clamp(int(xi) + n, 0, 5), std::clamp(int(yi) + m, 0, 4))[k];
                // The sum is cut to an integer first and then limited to the byte range.
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(Px(image, i, j)[k], std::clamp(int(sum[k]), 0, 255))
                        << c.bits << " " << i << "," << j;
            }
        }
    }
}

TEST(Resample, SizeRules) {
    CKivObjImage image = Noise(4, 3, 24);
    const BITMAPINFOHEADER* before = image.GetImageBits();
    // Without a target the same size is a success that leaves the storage alone.
    EXPECT_TRUE(image.Resample(4, 3, 0, nullptr));
    EXPECT_EQ(image.GetImageBits(), before);
    CKivObjImage copy;
    // With a target the same size gives a plain copy in its own storage, even in mode 2, which
    // would otherwise smooth the pixels.
    EXPECT_TRUE(image.Resample(4, 3, 2, &copy));
    EXPECT_EQ(Pixels(copy), Pixels(image));
    EXPECT_NE(copy.GetImageBits(), before);
    // Sizes of zero or below are refused in modes 0 and 1, with or without a target, and the
    // source stays as it was.
    EXPECT_FALSE(image.Resample(0, 3, 0, nullptr));
    EXPECT_FALSE(image.Resample(4, 0, 1, &copy));
    EXPECT_FALSE(image.Resample(-4, 3, 1, nullptr));
    EXPECT_EQ(image.GetImageBits(), before);
    CKivObjImage empty;
    EXPECT_FALSE(empty.Resample(2, 2, 0, nullptr));
}

TEST(Resample, PaletteImagesKeepTheirTable) {
    // The table has only three entries, so the pixel rows start 12 bytes after the header rather
    // than 1024.
    BITMAPINFOHEADER* dib = NewDib(4, 2, 8, 3);
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(Bytes(dib) + 40);
    table[0] = {0, 0, 0, 0};
    table[1] = {200, 100, 50, 0};
    table[2] = {255, 255, 255, 0};
    const int tableBytes = 12;
    // The length is given explicitly because the rows contain zero bytes, which would end a string
    // copy.
    std::memcpy(Row(dib, 0, tableBytes), "\x00\x01\x02\x01", 4);
    std::memcpy(Row(dib, 1, tableBytes), "\x02\x02\x01\x00", 4);
    CKivObjImage image(dib, 0);
    CKivObjImage out;
    ASSERT_TRUE(image.Resample(8, 4, 1, &out));
    EXPECT_EQ(out.GetPaletteEntryCount(), 3);
    EXPECT_EQ(std::memcmp(out.GetPalette(), table, 12), 0);
    // Doubling both sides maps (i, j) to (i / 2, j / 2). The indices are copied as they are, since
    // a mean of indices 0 and 2 would be 1, an unrelated colour.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 8; ++i) EXPECT_EQ(out.GetPixelIndex(i, j), image.GetPixelIndex(i / 2, j / 2));
}

}  // namespace
