// kivimg fill [--mode flood|global|transparent|transparent-flood] [--seed X,Y] ... IN OUT
#include "Dib32Args.h"
#include "Suggest.h"

namespace kivimg {

namespace {

using namespace dib32cmd;

// Recolours pixels of a 32-bit picture in place and saves it. The mode name becomes an index into
// this table, and the same index picks the library call in the switch, so the order here must
// match the cases there. Each mode has a plain and a masked variant, chosen by whether a mask was
// loaded. Options are parsed before the input is read, but the seed can be checked only once the
// picture's size is known.
const char* const kModes[] = {"flood", "global", "transparent", "transparent-flood"};

// The seed pixel as a 0xAARRGGBB value.
unsigned long PixelValue(const CKivObjImage& image, POINT p) { return image.GetPixelData(p.x, p.y); }

int RunFill(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    int status =
        SplitArgs(args, {"mode", "seed", "colour", "alpha", "tolerance", "match", "mask", "mask-origin"},
                  {"erase"}, parsed);
    if (status != kExitOk) return status;
    if (parsed.positional.size() != 2) return UsageError("fill needs an input and an output file");
    std::string mode = "flood";
    if (const auto it = parsed.options.find("mode"); it != parsed.options.end()) mode = it->second;
    // Stays -1 for an unknown name; transparent gives 2. The 4 in the loop and in the suggestion
    // range is the table's length and must grow with it.
    int m = -1;
    for (int i = 0; i < 4; ++i)
        if (mode == kModes[i]) m = i;
    if (m < 0) return UsageError("unknown mode '" + mode + "'" + DidYouMean(mode, {kModes, kModes + 4}));
    POINT seed{0, 0}, maskOrigin{0, 0};
    long alpha = 255, tolerance = 0;
    // The two colours are encoded differently: fill colour FF8000 becomes 0x0080FF, red in the low
    // byte, while match FFFF8000 stays 0xFFFF8000.
    unsigned long colour = RGB(255, 0, 0), match = 0;
    if ((status = OptionPoint(parsed, "seed", seed)) != kExitOk) return status;
    if ((status = OptionPoint(parsed, "mask-origin", maskOrigin)) != kExitOk) return status;
    if ((status = OptionInt(parsed, "alpha", 0, 255, alpha)) != kExitOk) return status;
    if ((status = OptionInt(parsed, "tolerance", 0, 255, tolerance)) != kExitOk) return status;
    if ((status = OptionColour(parsed, "colour", false, colour)) != kExitOk) return status;
    if ((status = OptionColour(parsed, "match", true, match)) != kExitOk) return status;
    const std::string& in = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage image;
    std::string error;
    if (!Load32(in, image, error)) return FileError(in, error);
    // Only the two flood modes start from the seed, so only they insist that it lies in the
    // picture.
    if ((m == 0 || m == 3) && !image.IsInside(seed.x, seed.y))
        return UsageError("--seed lies outside the picture");
    // Presence of the option is tested, not its value, because 00000000 is a valid match. The
    // pixel must be read before the fill changes it.
    if (!parsed.options.count("match")) match = PixelValue(image, seed);
    CKivObjImage maskImage;
    if (const auto it = parsed.options.find("mask"); it != parsed.options.end()) {
        if (!Load8(it->second, maskImage, error)) return FileError(it->second, error);
    }
    // These pointers refer to memory owned by image and maskImage, which must outlive the fill.
    // The fill writes through dib, so image itself holds the result.
    BITMAPINFOHEADER* dib = image.GetImageBits();
    BITMAPINFOHEADER* mask = maskImage.GetImageBits();
    CPoint mo(maskOrigin);
    // The value fits a byte, as OptionInt has limited it to 0-255.
    const auto a = static_cast<unsigned char>(alpha);
    const int tol = static_cast<int>(tolerance);
    int ok = 1;
    switch (m) {
        case 0:
            // The erase flag goes only to the unmasked call; with a mask the option has no effect.
            ok = mask ? CDIB32::ExtFillConnectedPixels_Mask(dib, match, colour, a, tol, seed, mask, mo)
                      : CDIB32::ExtFillConnectedPixels(
                            dib, match, colour, parsed.options.count("erase") ? 1 : 0, a, tol, seed, nullptr);
            break;
        case 1:
            ok = mask ? CDIB32::ExtFill32BitsDIB_Mask(dib, match, colour, a, tol, mask, mo)
                      : CDIB32::ExtFill32BitsDIB(dib, match, colour, a, tol);
            break;
        // Works on alpha alone, so match, tolerance and seed are not passed.
        case 2:
            ok = mask ? CDIB32::ExtFillTransBlock_Mask(dib, colour, a, mask, mo)
                      : CDIB32::ExtFillTransBlock(dib, colour, a);
            break;
        // This is mode 3, transparent-flood: unknown names have already returned, so no other
        // index gets here.
        default:
            ok = mask ? CDIB32::ExtFillConnectedTransPixels_Mask(dib, colour, a, seed, mask, mo)
                      : CDIB32::ExtFillConnectedTransPixels(dib, colour, a, seed);
            break;
    }
    // A zero from any of the calls ends the command before saving, so no partly filled picture is
    // written.
    if (!ok) return FileError(in, "out of memory");
    return SaveOutput(out, image);
}

}  // namespace

KIVIMG_COMMAND(fill) {
    return CommandEntry{
        "fill",
        "fill [--mode MODE] [--seed X,Y] [--colour RRGGBB] [--alpha N] [--tolerance N] [--mask FILE] IN OUT",
        "Colour-matched, flood and transparent-area fills of a 32-bit picture",
        "  --mode MODE      flood (default): 4-connected pixels matching the match colour;\n"
        "                   global: every matching pixel; transparent: every pixel of alpha 0;\n"
        "                   transparent-flood: connected pixels of alpha 0 from the seed\n"
        "  --seed X,Y       start pixel (default 0,0); its value is the match colour\n"
        "  --match AARRGGBB match colour instead of the seed pixel's\n"
        "  --colour RRGGBB  fill colour (default FF0000)\n"
        "  --alpha N        fill alpha 0-255 (default 255)\n"
        "  --tolerance N    per-channel tolerance 0-255 (default 0)\n"
        "  --erase          flood mode: make the pixels transparent instead (no mask)\n"
        "  --mask FILE      8-bit mask (grey levels): only covered pixels are filled, the\n"
        "                   alpha scaled by the level\n"
        "  --mask-origin X,Y  where the mask's top-left pixel lies (default 0,0)\n",
        RunFill,
        "kivimg fill --seed 10,10 --colour FF8000 photo.png filled.png"};
}

}  // namespace kivimg
