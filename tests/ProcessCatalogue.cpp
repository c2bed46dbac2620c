/*
 * Builds a table of named pixel processes, each with starting numbers and a factory that makes the
 * process from a list of numbers. Small templates turn the differing constructor signatures into
 * factories of one form, and they all end in New, which makes either the class itself or its
 * PerPixel version. Images, the gradient definition and the text path come from a CatalogueInputs
 * object; several factories pass addresses inside it, so keep it alive while processes made from
 * it are in use. The table is built on the first request and shared afterwards, and ClassName
 * gives the unqualified class name of a process.
 */
#include "ProcessCatalogue.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "filters/FilterSupport.h"

namespace kivtest {

namespace {

// One parameter, handed to a constructor as an int or a double as it asks. Integer
// parameters only ever hold values of the int range.
struct Arg {
    double v;
    // The constructor's own parameter type picks the conversion, so one Arg serves both kinds.
    // This one drops the fraction towards zero: 1.9 gives 1 and -1.9 gives -1. A float parameter
    // would be ambiguous, as neither conversion is the better one.
    operator int() const { return static_cast<int>(v); }
    operator double() const { return v; }
};

int I(double v) { return static_cast<int>(v); }
// Reads two neighbouring numbers, so i + 1 must be in the list: with {1, 1, 7, 5}, index 0 gives
// (1, 1) and index 2 gives (7, 5).
POINT Pt(const Params& p, int i) { return POINT{I(p[i]), I(p[i + 1])}; }

// RGBQUAD runs blue, green, red, reserved: kBlue is blue 200, green 40, red 10, with 160 in the
// fourth byte.
const RGBQUAD kBlue{200, 40, 10, 160}, kPale{30, 220, 250, 255};

// Chooses at run time between P and PerPixel<P>, so both classes must accept the same arguments.
// An Arg is forwarded as it is and not converted here, which leaves the choice of int or double to
// the constructor. Only one of the two returns runs, so forwarding the arguments in both is fine.
template <class P, class... A>
Process New(bool perPixel, A&&... a) {
    if (perPixel) return std::make_unique<PerPixel<P>>(std::forward<A>(a)...);
    return std::make_unique<P>(std::forward<A>(a)...);
}

// A constructor taking the N parameters in order, followed by fixed arguments.
template <class P, std::size_t... N, class... Fixed>
Process Construct(const Params& p, bool pp, std::index_sequence<N...>, Fixed... fixed) {
    // The pack expands to one Arg per index, with the fixed arguments after them: "adjust rgb"
    // with {10, -10, 5} calls the constructor with 10, -10 and 5. The list must hold at least N
    // numbers, since nothing checks its length here.
    return New<P>(pp, Arg{p[N]}..., fixed...);
}

// N defaults to 1 because a single number is the common case; entries with more numbers must state
// it, and it has to match the numbers in their row. Numbers always come before the fixed
// arguments, so a constructor with another order needs a lambda of its own.
template <class P, std::size_t N = 1, class... Fixed>
MakeProcess Plain(Fixed... fixed) {
    // Captures by value: the factory is stored in the table and called long after the fixed
    // arguments of this call are gone.
    return [=](CatalogueInputs&, const Params& p, bool pp) -> Process {
        return Construct<P>(p, pp, std::make_index_sequence<N>(), fixed...);
    };
}

// A process without numeric parameters.
template <class P, class... Given>
MakeProcess NoParams(Given... given) {
    // With N = 0 the index sequence is empty, so the number list is never read and may be empty.
    return Plain<P, 0>(given...);
}

// A two-colour gradient from two points.
template <class P>
MakeProcess TwoPoints(REPEAT_MODE mode) {
    return [=](CatalogueInputs&, const Params& p, bool pp) -> Process {
        // Takes four numbers, x and y of the first point and then of the second, followed by the
        // two colours and the repeat mode.
        return New<P>(pp, Pt(p, 0), Pt(p, 2), kBlue, kPale, mode);
    };
}

// A two-colour gradient in a rectangle.
template <class P>
MakeProcess Box(REPEAT_MODE mode) {
    return [=](CatalogueInputs&, const Params& p, bool pp) -> Process {
        // The four numbers are edges, not a size: {1, 1, 8, 6} is left 1, top 1, right 8, bottom
        // 6, which is 7 wide and 5 high.
        const RECT rc{I(p[0]), I(p[1]), I(p[2]), I(p[3])};
        return New<P>(pp, rc, kBlue, kPale, mode);
    };
}

// A shaped gradient from a point and, after it, a second point or numbers.
template <class P>
MakeProcess Shaped() {
    return [](CatalogueInputs& in, const Params& p, bool pp) -> Process {
        // The constructor is looked up at compile time and the branches not chosen are never
        // instantiated, so a class needs only one of the three signatures. The row's numbers must
        // suit the branch: the first and last read p[3], so a row with three numbers, such as
        // "radial shape" with {4, 3, 5}, works only with a class that takes the middle one.
        if constexpr (std::is_constructible_v<P, const CKivGradientColorsDefine&, bool, POINT, POINT>) {
            return New<P>(pp, in.define, false, Pt(p, 0), Pt(p, 2));
        } else if constexpr (std::is_constructible_v<P, const CKivGradientColorsDefine&, bool, POINT, int>) {
            return New<P>(pp, in.define, true, Pt(p, 0), Arg{p[2]});
        } else {
            // Reached when the class takes neither a second point nor a single int: the point is
            // followed by two separate numbers, as for "diamond shape" with {4, 3, 5, 20}.
            return New<P>(pp, in.define, false, Pt(p, 0), Arg{p[2]}, Arg{p[3]});
        }
    };
}

// Colour balance of one tone region.
MakeProcess Balance(bool preserveLuminosity, TONE_REGION region) {
    // The region and the flag are fixed when the table is built, so each tone region has a row of
    // its own and only the three amounts come from the list.
    return [=](CatalogueInputs&, const Params& p, bool pp) -> Process {
        return New<CKivPixelColorBalance>(pp, preserveLuminosity, region, Arg{p[0]}, Arg{p[1]}, Arg{p[2]});
    };
}

// Eight corner coordinates.
template <class P>
MakeProcess Corners() {
    return [](CatalogueInputs&, const Params& p, bool pp) -> Process {
        // Pairs the eight numbers in order, so all eight must be present.
        const POINT c[4] = {Pt(p, 0), Pt(p, 2), Pt(p, 4), Pt(p, 6)};
        return New<P>(pp, c);
    };
}

// Levels of the given channels between two input values.
MakeProcess Levels(IMAGE_CHANNEL channels) {
    return [=](CatalogueInputs&, const Params& p, bool pp) -> Process {
        return New<CKivPixelColorLevel>(pp, false, Arg{p[0]}, Arg{p[1]}, channels);
    };
}

// As points these are (0, 0), (9, 1), (2, 6) and (11, 7): a slanted four-sided figure, listed as
// the upper two corners and then the lower two.
const Params kCorners{0, 0, 9, 1, 2, 6, 11, 7};

std::vector<CatalogueEntry> Build() {
    using Halo = CKivPixelSmoothEdge::CKivPixelCreateHalo;
    using BevelFill = CKivPixelInnerBevel::__CKivPixelFillInnerBevel;
    // A row holds the name, bit depth, starting numbers, one letter per number (i for int, d for
    // double) and the factory. When adding a row, keep numbers, letters and the indices the
    // factory reads in step. The trailing values may be left out; "halo" has to spell out INT_MAX
    // because the flag after it is matched by position.
    return {
        // Tone.
        {"brightness", 24, {20}, "i", Plain<CKivPixelBrightness>(CHANNEL_RGB)},
        {"contrast", 32, {30}, "i", Plain<CKivPixelContrast>(CHANNEL_RGB)},
        {"gamma", 24, {1.5}, "d", Plain<CKivPixelGamma>(CHANNEL_RGB)},
        {"invert", 32, {}, "", NoParams<CKivPixelInvert>(CHANNEL_RGB)},
        {"posterize", 24, {4}, "i", Plain<CKivPixelPosterize>(CHANNEL_RGB)},
        {"solarize", 32, {128}, "i", Plain<CKivPixelSolarize>(CHANNEL_RGB)},
        {"adjust rgb", 24, {10, -10, 5}, "iii", Plain<CKivPixelAdjustRGB, 3>()},
        {"adjust range", 32, {50}, "i", Plain<CKivPixelAdjustRange>()},
        {"hue saturation", 24, {30, 50}, "ii", Plain<CKivPixelHueSaturation, 2>()},
        {"colour tone", 32, {}, "", NoParams<CKivPixelColorTone>(kBlue)},
        {"threshold", 24, {128}, "i", Plain<CKivPixelThreshold>()},
        // Geometry and channels.
        {"flip", 24, {}, "", NoParams<CKivPixelFlip>()},
        {"mirror", 32, {}, "", NoParams<CKivPixelMirror>()},
        {"rotate 90", 32, {}, "", NoParams<CKivPixelRotate90>()},
        {"rotate 270", 24, {}, "", NoParams<CKivPixelRotate270>()},
        {"rotate 180", 32, {}, "", NoParams<CKivPixelRotate180>()},
        {"shift", 24, {3}, "i", Plain<CKivPixelShift>()},
        {"split channels",
         32,
         {},
         "",
         [](CatalogueInputs& in, const Params&, bool pp) -> Process {
             // These are addresses of members of the inputs object, so processes made from the
             // same inputs share the three split images.
             return New<CKivPixelSpliteChannelRGB>(pp, &in.splitRed, &in.splitGreen, &in.splitBlue);
         }},
        {"combine channels",
         24,
         {},
         "",
         [](CatalogueInputs& in, const Params&, bool pp) -> Process {
             // The three sources are equal in size, 9 by 7, and 8 bits deep.
             return New<CKivPixelCombineChannelRGB>(pp, &in.red, &in.green, &in.blue);
         }},
        {"to 16 bits", 32, {}, "", NoParams<CKivPixelConvertTo16Bit>()},
        {"to 8-bit grey", 24, {}, "", NoParams<CKivPixelConvertTo8BitGray>()},
        {"to 8-bit grey from 16 bits", 16, {}, "", NoParams<CKivPixelConvertTo8BitGray>()},
        {"greyscale", 32, {}, "", NoParams<CKivPixelGrayscale>()},
        {"transparency", 32, {50}, "i", Plain<CKivPixelTransparency>()},
        {"combine colour", 32, {}, "", NoParams<CKivPixelCombineColor>(kBlue)},
        // Artistic.
        {"noisify", 24, {30}, "i", Plain<CKivPixelNoisify>()},
        {"random noise", 32, {40, 3}, "ii", Plain<CKivPixelAddRandomNoise, 2>()},
        {"3-D grid", 24, {4, 20}, "ii", Plain<CKivPixel3DGrid, 2>()},
        {"halftone", 32, {}, "", NoParams<CKivPixelHalftoneM3>()},
        {"video", 24, {}, "", NoParams<CKivPixelVideo>(VIDEO_BRAIDED)},
        {"deinterlace", 32, {}, "", NoParams<CPixelDeinterlace>(SCAN_ODD_FIELDS)},
        {"mosaic", 32, {3}, "i", Plain<CKivPixelMosaic>()},
        {"splash", 24, {4}, "i", Plain<CKivPixelSplash>()},
        {"illusion", 32, {3}, "i", Plain<CKivPixelIllusion>()},
        {"bump map",
         24,
         {45, 45, 2, 0},
         "iiii",
         [](CatalogueInputs& in, const Params& p, bool pp) -> Process {
             return New<CKivPixelBumpMap>(pp, &in.bump, Arg{p[0]}, Arg{p[1]}, Arg{p[2]}, Arg{p[3]});
         }},
        {"solid frame", 32, {2}, "i", Plain<CKivPixelFill3DSolidFrame>()},
        {"fill colour",
         32,
         {128},
         "i",
         [](CatalogueInputs&, const Params& p, bool pp) -> Process {
             // The colour comes before the number here, which Plain cannot express.
             return New<CKivPixelFillColor>(pp, kBlue, Arg{p[0]});
         }},
        {"fill grid",
         24,
         {2},
         "i",
         [](CatalogueInputs&, const Params& p, bool pp) -> Process {
             return New<CKivPixelFillGrid>(pp, kBlue, kPale, Arg{p[0]});
         }},
        {"fill pattern",
         32,
         {128},
         "i",
         [](CatalogueInputs& in, const Params& p, bool pp) -> Process {
             // The number stands between the pattern's address and the flag, so this call is
             // written out too.
             return New<CKivPixelFillPattern>(pp, &in.pattern, Arg{p[0]}, true);
         }},
        // Distortions.
        {"cylinder", 32, {}, "", NoParams<CKivPixelCylinder>()},
        {"wave", 32, {4, 2, 0.5}, "iid", Plain<CKivPixelWave, 3>()},
        {"whirl pinch", 32, {45.0, 0.3}, "dd", Plain<CKivPixelWhirlPinch, 2>()},
        {"fractal trace", 32, {3}, "i", Plain<CKivPixelFractalTrace>(), 1000},
        {"lens", 32, {1.5}, "d", Plain<CKivPixelLens>(false)},
        {"lens keeping the outside", 32, {1.5}, "d", Plain<CKivPixelLens>(true)},
        {"skew", 32, kCorners, "iiiiiiii", Corners<CKivPixelSkew>(), 4096},
        {"perspective", 32, kCorners, "iiiiiiii", Corners<CKivPixelPerspective>(), 4096},
        {"free rotation", 32, {30}, "i", Plain<CKivPixelRotate>()},
        {"ribbon", 32, {50, 3}, "ii", Plain<CKivPixelRibbon, 2>()},
        {"small tiles", 32, {2, 2}, "ii", Plain<CKivPixelSmallTile, 2>()},
        // Effects.
        {"shadow",
         32,
         {5, 75, 5, 5},
         "iiii",
         [](CatalogueInputs&, const Params& p, bool pp) -> Process {
             SHADOWDATA data;
             // Each Arg converts to the type of the field it is assigned to: the row's numbers
             // give blur size 5, opacity 75 and an offset of 5 in both directions.
             data.nBlurSize = Arg{p[0]}, data.nOpacity = Arg{p[1]};
             data.nOffsetX = Arg{p[2]}, data.nOffsetY = Arg{p[3]};
             return New<CKivPixelAddShadow>(pp, data);
         }},
        {"inner bevel", 32, {3, 2}, "ii", Plain<CKivPixelInnerBevel, 2>()},
        {"bevel light fill",
         32,
         {},
         "",
         [](CatalogueInputs& in, const Params&, bool pp) -> Process {
             return New<BevelFill>(pp, &in.knock);
         }},
        {"smooth edge", 32, {2}, "i", Plain<CKivPixelSmoothEdge>()},
        {"halo", 8, {3, 0, 255, 0, 0}, "diiii", Plain<Halo, 5>(), INT_MAX, true},
        {"glass tiles", 24, {3, 3}, "ii", Plain<CKivPixelGlasstile, 2>()},
        {"knockout",
         32,
         {},
         "",
         [](CatalogueInputs& in, const Params&, bool pp) -> Process {
             // Passes the image itself, where the bevel fill above passes the address of the same
             // image.
             return New<CKivPixelKnockout>(pp, in.knock);
         }},
        {"text export",
         32,
         {},
         "",
         [](CatalogueInputs& in, const Params&, bool pp) -> Process {
             // The pointer belongs to the text member of the inputs, so that string must not be
             // changed while the process may still use the path.
             return New<CKivPixelExportAscII>(pp, in.text.c_str());
         }},
        // Gradients painted pixel by pixel, then shaped by a stop definition.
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
         [](CatalogueInputs&, const Params& p, bool pp) -> Process {
             // The first number becomes the centre value; with 3 the nine values add up to 15.
             const int kernel[9] = {1, 2, 1, 2, Arg{p[0]}, 2, 1, 2, 1};
             Process process = New<CKivPixelConvolute>(pp);
             // The constructor takes no kernel, so it is set here before the process is handed
             // out. The cast must hold for the PerPixel version as well, which requires that to
             // derive from CKivPixelConvolute. The second number is capped at 3 because the table
             // has only nine values: 1 stays 1, and 5 becomes 3.
             static_cast<CKivPixelConvolute&>(*process).SetKernel(kernel, std::min(I(p[1]), 3), Arg{p[2]},
                                                                  Arg{p[3]});
             return process;
         }},
        {"gauss 3x3", 24, {}, "", NoParams<CKivPixelGaussianBlur3x3>()},
        {"gauss 5x5", 32, {}, "", NoParams<CKivPixelGaussianBlur5x5>()},
        {"edges", 24, {2}, "i", Plain<CKivPixelDetectEdges>()},
        {"sharpen", 32, {3000}, "i", Plain<CKivPixelSharp>()},
        {"median", 24, {3}, "i", Plain<CKivPixelMedianFilter>()},
        {"oil paint", 32, {2}, "i", Plain<CKivPixelOilPaint>()},
        {"emboss", 24, {2}, "i", Plain<CKivPixelEmboss>()},
        {"find edge", 32, {}, "", NoParams<CKivPixelFindEdge>(true)},
        // Statistics and levels.
        {"levels", 24, {10, 240}, "ii", Levels(CHANNEL_RGB)},
        {"red levels", 32, {10, 240}, "ii", Levels(CHANNEL_RED)},
        {"auto contrast", 32, {}, "", NoParams<CKivPixelAutoContrast>()},
        {"auto enhance", 24, {}, "", NoParams<CKivPixelAutoColorEnhance>()},
        {"colour balance", 32, {10, -10, 20}, "iii", Balance(true, TONE_MIDTONES)},
        {"shadows balance", 24, {10, -10, 20}, "iii", Balance(false, TONE_SHADOWS)},
        {"highlights balance", 32, {10, -10, 20}, "iii", Balance(true, TONE_HIGHLIGHTS)},
        {"colours count", 24, {}, "", NoParams<CKivPixelColorsCount>()},
        {"key colour", 32, {}, "", NoParams<CKivPixelGetKeyColor>()},
        {"opaque box", 32, {}, "", NoParams<CKivPixelGetOptimizedRect>()},
    };
}

}  // namespace

// Each image gets a different last argument, 21 to 26, while the sizes stay fixed. The split
// images are not set up here, and the text member is only a path in the test's temporary folder;
// no file is created at this point.
CatalogueInputs::CatalogueInputs()
    : bump(SeededImage(12, 10, 8, 21)),
      pattern(SeededImage(4, 3, 32, 22)),
      knock(SeededImage(9, 7, 32, 23)),
      red(SeededImage(9, 7, 8, 24)),
      green(SeededImage(9, 7, 8, 25)),
      blue(SeededImage(9, 7, 8, 26)),
      define(TwoStops()),
      text(::testing::TempDir() + "kiv_process_catalogue.txt") {
    // Only the four 8-bit images are listed, as the 32-bit ones use no palette. The loop goes over
    // addresses so that the members themselves are changed, not copies.
    for (CKivObjImage* grey : {&bump, &red, &green, &blue}) grey->SetGrayPalette();
}

const std::vector<CatalogueEntry>& ProcessCatalogue() {
    // A local static is built once, on the first call, even with several threads calling, and it
    // does not depend on the order in which other files' globals are set up. The returned
    // reference stays valid until the program ends.
    static const std::vector<CatalogueEntry> entries = Build();
    return entries;
}

std::string ClassName(const std::type_info& type) {
    int status = 0;
    char* full = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Falls back to the raw type name when demangling fails. The text is copied into the string
    // before the buffer is freed.
    std::string name = status == 0 && full ? full : type.name();
    // With no buffer given, __cxa_demangle allocates the result with malloc, so the caller frees
    // it; freeing null after a failure does nothing.
    std::free(full);
    // Cuts at the last qualifier, so a nested class loses its outer class too:
    // CKivPixelSmoothEdge::CKivPixelCreateHalo becomes CKivPixelCreateHalo. A name without a
    // qualifier is returned whole.
    const std::size_t at = name.rfind("::");
    return at == std::string::npos ? name : name.substr(at + 2);
}

// On a reference to a polymorphic object, typeid gives the class the object really has, not the
// interface's.
std::string ClassName(const CKivInterfacePixelProcess& process) { return ClassName(typeid(process)); }

}  // namespace kivtest
