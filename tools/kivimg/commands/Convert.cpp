// kivimg convert [--depth 1|4|8|16|24|32] [--grey] [--colors N] [--dither METHOD] [--frame N] IN OUT
#include <algorithm>

#include "Command.h"
#include "DepthChange.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "Progress.h"

namespace kivimg {

namespace {

// Writes a picture in another file format and, when asked, at another depth, in grey or with fewer
// colours. A table pairs each option name with a function that checks its text and stores it in
// DepthOptions, and the same table tells SplitArgs which names to accept. Rules between options
// are checked once all of them are stored. The run then loads one frame, changes its depth only if
// an option calls for it, and saves the result.
const std::vector<std::string> kDepths = {"1", "4", "8", "16", "24", "32"};

// One option of the command: its name and how its value goes into the options.
struct ValueOption {
    std::string name;
    // Returns kExitOk once the value is stored; another status ends the parsing and becomes the
    // command's exit code.
    int (*take)(const std::string& value, DepthOptions& options);
};

int TakeDepth(const std::string& value, DepthOptions& options) {
    // The text must equal a listed depth, so "08" is refused and the stoi below cannot throw.
    if (std::find(kDepths.begin(), kDepths.end(), value) == kDepths.end())
        return UsageError("--depth must be 1, 4, 8, 16, 24 or 32, not '" + value + "'");
    options.depth = std::stoi(value);
    return kExitOk;
}

int TakeColours(const std::string& value, DepthOptions& options) {
    // The limit of three digits keeps stoi from overflowing. Text that is empty, signed or longer
    // becomes 0 and fails the range test below, as 999 does; "064" passes as 64.
    const bool digits =
        !value.empty() && value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos;
    const int n = digits ? std::stoi(value) : 0;
    if (n < 1 || n > 256) return UsageError("--colors must be 1 ... 256, not '" + value + "'");
    options.colours = n;
    return kExitOk;
}

int TakeDither(const std::string& value, DepthOptions& options) {
    if (!DitherMethodNamed(value, options.dither))
        return UsageError(std::string("--dither must be ") + kDitherNames + ", not '" + value + "'");
    return kExitOk;
}

// Colour counts and dithering need a palette depth that holds the colours.
int CheckCombination(const ParsedArgs& parsed, const DepthOptions& options) {
    // Looks at which options were given, not at their values, so even "--dither none" counts as
    // choosing.
    const bool choosing = parsed.options.count("colors") || parsed.options.count("dither");
    if (!choosing) return kExitOk;
    if (options.grey) return UsageError("--grey does not take --colors or --dither");
    // A depth of 0 means that --depth was not given; 8 bits are then assumed.
    const int depth = options.depth ? options.depth : 8;
    if (depth > 8) return UsageError("--colors and --dither need --depth 1, 4 or 8");
    // A depth holds 2 to the power of its bits: at 4 bits that is 16, so "--colors 20" is refused
    // and "--colors 16" passes.
    if (options.colours > (1 << depth))
        return UsageError("--colors " + std::to_string(options.colours) + " does not fit " +
                          std::to_string(depth) + " bits (at most " + std::to_string(1 << depth) + ")");
    return kExitOk;
}

// The options are taken in this order whatever their order on the command line, so the earlier
// row's error is the one reported when two values are bad.
const std::vector<ValueOption> kValueOptions = {
    {"depth", TakeDepth}, {"colors", TakeColours}, {"dither", TakeDither}};
const std::vector<std::string> kFlags = {"grey"};

int ParseOptions(const std::vector<std::string>& args, DepthOptions& options, ParsedArgs& parsed) {
    std::vector<std::string> names;
    names.reserve(kValueOptions.size() + 1);
    for (const ValueOption& o : kValueOptions) names.push_back(o.name);
    // Listed so that SplitArgs accepts it. It has no row in the table because ParseFrameOption
    // reads it later, into a separate variable.
    names.push_back("frame");
    if (const int status = SplitArgs(args, names, kFlags, parsed); status != kExitOk) return status;
    for (const ValueOption& o : kValueOptions) {
        const auto it = parsed.options.find(o.name);
        if (it == parsed.options.end()) continue;
        if (const int status = o.take(it->second, options); status != kExitOk) return status;
    }
    // Has to be set before CheckCombination, which refuses grey together with --colors or
    // --dither.
    options.grey = parsed.options.count("grey") != 0;
    if (const int status = CheckCombination(parsed, options); status != kExitOk) return status;
    if (parsed.positional.size() != 2) return UsageError("convert needs an input and an output file");
    return kExitOk;
}

int RunConvert(const std::vector<std::string>& args) {
    DepthOptions options;
    ParsedArgs parsed;
    if (const int status = ParseOptions(args, options, parsed); status != kExitOk) return status;
    int frame = 0;
    if (const int status = ParseFrameOption(parsed, frame); status != kExitOk) return status;
    const std::string& in = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage image;
    std::string error;
    if (!LoadImageFrame(in, frame, image, error)) return FileError(in, error);
    // With none of these set the picture goes to the output at the depth it was read. A dither
    // below 0 counts as not asked for.
    if (options.depth || options.grey || options.colours || options.dither >= 0) {
        TerminalProgress progress("convert");
        CKivObjImage converted;
        const bool ok = ChangeDepth(image, options, &progress, converted, error);
        // Called before the result is looked at, so the progress display is finished on all three
        // ways out: interrupted, failed and done.
        progress.Finish();
        // Tested before ok, so that a conversion the user stopped is not reported as an error in
        // the input file.
        if (Interrupted() || progress.IsCancelled()) return InterruptedExit();
        if (!ok) return FileError(in, error);
        // Puts the result into image, so that one SaveOutput serves both the converted and the
        // untouched picture.
        image.Transfer(converted);
    }
    return SaveOutput(out, image);
}

}  // namespace

KIVIMG_COMMAND(convert) {
    return CommandEntry{
        "convert",
        "convert [--depth 1|4|8|16|24|32] [--grey] [--colors N] "
        "[--dither none|floyd|burkes|stucki|sierra|jarvis] [--frame N] IN OUT",
        "Converts a picture to another file format (reads {formats}), optionally to another depth or "
        "to grey",
        "  --depth N   1, 4 or 8 bits with a colour table, or 16 (5-5-5), 24 or 32 bits.\n"
        "              A palette depth keeps the picture's colours when they fit; otherwise\n"
        "              each pixel takes the nearest colour of a fixed palette (black and\n"
        "              white, the 16 standard colours, or a 6x6x6 cube with 40 greys)\n"
        "  --grey      grey levels first: 256 greys at 8 bits, 16 at 4, black and white\n"
        "              at the automatic threshold at 1; 8 bits when no depth is given\n"
        "  --colors N  at most N colours (1 ... 256, no more than the depth holds), chosen\n"
        "              by an octree from the picture; 8 bits when no depth is given\n"
        "  --dither M  reach the palette by error diffusion: floyd (Floyd-Steinberg),\n"
        "              burkes, stucki, sierra or jarvis; none (the default) takes the\n"
        "              nearest colour\n"
        "  --frame N   the frame of an animated GIF to take (from 0; default 0)\n"
        "  GIF output holds at most 256 colours (a palette depth or --colors fits any picture)\n",
        RunConvert,
        "kivimg convert --depth 8 --colors 64 --dither floyd photo.png small.gif"};
}

}  // namespace kivimg
