// Tone-curve and colour-adjust filters.
#include "Registry.h"

namespace kivimg {

namespace {

// The last list runs parallel to the names and holds a bit mask for each: red 1, green 2, blue 4.
// Combinations are sums, so red-blue is 1 + 4 = 5 and rgb is 7. Reordering one list without the
// other would make a name change the wrong channels.
Param Channels() {
    return Param::Enum("channels", {"rgb", "red", "green", "blue", "red-green", "red-blue", "green-blue"},
                       "rgb", "colour channels to change", {7, 1, 2, 4, 3, 5, 6});
}

// Reads the mask by the name "channels", so a filter that calls this must also list Channels()
// among its parameters.
IMAGE_CHANNEL ChannelsOf(const ParamValues& v) { return static_cast<IMAGE_CHANNEL>(v.Enum("channels")); }

// A colour parameter (0x00RRGGBB) as an RGBQUAD with the given reserved byte.
RGBQUAD Quad(unsigned long rgb, unsigned char reserved) {
    // RGBQUAD is laid out blue, green, red, reserved, so the lowest byte goes first. C08040 gives
    // blue 40, green 80 and red C0.
    return RGBQUAD{static_cast<BYTE>(rgb & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF),
                   static_cast<BYTE>((rgb >> 16) & 0xFF), reserved};
}

}  // namespace

// At the default of 130 a level of 100 becomes 130.
KIVIMG_REGISTER(brightness) {
    return ProcessEntry{
        "brightness",
        "Multiplies each level by a percentage (100 keeps it)",
        {Param::Int("percent", 130, 0, 1000,
                    "gain in percent: 100 keeps the picture, 200 doubles each level; below 1 means 0"),
         Channels()},
        [](const ParamValues& v) {
            return std::make_unique<CKivPixelBrightness>(static_cast<int>(v.Int("percent")), ChannelsOf(v));
        },
        nullptr};
}

// Level 128 is the fixed point. At 130 percent a level of 178, which is 50 above it, moves to 65
// above and becomes 193, while 78 becomes 63. At 0 the distance vanishes and each chosen channel
// turns to 128.
KIVIMG_REGISTER(contrast) {
    return ProcessEntry{
        "contrast",
        "Scales the distance of each level from 128 by a percentage",
        {Param::Int("percent", 130, 0, 1000, "contrast in percent; 100 keeps the image"), Channels()},
        [](const ParamValues& v) {
            return std::make_unique<CKivPixelContrast>(static_cast<int>(v.Int("percent")), ChannelsOf(v));
        },
        nullptr};
}

// Values above 1 brighten the middle tones: at 1.8 a level of 64 becomes about 118, from 255 * (64
// / 255)^(1 / 1.8). The range admits 0, where 1/gamma has no value; the help text gives that case
// as black.
KIVIMG_REGISTER(gamma) {
    return ProcessEntry{
        "gamma",
        "Gamma curve: level^(1/gamma), 255 kept at 255",
        {Param::Real("gamma", 1.8, 0.0, 10.0, "gamma; 1 keeps the image, 0 makes it black"), Channels()},
        [](const ParamValues& v) { return std::make_unique<CKivPixelGamma>(v.Real("gamma"), ChannelsOf(v)); },
        nullptr};
}

KIVIMG_REGISTER(invert) {
    return ProcessEntry{"invert",
                        "Negative: 255 minus each level",
                        {Channels()},
                        [](const ParamValues& v) { return std::make_unique<CKivPixelInvert>(ChannelsOf(v)); },
                        nullptr};
}

// If the default four levels span 0 to 255 they lie 85 apart, at 0, 85, 170 and 255, so 100 goes
// to 85 and 200 to 170.
KIVIMG_REGISTER(posterize) {
    return ProcessEntry{"posterize",
                        "Rounds each level to the nearest of evenly spaced levels",
                        {Param::Int("levels", 4, 2, 256, "number of levels; below 3 means 2"), Channels()},
                        [](const ParamValues& v) {
                            return std::make_unique<CKivPixelPosterize>(static_cast<int>(v.Int("levels")),
                                                                        ChannelsOf(v));
                        },
                        nullptr};
}

// The threshold itself is inverted: at 128, level 127 stays, 128 becomes 127 and 200 becomes 55. A
// threshold of 0 inverts every level, as invert does.
KIVIMG_REGISTER(solarize) {
    return ProcessEntry{
        "solarize",
        "Inverts the levels at or above a threshold",
        {Param::Int("threshold", 128, 0, 255, "lowest level that is inverted (0 ... 255)"), Channels()},
        [](const ParamValues& v) {
            return std::make_unique<CKivPixelSolarize>(static_cast<int>(v.Int("threshold")), ChannelsOf(v));
        },
        nullptr};
}

// There is no channel choice, since an offset of 0 leaves its channel alone.
KIVIMG_REGISTER(adjust_rgb) {
    return ProcessEntry{"adjust-rgb",
                        "Adds a signed offset to red, green and blue",
                        {Param::Int("red", 30, -255, 255, "levels added to red (negative takes them away)"),
                         Param::Int("green", 0, -255, 255, "levels added to green"),
                         Param::Int("blue", -30, -255, 255, "levels added to blue")},
                        [](const ParamValues& v) {
                            // All three arguments are ints in the order red, green, blue, so a
                            // swapped pair would still compile and would shift the wrong channels.
                            return std::make_unique<CKivPixelAdjustRGB>(static_cast<int>(v.Int("red")),
                                                                        static_cast<int>(v.Int("green")),
                                                                        static_cast<int>(v.Int("blue")));
                        },
                        nullptr};
}

// At 50 percent an alpha of 64 becomes 128, and the lower half of the range fills the whole of it.
// The percentage is a divisor, so 0 is outside the declared range; 100 would change nothing.
KIVIMG_REGISTER(adjust_range) {
    return ProcessEntry{
        "adjust-range",
        "Stretches alpha: alpha * 100 / percent (32-bit images)",
        {Param::Int("percent", 50, 1, 99,
                    "percent of the alpha range stretched to full: alpha N x 255 / 100 becomes 255")},
        [](const ParamValues& v) {
            return std::make_unique<CKivPixelAdjustRange>(static_cast<int>(v.Int("percent")));
        },
        nullptr};
}

// The hue is multiplied, not rotated: at 50 percent green at 120 degrees lands on yellow at 60,
// while red at 0 stays where it is.
KIVIMG_REGISTER(hue_saturation) {
    return ProcessEntry{"hue-saturation",
                        "Scales hue and saturation in HSL space (100 keeps them)",
                        {Param::Int("hue", 100, 0, 1000,
                                    "scales the hue angle, in percent: 100 keeps it, 50 halves each hue's "
                                    "angle from red (no shift)"),
                         Param::Int("saturation", 150, 0, 1000,
                                    "scales the saturation, in percent: 100 keeps it, 0 makes grey")},
                        [](const ParamValues& v) {
                            return std::make_unique<CKivPixelHueSaturation>(
                                static_cast<int>(v.Int("hue")), static_cast<int>(v.Int("saturation")));
                        },
                        nullptr};
}

KIVIMG_REGISTER(color_tone) {
    return ProcessEntry{
        "color-tone",
        "Tints by luminance with the hue and saturation of a tone",
        {Param::Colour("tone", "C08040", "tone colour; its lightness is not used")},
        [](const ParamValues& v) { return std::make_unique<CKivPixelColorTone>(Quad(v.Rgb("tone"), 0)); },
        nullptr};
}

// The comparison is strict: at 128 a luminance of 128 turns black and 129 turns white. A level of
// 255 leaves nothing above it, so the whole picture becomes black.
KIVIMG_REGISTER(threshold) {
    return ProcessEntry{"threshold",
                        "White where the luminance is above a level, black elsewhere",
                        {Param::Int("level", 128, 0, 255, "highest luminance that becomes black")},
                        [](const ParamValues& v) {
                            return std::make_unique<CKivPixelThreshold>(static_cast<int>(v.Int("level")));
                        },
                        nullptr};
}

}  // namespace kivimg
