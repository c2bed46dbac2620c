// Whole-image blurs.
#include "Registry.h"

namespace kivimg {

// Registers the blurs as named processes, each described by one ProcessEntry. An entry holds the
// name, a help line, the parameter list with defaults and ranges, a factory and an optional test
// on the image. The factory reads the parsed values by parameter name and hands them to a library
// process object, so the names in the list and in the factory must stay the same. It casts without
// checking, because the limits are declared in the list. The last slot is nullptr except for the
// alpha and grey blurs, which accept a single colour depth.
KIVIMG_REGISTER(blur_box) {
    return ProcessEntry{"blur-box",
                        "Box blur with alpha weighting",
                        {Param::Int("size", 5, 2, 255, "box width and height in pixels; below 2 means 2"),
                         Param::Enum("edges", {"repeat", "clear"}, "repeat",
                                     "beyond the border: edge pixels or transparent black")},
                        [](const ParamValues& v) {
                            // The enum has no value list, so v.Enum gives the position of the
                            // choice: "repeat" is 0 and makes the flag true, "clear" is 1 and
                            // makes it false. Reordering the names would swap the two border
                            // modes.
                            return std::make_unique<CKivPixelBlurBox>(static_cast<int>(v.Int("size")),
                                                                      v.Enum("edges") == 0);
                        },
                        nullptr};
}

KIVIMG_REGISTER(blur_gauss) {
    return ProcessEntry{
        "blur-gauss",
        "Recursive Gaussian blur, horizontal and vertical radius",
        {Param::Int("horizontal", 5, 1, 500,
                    "horizontal reach in pixels, where the weight falls to 1/255: about 3.3 sigma"),
         Param::Int("vertical", 5, 1, 500,
                    "vertical reach in pixels, about 3.3 sigma (sigma = (N + 1) / 3.3)")},
        [](const ParamValues& v) {
            // Horizontal comes first, then vertical. With the formula in the help text, the
            // default 5 gives sigma = (5 + 1) / 3.3, about 1.8 pixels.
            return std::make_unique<CKivPixelBlurGaussIIR>(static_cast<int>(v.Int("horizontal")),
                                                           static_cast<int>(v.Int("vertical")));
        },
        nullptr};
}

KIVIMG_REGISTER(blur_spin) {
    return ProcessEntry{"blur-spin",
                        "Spin blur around the centre",
                        {Param::Int("angle", 10, 0, 359, "arc of the spin in degrees")},
                        [](const ParamValues& v) {
                            return std::make_unique<CKivPixelBlurRadial>(static_cast<int>(v.Int("angle")));
                        },
                        nullptr};
}

KIVIMG_REGISTER(blur_zoom) {
    return ProcessEntry{
        "blur-zoom",
        "Zoom blur towards the centre",
        {Param::Int("samples", 10, 0, 100, "samples per pixel, each 2 percent farther from the centre")},
        [](const ParamValues& v) {
            return std::make_unique<CKivPixelBlurZoom>(static_cast<int>(v.Int("samples")));
        },
        nullptr};
}

KIVIMG_REGISTER(blur_motion) {
    return ProcessEntry{"blur-motion",
                        "Horizontal motion blur",
                        {Param::Int("length", 10, 2, 1000, "window length in pixels"),
                         Param::Enum("direction", {"right", "left"}, "right", "direction of travel",
                                     {DIRECT_TO_RIGHT, DIRECT_TO_LEFT})},
                        [](const ParamValues& v) {
                            // Here the enum carries its own values, so v.Enum gives a DIRECT_SYS
                            // value and not a position. The cast holds as long as that list runs
                            // in the same order as the names.
                            return std::make_unique<CPixelBlurMotion>(
                                static_cast<int>(v.Int("length")),
                                static_cast<DIRECT_SYS>(v.Enum("direction")));
                        },
                        nullptr};
}

KIVIMG_REGISTER(blur_alpha) {
    return ProcessEntry{
        "blur-alpha",
        "Gaussian blur of the alpha channel only (32-bit images)",
        {Param::Real("deviation", 3.0, 0.1, 100.0,
                     "width in pixels: the blur reaches 1.4 x this far (sigma about 0.42 x it)")},
        [](const ParamValues& v) {
            // The value stays a double, so fractions count. By the help text the default 3.0
            // reaches about 4.2 pixels with a sigma near 1.26. The test below lets 32-bit pictures
            // through, since other depths have no alpha channel to blur.
            return std::make_unique<CKivGaussianBlurAlphaChannel>(v.Real("deviation"));
        },
        [](const ParamValues&, const CKivObjImage& image) { return image.ColorBits() == 32; }};
}

KIVIMG_REGISTER(blur_grey) {
    ProcessEntry entry{
        "blur-grey",
        "Gaussian blur of an 8-bit grey image",
        {Param::Int("radius", 3, 0, 100, "reach in pixels, where the weight falls to 1/16: about 2.4 sigma")},
        [](const ParamValues& v) {
            // Radius 3 means a sigma of about 3 / 2.4 = 1.25 pixels. The test below admits 8-bit
            // pictures alone.
            return std::make_unique<CKivGaussianBlurGrayImg>(static_cast<int>(v.Int("radius")));
        },
        [](const ParamValues&, const CKivObjImage& image) { return image.ColorBits() == 8; }};
    return entry;
}

}  // namespace kivimg
