// Every process with numeric parameters, built with one parameter at a time at the
// extremes of its type and the others ordinary: a run is free of undefined behaviour,
// ends quickly, returns 0 or 1 and leaves a valid image.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FilterSupport.h"

namespace kivtest {
namespace {

using Params = std::vector<double>;

// One parameter, handed to a constructor as an int or a double as it asks. Integer
// parameters only ever hold values of the int range.
struct Arg {
    double v;
    operator int() const { return static_cast<int>(v); }
    operator double() const { return v; }
};

int I(double v) { return static_cast<int>(v); }
POINT Pt(const Params& p, int i) { return POINT{I(p[i]), I(p[i + 1])}; }

struct Inputs {
    CKivObjImage bump = PatternImage(12, 10, 8, 21);
    CKivObjImage pattern = PatternImage(4, 3, 32, 22);
    CKivGradientColorsDefine define = TwoStops();
    Inputs() { bump.SetGrayPalette(); }
};

using Process = std::unique_ptr<CKivInterfacePixelProcess>;
// The process, or with perPixel a host-style subclass that the driver runs pixel by
// pixel instead of by rows.
using Make = std::function<Process(Inputs&, const Params&, bool perPixel)>;

template <class P, class... A>
Process New(bool perPixel, A&&... a) {
    if (perPixel) return std::make_unique<PerPixel<P>>(std::forward<A>(a)...);
    return std::make_unique<P>(std::forward<A>(a)...);
}

struct ExtremeCase {
    const char* name;
    int bits;
    Params ordinary;
    std::string kinds;  // per parameter: 'i' int, 'd' double
    Make make;
    // The largest magnitude of int tried, for processes whose work or output size
    // grows with a parameter by design.
    int most = INT_MAX;
    // The halo brush re-creates its image, and has none for a radius out of range.
    bool mayEmpty = false;
};

// A constructor taking the N parameters in order, followed by fixed arguments.
template <class P, std::size_t... N, class... Fixed>
Process Construct(const Params& p, bool pp, std::index_sequence<N...>, Fixed... fixed) {
    return New<P>(pp, Arg{p[N]}..., fixed...);
}

template <class P, std::size_t N = 1, class... Fixed>
Make Plain(Fixed... fixed) {
    return [=](Inputs&, const Params& p, bool pp) -> Process {
        return Construct<P>(p, pp, std::make_index_sequence<N>(), fixed...);
    };
}

// A two-colour gradient from two points.
template <class P>
Make TwoPoints(REPEAT_MODE mode) {
    return [=](Inputs&, const Params& p, bool pp) -> Process {
        return New<P>(pp, Pt(p, 0), Pt(p, 2), RGBQUAD{200, 40, 10, 160}, RGBQUAD{30, 220, 250, 255}, mode);
    };
}

// A two-colour gradient in a rectangle.
template <class P>
Make Box(REPEAT_MODE mode) {
    return [=](Inputs&, const Params& p, bool pp) -> Process {
        const RECT rc{I(p[0]), I(p[1]), I(p[2]), I(p[3])};
        return New<P>(pp, rc, RGBQUAD{200, 40, 10, 160}, RGBQUAD{30, 220, 250, 255}, mode);
    };
}

// A shaped gradient from a point and, after it, a second point or numbers.
template <class P>
Make Shaped() {
    return [](Inputs& in, const Params& p, bool pp) -> Process {
        if constexpr (std::is_constructible_v<P, const CKivGradientColorsDefine&, bool, POINT, POINT>) {
            return New<P>(pp, in.define, false, Pt(p, 0), Pt(p, 2));
        } else if constexpr (std::is_constructible_v<P, const CKivGradientColorsDefine&, bool, POINT, int>) {
            return New<P>(pp, in.define, true, Pt(p, 0), Arg{p[2]});
        } else {
            return New<P>(pp, in.define, false, Pt(p, 0), Arg{p[2]}, Arg{p[3]});
        }
    };
}

// Colour balance of one tone region.
Make Balance(bool preserveLuminosity, TONE_REGION region) {
    return [=](Inputs&, const Params& p, bool pp) -> Process {
        return New<CKivPixelColorBalance>(pp, preserveLuminosity, region, Arg{p[0]}, Arg{p[1]}, Arg{p[2]});
    };
}

// Eight corner coordinates.
template <class P>
Make Corners() {
    return [](Inputs&, const Params& p, bool pp) -> Process {
        const POINT c[4] = {Pt(p, 0), Pt(p, 2), Pt(p, 4), Pt(p, 6)};
        return New<P>(pp, c);
    };
}

std::vector<ExtremeCase> Cases() {
    const RGBQUAD blue{200, 40, 10, 160}, pale{30, 220, 250, 255};
    return {
        // Tone.
        {"brightness", 24, {20}, "i", Plain<CKivPixelBrightness>(CHANNEL_RGB)},
        {"contrast", 32, {30}, "i", Plain<CKivPixelContrast>(CHANNEL_RGB)},
        {"gamma", 24, {1.5}, "d", Plain<CKivPixelGamma>(CHANNEL_RGB)},
        {"posterize", 24, {4}, "i", Plain<CKivPixelPosterize>(CHANNEL_RGB)},
        {"solarize", 32, {128}, "i", Plain<CKivPixelSolarize>(CHANNEL_RGB)},
        {"adjust rgb", 24, {10, -10, 5}, "iii", Plain<CKivPixelAdjustRGB, 3>()},
        {"adjust range", 32, {50}, "i", Plain<CKivPixelAdjustRange>()},
        {"hue saturation", 24, {30, 50}, "ii", Plain<CKivPixelHueSaturation, 2>()},
        {"threshold", 24, {128}, "i", Plain<CKivPixelThreshold>()},
        // Geometry and channels.
        {"shift", 24, {3}, "i", Plain<CKivPixelShift>()},
        {"transparency", 32, {50}, "i", Plain<CKivPixelTransparency>()},
        // Artistic.
        {"noisify", 24, {30}, "i", Plain<CKivPixelNoisify>()},
        {"random noise", 32, {40, 3}, "ii", Plain<CKivPixelAddRandomNoise, 2>()},
        {"3-D grid", 24, {4, 20}, "ii", Plain<CKivPixel3DGrid, 2>()},
        {"mosaic", 32, {3}, "i", Plain<CKivPixelMosaic>()},
        {"splash", 24, {4}, "i", Plain<CKivPixelSplash>()},
        {"illusion", 32, {3}, "i", Plain<CKivPixelIllusion>()},
        {"bump map",
         24,
         {45, 45, 2, 0},
         "iiii",
         [](Inputs& in, const Params& p, bool pp) -> Process {
             return New<CKivPixelBumpMap>(pp, &in.bump, Arg{p[0]}, Arg{p[1]}, Arg{p[2]}, Arg{p[3]});
         }},
        {"solid frame", 32, {2}, "i", Plain<CKivPixelFill3DSolidFrame>()},
        {"fill colour",
         32,
         {128},
         "i",
         [=](Inputs&, const Params& p, bool pp) -> Process {
             return New<CKivPixelFillColor>(pp, blue, Arg{p[0]});
         }},
        {"fill grid",
         24,
         {2},
         "i",
         [=](Inputs&, const Params& p, bool pp) -> Process {
             return New<CKivPixelFillGrid>(pp, blue, pale, Arg{p[0]});
         }},
        {"fill pattern",
         32,
         {128},
         "i",
         [](Inputs& in, const Params& p, bool pp) -> Process {
             return New<CKivPixelFillPattern>(pp, &in.pattern, Arg{p[0]}, true);
         }},
        // Distortions.
        {"wave", 32, {4, 2, 0.5}, "iid", Plain<CKivPixelWave, 3>()},
        {"whirl pinch", 32, {45.0, 0.3}, "dd", Plain<CKivPixelWhirlPinch, 2>()},
        {"fractal trace", 32, {3}, "i", Plain<CKivPixelFractalTrace>(), 1000},
        {"lens", 32, {1.5}, "d", Plain<CKivPixelLens>(false)},
        {"lens keeping the outside", 32, {1.5}, "d", Plain<CKivPixelLens>(true)},
        {"skew", 32, {0, 0, 9, 1, 2, 6, 11, 7}, "iiiiiiii", Corners<CKivPixelSkew>(), 4096},
        {"perspective", 32, {0, 0, 9, 1, 2, 6, 11, 7}, "iiiiiiii", Corners<CKivPixelPerspective>(), 4096},
        {"free rotation", 32, {30}, "i", Plain<CKivPixelRotate>()},
        {"ribbon", 32, {50, 3}, "ii", Plain<CKivPixelRibbon, 2>()},
        {"small tiles", 32, {2, 2}, "ii", Plain<CKivPixelSmallTile, 2>()},
        // Effects.
        {"shadow",
         32,
         {5, 75, 5, 5},
         "iiii",
         [](Inputs&, const Params& p, bool pp) -> Process {
             SHADOWDATA data;
             data.nBlurSize = Arg{p[0]}, data.nOpacity = Arg{p[1]};
             data.nOffsetX = Arg{p[2]}, data.nOffsetY = Arg{p[3]};
             return New<CKivPixelAddShadow>(pp, data);
         }},
        {"inner bevel", 32, {3, 2}, "ii", Plain<CKivPixelInnerBevel, 2>()},
        {"smooth edge", 32, {2}, "i", Plain<CKivPixelSmoothEdge>()},
        {"halo",
         8,
         {3, 0, 255, 0, 0},
         "diiii",
         [](Inputs&, const Params& p, bool pp) -> Process {
             return New<CKivPixelSmoothEdge::CKivPixelCreateHalo>(pp, Arg{p[0]}, Arg{p[1]}, Arg{p[2]},
                                                                  Arg{p[3]}, Arg{p[4]});
         },
         INT_MAX,
         true},
        {"glass tiles", 24, {3, 3}, "ii", Plain<CKivPixelGlasstile, 2>()},
        // Gradients.
        {"line gradient", 32, {1, 1, 7, 5}, "iiii", TwoPoints<CKivPixelGradientLine>(REPEAT_MIRROR)},
        {"bi-line gradient", 24, {1, 1, 7, 5}, "iiii", TwoPoints<CKivPixelGradientBiLine>(REPEAT_CLAMP)},
        {"conical gradient", 32, {1, 1, 7, 5}, "iiii", TwoPoints<CKivPixelGradientConicalSym>(REPEAT_WRAP)},
        {"sweep gradient", 24, {1, 1, 7, 5}, "iiii", TwoPoints<CKivPixelGradientConicalASym>(REPEAT_CLAMP)},
        {"radial gradient", 32, {1, 1, 8, 6}, "iiii", Box<CKivPixelGradientRadial>(REPEAT_CLAMP)},
        {"rectangle gradient", 24, {1, 1, 8, 6}, "iiii", Box<CKivPixelGradientRect>(REPEAT_WRAP)},
        {"linear shape", 32, {1, 1, 7, 5}, "iiii", Shaped<CKivLinearGradient>()},
        {"reflected shape", 32, {1, 1, 7, 5}, "iiii", Shaped<CKivReflectedGradient>()},
        {"radial shape", 32, {4, 3, 5}, "iii", Shaped<CKivRadialGradient>()},
        {"angle shape", 32, {4, 3, 30}, "iii", Shaped<CKivAngleGradient>()},
        {"diamond shape", 32, {4, 3, 5, 20}, "iiii", Shaped<CKivDiamondGradient>()},
        // Blurs.
        {"box blur", 32, {3}, "i", Plain<CKivPixelBlurBox>(true)},
        {"box blur without edges", 32, {3}, "i", Plain<CKivPixelBlurBox>(false)},
        {"recursive gauss", 24, {3, 2}, "ii", Plain<CKivPixelBlurGaussIIR, 2>()},
        {"spin blur", 32, {30}, "i", Plain<CKivPixelBlurRadial>()},
        {"zoom blur", 24, {5}, "i", Plain<CKivPixelBlurZoom>()},
        {"motion blur", 32, {3}, "i", Plain<CPixelBlurMotion>(DIRECT_TO_LEFT)},
        {"motion blur rightwards", 24, {3}, "i", Plain<CPixelBlurMotion>(DIRECT_TO_RIGHT)},
        {"alpha gauss", 32, {2.0}, "d", Plain<CKivGaussianBlurAlphaChannel>()},
        {"grey gauss", 8, {2}, "i", Plain<CKivGaussianBlurGrayImg>()},
        // Convolutions.
        {"kernel",
         24,
         {3, 1, 16, 0},
         "iiii",
         [](Inputs&, const Params& p, bool pp) -> Process {
             const int kernel[9] = {1, 2, 1, 2, Arg{p[0]}, 2, 1, 2, 1};
             Process process = New<CKivPixelConvolute>(pp);
             static_cast<CKivPixelConvolute&>(*process).SetKernel(kernel, std::min(I(p[1]), 3), Arg{p[2]},
                                                                  Arg{p[3]});
             return process;
         }},
        {"edges", 24, {2}, "i", Plain<CKivPixelDetectEdges>()},
        {"sharpen", 32, {3000}, "i", Plain<CKivPixelSharp>()},
        {"median", 24, {3}, "i", Plain<CKivPixelMedianFilter>()},
        {"oil paint", 32, {2}, "i", Plain<CKivPixelOilPaint>()},
        {"emboss", 24, {2}, "i", Plain<CKivPixelEmboss>()},
        // Statistics and levels.
        {"levels",
         24,
         {10, 240},
         "ii",
         [](Inputs&, const Params& p, bool pp) -> Process {
             return New<CKivPixelColorLevel>(pp, false, Arg{p[0]}, Arg{p[1]}, CHANNEL_RGB);
         }},
        {"red levels",
         32,
         {10, 240},
         "ii",
         [](Inputs&, const Params& p, bool pp) -> Process {
             return New<CKivPixelColorLevel>(pp, false, Arg{p[0]}, Arg{p[1]}, CHANNEL_RED);
         }},
        {"colour balance", 32, {10, -10, 20}, "iii", Balance(true, TONE_MIDTONES)},
        {"shadows balance", 24, {10, -10, 20}, "iii", Balance(false, TONE_SHADOWS)},
        {"highlights balance", 32, {10, -10, 20}, "iii", Balance(true, TONE_HIGHLIGHTS)},
    };
}

const double kInf = std::numeric_limits<double>::infinity();
const Params kInts{INT_MIN, -1, 0, INT_MAX};
const Params kReals{-1e308, 0, 1e308, std::numeric_limits<double>::quiet_NaN(), kInf, -kInf};

// Runs the process over a fresh 9 x 7 image of `bits` and returns the result after
// checking that the run was quick and left an image (or none, where allowed).
int RunOnce(const ExtremeCase& c, Inputs& in, const Params& p, int bits, bool perPixel = false) {
    CKivObjImage image = PatternImage(9, 7, bits, 31);
    if (bits == 8) image.SetGrayPalette();
    Process process = c.make(in, p, perPixel);
    const auto start = std::chrono::steady_clock::now();
    const int result = image.SinglePixelProcessProc(*process, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result == 0 || result == 1) << result;
    EXPECT_TRUE(c.mayEmpty || image.IsValidImage());
    EXPECT_LT(took.count(), 1.0);
    return result;
}

TEST(ExtremeParameters, EveryRunEndsQuicklyWithAValidImage) {
    Inputs in;
    for (const ExtremeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.ordinary.size(), c.kinds.size());
        EXPECT_EQ(RunOnce(c, in, c.ordinary, c.bits), 1);
        // Both true-colour depths, since several processes have a path for each.
        const std::vector<int> depths = c.bits == 8 ? std::vector<int>{8} : std::vector<int>{24, 32};
        for (std::size_t k = 0; k < c.kinds.size(); ++k) {
            for (double v : c.kinds[k] == 'd' ? kReals : kInts) {
                Params p = c.ordinary;
                p[k] = c.kinds[k] == 'i' ? std::clamp(v, -1.0 * c.most, 1.0 * c.most) : v;
                SCOPED_TRACE("parameter " + std::to_string(k) + " = " + ::testing::PrintToString(p[k]));
                for (int bits : depths) {
                    for (bool perPixel : {false, true}) RunOnce(c, in, p, bits, perPixel);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kivtest
