// kivimg convert [--depth 8|24|32] [--frame N] IN OUT
#include "Command.h"
#include "ImageFile.h"
#include "PixelRows.h"

namespace kivimg {

namespace {

int RunConvert(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {"depth", "frame"}, {}, parsed); status != kExitOk) return status;
    if (parsed.positional.size() != 2) return UsageError("convert needs an input and an output file");
    int depth = 0;
    if (const auto it = parsed.options.find("depth"); it != parsed.options.end()) {
        if (it->second != "8" && it->second != "24" && it->second != "32") {
            return UsageError("--depth must be 8, 24 or 32, not '" + it->second + "'");
        }
        depth = std::stoi(it->second);
    }
    int frame = 0;
    if (const int status = ParseFrameOption(parsed, frame); status != kExitOk) return status;
    const std::string& in = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage image;
    std::string error;
    if (!LoadImageFrame(in, frame, image, error)) return FileError(in, error);
    if (depth) {
        CKivObjImage converted;
        if (!ConvertDepth(image, depth, converted)) return FileError(in, "out of memory");
        image.Transfer(converted);
    }
    return SaveOutput(out, image);
}

}  // namespace

KIVIMG_COMMAND(convert) {
    return CommandEntry{"convert", "convert [--depth 8|24|32] [--frame N] IN OUT",
                        "Converts a picture between PNG, BMP and GIF, optionally to another depth",
                        "  --depth N   24 or 32 bits, or 8-bit grey\n"
                        "  --frame N   the frame of an animated GIF to take (from 0; default 0)\n"
                        "  GIF output holds at most 256 colours\n",
                        RunConvert};
}

}  // namespace kivimg
