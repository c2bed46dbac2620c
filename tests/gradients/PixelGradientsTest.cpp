// Two-colour gradients: repeat modes, shape factors and the painted colours.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "GradientFixtures.h"

namespace {

using namespace gradtest;

// Exposes the factor hook. Being a class of its own, a probe is driven pixel by
// pixel, which the row path of the library shapes is compared against.
struct FactorSource {
    virtual ~FactorSource() = default;
    virtual double At(int x, int y) = 0;
};

// The inherited constructors let a probe take the same arguments as the shape it derives from.
// CalculateFactor is called through `this->` because it belongs to a base that depends on the
// template parameter, where a bare name would not be looked up.
template <class G>
struct Probe : G, FactorSource {
    using G::G;
    double At(int x, int y) override { return this->CalculateFactor(x, y); }
};

// RGBQUAD lists blue, green, red and reserved, so as pixel values the colours read 0x1E140A and
// 0x0078D2. From first to second, blue and green rise by 200 and 100 while red falls by 30, so
// blends run in both directions.
constexpr RGBQUAD kFirst{10, 20, 30, 0};
constexpr RGBQUAD kSecond{210, 120, 0, 0};
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(PixelGradient, RepeatModes) {
    struct Case {
        int mode;
        double in, out;
    };
    // Wrap treats whole numbers by sign: 2.0 folds to 0.0 but -1.0 to 1.0. Mirror runs back on odd
    // stretches, so 1.25 gives 0.75 and 2.25 gives 0.25. Mode 7 is none of the three and passes
    // 1.5 through, yet minus infinity still gives 1.0. Expected values must not be NaN, which
    // compares equal to nothing.
    const Case cases[] = {
        {REPEAT_CLAMP, -0.5, 0.0},
        {REPEAT_CLAMP, 0.3, 0.3},
        {REPEAT_CLAMP, 1.7, 1.0},
        {REPEAT_CLAMP, kNaN, 1.0},
        {REPEAT_WRAP, 1.25, 0.25},
        {REPEAT_WRAP, -0.25, 0.75},
        {REPEAT_WRAP, 2.0, 0.0},
        {REPEAT_WRAP, -1.0, 1.0},
        {REPEAT_WRAP, kInf, 1.0},
        {REPEAT_MIRROR, 1.25, 0.75},
        {REPEAT_MIRROR, 2.25, 0.25},
        {REPEAT_MIRROR, -0.25, 0.25},
        {REPEAT_MIRROR, 3.0, 1.0},
        {REPEAT_MIRROR, kNaN, 1.0},
        {7, 1.5, 1.5},
        {7, -kInf, 1.0},
    };
    for (const Case& c : cases) {
        // The points just make a valid line; the factor under test goes straight into
        // ApplyRepeatMode and owes nothing to them.
        CKivPixelGradientLine g({0, 0}, {1, 0}, kFirst, kSecond, static_cast<REPEAT_MODE>(c.mode));
        EXPECT_DOUBLE_EQ(g.ApplyRepeatMode(c.in), c.out) << "mode " << c.mode << " factor " << c.in;
    }
}

using Factory = std::function<std::unique_ptr<CKivPixelGradientBase>(REPEAT_MODE, bool probe)>;

// Binds a shape's geometry and leaves the mode and the probe choice open. The arguments are copied
// into the closure, so a factory can be called repeatedly and outlives the expression that made
// it; each call builds a new object.
template <class G, class... A>
Factory Make(A... args) {
    // The return type is spelled out because the two branches return unique_ptrs to different
    // classes, which deduction would reject.
    return [=](REPEAT_MODE mode, bool probe) -> std::unique_ptr<CKivPixelGradientBase> {
        if (probe) return std::make_unique<Probe<G>>(args..., kFirst, kSecond, mode);
        return std::make_unique<G>(args..., kFirst, kSecond, mode);
    };
}

struct Shape {
    const char* name;
    Factory make;
};

// The geometry suits the 13 x 9 image of the painted-colour test: the radial rectangle, for one,
// spans 1 to 9 by 1 to 6, so pixels fall both inside and outside it.
const Shape kShapes[] = {
    {"line", Make<CKivPixelGradientLine>(POINT{2, 3}, POINT{9, 6})},
    {"bi-line", Make<CKivPixelGradientBiLine>(POINT{6, 4}, POINT{9, 2})},
    {"conical sym", Make<CKivPixelGradientConicalSym>(POINT{5, 4}, POINT{1, 8})},
    {"conical asym", Make<CKivPixelGradientConicalASym>(POINT{5, 4}, POINT{11, 5})},
    {"radial", Make<CKivPixelGradientRadial>(RECT{1, 1, 9, 6})},
    {"rect", Make<CKivPixelGradientRect>(RECT{2, 0, 12, 5})},
};

double FactorOf(const Factory& make, int x, int y) {
    auto g = make(REPEAT_CLAMP, true);
    return dynamic_cast<FactorSource&>(*g).At(x, y);
}

TEST(PixelGradient, ShapeFactors) {
    struct Case {
        Factory make;
        int x, y;
        double factor;
    };
    const double kTol = 1e-12;
    // The line stops at 0 before its start but runs past 1 after its end. Conical sym is the angle
    // from the axis over 180 degrees, so (3,3) gives 45 / 180 = 0.25; asym counts a full turn, so
    // the opposite direction is 0.5. On the ellipse with half axes 10 and 5, (16,9) gives 0.36 +
    // 0.64 = 1. In the rectangle the larger share wins: (12,9) gives max(2/10, 4/5) = 0.8.
    const Case cases[] = {
        {Make<CKivPixelGradientLine>(POINT{0, 0}, POINT{100, 0}), 50, 0, 0.5},
        {Make<CKivPixelGradientLine>(POINT{0, 0}, POINT{100, 0}), -10, 4, 0.0},
        {Make<CKivPixelGradientLine>(POINT{0, 0}, POINT{100, 0}), 150, 7, 1.5},
        {Make<CKivPixelGradientLine>(POINT{10, 10}, POINT{10, 30}), 3, 20, 0.5},
        {Make<CKivPixelGradientBiLine>(POINT{50, 0}, POINT{100, 0}), 0, 0, 1.0},
        {Make<CKivPixelGradientBiLine>(POINT{50, 0}, POINT{100, 0}), 75, 3, 0.5},
        {Make<CKivPixelGradientConicalSym>(POINT{0, 0}, POINT{10, 0}), 0, 0, 0.5},
        {Make<CKivPixelGradientConicalSym>(POINT{0, 0}, POINT{10, 0}), 5, 0, 0.0},
        {Make<CKivPixelGradientConicalSym>(POINT{0, 0}, POINT{10, 0}), -5, 0, 1.0},
        {Make<CKivPixelGradientConicalSym>(POINT{0, 0}, POINT{10, 0}), 0, -5, 0.5},
        {Make<CKivPixelGradientConicalSym>(POINT{0, 0}, POINT{10, 0}), 3, 3, 0.25},
        {Make<CKivPixelGradientConicalASym>(POINT{0, 0}, POINT{0, 10}), 0, 0, 0.5},
        {Make<CKivPixelGradientConicalASym>(POINT{0, 0}, POINT{0, 10}), 0, 5, 0.0},
        {Make<CKivPixelGradientConicalASym>(POINT{0, 0}, POINT{0, 10}), 5, 0, 0.25},
        {Make<CKivPixelGradientConicalASym>(POINT{0, 0}, POINT{0, 10}), 0, -5, 0.5},
        {Make<CKivPixelGradientConicalASym>(POINT{0, 0}, POINT{0, 10}), -5, 0, 0.75},
        {Make<CKivPixelGradientRadial>(RECT{0, 0, 20, 10}), 10, 5, 0.0},
        {Make<CKivPixelGradientRadial>(RECT{0, 0, 20, 10}), 20, 5, 1.0},
        {Make<CKivPixelGradientRadial>(RECT{0, 0, 20, 10}), 10, 0, 1.0},
        {Make<CKivPixelGradientRadial>(RECT{0, 0, 20, 10}), 16, 9, 1.0},
        {Make<CKivPixelGradientRect>(RECT{0, 0, 20, 10}), 15, 5, 0.5},
        {Make<CKivPixelGradientRect>(RECT{0, 0, 20, 10}), 12, 9, 0.8},
        {Make<CKivPixelGradientRect>(RECT{0, 0, 20, 10}), 20, 0, 1.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(FactorOf(c.make, c.x, c.y), c.factor, kTol) << c.x << "," << c.y;
}

TEST(PixelGradient, LineOnARowFromFirstToSecondColour) {
    for (const int mode : {REPEAT_CLAMP, REPEAT_WRAP, REPEAT_MIRROR}) {
        CKivObjImage image = Filled(101, 1, 0x7F000000);
        CKivPixelGradientLine g({0, 0}, {100, 0}, kFirst, kSecond, static_cast<REPEAT_MODE>(mode));
        ASSERT_EQ(image.SinglePixelProcessProc(g, nullptr), 1);
        EXPECT_EQ(PixelAt(image, 0, 0), 0x7F1E140Au) << mode;
        // Halfway, blue is 10 + 100 = 0x6E, green 20 + 50 = 0x46 and red 30 - 15 = 0x0F. The top
        // byte stays 0x7F from the fill, although both colours have 0 there.
        EXPECT_EQ(PixelAt(image, 50, 0), 0x7F0F466Eu) << mode;
        // The end point has factor 1.0, and its colour is pinned for clamp alone.
        if (mode == REPEAT_CLAMP) {
            EXPECT_EQ(PixelAt(image, 100, 0), 0x7F0078D2u);
        }
    }
    // Before the start point every mode keeps the first colour.
    for (const int mode : {REPEAT_CLAMP, REPEAT_WRAP, REPEAT_MIRROR}) {
        CKivObjImage image = Filled(20, 1, 0);
        // Pixel 3 projects to (3 - 10) / 20 = -0.35. Wrapping that would give 0.65, so the
        // expected first colour shows that the line limits the factor to 0 before the mode is
        // applied.
        CKivPixelGradientLine g({10, 0}, {30, 0}, kFirst, kSecond, static_cast<REPEAT_MODE>(mode));
        ASSERT_EQ(image.SinglePixelProcessProc(g, nullptr), 1);
        EXPECT_EQ(PixelAt(image, 3, 0), 0x001E140Au) << mode;
    }
}

// Every shape in every mode on 24 and 32 bits: the colour is the blend at the
// factor, the row path matches the pixel path, and alpha is untouched.
TEST(PixelGradient, PaintedColoursMatchFactorsOnBothPaths) {
    const int w = 13, h = 9;
    for (const Shape& s : kShapes) {
        for (const int mode : {REPEAT_CLAMP, REPEAT_WRAP, REPEAT_MIRROR}) {
            for (const int bits : {24, 32}) {
                SCOPED_TRACE(std::string(s.name) + " mode " + std::to_string(mode) + " bits " +
                             std::to_string(bits));
                CKivObjImage rows(kivtest::NewDib(w, h, bits), 0), pixels(kivtest::NewDib(w, h, bits), 0);
                kivtest::FillPattern(rows.GetMemStart(), static_cast<std::size_t>(rows.GetPitch()) * h, 7);
                // Both images must start from identical bytes, or the row comparison below could
                // fail on alpha that neither run writes.
                std::memcpy(pixels.GetMemStart(), rows.GetMemStart(),
                            static_cast<std::size_t>(rows.GetPitch()) * h);
                // Taken before either run, as it is the reference for the alpha check.
                const CKivObjImage before(rows);
                auto fast = s.make(static_cast<REPEAT_MODE>(mode), false);
                auto slow = s.make(static_cast<REPEAT_MODE>(mode), true);
                // Without these two checks both runs could take the same path, and their agreement
                // would prove nothing.
                ASSERT_NE(FindRowPath(*fast), nullptr);
                ASSERT_EQ(FindRowPath(*slow), nullptr);
                ASSERT_EQ(rows.SinglePixelProcessProc(*fast, nullptr), 1);
                ASSERT_EQ(pixels.SinglePixelProcessProc(*slow, nullptr), 1);
                for (int y = 0; y < h; ++y) {
                    const unsigned char* r = kivtest::Row(rows.GetImageBits(), y, 0);
                    const unsigned char* p = kivtest::Row(pixels.GetImageBits(), y, 0);
                    const unsigned char* b = kivtest::Row(before.GetImageBits(), y, 0);
                    // Compares pixel bytes and leaves out row padding: at 24 bits a row holds 39
                    // bytes, while DIB rows are padded to a multiple of four.
                    ASSERT_EQ(std::memcmp(r, p, static_cast<std::size_t>(w) * bits / 8), 0) << "row " << y;
                    for (int x = 0; x < w; ++x) {
                        const double f = fast->ApplyRepeatMode(FactorOf(s.make, x, y));
                        const unsigned char* px = r + x * bits / 8;
                        // The blend is truncated, not rounded: 109.9 paints 109. No limit to
                        // 0..255 is needed here because the three modes keep the factor within 0
                        // to 1.
                        EXPECT_EQ(px[0],
                                  static_cast<int>((kSecond.rgbBlue - kFirst.rgbBlue) * f + kFirst.rgbBlue));
                        EXPECT_EQ(px[1], static_cast<int>((kSecond.rgbGreen - kFirst.rgbGreen) * f +
                                                          kFirst.rgbGreen));
                        EXPECT_EQ(px[2],
                                  static_cast<int>((kSecond.rgbRed - kFirst.rgbRed) * f + kFirst.rgbRed));
                        if (bits == 32) {
                            EXPECT_EQ(px[3], b[4 * x + 3]);
                        }
                    }
                }
            }
        }
    }
}

TEST(PixelGradient, DegenerateShapesPaintTheSecondColour) {
    // The last rectangle has no width but a height of 7, so one empty dimension is enough to count
    // as degenerate.
    const std::pair<const char*, Factory> cases[] = {
        {"line of zero length", Make<CKivPixelGradientLine>(POINT{3, 3}, POINT{3, 3})},
        {"conical of zero length", Make<CKivPixelGradientConicalASym>(POINT{3, 3}, POINT{3, 3})},
        {"empty ellipse", Make<CKivPixelGradientRadial>(RECT{2, 2, 2, 2})},
        {"empty rectangle", Make<CKivPixelGradientRect>(RECT{2, 2, 2, 9})},
    };
    for (const auto& [name, make] : cases) {
        for (const int mode : {0, 1, 2, 9}) {  // clamp, repeat, mirror and a mode of no name
            SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
            CKivObjImage image = Filled(6, 6, 0);
            auto g = make(static_cast<REPEAT_MODE>(mode), false);
            ASSERT_EQ(image.SinglePixelProcessProc(*g, nullptr), 1);
            // The image is filled with 0 and alpha is kept, so the second colour appears with a
            // zero top byte.
            const std::uint32_t second = 0x0078D2;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x) {
                    const std::uint32_t v = PixelAt(image, x, y);
                    // The conical factor is 0.5 at its own point.
                    const bool ownPoint = x == 3 && y == 3 && std::string(name).find("conical") == 0;
                    if (!ownPoint) {
                        EXPECT_EQ(v, second);
                    }
                }
        }
    }
}

TEST(PixelGradient, ModeOutsideTheThreeKeepsChannelsInRange) {
    CKivObjImage image = Filled(200, 1, 0);
    // Mode 9 leaves the factor unfolded, so pixel 150 blends at 1.5. Green becomes 20 + 100 * 1.5
    // = 170 = 0xAA and stays within range while its neighbours are cut off.
    CKivPixelGradientLine g({0, 0}, {100, 0}, kFirst, kSecond, static_cast<REPEAT_MODE>(9));
    ASSERT_EQ(image.SinglePixelProcessProc(g, nullptr), 1);
    // Factor 1.5: blue 10 + 200 * 1.5 is limited to 255, red 30 - 30 * 1.5 to 0.
    EXPECT_EQ(PixelAt(image, 150, 0), 0x0000AAFFu);
}

TEST(PixelGradient, DefaultsAndDepths) {
    CKivPixelGradientRadial g(RECT{0, 0, 4, 4}, kFirst, kSecond, REPEAT_CLAMP);
    CKivObjImage grey(kivtest::NewDib(4, 4, 8), 0);
    // An 8-bit image is refused with 0.
    EXPECT_EQ(grey.SinglePixelProcessProc(g, nullptr), 0);

    // A shape of the host's own needs only its factor.
    struct Defaults : CKivPixelGradientBase {
        // Pixels 0, 1 and 2 get factors 0, 0.5 and 1. Between the default black and white the
        // middle one is 127.5, truncated to 0x7F.
        double CalculateFactor(int x, int) override { return x * 0.5; }
    } d;
    std::uint32_t first, second;
    // Copying the four bytes puts blue lowest and the reserved byte on top. That byte is 0xFF in
    // both defaults, yet the painted pixels keep the image's own 0x7F.
    std::memcpy(&first, &d.m_clrFirst, 4);
    std::memcpy(&second, &d.m_clrSecond, 4);
    EXPECT_EQ(first, 0xFF000000u);
    EXPECT_EQ(second, 0xFFFFFFFFu);
    EXPECT_EQ(d.m_nRepeatMode, REPEAT_CLAMP);
    CKivObjImage image = Filled(3, 1, 0x7F000000);
    ASSERT_EQ(image.SinglePixelProcessProc(d, nullptr), 1);
    EXPECT_EQ(PixelAt(image, 0, 0), 0x7F000000u);
    EXPECT_EQ(PixelAt(image, 1, 0), 0x7F7F7F7Fu);
    EXPECT_EQ(PixelAt(image, 2, 0), 0x7FFFFFFFu);
}

}  // namespace
