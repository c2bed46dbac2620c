// Box, motion, spin and zoom blurs against brute-force references.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "PixelGrid.h"

using namespace kivtest;

namespace {

// Alpha-weighted average of the n x n box whose top-left cell is (x - n/2, y - n/2);
// cells outside are the edge pixel (replicate) or zero.
Pixels ReferenceBox(const Pixels& in, int n, bool replicate) {
    // Starts as a copy, so a pixel whose window has no alpha at all keeps its colour.
    Pixels out = in;
    const bool alpha = in.bpp == 4;
    const unsigned char zero[4] = {0, 0, 0, 0};
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            long long s[4] = {0, 0, 0, 0};
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    // An even box reaches one cell further to the left and top: for n = 4 it
                    // covers x - 2 ... x + 1.
                    const int cx = x - n / 2 + i, cy = y - n / 2 + j;
                    const bool inside = cx >= 0 && cy >= 0 && cx < in.width && cy < in.height;
                    // Replication hands coordinates outside the image to At and relies on it to
                    // return the nearest edge pixel.
                    const unsigned char* p = inside || replicate ? in.At(cx, cy) : zero;
                    // At 24 bits the cells outside count as opaque black and darken the border. At
                    // 32 bits they have alpha 0, so the colour stays and alpha drops.
                    const int a = alpha ? p[3] : 255;
                    for (int c = 0; c < 3; ++c) s[c] += p[c] * a;
                    s[3] += a;
                }
            }
            unsigned char* o = &out.bytes[(static_cast<std::size_t>(y) * in.width + x) * in.bpp];
            if (s[3] != 0) {
                for (int c = 0; c < 3; ++c) o[c] = static_cast<unsigned char>(s[c] / s[3]);
            }
            // Divides by the whole box, cells outside included. The sums are 64 bits wide because
            // 200 * 200 * 255 * 255 = 2601000000 is beyond an int.
            if (alpha) o[3] = static_cast<unsigned char>(s[3] / (static_cast<long long>(n) * n));
        }
    }
    return out;
}

TEST(BlurBox, MatchesReferenceAverage) {
    struct Case {
        int size, used;
    };
    // Sizes below 2 become 2. Size 200 makes the box far wider than the image, so most of its
    // cells lie outside.
    const Case cases[] = {{0, 2}, {1, 2}, {3, 3}, {4, 4}, {5, 5}, {31, 31}, {200, 200}};
    for (const auto& c : cases) {
        for (int bits : {24, 32}) {
            for (bool replicate : {true, false}) {
                CKivPixelBlurBox box(c.size, replicate);
                EXPECT_EQ(box.GetSize(), c.used);
                // The second run goes through the widened copy kept from the first.
                for (int run = 0; run < 2; ++run) {
                    // The reference visits n * n cells for every pixel, so the largest box gets a
                    // smaller image.
                    Pixels in = RandomPixels(c.size > 100 ? 5 : 9, c.size > 100 ? 4 : 7, bits,
                                             17 + c.size + 100 * run);
                    // Run 0: some transparent pixels. Run 1: opaque but for one pixel, so
                    // that windows of opaque pixels only and mixed ones meet.
                    for (std::size_t i = 3; bits == 32 && run == 1 && i < in.bytes.size(); i += 4)
                        in.bytes[i] = 255;
                    if (bits == 32) in.bytes[3] = 0;
                    if (bits == 32 && run == 0) in.bytes[7] = 0;
                    CKivObjImage image = ToImage(in);
                    ASSERT_EQ(image.SinglePixelProcessProc(box, nullptr), 1);
                    EXPECT_EQ(FromImage(image).bytes, ReferenceBox(in, c.used, replicate).bytes)
                        << "size " << c.size << " bits " << bits << " replicate " << replicate << " run "
                        << run;
                }
            }
        }
    }
}

TEST(BlurBox, UniformOpaqueImageAndZeroBorder) {
    BITMAPINFOHEADER* h = NewDib(6, 5, 32);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x)
            std::copy_n(std::vector<unsigned char>{10, 20, 30, 255}.data(), 4, Row(h, y, 0) + 4 * x);
    }
    CKivObjImage image(h, 0);
    // The copy is blurred first, so the original serves as the reference and then as the input of
    // the second filter.
    CKivObjImage same(image);
    CKivPixelBlurBox replicate(3, true);
    ASSERT_EQ(same.SinglePixelProcessProc(replicate, nullptr), 1);
    EXPECT_EQ(FromImage(same).bytes, FromImage(image).bytes);

    CKivPixelBlurBox zero(3, false);
    ASSERT_EQ(image.SinglePixelProcessProc(zero, nullptr), 1);
    // 1020 / 9 = 113 = 0x71. The colour stays at red 30, green 20, blue 10 because the cells
    // outside carry no weight.
    EXPECT_EQ(image.GetPixelData(0, 0), 0x71 << 24 | 0x1E140Au);  // 4 of 9 cells: 255 * 4 / 9
    EXPECT_EQ(image.GetPixelData(1, 0), 0xAA << 24 | 0x1E140Au);  // 6 of 9
    EXPECT_EQ(image.GetPixelData(2, 2), 0xFF << 24 | 0x1E140Au);
}

TEST(BlurBox, CancelStopsAfterTheReportedRow) {
    const Pixels in = RandomPixels(5, 6, 24, 3);
    CKivObjImage image = ToImage(in);
    CKivPixelBlurBox box(3, true);
    RecordingProgress progress;
    // The second report comes after two of six rows. The fraction is reported in hundredths, 0.33,
    // and 1 / 3 would not pass the float comparison. Rows 0 and 1 stay blurred, and the rest must
    // still hold the input.
    progress.cancelAt = 2;
    EXPECT_EQ(image.SinglePixelProcessProc(box, &progress), 0);
    ASSERT_EQ(progress.reports.size(), 2u);
    EXPECT_FLOAT_EQ(progress.reports[1].fraction, 0.33f);
    const Pixels out = FromImage(image), blurred = ReferenceBox(in, 3, true);
    const std::size_t rowBytes = 5 * 3;
    EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.begin() + 2 * rowBytes, blurred.bytes.begin()));
    EXPECT_TRUE(
        std::equal(out.bytes.begin() + 2 * rowBytes, out.bytes.end(), in.bytes.begin() + 2 * rowBytes));
}

// Window of L pixels in the direction of travel, the far-edge pixel beyond the row.
Pixels ReferenceMotion(const Pixels& in, int length, bool leftward) {
    // The copy supplies the last two pixels in the direction of travel, which the loop below
    // leaves out.
    Pixels out = in;
    const int w = in.width, channels = in.bpp == 4 ? 4 : 3;
    for (int y = 0; y < in.height; ++y) {
        // Turns e, the distance from the edge where the travel starts, into a column, so one loop
        // serves both directions.
        auto pos = [&](int e) { return leftward ? w - 1 - e : e; };
        for (int e = 0; e <= w - 3; ++e) {
            for (int c = 0; c < channels; ++c) {
                int sum = 0;
                // With w = 9, e = 6 and length 4 the window reads 6, 7, 8, 8. Alpha is averaged
                // like a colour here and does not weight the others.
                for (int i = 0; i < length; ++i) sum += in.At(pos(std::min(e + i, w - 1)), y)[c];
                out.bytes[(static_cast<std::size_t>(y) * w + pos(e)) * in.bpp + c] =
                    static_cast<unsigned char>(sum / length);
            }
        }
    }
    return out;
}

TEST(BlurMotion, MatchesReferenceWindowInBothDirections) {
    struct Case {
        int length, used;
        DIRECT_SYS direction;
    };
    // Length 1 becomes 2, and 100 is cut to the width less two, 9 - 2 = 7. A direction that is
    // neither left nor right runs to the right.
    const Case cases[] = {{1, 2, DIRECT_TO_RIGHT},
                          {3, 3, DIRECT_TO_RIGHT},
                          {4, 4, DIRECT_TO_LEFT},
                          {100, 7, DIRECT_TO_LEFT},
                          {3, 3, DIRECT_SYS(0)}};
    for (const auto& c : cases) {
        for (int bits : {24, 32}) {
            const Pixels in = RandomPixels(9, 3, bits, 5 + c.length);
            CKivObjImage image = ToImage(in);
            CPixelBlurMotion motion(c.length, c.direction);
            ASSERT_EQ(image.SinglePixelProcessProc(motion, nullptr), 1);
            // Asked after the run, because the constructor does not know the width that limits the
            // length.
            EXPECT_EQ(motion.GetLength(), c.used);
            EXPECT_EQ(FromImage(image).bytes,
                      ReferenceMotion(in, c.used, c.direction == DIRECT_TO_LEFT).bytes)
                << c.length << " " << c.direction << " " << bits;
        }
    }
    CKivObjImage narrow(4, 3, 32);
    CPixelBlurMotion motion(3, DIRECT_TO_RIGHT);
    EXPECT_EQ(narrow.SinglePixelProcessProc(motion, nullptr), 0);
}

// Window sums of a row longer than 2^31 / 255 pixels exceed 32 bits; a uniform row
// stays uniform.
TEST(BlurMotion, WindowsLongerThanAnIntSumCanHold) {
    // The window is width - 2 = 8499998 pixels long, and 255 times that is 2167499490, just above
    // the int limit of 2147483647.
    const int width = 8500000;
    Pixels in{width, 1, 3, std::vector<unsigned char>(static_cast<std::size_t>(width) * 3, 255)};
    CKivObjImage image = ToImage(in);
    CPixelBlurMotion motion(INT_MAX, DIRECT_TO_LEFT);
    ASSERT_EQ(image.SinglePixelProcessProc(motion, nullptr), 1);
    EXPECT_EQ(motion.GetLength(), width - 2);
    const unsigned char* row = image.GetBits(0);
    EXPECT_EQ(std::count(row, row + static_cast<std::size_t>(width) * 3, 255), 3LL * width);
}

// Samples on an arc around the centre: n = trunc(sqrt(R) * angle * 4) + 2 angles spread
// evenly over the angle, every stride-th of them taken, stride = min(n - 1, R / r).
Pixels ReferenceSpin(const Pixels& in, int degrees) {
    Pixels out = in;
    const double theta = degrees * 3.14159265358979323846 / 180;
    const int w = in.width, h = in.height, cx = w / 2, cy = h / 2;
    // The larger distance from the centre to an edge on each axis. For 9 x 7 these are 5 and 4, so
    // reach is sqrt 41 cut to 6.
    const double fx = std::max(cx, w - cx), fy = std::max(cy, h - cy);
    const int reach = static_cast<int>(std::sqrt(fx * fx + fy * fy));
    // At least 2, so the division by n - 1 below is sound for angle 0 too. With reach 6 and 10
    // degrees the product is 1.7, so n = 3 and the samples lie at -5, 0 and 5 degrees.
    const int n = static_cast<int>(std::sqrt(double(reach)) * theta * 4) + 2;
    const double step = theta / (n - 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = x - cx, dy = y - cy;
            const int r = static_cast<int>(std::sqrt(double(dx * dx + dy * dy)));
            int stride = 1;
            // Pixels near the centre move along a short arc and need fewer samples. The limit n -
            // 1 keeps at least the first and last angle: r = 2 with reach 6 would give 3, but n =
            // 3 allows 2. The centre itself has r = 0 and must not divide.
            if (r > 0 && reach / r > 0) stride = std::min(n - 1, reach / r);
            long long s[4] = {0, 0, 0, 0}, count = 0;
            for (int k = 0; k < n; k += stride) {
                const double a = k * step - (n - 1) * step * 0.5;
                // The cast truncates towards zero, so -0.5 still counts as column 0. A rounding
                // difference in the sum can select another pixel, so the order of the terms
                // matters for an exact match.
                const int sx = static_cast<int>(dx * std::cos(a) + cx - dy * std::sin(a));
                const int sy = static_cast<int>(dx * std::sin(a) + cy + dy * std::cos(a));
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                const unsigned char* p = in.At(sx, sy);
                const int alpha = in.bpp == 4 ? p[3] : 255;
                for (int c = 0; c < 3; ++c) s[c] += p[c] * alpha;
                s[3] += alpha;
                ++count;
            }
            unsigned char* o = &out.bytes[(static_cast<std::size_t>(y) * w + x) * in.bpp];
            for (int c = 0; c < 3 && s[3] != 0; ++c) o[c] = static_cast<unsigned char>(s[c] / s[3]);
            // Samples outside the image are not counted, so alpha does not fade towards the border
            // as it does for the box with a zero border.
            if (in.bpp == 4 && count > 0) o[3] = static_cast<unsigned char>(s[3] / count);
        }
    }
    return out;
}

TEST(BlurSpin, MatchesReferenceArcSamples) {
    struct Case {
        int width, height, angle;
    };
    const Case cases[] = {{9, 7, 10}, {10, 8, 45}, {12, 5, 359}, {1, 1, 90}, {16, 16, -30}};
    for (const auto& c : cases) {
        for (int bits : {24, 32}) {
            Pixels in = RandomPixels(c.width, c.height, bits, c.width * 7 + c.angle);
            if (bits == 32) in.bytes[3] = 0;
            CKivObjImage image = ToImage(in);
            CKivPixelBlurRadial spin(c.angle);
            ASSERT_EQ(image.SinglePixelProcessProc(spin, nullptr), 1);
            // The filter takes the magnitude of the angle modulo 360, so -30 blurs like 30.
            EXPECT_EQ(FromImage(image).bytes, ReferenceSpin(in, std::abs(c.angle) % 360).bytes)
                << c.width << "x" << c.height << " angle " << c.angle << " bits " << bits;
        }
    }
}

TEST(BlurSpinAndZoom, CancelFailsAfterTheReportedRow) {
    const Pixels in = RandomPixels(6, 4, 32, 8);
    CKivPixelBlurRadial spin(40);
    CKivPixelBlurZoom zoom(9);
    for (CKivInterfacePixelProcess* p :
         {static_cast<CKivInterfacePixelProcess*>(&spin), static_cast<CKivInterfacePixelProcess*>(&zoom)}) {
        // Both start from the same input. The complete run shows what the first row of the
        // cancelled one has to look like, and the rows after it must be untouched.
        CKivObjImage whole = ToImage(in), cancelled = ToImage(in);
        ASSERT_EQ(whole.SinglePixelProcessProc(*p, nullptr), 1);
        RecordingProgress stop;
        stop.cancelAt = 1;
        EXPECT_EQ(cancelled.SinglePixelProcessProc(*p, &stop), 0);
        ASSERT_EQ(stop.reports.size(), 1u);
        EXPECT_FLOAT_EQ(stop.reports[0].fraction, 0.25f);
        const Pixels done = FromImage(whole), out = FromImage(cancelled);
        const std::size_t row = 6 * 4;
        EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.begin() + row, done.bytes.begin()));
        EXPECT_TRUE(std::equal(out.bytes.begin() + row, out.bytes.end(), in.bytes.begin() + row));
    }
}

TEST(BlurSpinAndZoom, IdentityCasesAndUniformImages) {
    EXPECT_EQ(CKivPixelBlurRadial(360).m_angle, 0);
    EXPECT_EQ(CKivPixelBlurRadial(-370).m_angle, 10);
    EXPECT_EQ(CKivPixelBlurZoom(-4).m_samples, 0);

    // Angle 0 and 0 samples keep any image; any angle or count keeps a uniform one.
    Pixels random = RandomPixels(9, 7, 32, 21);
    // A fully transparent pixel has no weight, so this checks that its colour survives as well.
    random.bytes[3] = 0;
    Pixels flat = RandomPixels(10, 8, 32, 1);
    for (std::size_t i = 0; i < flat.bytes.size(); ++i) flat.bytes[i] = "\x20\x40\x60\xff"[i % 4];
    struct Case {
        const Pixels* in;
        int angle, samples;
    };
    for (const Case c : {Case{&random, 0, 0}, Case{&flat, 90, 12}}) {
        CKivPixelBlurRadial spin(c.angle);
        CKivPixelBlurZoom zoom(c.samples);
        for (CKivInterfacePixelProcess* p : {static_cast<CKivInterfacePixelProcess*>(&spin),
                                             static_cast<CKivInterfacePixelProcess*>(&zoom)}) {
            CKivObjImage image = ToImage(*c.in);
            ASSERT_EQ(image.SinglePixelProcessProc(*p, nullptr), 1);
            EXPECT_EQ(FromImage(image).bytes, c.in->bytes) << c.angle;
        }
    }
}

TEST(BlurZoom, AveragesOutwardSamplesUntilTheFirstOutside) {
    Pixels in = RandomPixels(7, 5, 32, 2);
    // Pixels 0 and 2 of the first row become transparent. All samples of pixel (0, 0) fall on
    // itself, so its alpha sum is 0 and the colour must be kept.
    in.bytes[3] = in.bytes[11] = 0;
    CKivObjImage image = ToImage(in);
    CKivPixelBlurZoom zoom(30);
    ASSERT_EQ(image.SinglePixelProcessProc(zoom, nullptr), 1);
    Pixels expected = in;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            long long s[4] = {0, 0, 0, 0}, count = 0;
            for (int k = 0; k < 30; ++k) {
                const double d = 1 + 0.02 * k;
                const int sx = static_cast<int>((x - 3) * d + 3), sy = static_cast<int>((y - 2) * d + 2);
                // Samples move straight away from the centre, so none can come back inside after
                // the first one outside. Pixel (6, 2) reaches 3 * 1.34 + 3 = 7.02 at k = 17 and
                // averages 17 samples.
                if (sx < 0 || sy < 0 || sx >= 7 || sy >= 5) break;
                const unsigned char* p = in.At(sx, sy);
                for (int c = 0; c < 3; ++c) s[c] += p[c] * p[3];
                s[3] += p[3];
                ++count;
            }
            unsigned char* o = &expected.bytes[(y * 7 + x) * 4];
            for (int c = 0; c < 3 && s[3]; ++c) o[c] = static_cast<unsigned char>(s[c] / s[3]);
            // The count is at least 1, because k = 0 reads the pixel itself.
            o[3] = static_cast<unsigned char>(s[3] / count);
        }
    }
    EXPECT_EQ(FromImage(image).bytes, expected.bytes);
}

}  // namespace
