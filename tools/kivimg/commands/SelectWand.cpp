// kivimg select-wand [--seed X,Y] [--tolerance N] IN OUT
#include "FrameArgs.h"

namespace kivimg {

namespace {

using namespace framecmd;

// Selects the area around a seed pixel and writes it as a black-and-white mask. The picture is
// read first because the seed is checked against its size; MagicWandRegion then returns the area
// as a region, which is tested pixel by pixel to set bits in a 1-bit picture. The region belongs
// to this function, which deletes it on the failure path as well as after the scan.
int RunSelectWand(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    int status = SplitArgs(args, {"seed", "tolerance"}, {}, parsed);
    if (status != kExitOk) return status;
    long tolerance = 0;
    if ((status = OptionInt(parsed, "tolerance", 0, 255, tolerance)) != kExitOk) return status;
    Frame f;
    std::string in, out;
    if ((status = ReadFrameFiles(parsed, "select-wand", f, in, out)) != kExitOk) return status;
    const int w = f.picture.Width(), h = f.picture.Height();
    POINT seed{};
    if ((status = SeedInside(parsed, w, h, seed)) != kExitOk) return status;
    HRGN region = MagicWandRegion(f.image.get(), f.mask.get(), POINT{0, 0}, seed, static_cast<int>(tolerance),
                                  SIZE{w, h});
    CKivObjImage mask;
    // Either part can fail alone, so the region is deleted only if it was made.
    if (!region || !NewImage(mask, w, h, 1, 2)) {
        if (region) DeleteObject(region);
        return FileError(in, "out of memory");
    }
    mask.SetPaletteColor(1, 255, 255, 255, 0);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = mask.GetBits(y);
        // Eight pixels share a byte, the leftmost in the highest bit: x = 10 sets 0x80 >> 2 = 0x20
        // in byte 1.
        for (int x = 0; x < w; ++x)
            if (PtInRegion(region, x, y)) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
    DeleteObject(region);
    return SaveOutput(out, mask);
}

}  // namespace

KIVIMG_COMMAND(select_wand) {
    return CommandEntry{
        "select-wand",
        "select-wand [--seed X,Y] [--tolerance N] IN OUT",
        "Writes the magic wand's area as a 1-bit picture: selected pixels white",
        "  --seed X,Y     start pixel (default 0,0)\n"
        "  --tolerance N  per-channel tolerance 0-255 (default 0)\n"
        "The area is the 4-connected pixels resembling the seed's: within the tolerance of its\n"
        "colour, or, for a seed of alpha 0, the pixels of alpha 0.\n",
        RunSelectWand,
        "kivimg select-wand --seed 10,10 --tolerance 32 photo.png area.png"};
}

}  // namespace kivimg
