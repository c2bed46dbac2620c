// Colour statistics, automatic levels and the measuring processes (which print
// what they measured).
#include <cstdio>

#include "Registry.h"

namespace kivimg {

namespace {

// Reports the total as the pass ends. The hook replaces the base class's version without calling
// it, so the number comes straight from GetColorsNumber().
class PrintColorsCount : public CKivPixelColorsCount {
public:
    void OnLeaveProcess(CKivObjImage*) override { std::printf("colours: %u\n", GetColorsNumber()); }
};

class PrintKeyColor : public CKivPixelGetKeyColor {
public:
    // The base hook runs first and the getters are read after it, so anything it settles at the
    // end of the pass is in the printed result. Keep that order.
    void OnLeaveProcess(CKivObjImage* image) override {
        CKivPixelGetKeyColor::OnLeaveProcess(image);
        const RGBQUAD c = GetKeyColor();
        // The colour means something only when one was found, hence the test before printing.
        // Digits go out red first, although RGBQUAD stores blue first: red 0, green 0, blue 1
        // prints as 000001.
        if (IsFind())
            std::printf("key colour: %02X%02X%02X\n", c.rgbRed, c.rgbGreen, c.rgbBlue);
        else
            std::printf("key colour: none (every colour is used)\n");
    }
};

class PrintOptimizedRect : public CKivPixelGetOptimizedRect {
public:
    void OnLeaveProcess(CKivObjImage*) override {
        const RECT r = GetRect();
        // RECT members are LONG, while %d expects an int, so each one is cast.
        std::printf("opaque box: %d,%d - %d,%d\n", int(r.left), int(r.top), int(r.right), int(r.bottom));
    }
};

// Builds the entry shared by the measuring processes. P must be default-constructible, because the
// parameter list is empty and the factory ignores the values it is handed.
template <typename P>
ProcessEntry Measure(const char* name, const char* summary) {
    ProcessEntry entry{name, summary, {}, [](const ParamValues&) { return std::make_unique<P>(); }, nullptr};
    entry.notInDemo = "it only measures the picture and prints the result";
    entry.measures = true;
    return entry;
}

}  // namespace

// With the defaults, level 20 becomes 0 and level 235 becomes 255.
KIVIMG_REGISTER(levels) {
    return ProcessEntry{"levels",
                        "Maps low ... high onto 0 ... 255",
                        {Param::Int("low", 20, 0, 255, "level that becomes 0"),
                         Param::Int("high", 235, 0, 255, "level that becomes 255"), Param::Channels()},
                        [](const ParamValues& v) {
                            // The leading false selects the given low and high; auto-levels passes
                            // true to the same class. Both declared ranges fit an int, so the
                            // casts lose nothing.
                            return std::make_unique<CKivPixelColorLevel>(
                                false, static_cast<int>(v.Int("low")), static_cast<int>(v.Int("high")),
                                v.Channels());
                        },
                        nullptr};
}

KIVIMG_REGISTER(auto_levels) {
    return ProcessEntry{"auto-levels",
                        "Levels found per channel, 0.6 % clipped at each end",
                        {Param::Channels()},
                        [](const ParamValues& v) {
                            // With true the bounds are found from the picture, so 0 and 255 just
                            // name the full range here.
                            return std::make_unique<CKivPixelColorLevel>(true, 0, 255, v.Channels());
                        },
                        nullptr};
}

KIVIMG_REGISTER(auto_contrast) {
    return ProcessEntry{"auto-contrast",
                        "Stretches each channel's range to 0 ... 255",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelAutoContrast>(); },
                        nullptr};
}

KIVIMG_REGISTER(auto_color_enhance) {
    return ProcessEntry{"auto-color-enhance",
                        "Stretches the colourfulness left after removing grey",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelAutoColorEnhance>(); },
                        nullptr};
}

// The defaults push the midtones towards red and yellow. By the two-thirds rule in the help text,
// 30 on cyan-red moves the middle of that region by about 20 levels.
KIVIMG_REGISTER(color_balance) {
    return ProcessEntry{
        "color-balance",
        "Shifts one tone region towards red, green, blue or their opposites",
        {Param::Enum("region", {"shadows", "midtones", "highlights"}, "midtones", "tone region"),
         Param::Int("cyan-red", 30, -100, 100,
                    "towards red (positive) or cyan, in levels at the middle of the region (two thirds of it "
                    "for midtones)"),
         Param::Int("magenta-green", 0, -100, 100, "towards green (positive) or magenta, in levels likewise"),
         Param::Int("yellow-blue", -20, -100, 100, "towards blue (positive) or yellow, in levels likewise"),
         Param::Enum("luminosity", {"keep", "free"}, "keep",
                     "keep: each pixel keeps its lightness; free: the shift may change it")},
        [](const ParamValues& v) {
            // Both enums yield the position of the chosen name. "keep" must therefore stay first
            // to give true, and the region names must stay in the order of TONE_REGION: midtones,
            // the second name, is cast from 1.
            return std::make_unique<CKivPixelColorBalance>(
                v.Enum("luminosity") == 0, static_cast<TONE_REGION>(v.Enum("region")),
                static_cast<int>(v.Int("cyan-red")), static_cast<int>(v.Int("magenta-green")),
                static_cast<int>(v.Int("yellow-blue")));
        },
        nullptr};
}

KIVIMG_REGISTER(colors_count) {
    return Measure<PrintColorsCount>("colors-count", "Prints the number of distinct colours");
}

KIVIMG_REGISTER(key_color) {
    return Measure<PrintKeyColor>("key-color", "Prints the smallest colour the picture does not use");
}

KIVIMG_REGISTER(optimized_rect) {
    return Measure<PrintOptimizedRect>("optimized-rect",
                                       "Prints the bounding box of the non-transparent pixels");
}

}  // namespace kivimg
