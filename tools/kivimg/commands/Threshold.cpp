// kivimg threshold [--method M] [--box N [--offset N] [--global-weight W]] IN OUT
#include <cstdio>
#include <cstring>
#include <string>

#include "Command.h"
#include "Formats.h"
#include "ImageFile.h"
#include "PixelRows.h"

namespace kivimg {

namespace {

// The smallest tile the adaptive thresholds are found in.
constexpr long kMinBox = 8;

// Pairs a --method word with the number handed to OptimalThreshold and AdaptiveThreshold.
struct Method {
    const char* name;
    long value;
};

// "average" is 0, the value RunThreshold starts with, which makes it the default although it is
// listed last.
constexpr Method kMethods[] = {{"otsu", 1}, {"min-error", 2}, {"entropy", 3}, {"moments", 4}, {"average", 0}};

// Reads a whole number and accepts it only if the entire text was used and it lies in min ... max,
// so "12px" fails. On failure `out` is left alone and keeps the caller's default.
bool ParseLong(const std::string& text, long min, long max, long& out) {
    try {
        std::size_t used = 0;
        // stol throws when there are no digits or the number does not fit a long; the catch below
        // turns both into a plain false.
        const long v = std::stol(text, &used);
        if (used != text.size() || v < min || v > max) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

bool ParseWeight(const std::string& text, float& out) {
    try {
        std::size_t used = 0;
        const float v = std::stof(text, &used);
        // The range test is written as a negation so that NaN, which stof accepts and which fails
        // every comparison, is refused too.
        if (used != text.size() || !(v >= 0 && v <= 1)) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

// One threshold for the whole picture: a threshold image of that single level.
int GlobalThreshold(CKivObjImage& image, long method, const std::string& in, int& level) {
    if (!image.GrayScale()) return FileError(in, "out of memory");
    // A negative level means that none was found; otherwise it is also the caller's output,
    // printed after saving.
    level = image.OptimalThreshold(method, nullptr, nullptr);
    if (level < 0) return FileError(in, "no threshold can be computed for this picture");
    CKivObjImage map;
    if (!NewImage(map, image.Width(), image.Height(), 8, 256)) return FileError(in, "out of memory");
    WriteGreyRamp(map, 256);
    // Threshold takes a picture of thresholds, so the single level is spread over every pixel. At
    // 8 bits a pixel is one byte, which makes Width() the number of bytes to fill in each row.
    for (int y = 0; y < map.Height(); ++y)
        std::memset(map.GetBits(y), level, static_cast<std::size_t>(map.Width()));
    if (!image.Threshold(&map)) return FileError(in, "out of memory");
    return kExitOk;
}

// Checks every option and OUT before loading, then goes one of two ways: with --box the picture
// gets a threshold per tile, without it GlobalThreshold finds one for the whole. Both change the
// picture in place, and that picture is what is saved.
int RunThreshold(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    const int split = SplitArgs(args, {"method", "box", "offset", "global-weight"}, {}, parsed);
    if (split != kExitOk) return split;
    if (parsed.positional.size() != 2) return UsageError("threshold needs an input and an output file");
    // Returns a pointer into parsed.options, or null if the option is absent, so that a missing
    // option can be told from one with an empty value.
    auto option = [&](const char* name) {
        const auto it = parsed.options.find(name);
        return it == parsed.options.end() ? nullptr : &it->second;
    };
    long method = 0;
    if (const std::string* m = option("method")) {
        // The mark for "not found" has to be -1, because 0 is a real method.
        method = -1;
        for (const Method& known : kMethods) {
            if (*m == known.name) method = known.value;
        }
        if (method < 0) {
            return UsageError("--method must be otsu, min-error, entropy, moments or average, not '" + *m +
                              "'");
        }
    }
    long box = 0, offset = 0;
    float weight = 0.3f;
    const std::string* boxText = option("box");
    if (boxText && !ParseLong(*boxText, kMinBox, kMaxSide, box)) {
        return UsageError("--box must be " + std::to_string(kMinBox) + " ... " + std::to_string(kMaxSide) +
                          " pixels, not '" + *boxText + "'");
    }
    // These two only matter to the adaptive way, so giving them without --box is an error instead
    // of being silently ignored.
    if (!boxText && (option("offset") || option("global-weight"))) {
        return UsageError("--offset and --global-weight need --box (adaptive thresholding)");
    }
    if (const std::string* o = option("offset"); o && !ParseLong(*o, -255, 255, offset)) {
        return UsageError("--offset must be -255 ... 255");
    }
    if (const std::string* w = option("global-weight"); w && !ParseWeight(*w, weight)) {
        return UsageError("--global-weight must be 0 ... 1");
    }
    const std::string& in = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage image;
    std::string error;
    if (!LoadImageFile(in, image, error)) return FileError(in, error);
    if (boxText) {
        if (!image.AdaptiveThreshold(method, box, nullptr, offset, weight)) {
            return FileError(in, "no threshold can be computed for some tile of this picture");
        }
    }
    // The level stays -1 after adaptive thresholding, which has no single level to report, and so
    // nothing is printed then.
    int level = -1;
    if (!boxText) {
        if (const int status = GlobalThreshold(image, method, in, level); status != kExitOk) return status;
    }
    if (const int status = SaveOutput(out, image); status != kExitOk) return status;
    // The level found is said once the picture is saved, and never into a picture
    // written to standard output.
    if (level >= 0) std::fprintf(out == kStandardStream ? stderr : stdout, "threshold %d\n", level);
    return kExitOk;
}

}  // namespace

// The range 8 ... 32768 in the help is fixed text, while the check uses kMinBox and kMaxSide; a
// change to either has to be repeated here.
KIVIMG_COMMAND(threshold) {
    return CommandEntry{
        "threshold",
        "threshold [--method M] [--box N [--offset N] [--global-weight W]] IN OUT",
        "Turns a picture into black and white by an automatic threshold",
        "  --method M          otsu, min-error, entropy, moments or average (default)\n"
        "  --box N             adaptive: one threshold per N x N tile (8 ... 32768)\n"
        "  --offset N          adaptive: added to every tile threshold (default 0)\n"
        "  --global-weight W   adaptive: share 0 ... 1 of the global threshold (default 0.3)\n",
        RunThreshold,
        "kivimg threshold --box 32 page.png page-bw.png"};
}

}  // namespace kivimg
