// Artistic per-pixel effects.
#include "SecondPicture.h"

namespace kivimg {

namespace {

// A colour parameter (0x00RRGGBB) as an RGBQUAD with reserved byte 0.
RGBQUAD QuadOf(const ParamValues& v, const std::string& name) {
    const unsigned long rgb = v.Rgb(name);
    // RGBQUAD stores blue first, so the lowest byte goes in first: FF8000 becomes blue 0x00, green
    // 0x80, red 0xFF.
    return RGBQUAD{static_cast<BYTE>(rgb & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF),
                   static_cast<BYTE>((rgb >> 16) & 0xFF), 0};
}

// Narrows a parameter to the int the constructors take. The limits declared in this file end at
// 2147483647, so no value in range is cut; a parameter with wider limits would need another way.
int IntOf(const ParamValues& v, const std::string& name) { return static_cast<int>(v.Int(name)); }

// The bump map reads heights from an 8-bit picture widened by `depth` on every side;
// the given picture is turned grey and widened so that it lines up with the image.
// An 8-bit picture is turned grey as well: its pixels are colour-table indices, and
// a grey ramp maps onto itself.
class ToolBumpMap : private HeldPicture, public CKivPixelBumpMap {
public:
    // HeldPicture has to stay the first base: bases are built in the order they are listed, and
    // CKivPixelBumpMap is given the address of `held`, which must already contain the finished
    // height map.
    ToolBumpMap(const CKivObjImage& picture, int azimuth, int elevation, int depth, bool flat)
        : HeldPicture{HeightMap(picture, depth)}, CKivPixelBumpMap(&held, azimuth, elevation, depth, flat) {}

private:
    // Works on a copy, so the caller's picture stays as it was. The margin is added on all four
    // sides: with depth 3, a 100 x 80 picture becomes 106 x 86.
    static CKivObjImage HeightMap(const CKivObjImage& picture, int depth) {
        CKivObjImage grey(picture);
        if (grey.IsValidImage()) grey.GrayScale();
        grey.ExpandFrame(true, depth, depth, depth, depth);
        return grey;
    }
};

// The pattern fill takes 24- and 32-bit patterns; others are widened to 32 bits.
class ToolFillPattern : private HeldPicture, public CKivPixelFillPattern {
public:
    // Relies on the same base order as ToolBumpMap: the converted pattern must exist before its
    // address is passed on, and it lives as long as the process does.
    ToolFillPattern(const CKivObjImage& pattern, int opacity, bool texture)
        : HeldPicture{TrueColourCopy(pattern)}, CKivPixelFillPattern(&held, opacity, texture) {}
};

}  // namespace

// An entry holds the name, a description, the parameters and a function that makes the process.
// That function runs only when a command has values for the parameters, so registering builds no
// process.
KIVIMG_REGISTER(noisify) {
    return ProcessEntry{
        "noisify",
        "Adds the same Gaussian noise to red, green and blue",
        {Param::Int("amount", 30, 0, 100,
                    "standard deviation of the noise in percent of 127 levels (30: about 38 levels)"),
         Param::ClockSeed()},
        [](const ParamValues& v) {
            // Seeding follows construction, so it has the last word on the random sequence before
            // the process is handed over.
            auto process = std::make_unique<CKivPixelNoisify>(IntOf(v, "amount"));
            SeedFromValues(v);
            return process;
        },
        nullptr};
}

KIVIMG_REGISTER(random_noise) {
    return ProcessEntry{
        "random-noise",
        "Adds independent uniform noise to each channel",
        {Param::Int("amount", 60, 0, 510, "width of the noise range in levels of 0 ... 255, centred on 0"),
         Param::Int("seed", 1, -1, 2147483647, "seed of the random sequence; -1 seeds from the clock")},
        [](const ParamValues& v) -> std::unique_ptr<CKivInterfacePixelProcess> {
            // A negative seed selects the constructor without a seed; 0 and above are passed on
            // and make the noise repeatable. The amount is the full width of the range, so 60
            // means roughly -30 ... 30, and the limit of 510 spans -255 ... 255.
            if (v.Int("seed") < 0) return std::make_unique<CKivPixelAddRandomNoise>(IntOf(v, "amount"));
            return std::make_unique<CKivPixelAddRandomNoise>(IntOf(v, "amount"), IntOf(v, "seed"));
        },
        nullptr};
}

KIVIMG_REGISTER(grid_3d) {
    return ProcessEntry{
        "grid-3d",
        "Raises a grid of square cells by lightening and darkening their borders",
        {Param::Int("size", 16, 1, 4096, "cell size in pixels"),
         Param::Int("depth", 40, -255, 255,
                    "levels of 0 ... 255 added to the top-left borders and taken from the bottom-right")},
        [](const ParamValues& v) {
            // The depth is signed: a negative value darkens the top-left borders and lightens the
            // bottom-right ones, so the cells look sunken instead of raised.
            return std::make_unique<CKivPixel3DGrid>(IntOf(v, "size"), IntOf(v, "depth"));
        },
        nullptr};
}

// With an empty parameter list, the run command accepts no option but --work-depth for this
// process.
KIVIMG_REGISTER(halftone) {
    return ProcessEntry{"halftone",
                        "Black and white ordered dither with an 8 x 8 Bayer matrix",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelHalftoneM3>(); },
                        nullptr};
}

KIVIMG_REGISTER(video) {
    return ProcessEntry{
        "video",
        "Video-screen stripes: one channel of each pixel doubled after a grid",
        {Param::Enum("pattern", {"staggered", "striped", "diagonal", "braided"}, "staggered",
                     "stripe layout")},
        [](const ParamValues& v) {
            // The position of the chosen name is cast straight to VIDEO_TYPE, "diagonal" being 2,
            // so the names must stay in the order of the enumerators. Sorting or inserting names
            // would silently change which pattern is drawn.
            return std::make_unique<CKivPixelVideo>(static_cast<VIDEO_TYPE>(v.Enum("pattern")));
        },
        nullptr};
}

KIVIMG_REGISTER(deinterlace) {
    return ProcessEntry{
        "deinterlace",
        "Rebuilds the even or odd rows from the rows around them",
        {Param::Enum("field", {"even", "odd"}, "even", "rows to replace")},
        [](const ParamValues& v) {
            // As with the video patterns, the order of the names carries the meaning: "even" is 0
            // and "odd" is 1 when cast to SCAN_FIELDS.
            return std::make_unique<CPixelDeinterlace>(static_cast<SCAN_FIELDS>(v.Enum("field")));
        },
        nullptr};
}

KIVIMG_REGISTER(mosaic) {
    // The size starts at 2 because a block of one pixel is its own average and would change
    // nothing.
    return ProcessEntry{
        "mosaic",
        "Square blocks filled with their alpha-weighted average",
        {Param::Int("size", 8, 2, 4096, "block size in pixels")},
        [](const ParamValues& v) { return std::make_unique<CKivPixelMosaic>(IntOf(v, "size")); },
        nullptr};
}

KIVIMG_REGISTER(splash) {
    return ProcessEntry{
        "splash",
        "Scatters pixels: each takes a random pixel from its neighbourhood",
        {Param::Int("radius", 8, 3, 1024, "size of the neighbourhood in pixels"), Param::ClockSeed()},
        [](const ParamValues& v) {
            // The process is kept in a variable, not returned at once, so that the seed can be set
            // after it is built, as for noisify.
            auto process = std::make_unique<CKivPixelSplash>(IntOf(v, "radius"));
            SeedFromValues(v);
            return process;
        },
        nullptr};
}

KIVIMG_REGISTER(illusion) {
    return ProcessEntry{
        "illusion",
        "Blends each pixel with a copy shifted outwards along its sector",
        {Param::Int("divisions", 8, 1, 360, "number of sectors around the centre")},
        [](const ParamValues& v) { return std::make_unique<CKivPixelIllusion>(IntOf(v, "divisions")); },
        nullptr};
}

KIVIMG_REGISTER(bump_map) {
    return ProcessEntry{
        "bump-map",
        "Lights the picture by the relief of a second picture",
        {Param::Image("bump", "picture whose grey levels are the heights"),
         Param::Int("azimuth", 135, 0, 360, "direction of the light in degrees"),
         Param::Int("elevation", 45, 0, 90, "height of the light in degrees"),
         Param::Int("depth", 3, 1, 64,
                    "steepness of the relief: larger is steeper (the light meets the heights at 1530 / N)"),
         Param::Enum("flat-light", {"no", "yes"}, "no", "light the flat parts fully")},
        [](const ParamValues& v) {
            // The depth serves twice: it sets the steepness, 1530 / 3 = 510 for the default, and
            // the margin HeightMap adds to the bump picture. ToolBumpMap works on its own copy of
            // that picture, so the process does not depend on the parameter values staying alive.
            return std::make_unique<ToolBumpMap>(v.Image("bump"), IntOf(v, "azimuth"), IntOf(v, "elevation"),
                                                 IntOf(v, "depth"), v.Enum("flat-light") != 0);
        },
        nullptr};
}

KIVIMG_REGISTER(solid_frame) {
    return ProcessEntry{
        "solid-frame",
        "Paints a bevelled grey 3-D frame over the picture's border",
        {Param::Int("width", 12, 3, 4096, "frame width in pixels")},
        [](const ParamValues& v) { return std::make_unique<CKivPixelFill3DSolidFrame>(IntOf(v, "width")); },
        nullptr};
}

KIVIMG_REGISTER(fill_color) {
    return ProcessEntry{
        "fill-color",
        "Fills the picture with one colour",
        {Param::Colour("colour", "FF8000", "fill colour"),
         Param::Int("alpha", -1, -1, 255,
                    "alpha written into 32-bit pictures, 0 (transparent) ... 255 (opaque); -1 keeps it")},
        [](const ParamValues& v) {
            // Alpha travels as its own argument because the colour's reserved byte is always 0 and
            // could not express "keep", which is -1.
            return std::make_unique<CKivPixelFillColor>(QuadOf(v, "colour"), IntOf(v, "alpha"));
        },
        nullptr};
}

KIVIMG_REGISTER(fill_grid) {
    return ProcessEntry{"fill-grid",
                        "Fills the picture with a checkerboard of two colours",
                        {Param::Colour("first", "000000", "colour of the top-left cell"),
                         Param::Colour("second", "FFFFFF", "colour of the other cells"),
                         Param::Int("size", 16, 1, 4096, "cell size in pixels")},
                        [](const ParamValues& v) {
                            // The order of the colours matters: the first one fills the top-left
                            // cell, so swapping them inverts the board.
                            return std::make_unique<CKivPixelFillGrid>(QuadOf(v, "first"),
                                                                       QuadOf(v, "second"), IntOf(v, "size"));
                        },
                        nullptr};
}

KIVIMG_REGISTER(fill_pattern) {
    return ProcessEntry{
        "fill-pattern",
        "Tiles a second picture over the picture, composited or as a texture",
        {Param::Image("pattern", "picture to tile"),
         Param::Int("opacity", 128, 0, 255, "opacity of the pattern, 0 (none) ... 255 (opaque)"),
         Param::Enum("mode", {"composite", "texture"}, "composite", "lay the pattern on top or emboss it")},
        [](const ParamValues& v) {
            // "composite" is position 0 and becomes false, "texture" is 1 and becomes true; a
            // third mode would need more than this bool. The default opacity of 128 out of 255 is
            // about one half.
            return std::make_unique<ToolFillPattern>(v.Image("pattern"), IntOf(v, "opacity"),
                                                     v.Enum("mode") != 0);
        },
        nullptr};
}

}  // namespace kivimg
