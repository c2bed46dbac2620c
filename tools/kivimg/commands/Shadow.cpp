// kivimg shadow [--kind flat|0|1|2|3] [--colour RRGGBB] [--scale S] [--blur N] [--angle A] [--length L] IN OUT
#include "Dib32Args.h"

namespace kivimg {

namespace {

using namespace dib32cmd;

// Makes a shadow picture from the input and saves it alone, without the picture it belongs to. All
// options and the output format are checked before the input is loaded at 32 bits, which gives the
// builders an alpha channel to work from. The kind then picks one of two builders: the flat one
// takes colour, scale and blur, the perspective one also the kind, angle and length. For a flat
// shadow, --angle and --length are checked but have no effect.
int RunShadow(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    int status = SplitArgs(args, {"kind", "colour", "scale", "blur", "angle", "length"}, {}, parsed);
    if (status != kExitOk) return status;
    if (parsed.positional.size() != 2) return UsageError("shadow needs an input and an output file");
    // Kind -1 stands for flat and is outside the 0 ... 3 the user can give, so it can select the
    // builder further down.
    long kind = -1, blur = 4, angle = 45, length = 60;
    // The word "flat" is caught here because OptionInt is asked for a number; both it and a
    // missing --kind leave -1 in place.
    if (const auto it = parsed.options.find("kind"); it != parsed.options.end() && it->second != "flat") {
        if ((status = OptionInt(parsed, "kind", 0, 3, kind)) != kExitOk) return status;
    }
    unsigned long colour = RGB(0, 0, 0);
    double scale = 1.0;
    if ((status = OptionColour(parsed, "colour", false, colour)) != kExitOk) return status;
    if ((status = OptionReal(parsed, "scale", 0.01, 16.0, scale)) != kExitOk) return status;
    if ((status = OptionInt(parsed, "blur", 0, 200, blur)) != kExitOk) return status;
    if ((status = OptionInt(parsed, "angle", -360, 360, angle)) != kExitOk) return status;
    // The limits of angle and length, -360 ... 360 and 0 ... 1000, fit a short, so the casts in
    // the builder call lose nothing.
    if ((status = OptionInt(parsed, "length", 0, 1000, length)) != kExitOk) return status;
    const std::string& in = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage picture;
    std::string error;
    if (!Load32(in, picture, error)) return FileError(in, error);
    BITMAPINFOHEADER* shadow =
        kind < 0 ? CShadowBuilder::BuildParaShadowDIB(picture.GetImageBits(), colour, scale,
                                                      static_cast<int>(blur))
                 : CShadowBuilder::BuildPerspectiveShadowDIB(
                       picture.GetImageBits(), static_cast<int>(kind), colour, scale, static_cast<int>(blur),
                       static_cast<short>(angle), static_cast<short>(length));
    // A null result is turned into an error before it can be wrapped in a picture.
    if (!shadow) return FileError(in, "the shadow could not be made");
    return SaveOutput(out, CKivObjImage(shadow, 0));
}

}  // namespace

// The defaults in the help text repeat the starting values in RunShadow by hand, so the two have
// to be changed together.
KIVIMG_COMMAND(shadow) {
    return CommandEntry{
        "shadow",
        "shadow [--kind flat|0|1|2|3] [--colour RRGGBB] [--scale S] [--blur N] [--angle A] [--length L] IN "
        "OUT",
        "Makes the drop shadow of a picture's alpha channel",
        "  --kind K      flat (default): the silhouette scaled and blurred; 0-3: laid on the\n"
        "                ground, leaning from one corner\n"
        "  --colour C    shadow colour RRGGBB (default 000000)\n"
        "  --scale S     size of the shadow against the picture (default 1)\n"
        "  --blur N      blur radius in pixels, also the margin added on every side (default 4)\n"
        "  --angle A     ground shadows: angle in degrees (default 45)\n"
        "  --length L    ground shadows: length in percent of the height (default 60)\n"
        "  OUT is the shadow alone, 32 bits with alpha.\n",
        RunShadow,
        "kivimg shadow --blur 4 logo.png shadowed.png"};
}

}  // namespace kivimg
