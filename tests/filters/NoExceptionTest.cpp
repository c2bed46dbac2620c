// Every process and block operation of the library under running out of memory: with
// operator new failing from the n-th allocation on, for every n, and with the first
// few packed bitmaps refused, nothing is thrown; a call gives its normal result or
// fails, and a failed per-pixel run or block operation keeps what it was given.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FailingAllocation.h"
#include "FilterSupport.h"
#include "image/AllocationBudget.h"

namespace kivtest {
namespace {

using KivImageTransform::testing::SetBitmapAllocationBudget;

// Runs prepare(), call() with allocations failing, then check(mayFail): once for every
// n with operator new failing from the n-th allocation on (mayFail is whether one was
// refused), and once for each of the first four packed bitmaps refused. What call()
// throws is kept and reported outside the failing scope, where reporting can allocate.
template <class Prepare, class Call, class Check>
void UnderEveryFailure(Prepare prepare, Call call, Check check) {
    std::exception_ptr thrown;
    auto guarded = [&] {
        thrown = nullptr;
        try {
            call();
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    auto checked = [&](bool mayFail) {
        EXPECT_NO_THROW(if (thrown) std::rethrow_exception(thrown));
        if (!thrown) check(mayFail);
    };
    ForEachAllocationFailure(prepare, guarded, checked);
    for (long long allowed = 0; allowed < 4; ++allowed) {
        SCOPED_TRACE("bitmaps allowed: " + std::to_string(allowed));
        prepare();
        SetBitmapAllocationBudget(allowed);
        guarded();
        SetBitmapAllocationBudget(-1);
        checked(true);
    }
}

// An image's geometry and pixel bytes; an empty image has none.
std::vector<int> Snapshot(const CKivObjImage& image) {
    std::vector<int> out{image.Width(), image.Height(), image.ColorBits()};
    for (unsigned char b : PixelBytes(image)) out.push_back(b);
    return out;
}

RGBQUAD Colour(BYTE b, BYTE g, BYTE r, BYTE a) { return RGBQUAD{b, g, r, a}; }

// Pictures and a definition the processes read besides the image they run on.
struct Inputs {
    CKivObjImage bump = PatternImage(12, 10, 8, 21);
    CKivObjImage pattern = PatternImage(4, 3, 32, 22);
    CKivObjImage knock = PatternImage(9, 7, 32, 23);
    CKivObjImage red = PatternImage(9, 7, 8, 24), green = PatternImage(9, 7, 8, 25),
                 blue = PatternImage(9, 7, 8, 26);
    CKivObjImage splitRed, splitGreen, splitBlue;
    CKivGradientColorsDefine define = TwoStops();
    std::string text = ::testing::TempDir() + "kiv_no_exception.txt";
    Inputs() {
        for (CKivObjImage* grey : {&bump, &red, &green, &blue}) grey->SetGrayPalette();
    }
};

using Make = std::function<std::unique_ptr<CKivInterfacePixelProcess>(Inputs&)>;

struct ProcessCase {
    const char* name;
    int bits;
    Make make;
};

template <class P, class... Args>
Make Of(Args... args) {
    return [=](Inputs&) { return std::make_unique<P>(args...); };
}

const POINT kCorners[4] = {{0, 0}, {9, 1}, {2, 6}, {11, 7}};
const POINT kStart{1, 1}, kEnd{7, 5}, kCentre{4, 3};
const RECT kBox{1, 1, 8, 6};
const RGBQUAD kBlue = Colour(200, 40, 10, 160), kPale = Colour(30, 220, 250, 255);

std::vector<ProcessCase> AllProcesses() {
    return {
        // Tone.
        {"brightness", 24, Of<CKivPixelBrightness>(20, CHANNEL_RGB)},
        {"contrast", 32, Of<CKivPixelContrast>(30, CHANNEL_RGB)},
        {"gamma", 24, Of<CKivPixelGamma>(1.5, CHANNEL_RGB)},
        {"invert", 32, Of<CKivPixelInvert>(CHANNEL_RGB)},
        {"posterize", 24, Of<CKivPixelPosterize>(4, CHANNEL_RGB)},
        {"solarize", 32, Of<CKivPixelSolarize>(128, CHANNEL_RGB)},
        {"adjust rgb", 24, Of<CKivPixelAdjustRGB>(10, -10, 5)},
        {"adjust range", 32, Of<CKivPixelAdjustRange>(50)},
        {"hue saturation", 24, Of<CKivPixelHueSaturation>(30, 50)},
        {"colour tone", 32, Of<CKivPixelColorTone>(kBlue)},
        {"threshold", 24, Of<CKivPixelThreshold>(128)},
        // Geometry and channels.
        {"flip", 24, Of<CKivPixelFlip>()},
        {"mirror", 32, Of<CKivPixelMirror>()},
        {"rotate 90", 32, Of<CKivPixelRotate90>()},
        {"rotate 270", 24, Of<CKivPixelRotate270>()},
        {"rotate 180", 32, Of<CKivPixelRotate180>()},
        {"shift", 24, Of<CKivPixelShift>(3)},
        {"split channels", 32,
         [](Inputs& in) {
             return std::make_unique<CKivPixelSpliteChannelRGB>(&in.splitRed, &in.splitGreen, &in.splitBlue);
         }},
        {"combine channels", 24,
         [](Inputs& in) {
             return std::make_unique<CKivPixelCombineChannelRGB>(&in.red, &in.green, &in.blue);
         }},
        {"to 16 bits", 32, Of<CKivPixelConvertTo16Bit>()},
        {"to 8-bit grey", 24, Of<CKivPixelConvertTo8BitGray>()},
        {"greyscale", 32, Of<CKivPixelGrayscale>()},
        {"transparency", 32, Of<CKivPixelTransparency>(50)},
        {"combine colour", 32, Of<CKivPixelCombineColor>(kBlue)},
        // Artistic.
        {"noisify", 24, Of<CKivPixelNoisify>(30)},
        {"random noise", 32, Of<CKivPixelAddRandomNoise>(40, 3)},
        {"3-D grid", 24, Of<CKivPixel3DGrid>(4, 20)},
        {"halftone", 32, Of<CKivPixelHalftoneM3>()},
        {"video", 24, Of<CKivPixelVideo>(VIDEO_BRAIDED)},
        {"deinterlace", 32, Of<CPixelDeinterlace>(SCAN_ODD_FIELDS)},
        {"mosaic", 32, Of<CKivPixelMosaic>(3)},
        {"splash", 24, Of<CKivPixelSplash>(4)},
        {"illusion", 32, Of<CKivPixelIllusion>(3)},
        {"bump map", 24,
         [](Inputs& in) { return std::make_unique<CKivPixelBumpMap>(&in.bump, 45, 45, 2, 0); }},
        {"solid frame", 32, Of<CKivPixelFill3DSolidFrame>(2)},
        {"fill colour", 32, Of<CKivPixelFillColor>(kBlue, 128)},
        {"fill grid", 24, Of<CKivPixelFillGrid>(kBlue, kPale, 2)},
        {"fill pattern", 32,
         [](Inputs& in) { return std::make_unique<CKivPixelFillPattern>(&in.pattern, 128, true); }},
        // Distortions.
        {"cylinder", 32, Of<CKivPixelCylinder>()},
        {"wave", 32, Of<CKivPixelWave>(4, 2, 0.5)},
        {"whirl pinch", 32, Of<CKivPixelWhirlPinch>(45.0, 0.3)},
        {"fractal trace", 32, Of<CKivPixelFractalTrace>(3)},
        {"lens", 32, Of<CKivPixelLens>(1.5, false)},
        {"skew", 32, Of<CKivPixelSkew>(kCorners)},
        {"perspective", 32, Of<CKivPixelPerspective>(kCorners)},
        {"free rotation", 32, Of<CKivPixelRotate>(30)},
        {"ribbon", 32, Of<CKivPixelRibbon>(50, 3)},
        {"small tiles", 32, Of<CKivPixelSmallTile>(2, 2)},
        // Effects.
        {"shadow", 32, Of<CKivPixelAddShadow>(SHADOWDATA{})},
        {"inner bevel", 32, Of<CKivPixelInnerBevel>(3, 2)},
        {"smooth edge", 32, Of<CKivPixelSmoothEdge>(2)},
        {"glass tiles", 24, Of<CKivPixelGlasstile>(3, 3)},
        {"knockout", 32, [](Inputs& in) { return std::make_unique<CKivPixelKnockout>(in.knock); }},
        {"text export", 32,
         [](Inputs& in) { return std::make_unique<CKivPixelExportAscII>(in.text.c_str()); }},
        // Gradients painted pixel by pixel, then shaped by a stop definition.
        {"line gradient", 32, Of<CKivPixelGradientLine>(kStart, kEnd, kBlue, kPale, REPEAT_MIRROR)},
        {"bi-line gradient", 24, Of<CKivPixelGradientBiLine>(kStart, kEnd, kBlue, kPale, REPEAT_CLAMP)},
        {"conical gradient", 32, Of<CKivPixelGradientConicalSym>(kStart, kEnd, kBlue, kPale, REPEAT_WRAP)},
        {"sweep gradient", 24, Of<CKivPixelGradientConicalASym>(kStart, kEnd, kBlue, kPale, REPEAT_CLAMP)},
        {"radial gradient", 32, Of<CKivPixelGradientRadial>(kBox, kBlue, kPale, REPEAT_CLAMP)},
        {"rectangle gradient", 24, Of<CKivPixelGradientRect>(kBox, kBlue, kPale, REPEAT_WRAP)},
        {"linear shape", 32,
         [](Inputs& in) { return std::make_unique<CKivLinearGradient>(in.define, false, kStart, kEnd); }},
        {"radial shape", 32,
         [](Inputs& in) { return std::make_unique<CKivRadialGradient>(in.define, true, kCentre, 5); }},
        {"angle shape", 32,
         [](Inputs& in) { return std::make_unique<CKivAngleGradient>(in.define, false, kCentre, 30); }},
        {"reflected shape", 32,
         [](Inputs& in) { return std::make_unique<CKivReflectedGradient>(in.define, false, kStart, kEnd); }},
        {"diamond shape", 32,
         [](Inputs& in) { return std::make_unique<CKivDiamondGradient>(in.define, false, kCentre, 5, 20); }},
        // Blurs.
        {"box blur", 32, Of<CKivPixelBlurBox>(3, true)},
        {"recursive gauss", 24, Of<CKivPixelBlurGaussIIR>(3, 2)},
        {"spin blur", 32, Of<CKivPixelBlurRadial>(30)},
        {"zoom blur", 24, Of<CKivPixelBlurZoom>(5)},
        {"motion blur", 32, Of<CPixelBlurMotion>(3, DIRECT_TO_LEFT)},
        {"alpha gauss", 32, Of<CKivGaussianBlurAlphaChannel>(2.0)},
        {"grey gauss", 8, Of<CKivGaussianBlurGrayImg>(2)},
        // Convolutions.
        {"gauss 3x3", 24, Of<CKivPixelGaussianBlur3x3>()},
        {"gauss 5x5", 32, Of<CKivPixelGaussianBlur5x5>()},
        {"edges", 24, Of<CKivPixelDetectEdges>(2)},
        {"sharpen", 32, Of<CKivPixelSharp>(3000)},
        {"median", 24, Of<CKivPixelMedianFilter>(3)},
        {"oil paint", 32, Of<CKivPixelOilPaint>(2)},
        {"emboss", 24, Of<CKivPixelEmboss>(2)},
        {"find edge", 32, Of<CKivPixelFindEdge>(true)},
        // Statistics.
        {"levels", 24, Of<CKivPixelColorLevel>(true, 0, 255, CHANNEL_RGB)},
        {"auto contrast", 32, Of<CKivPixelAutoContrast>()},
        {"auto enhance", 24, Of<CKivPixelAutoColorEnhance>()},
        {"colour balance", 32, Of<CKivPixelColorBalance>(true, TONE_MIDTONES, 10, -10, 20)},
        {"colours count", 24, Of<CKivPixelColorsCount>()},
        {"key colour", 32, Of<CKivPixelGetKeyColor>()},
        {"opaque box", 32, Of<CKivPixelGetOptimizedRect>()},
    };
}

TEST(NoException, EveryProcessFailsOrGivesItsNormalResult) {
    Inputs in;
    for (const ProcessCase& c : AllProcesses()) {
        SCOPED_TRACE(c.name);
        CKivObjImage original = PatternImage(9, 7, c.bits, 31);
        if (c.bits == 8) original.SetGrayPalette();
        CKivObjImage image;
        std::unique_ptr<CKivInterfacePixelProcess> process;
        // The random generator is seeded after construction, so every run draws alike.
        auto prepare = [&] {
            image = original;
            process = c.make(in);
            KivSrand(17);
        };
        prepare();
        ASSERT_EQ(image.SinglePixelProcessProc(*process, nullptr), 1);
        const std::vector<int> normal = Snapshot(image), before = Snapshot(original);
        const bool perPixel = process->QueryProcessType() == CKivInterfacePixelProcess::PT_SINGLE_PIXEL;
        int result = -1;
        UnderEveryFailure(
            prepare, [&] { result = image.SinglePixelProcessProc(*process, nullptr); },
            [&](bool mayFail) {
                EXPECT_TRUE(mayFail || result == 1);
                if (result == 1) {
                    EXPECT_EQ(Snapshot(image), normal);
                } else if (perPixel) {
                    EXPECT_EQ(Snapshot(image), before);
                }
            });
    }
}

// What a block operation or a stored gradient definition works on. A definition is
// compared by its stored form.
struct Subjects {
    CKivObjImage image, out;
    CKivGradientColorsDefine define;
    std::unique_ptr<CMemFile> file;

    std::vector<int> Snapshot() const {
        std::vector<int> s = kivtest::Snapshot(image), o = kivtest::Snapshot(out);
        s.insert(s.end(), o.begin(), o.end());
        CMemFile stored;
        CKivGradientColorsDefine copy(define);
        copy.Saving3000(stored);
        s.insert(s.end(), stored.GetData(), stored.GetData() + stored.GetLength());
        s.insert(s.end(), file->GetData(), file->GetData() + file->GetLength());
        return s;
    }
};

struct BlockCase {
    const char* name;
    int bits;
    // The call's result; -1 for the calls that return nothing.
    std::function<int(Subjects&)> call;
    int width = 9;
};

// The stored form of a definition with two colour stops and a label.
std::vector<unsigned char> StoredDefinition() {
    CKivGradientColorsDefine define = TwoStops();
    const char16_t label[] = u"sky";
    define.m_pLabel = new char16_t[3];
    std::copy(label, label + 3, define.m_pLabel);
    define.m_nLabelLength = 3;
    define.AddTransparencyStop(KivGradientTransparencyStop{});
    CMemFile file;
    define.Saving3000(file);
    return {file.GetData(), file.GetData() + file.GetLength()};
}

TEST(NoException, BlockOperationsAndStoredGradientsFailOrGiveTheirNormalResult) {
    const std::vector<unsigned char> stored = StoredDefinition();
    const BlockCase cases[] = {
        {"stretch", 24, [](Subjects& s) { return s.image.Stretch(13, 4), -1; }},
        {"smooth stretch", 32, [](Subjects& s) { return s.image.Stretch_Smooth(14, 11, nullptr); }},
        {"smooth stretch of a column", 24, [](Subjects& s) { return s.image.Stretch_Smooth(3, 9, nullptr); },
         1},
        {"resample", 32, [](Subjects& s) { return int{s.image.Resample(12, 5, 0, nullptr)}; }},
        {"resample by spline", 24, [](Subjects& s) { return int{s.image.Resample(5, 9, 2, &s.out)}; }},
        {"area average", 24, [](Subjects& s) { return int{s.image.Resample(4, 3, 0, nullptr)}; }},
        {"crop", 32, [](Subjects& s) { return int{s.image.Crop(1, 6, 7, 1, nullptr)}; }},
        {"sub-block", 24,
         [](Subjects& s) {
             return int{s.image.GetSubBlock(&s.out, RECT{1, 1, 6, 5})};
         }},
        {"adaptive threshold", 24,
         [](Subjects& s) { return int{s.image.AdaptiveThreshold(0, 8, nullptr, 0, 0.5f)}; }},
        {"optimal threshold", 8, [](Subjects& s) { return s.image.OptimalThreshold(0, nullptr, nullptr); }},
        {"combine with itself", 32, [](Subjects& s) { return s.image.CombineImage(s.image, 2, 1, 60), -1; }},
        {"alpha blend itself", 32,
         [](Subjects& s) {
             return s.image.AlphaBlend(s.image, RECT{0, 0, 8, 6}, RECT{1, 1, 5, 4}, 80), -1;
         }},
        {"load a definition", 32, [](Subjects& s) { return s.define.Loading3000(*s.file); }},
        {"save a definition", 32,
         [](Subjects& s) {
             s.file->SeekToBegin();
             return s.define.Saving2000(*s.file);
         }},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Subjects s;
        CKivObjImage original = PatternImage(c.width, 7, c.bits, 41);
        if (c.bits == 8) original.SetGrayPalette();
        auto prepare = [&] {
            s.image = original;
            s.out.Destroy();
            s.define = TwoStops();
            s.file = std::make_unique<CMemFile>(stored.data(), stored.size());
        };
        prepare();
        const std::vector<int> before = s.Snapshot();
        const int normalResult = c.call(s);
        ASSERT_NE(normalResult, 0);
        const std::vector<int> normal = s.Snapshot();
        int result = 0;
        UnderEveryFailure(
            prepare, [&] { result = c.call(s); },
            [&](bool mayFail) {
                if (result == normalResult && s.Snapshot() == normal) return;
                EXPECT_TRUE(mayFail);
                EXPECT_LE(result, 0) << "a failure reported as success";
                EXPECT_EQ(s.Snapshot(), before);
            });
    }
}

// The host-side objects: a map that cannot grow, nested progress steps that cannot be
// recorded and a memory file that cannot copy its bytes stay consistent.
struct Progress : CKivCommonProgress {
    void SetProgress(float) override {}
};

struct HostObjects {
    ColorIndexMap map;
    Progress progress;
    std::optional<CMemFile> file;
};

struct HostCase {
    const char* name;
    std::function<void(HostObjects&)> call;
    std::function<void(const HostObjects&, bool mayFail)> check;
};

const unsigned char kFileBytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(NoException, HostObjectsStayConsistent) {
    const HostCase cases[] = {
        {"map of 40 keys",
         [](HostObjects& h) {
             for (std::uint32_t k = 0; k < 40; ++k) h.map.SetAt(k, static_cast<int>(3 * k));
         },
         [](const HostObjects& h, bool mayFail) {
             int found = 0;
             for (std::uint32_t k = 0; k < 40; ++k) {
                 int v = -1;
                 if (!h.map.Lookup(k, v)) continue;
                 EXPECT_EQ(v, static_cast<int>(3 * k));
                 ++found;
             }
             EXPECT_EQ(h.map.GetCount(), found);
             EXPECT_TRUE(mayFail || found == 40);
         }},
        // Deep enough for the step lists to need more memory than they start with.
        {"nested progress steps",
         [](HostObjects& h) {
             h.progress.BeginStep(0.5f);
             for (int i = 0; i < 300; ++i) h.progress.BeginStep(1.0f);
             for (int i = 0; i < 300; ++i) h.progress.EndStep();
             h.progress.BeginStep(0.25f);
             h.progress.EndStep();
             h.progress.EndStep();
         },
         [](const HostObjects& h, bool mayFail) {
             EXPECT_TRUE(h.progress.m_stepScales.empty());
             EXPECT_TRUE(h.progress.m_doneAtBegin.empty());
             EXPECT_EQ(h.progress.m_mergedSteps, 0);
             EXPECT_TRUE(mayFail || h.progress.m_fDone == 0.5f);
         }},
        {"memory file copy", [](HostObjects& h) { h.file.emplace(kFileBytes, sizeof kFileBytes); },
         [](const HostObjects& h, bool mayFail) {
             ASSERT_TRUE(h.file);
             const std::vector<unsigned char> held(h.file->GetData(),
                                                   h.file->GetData() + h.file->GetLength());
             if (!held.empty() || !mayFail) {
                 EXPECT_EQ(held, std::vector<unsigned char>(std::begin(kFileBytes), std::end(kFileBytes)));
             }
         }},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<HostObjects> h;
        UnderEveryFailure([&] { h = std::make_unique<HostObjects>(); }, [&] { c.call(*h); },
                          [&](bool mayFail) { c.check(*h, mayFail); });
    }
}

}  // namespace
}  // namespace kivtest
