// Recursive, alpha-channel and grey Gaussian blurs against direct references, and
// their nested progress steps and cancellation.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "PixelGrid.h"
#include "common/Cpu.h"
#include "filters/BlurIirRows.h"

using namespace kivtest;

namespace {

// Output pixel (x, y) comes from input (y, height - 1 - x), so the bottom left pixel of a 3x2
// picture lands at the top left of a 2x3 one. Bytes are appended, so the loops must run in
// row-major order of the output. Three further turns bring a turned picture back, which is how the
// tests undo it.
Pixels QuarterTurn(const Pixels& in) {
    Pixels out{in.height, in.width, in.bpp, {}};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const unsigned char* p = in.At(y, in.height - 1 - x);
            out.bytes.insert(out.bytes.end(), p, p + in.bpp);
        }
    return out;
}

// Deriche's fourth-order coefficients for deviation s.
struct Deriche {
    // Index k is the distance in pixels from the current position: n weighs input samples, d
    // weighs earlier results, P belongs to the left-to-right pass and M to the right-to-left one.
    // bdP and bdM stand in for the d terms that would reach past the end of a line.
    double nP[5], nM[5], dP[5], dM[5], bdP[5], bdM[5];
    explicit Deriche(double s) {
        const double div = std::sqrt(2 * 3.14159265358979323846) * s;
        // The a values are decay rates and the w values angular frequencies per pixel, so both
        // shrink as s grows; the b and c weights are divided by sqrt(2 pi) * s to keep the area of
        // the curve near 1.
        const double a0 = -1.783 / s, a1 = -1.723 / s, w0 = 0.6318 / s, w1 = 1.997 / s;
        const double b0 = 1.6803 / div, b1 = 3.735 / div, c0 = -0.6803 / div, c1 = -0.2598 / div;
        using std::cos, std::exp, std::sin;
        const double nP_[5] = {
            b0 + c0,
            exp(a1) * (c1 * sin(w1) - (c0 + 2 * b0) * cos(w1)) +
                exp(a0) * (b1 * sin(w0) - (2 * c0 + b0) * cos(w0)),
            2 * exp(a0 + a1) *
                    ((b0 + c0) * cos(w1) * cos(w0) - b1 * cos(w1) * sin(w0) - c1 * cos(w0) * sin(w1)) +
                c0 * exp(2 * a0) + b0 * exp(2 * a1),
            exp(a1 + 2 * a0) * (c1 * sin(w1) - c0 * cos(w1)) +
                exp(a0 + 2 * a1) * (b1 * sin(w0) - b0 * cos(w0)),
            0.0};
        // These are the terms of the product of two conjugate pole pairs with radii exp(a0) and
        // exp(a1). The leading 1 of that polynomial is held as 0 here, which is why the sums below
        // divide by 1 + sumD.
        const double dP_[5] = {0.0, -2 * exp(a1) * cos(w1) - 2 * exp(a0) * cos(w0),
                               4 * cos(w1) * cos(w0) * exp(a0 + a1) + exp(2 * a1) + exp(2 * a0),
                               -2 * cos(w0) * exp(a0 + 2 * a1) - 2 * cos(w1) * exp(a1 + 2 * a0),
                               exp(2 * a0 + 2 * a1)};
        double sumP = 0, sumM = 0, sumD = 0;
        for (int i = 0; i < 5; ++i) {
            nP[i] = nP_[i];
            dP[i] = dM[i] = dP_[i];
            // Taking nP[0] times the denominator off the numerator leaves the forward response
            // without its centre sample. The backward pass must not count that sample, because the
            // two passes are added and the forward one already holds it.
            nM[i] = i == 0 ? 0.0 : nP_[i] - dP_[i] * nP_[0];
            sumP += nP[i], sumM += nM[i], sumD += dP[i];
        }
        for (int i = 0; i < 5; ++i) {
            // A constant input of 1 settles at sumP / (1 + sumD). Multiplying that level by dP[i]
            // gives the feedback the recursion would see had the edge pixel been repeated for ever
            // before the line began.
            bdP[i] = dP[i] * (sumP / (1 + sumD));
            bdM[i] = dM[i] * (sumM / (1 + sumD));
        }
    }
};

// The coefficients a row pass with this radius uses.
Deriche ForRadius(int radius) {
    // Widened before the addition, since INT_MAX + 1 does not fit an int. Radii of 1 and below all
    // end up with r = 2.
    const double r = static_cast<double>(std::max(static_cast<long long>(radius) + 1, 2LL));
    // Picks the deviation at which the Gaussian has fallen to 1/255 at distance r. For r = 2 that
    // is sqrt(4 / 11.08), about 0.60.
    return Deriche(std::sqrt(-(r * r) / (2 * std::log(1.0 / 255))));
}

// The recursion written out term by term, channel by channel.
void ReferenceIirRows(Pixels& p, int radius) {
    const Deriche d = ForRadius(radius);
    const double *nP = d.nP, *nM = d.nM, *dP = d.dP, *dM = d.dM, *bdP = d.bdP, *bdM = d.bdM;
    const int w = p.width;
    for (int y = 0; y < p.height; ++y) {
        unsigned char* row = &p.bytes[static_cast<std::size_t>(y) * w * p.bpp];
        // Both passes collect in doubles and read the untouched bytes; the row is overwritten once
        // both are complete. The zero start matters because the terms are accumulated with +=.
        std::vector<double> fwd(3 * w, 0.0), bwd(3 * w, 0.0);
        for (int c = 0; c < 3; ++c) {
            auto src = [&](int x) { return double(row[x * p.bpp + c]); };
            for (int col = 0; col < w; ++col) {
                // m lies as far from the right end as col does from the left, so one loop serves
                // both directions and one count of available terms fits both. At col 2 there are
                // two earlier pixels, so k runs from 0 to 2 here and 3 to 4 use the edge.
                const int m = w - 1 - col, terms = std::min(col, 4);
                for (int k = 0; k <= terms; ++k) {
                    // At k = 0 the feedback term reads the very cell being built; dP[0] and dM[0]
                    // are 0, so it adds nothing.
                    fwd[3 * col + c] += nP[k] * src(col - k) - dP[k] * fwd[3 * (col - k) + c];
                    bwd[3 * m + c] += nM[k] * src(m + k) - dM[k] * bwd[3 * (m + k) + c];
                }
                // Positions outside the line count as copies of the edge pixel, with the feedback
                // already at its settled level for that pixel. Without this the borders would
                // darken as if black lay beyond them.
                for (int k = terms + 1; k <= 4; ++k) {
                    fwd[3 * col + c] += (nP[k] - bdP[k]) * src(0);
                    bwd[3 * m + c] += (nM[k] - bdM[k]) * src(w - 1);
                }
            }
        }
        // The cast drops the fraction before the clamp, so 99.9 becomes 99 and -0.5 becomes 0.
        // Rounding to nearest here would no longer give the expected bytes.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * p.bpp + c] = static_cast<unsigned char>(
                    std::clamp(static_cast<int>(fwd[3 * x + c] + bwd[3 * x + c]), 0, 255));
    }
}

TEST(BlurGaussIIR, MatchesTheRecursionAlongRowsAndColumns) {
    struct Case {
        int width, height, h, v;
    };
    // Among these are a line of 3 pixels, shorter than the four-pixel reach of the recursion, a
    // zero and a negative radius that must blur like radius 1, and INT_MAX, where adding 1 would
    // overflow an int.
    const Case cases[] = {{13, 9, 1, 3}, {11, 10, 5, 2}, {3, 6, 2, 1}, {40, 2, 0, -4}, {7, 5, INT_MAX, 9}};
    for (const auto& c : cases) {
        for (int bits : {24, 32}) {
            const Pixels in = RandomPixels(c.width, c.height, bits, c.width + bits);
            CKivObjImage image = ToImage(in);
            CKivPixelBlurGaussIIR iir(c.h, c.v);
            ASSERT_EQ(image.SinglePixelProcessProc(iir, nullptr), 1);
            Pixels expected = in;
            ReferenceIirRows(expected, std::max(c.h, 1));
            // The column pass is modelled as a row pass on the turned picture. After a clockwise
            // turn a row starts at the bottom of its old column, so the forward recursion climbs
            // the column. The row pass comes first because its result is cut to bytes before the
            // columns are read.
            expected = QuarterTurn(expected);
            ReferenceIirRows(expected, std::max(c.v, 1));
            expected = QuarterTurn(QuarterTurn(QuarterTurn(expected)));
            EXPECT_EQ(FromImage(image).bytes, expected.bytes) << c.width << "x" << c.height << " " << bits;
        }
    }
}

TEST(BlurGaussIIR, KeepsUniformImagesAndAlpha) {
    Pixels flat = RandomPixels(30, 20, 32, 9);
    // Gives the colours one value per channel and leaves the random alpha, so any mixing of alpha
    // into the blur or of one channel into another would show.
    for (std::size_t i = 0; i < flat.bytes.size(); i += 4) {
        flat.bytes[i] = 200, flat.bytes[i + 1] = 100, flat.bytes[i + 2] = 3;
    }
    CKivObjImage image = ToImage(flat);
    CKivPixelBlurGaussIIR iir(6, 4);
    ASSERT_EQ(image.SinglePixelProcessProc(iir, nullptr), 1);
    const Pixels out = FromImage(image);
    for (std::size_t i = 0; i < out.bytes.size(); ++i) {
        // The settled level can come out just under the whole number and lose its fraction, so a
        // colour may be one lower; alpha has no such leeway.
        EXPECT_NEAR(out.bytes[i], flat.bytes[i], i % 4 == 3 ? 0 : 1) << i;
        if (i % 4 != 3) {
            // Whatever that rounding does, it must do it alike everywhere: each colour byte is
            // compared with the same channel of the first pixel, so borders cannot differ from the
            // middle.
            EXPECT_EQ(out.bytes[i], out.bytes[i % 4]) << i;
        }
    }
}

TEST(BlurGaussIIR, NestedStepsAndCancelDuringTheColumns) {
    CKivObjImage image = ToImage(RandomPixels(6, 4, 32, 1));
    CKivPixelBlurGaussIIR iir(2, 2);
    RecordingProgress progress;
    // This step stays open during the run, so the blur reports inside it: 0.5 for the outer step
    // times 0.5 for each pass gives the scale of 0.25 expected below.
    progress.BeginStep(0.5f);  // as under the selection driver
    ASSERT_EQ(image.SinglePixelProcessProc(iir, &progress), 1);
    std::vector<float> scales;
    for (const auto& r : progress.reports) scales.push_back(r.scale);
    // A report per row, then one per column, each pass half of the step.
    EXPECT_EQ(scales, std::vector<float>(4 + 6, 0.25f));
    EXPECT_NEAR(progress.Done(), 0.5f, 1e-6);
    // The blur closes the two steps it opened and leaves the caller's own step open.
    ASSERT_EQ(progress.OpenSteps(), 1u);

    // Cancelled at the report of the second column: the columns are written in bands of
    // 32, so the band of the first 32 columns is blurred both ways and the others along
    // the rows only; the image keeps its shape.
    const Pixels in = RandomPixels(37, 4, 32, 1);
    CKivObjImage cancelled = ToImage(in);
    RecordingProgress stop;
    // The four rows use up reports 1 to 4, so the sixth falls on the second column.
    stop.cancelAt = 6;
    EXPECT_EQ(cancelled.SinglePixelProcessProc(iir, &stop), 0);
    EXPECT_EQ(stop.reports.size(), 6u);
    EXPECT_EQ(stop.OpenSteps(), 0u);
    // The two possible states are built in full, rows alone and rows then columns, and the
    // expected picture takes its first 32 columns from the second and the last 5 from the first.
    Pixels rows = in;
    ReferenceIirRows(rows, 2);
    Pixels both = QuarterTurn(rows);
    ReferenceIirRows(both, 2);
    both = QuarterTurn(QuarterTurn(QuarterTurn(both)));
    Pixels expected = rows;
    for (int y = 0; y < in.height; ++y)
        std::copy_n(both.At(0, y), 32 * 4, &expected.bytes[static_cast<std::size_t>(y) * 37 * 4]);
    const Pixels out = FromImage(cancelled);
    EXPECT_EQ(out.width, 37);
    EXPECT_EQ(out.bytes, expected.bytes);
}

// Each build of the row pass (the portable one, and the AVX2 one where the processor
// has it) matches the recursion, at widths around the four edge positions and heights
// that leave short last groups of rows; each column pass gives the bytes of its row pass
// run on the image turned a quarter clockwise and turned back, as the blur once did.
TEST(BlurGaussIIR, EveryBuildOfTheLinePassesMatchesTheRecursion) {
    struct Build {
        const char* name;
        iir::RowPass rows, columns;
    };
    // The row and column functions are paired by build, because the column check below runs the
    // row pass of the same build on a turned picture.
    std::vector<Build> builds = {{"portable", &iir::RowPassPortable, &iir::ColumnPassPortable}};
#ifdef KIV_AVX2
    // Compiling the AVX2 functions is not enough: calling them on a processor without those
    // instructions would stop the test program, so the processor is asked first.
    if (KivCommon::RunsAvx2()) builds.push_back({"avx2", &iir::RowPassAvx2, &iir::ColumnPassAvx2});
#endif
    for (const Build& build : builds) {
        for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 37}) {
            for (int height : {1, 5, 11}) {
                // Heights 1, 5 and 11 give radii 1, 1 and 3.
                const int radius = height % 4;
                const Deriche d = ForRadius(radius);
                iir::Coefficients k;
                // The passes get the very coefficients the reference uses, so a mismatch points at
                // the recursion or its edges and not at how the coefficients were computed.
                for (int i = 0; i < 5; ++i) {
                    k.nP[i] = d.nP[i], k.nM[i] = d.nM[i], k.dP[i] = d.dP[i], k.dM[i] = d.dM[i];
                    k.bdP[i] = d.bdP[i], k.bdM[i] = d.bdM[i];
                }
                for (int bits : {24, 32}) {
                    SCOPED_TRACE(testing::Message()
                                 << build.name << " " << width << "x" << height << " " << bits);
                    const Pixels in = RandomPixels(width, height, bits, width * 16 + height + bits);
                    CKivObjImage image = ToImage(in);
                    ASSERT_EQ(build.rows(&image, k, nullptr), 1);
                    Pixels expected = in;
                    ReferenceIirRows(expected, radius);
                    EXPECT_EQ(FromImage(image).bytes, expected.bytes);

                    // Starts again from the unblurred input, so the column pass is judged alone
                    // and not on top of the row pass above.
                    CKivObjImage columns = ToImage(in);
                    ASSERT_EQ(build.columns(&columns, k, nullptr), 1);
                    CKivObjImage turned = ToImage(QuarterTurn(in));
                    ASSERT_EQ(build.rows(&turned, k, nullptr), 1);
                    const Pixels back = QuarterTurn(QuarterTurn(QuarterTurn(FromImage(turned))));
                    EXPECT_EQ(FromImage(columns).bytes, back.bytes);
                }
            }
        }
    }
}

// Column pass then row pass: weights c[-h .. h - 1] over edge-clamped positions.
Pixels ReferenceAlphaBlur(const Pixels& in, double deviation) {
    // The weight reaches 1/255 at distance s, which makes h equal to s rounded up. For deviation
    // 2, s is 2.8, h is 3 and the weights from -3 to 2 are 0, 15, 125, 255, 125, 15, with a total
    // of 535.
    const double s = 1.4 * deviation, sigma2 = -(s * s) / (2 * std::log(1.0 / 255));
    const int h = static_cast<int>(std::ceil(std::sqrt(-std::log(1.0 / 255) * 2 * sigma2)));
    std::vector<long long> c;
    for (int i = -h; i < h; ++i)
        c.push_back(i == 0 ? 255 : static_cast<long long>(255 * std::exp(-(double(i) * i) / (2 * sigma2))));
    long long total = 0;
    for (long long v : c) total += v;
    Pixels cur = in;
    for (int pass = 0; pass < 2; ++pass) {
        // Reading cur and writing next keeps blurred values out of later sums of the same pass.
        // The copy also carries the colour bytes along unchanged.
        Pixels next = cur;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                // Adding half the total before dividing rounds to nearest. A uniform alpha of 255
                // gives exactly 255 again, which the opaque picture in the test below depends on.
                long long sum = 0;
                for (int q = -h; q < h; ++q)
                    sum += c[q + h] * (pass == 0 ? cur.At(x, y + q) : cur.At(x + q, y))[3];
                next.bytes[(static_cast<std::size_t>(y) * in.width + x) * 4 + 3] =
                    static_cast<unsigned char>(std::min<long long>((sum + total / 2) / total, 255));
            }
        cur = next;
    }
    return cur;
}

TEST(GaussianBlurAlphaChannel, MatchesDirectConvolutionOfAlpha) {
    for (double deviation : {0.3, 2.0, 6.0, -2.0}) {
        Pixels in = RandomPixels(9, 7, 32, 8);
        // The mask leaves four alpha levels: 0, 64, 128 and 192.
        for (std::size_t i = 3; i < in.bytes.size(); i += 4) in.bytes[i] &= 0xC0;  // runs
        CKivObjImage image = ToImage(in);
        CKivGaussianBlurAlphaChannel blur(deviation);
        // A deviation of zero or less is refused: the run returns 0 and the picture must be
        // untouched.
        if (deviation <= 0) {
            EXPECT_EQ(image.SinglePixelProcessProc(blur, nullptr), 0);
            EXPECT_EQ(FromImage(image).bytes, in.bytes);
            continue;
        }
        ASSERT_EQ(image.SinglePixelProcessProc(blur, nullptr), 1);
        EXPECT_EQ(FromImage(image).bytes, ReferenceAlphaBlur(in, deviation).bytes) << deviation;
    }
    Pixels opaque = RandomPixels(5, 4, 32, 2);
    for (std::size_t i = 3; i < opaque.bytes.size(); i += 4) opaque.bytes[i] = 255;
    CKivObjImage image = ToImage(opaque);
    CKivGaussianBlurAlphaChannel blur(3.0);
    ASSERT_EQ(image.SinglePixelProcessProc(blur, nullptr), 1);
    EXPECT_EQ(FromImage(image).bytes, opaque.bytes);
    // A 24-bit picture has no alpha to blur, so the run is refused.
    CKivObjImage rgb(4, 4, 24);
    EXPECT_EQ(rgb.SinglePixelProcessProc(blur, nullptr), 0);
    CKivGaussianBlurAlphaChannel huge(1e12);  // a kernel that cannot be held is refused
    EXPECT_EQ(image.SinglePixelProcessProc(huge, nullptr), 0);
    EXPECT_EQ(FromImage(image).bytes, opaque.bytes);
}

// A deviation whose square is 0 in doubles gives a kernel of half width 0, whose sums
// hold no weight: the alpha bytes are kept, not divided by zero.
TEST(GaussianBlurAlphaChannel, KernelWithoutWidthKeepsTheAlpha) {
    // The square of 1e-200 is far below the smallest double and becomes 0; 5e-324 is that smallest
    // double itself. The run still counts as a success and reports its progress in full.
    for (double deviation : {1e-200, 5e-324}) {
        const Pixels in = RandomPixels(6, 4, 32, 12);
        CKivObjImage image = ToImage(in);
        CKivGaussianBlurAlphaChannel blur(deviation);
        RecordingProgress progress;
        ASSERT_EQ(image.SinglePixelProcessProc(blur, &progress), 1) << deviation;
        EXPECT_EQ(FromImage(image).bytes, in.bytes) << deviation;
        EXPECT_EQ(progress.reports.size(), 10u);  // 6 columns, then 4 rows
    }
}

TEST(GaussianBlurAlphaChannel, CancelInTheColumnPassSkipsTheRows) {
    CKivObjImage image = ToImage(RandomPixels(5, 3, 32, 4));
    CKivGaussianBlurAlphaChannel blur(1.0);
    RecordingProgress all;
    ASSERT_EQ(image.SinglePixelProcessProc(blur, &all), 1);
    ASSERT_EQ(all.reports.size(), 8u);  // 5 columns, then 3 rows
    // The fraction restarts for the second pass: the fifth report ends the columns at 1 and the
    // sixth is the first of three rows. The value must be 0.33; an unrounded 1/3 would fail this
    // comparison.
    EXPECT_FLOAT_EQ(all.reports[4].fraction, 1.0f);
    EXPECT_FLOAT_EQ(all.reports[5].fraction, 0.33f);
    EXPECT_FLOAT_EQ(all.reports[0].scale, 0.5f);
    EXPECT_NEAR(all.Done(), 1.0f, 1e-6);

    RecordingProgress stop;
    stop.cancelAt = 2;
    EXPECT_EQ(image.SinglePixelProcessProc(blur, &stop), 0);
    EXPECT_EQ(stop.reports.size(), 2u);
    // Two of five columns are 0.2 of the whole run, yet 0.5 is expected: the cancelled column step
    // counts with its full share once closed, and the row step adds nothing.
    EXPECT_NEAR(stop.Done(), 0.5f, 1e-6);
}

Pixels ReferenceGreyBlur(const Pixels& in, int r) {
    // The centre weight is 255 and the weight at distance r is 255 / sqrt(255), rounded to 16. The
    // centre is set apart because the formula would divide by zero for r = 0, where the blur must
    // return its input.
    std::vector<long long> w(2 * r + 1);
    for (int i = -r; i <= r; ++i)
        w[i + r] = i == 0 ? 255
                          : static_cast<long long>(std::floor(
                                255 * std::exp(-(double(i) * i) * std::log(255.0) / (2.0 * r * r)) + 0.5));
    Pixels cur = in;
    for (int pass = 0; pass < 2; ++pass) {
        Pixels next = cur;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                long long sum = 0, weight = 0;
                for (int t = -r; t <= r; ++t) {
                    const int sx = pass == 0 ? x + t : x, sy = pass == 0 ? y : y + t;
                    // A tap outside the picture is dropped together with its weight, unlike the
                    // repeated edges of the alpha blur. With r = 1 the leftmost pixel becomes (255
                    // * p0 + 16 * p1) / 271. The centre tap lies inside, so weight is at least
                    // 255.
                    if (sx < 0 || sy < 0 || sx >= in.width || sy >= in.height) continue;
                    sum += w[t + r] * cur.At(sx, sy)[0];
                    weight += w[t + r];
                }
                // The quotient is truncated, with no half added as in the alpha reference.
                next.bytes[static_cast<std::size_t>(y) * in.width + x] =
                    static_cast<unsigned char>(sum / weight);
            }
        cur = next;
    }
    return cur;
}

TEST(GaussianBlurGrayImg, MatchesReferenceWithDroppedTaps) {
    // 1000 reaches far past the 9x6 picture, so most taps are dropped, and -2 must act like radius
    // 0.
    for (int radius : {0, 1, 3, 12, 1000, -2}) {
        const Pixels in = RandomPixels(9, 6, 8, 30 + radius);
        CKivObjImage image = ToImage(in);
        CKivGaussianBlurGrayImg blur(radius);
        ASSERT_EQ(image.SinglePixelProcessProc(blur, nullptr), 1);
        EXPECT_EQ(FromImage(image).bytes, ReferenceGreyBlur(in, std::max(radius, 0)).bytes) << radius;
    }
    CKivObjImage rgb(4, 4, 32);
    CKivGaussianBlurGrayImg blur(2);
    EXPECT_EQ(rgb.SinglePixelProcessProc(blur, nullptr), 0);

    const Pixels in = RandomPixels(4, 5, 8, 3);
    CKivObjImage image = ToImage(in);
    RecordingProgress stop;
    stop.cancelAt = 1;
    EXPECT_EQ(image.SinglePixelProcessProc(blur, &stop), 0);
    EXPECT_EQ(stop.reports.size(), 1u);
    EXPECT_EQ(FromImage(image).bytes, in.bytes);  // the first pass writes only the copy
}

}  // namespace
