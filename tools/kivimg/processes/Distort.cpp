// Distortion filters.
#include <algorithm>

#include "PixelRows.h"
#include "Registry.h"

namespace kivimg {

namespace {

// The four corners top left, top right, bottom right, bottom left (missing ones 0, 0).
struct Corners {
    // Starts as zeros so that the array always holds four defined points, however few were given.
    POINT p[4] = {};
    // Turns the parsed list into the plain array of four that the skew and perspective
    // constructors take. It does not complain about a wrong count; CornersFit does that.
    explicit Corners(const ParamValues& v) {
        const std::vector<POINT> given = v.Points("corners");
        // The loop is bounded on both sides: a short list is not read past its end, and points
        // after the fourth are dropped.
        for (std::size_t i = 0; i < 4 && i < given.size(); ++i) p[i] = given[i];
    }
};

// Exactly four corners whose bounding box, which holds the new picture, is not empty
// and not larger than the tool can hold.
bool CornersFit(const ParamValues& v, const CKivObjImage&) {
    // Shared by skew and perspective. The image is not consulted, because the size of the result
    // comes from the corners alone.
    const std::vector<POINT> p = v.Points("corners");
    // Must come before the next line, which reads p[0] and would be undefined on an empty list.
    if (p.size() != 4) return false;
    // The limits are kept in 64 bits because the differences below can exceed 32 bits: corners at
    // -2000000000 and 2000000000 are 4000000000 apart.
    long long minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const POINT& q : p) {
        minX = std::min<long long>(minX, q.x), maxX = std::max<long long>(maxX, q.x);
        minY = std::min<long long>(minY, q.y), maxY = std::max<long long>(maxY, q.y);
    }
    // The strict comparisons refuse corners that all share one column or one row. They also run
    // first, so the size check is asked about positive sides alone. It plans a 32-bit picture and
    // answers 0 when that cannot be held. The default skew corners span 0 to 572 and 0 to 384,
    // which makes a box of 572 x 384.
    return maxX > minX && maxY > minY && PlannedBlockBytes(maxX - minX, maxY - minY, 32, 0, false) != 0;
}

// Keeps the parameter name in one place for both entries. Corners and CornersFit read it as
// "corners", so a new name has to change in all three.
Param CornersParam(const char* def) {
    return Param::Points("corners", def,
                         "where the corners go: top-left;top-right;bottom-right;bottom-left as x,y pixels");
}

}  // namespace

KIVIMG_REGISTER(cylinder) {
    return ProcessEntry{"cylinder",
                        "Wraps the picture round a cylinder seen from the front",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelCylinder>(); },
                        nullptr};
}

KIVIMG_REGISTER(wave) {
    return ProcessEntry{"wave",
                        "Concentric sine waves from the centre",
                        {Param::Int("half-period", 20, 1, 10000, "half wavelength in pixels"),
                         Param::Int("amplitude", 6, 1, 10000, "displacement in pixels"),
                         Param::Real("phase", 0.0, -1000.0, 1000.0, "phase in radians")},
                        [](const ParamValues& v) {
                            // The first value is half a wave: 20 means that crests lie 40 pixels
                            // apart. The phase stays a double because it is in radians, where a
                            // whole cycle is about 6.28.
                            return std::make_unique<CKivPixelWave>(static_cast<int>(v.Int("half-period")),
                                                                   static_cast<int>(v.Int("amplitude")),
                                                                   v.Real("phase"));
                        },
                        nullptr};
}

KIVIMG_REGISTER(whirl_pinch) {
    return ProcessEntry{
        "whirl-pinch",
        "Twists and pinches the disc inside the picture",
        {Param::Real(
             "whirl", 1.0, -6.2832, 6.2832,
             "twist at the centre in radians (6.2832 is a whole turn); negative twists the other way"),
         Param::Real("pinch", 0.3, -1.0, 1.0, "pinch (positive) or bulge (negative)")},
        [](const ParamValues& v) {
            return std::make_unique<CKivPixelWhirlPinch>(v.Real("whirl"), v.Real("pinch"));
        },
        nullptr};
}

KIVIMG_REGISTER(fractal_trace) {
    return ProcessEntry{
        "fractal-trace",
        "Maps the picture through the Mandelbrot iteration",
        {Param::Int("iterations", 2, 1, 1000, "iterations of z = z * z + c; more folds the picture further")},
        [](const ParamValues& v) {
            return std::make_unique<CKivPixelFractalTrace>(static_cast<int>(v.Int("iterations")));
        },
        nullptr};
}

KIVIMG_REGISTER(lens) {
    return ProcessEntry{
        "lens",
        "A glass lens filling the inscribed ellipse",
        {Param::Real("refraction", 1.7, 1.0, 100.0, "refraction index; 1 keeps the picture"),
         Param::Enum("outside", {"clear", "keep"}, "keep", "what happens outside the ellipse")},
        [](const ParamValues& v) {
            // "keep" is second in the enum, so position 1 makes the flag true although it is also
            // the default. Swapping the names would turn the meaning round.
            return std::make_unique<CKivPixelLens>(v.Real("refraction"), v.Enum("outside") == 1);
        },
        nullptr};
}

KIVIMG_REGISTER(skew) {
    // The default moves the top edge 60 pixels to the right above a bottom edge of the same width,
    // 512. The temporary Corners lives until make_unique returns, so its array is valid while the
    // constructor reads it.
    return ProcessEntry{"skew",
                        "Slants the picture into a parallelogram (resizes it)",
                        {CornersParam("60,0;572,0;512,384;0,384")},
                        [](const ParamValues& v) { return std::make_unique<CKivPixelSkew>(Corners(v).p); },
                        CornersFit};
}

// The default narrows the top edge to 412 - 100 = 312 pixels over a bottom of 512. The corners
// travel as in skew, through a temporary that outlives the constructor call.
KIVIMG_REGISTER(perspective) {
    return ProcessEntry{
        "perspective",
        "Tapers the picture towards one edge (resizes it)",
        {CornersParam("100,0;412,0;512,384;0,384")},
        [](const ParamValues& v) { return std::make_unique<CKivPixelPerspective>(Corners(v).p); },
        CornersFit};
}

// The size test uses width plus height, which is never less than the diagonal, so a picture that
// passes fits at any angle. A 300 x 400 picture has a diagonal of 500 and is counted as 700. The
// sum is made in 64 bits so that it cannot overflow, and the angle itself plays no part in the
// test.
KIVIMG_REGISTER(rotate) {
    return ProcessEntry{
        "rotate",
        "Free rotation by whole degrees; the picture grows to hold it",
        {Param::Int("degrees", 30, -3600, 3600,
                    "angle in degrees; whole turns are dropped and negative turns the other way")},
        [](const ParamValues& v) {
            return std::make_unique<CKivPixelRotate>(static_cast<int>(v.Int("degrees")));
        },
        [](const ParamValues&, const CKivObjImage& image) {
            // The rotated picture is at most the diagonal in each direction.
            return (std::int64_t{image.Width()} + image.Height()) <= kMaxSide;
        }};
}

KIVIMG_REGISTER(ribbon) {
    return ProcessEntry{"ribbon",
                        "Bends the picture down like a ribbon, leaving transparent black",
                        {Param::Int("percent", 30, 0, 100, "depth of the bend in percent of the height"),
                         Param::Int("frequency", 20, 0, 1000, "number of half bends across, in tenths")},
                        [](const ParamValues& v) {
                            // The frequency is in tenths of a half bend: 20 means two half bends,
                            // one full wave across the picture. A percent of 30 on a picture 400
                            // pixels high makes a bend 120 pixels deep.
                            return std::make_unique<CKivPixelRibbon>(static_cast<int>(v.Int("percent")),
                                                                     static_cast<int>(v.Int("frequency")));
                        },
                        nullptr};
}

KIVIMG_REGISTER(small_tile) {
    return ProcessEntry{"small-tile",
                        "Repeats the picture, shrunk, in a grid of tiles",
                        {Param::Int("columns", 3, 1, 1000, "number of tiles across"),
                         Param::Int("rows", 3, 1, 1000, "number of tiles down")},
                        [](const ParamValues& v) {
                            // Columns come first, then rows. The minimum of 1 for both rules out
                            // an empty grid; the default 3 by 3 shows nine small copies.
                            return std::make_unique<CKivPixelSmallTile>(static_cast<int>(v.Int("columns")),
                                                                        static_cast<int>(v.Int("rows")));
                        },
                        nullptr};
}

}  // namespace kivimg
