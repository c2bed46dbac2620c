// kivimg bucket [--everywhere] [--seed X,Y] [--target RRGGBB] [--colour RRGGBB] ... IN OUT
#include "FrameArgs.h"

namespace kivimg {

namespace {

using namespace framecmd;

// Fills a connected area, or every matching pixel, with one colour. The options are parsed first
// and the picture is read next, because the seed has to be checked against the picture's size and
// the default target is the colour found at the seed. One of two fills then makes a new image and
// mask, which are joined into one picture and saved. The first step to fail ends the run with its
// own exit status.
int RunBucket(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    int status =
        SplitArgs(args, {"seed", "target", "colour", "opacity", "tolerance"}, {"everywhere"}, parsed);
    if (status != kExitOk) return status;
    long opacity = 100, tolerance = 0;
    unsigned long colour = RGB(255, 0, 0), target = 0;
    if ((status = OptionInt(parsed, "opacity", 0, 100, opacity)) != kExitOk) return status;
    if ((status = OptionInt(parsed, "tolerance", 0, 255, tolerance)) != kExitOk) return status;
    if ((status = OptionColour(parsed, "colour", false, colour)) != kExitOk) return status;
    if ((status = OptionColour(parsed, "target", false, target)) != kExitOk) return status;
    Frame f;
    std::string in, out;
    if ((status = ReadFrameFiles(parsed, "bucket", f, in, out)) != kExitOk) return status;
    POINT seed{};
    // This runs with --everywhere too, since the seed pixel may still have to supply the target
    // colour.
    if ((status = SeedInside(parsed, f.picture.Width(), f.picture.Height(), seed)) != kExitOk) return status;
    if (!parsed.options.count("target")) {
        // Must follow the seed check, which keeps this read inside the picture. Pixels take 4
        // bytes in the order blue, green, red, so the bytes 10, 20, 30 give RGB(30, 20, 10).
        const unsigned char* p = f.picture.GetBits(seed.y) + 4 * seed.x;
        target = RGB(p[2], p[1], p[0]);
    }
    BITMAPINFOHEADER *image = nullptr, *mask = nullptr;
    const int o = static_cast<int>(opacity), t = static_cast<int>(tolerance);
    const int ok =
        parsed.options.count("everywhere")
            ? ExtFillFrame(f.image.get(), f.mask.get(), target, colour, o, t, &image, &mask)
            : ExtFillAdjacentArea(f.image.get(), f.mask.get(), target, colour, o, t, seed, &image, &mask);
    // Both holders are made before the result is tested, so that they are in place on the failing
    // return as well as on the successful one.
    const Block keepImage(image), keepMask(mask);
    CKivObjImage result;
    if (!ok || !image || !FramePicture(image, mask, result)) return FileError(in, "out of memory");
    return SaveOutput(out, result);
}

}  // namespace

KIVIMG_COMMAND(bucket) {
    return CommandEntry{
        "bucket",
        "bucket [--everywhere] [--seed X,Y] [--target RRGGBB] [--colour RRGGBB] [--opacity N] [--tolerance "
        "N] IN OUT",
        "Fills the area connected to a point, or every pixel, that matches a colour",
        "  --seed X,Y       start pixel (default 0,0); it is always filled\n"
        "  --everywhere     fill every matching pixel instead of the connected area\n"
        "  --target RRGGBB  colour to match (default: the seed pixel's)\n"
        "  --colour RRGGBB  fill colour (default FF0000)\n"
        "  --opacity N      0-100 percent of the fill colour laid over each pixel (default 100)\n"
        "  --tolerance N    per-channel tolerance 0-255 (default 0)\n"
        "Pixels of alpha 0 are transparent: never matched, and they stop the area.\n",
        RunBucket,
        "kivimg bucket --seed 10,10 --colour 0080FF --tolerance 24 photo.png filled.png"};
}

}  // namespace kivimg
