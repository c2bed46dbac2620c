// kivimg layer [--select SHAPE ...] [--feather N] [--opacity N] [--offset X,Y] BACK FRONT OUT
#include "Dib32Args.h"
#include "SelectionArgs.h"

namespace kivimg {

namespace {

using namespace dib32cmd;

// Checks every option, the argument count and the output name before loading a picture, so a usage
// error shows up without any decoding. The two pictures are then wrapped as layers, the back one
// at the origin and the front one at the offset, and combined inside the selection.
int RunLayer(const std::vector<std::string>& args) {
    SelectionArgs selectArgs;
    ParsedArgs parsed;
    int status = SplitArgsWithSelection(args, {"opacity", "offset"}, selectArgs, parsed);
    if (status != kExitOk) return status;
    if (parsed.positional.size() != 3)
        return UsageError("layer needs a back picture, a front picture and an output file");
    long opacity = 100;
    POINT offset{0, 0};
    if ((status = OptionInt(parsed, "opacity", 0, 100, opacity)) != kExitOk) return status;
    if ((status = OptionPoint(parsed, "offset", offset)) != kExitOk) return status;
    const std::string &backFile = parsed.positional[0], &frontFile = parsed.positional[1],
                      &out = parsed.positional[2];
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage back, front;
    std::string error;
    if (!Load32(backFile, back, error)) return FileError(backFile, error);
    if (!Load32(frontFile, front, error)) return FileError(frontFile, error);
    // Shapes are placed on the back picture's canvas; without one the selection is all
    // of both layers.
    CKivObjSelection selection;
    if (selectArgs.Given()) {
        if ((status = BuildSelection(selectArgs, back, backFile, selection)) != kExitOk) return status;
    } else {
        // Without shapes the selection is the smallest rectangle that holds both layers, so a
        // front picture that sticks out is not cut off. The offset may be negative: a 100 x 80
        // back and a 50 x 50 front at -10,60 give left -10, top 0, right 100, bottom 110.
        const RECT b{0, 0, back.Width(), back.Height()};
        const RECT f{offset.x, offset.y, offset.x + front.Width(), offset.y + front.Height()};
        RECT all{};
        UnionRect(&all, &b, &f);
        if (!selection.CreateRectanleSelection(all.left, all.top, all.right, all.bottom, 0)) {
            return FileError(backFile, "out of memory");
        }
    }
    const CKivObjGraphics lower(back.GetImageBits(), POINT{0, 0}, 0);
    // The last argument runs against opacity: 100 percent gives 0, 0 percent gives 255, and 70
    // percent gives 255 - 178 = 77 after the integer division. The back layer passes 0, the same
    // value as a front picture at full opacity.
    const CKivObjGraphics upper(front.GetImageBits(), offset, static_cast<int>(255 - opacity * 255 / 100));
    CKivObjGraphics result;
    if (!result.CombineSelection(lower, upper, selection)) {
        return FileError(backFile, "the selection does not meet either picture");
    }
    return SaveOutput(out, result);
}

}  // namespace

KIVIMG_COMMAND(layer) {
    return CommandEntry{
        "layer",
        "layer [--select SHAPE ...] [--feather N] [--opacity N] [--offset X,Y] BACK FRONT OUT",
        "Lays a front picture over a back picture inside a selection",
        "  --opacity N  how much the front picture shows, 0-100 percent (default 100)\n"
        "  --offset X,Y where the front picture's top-left corner lies on the back one\n" +
            std::string(kSelectionHelp) +
            "  Shapes are placed on the back picture; without --select both layers are used whole.\n"
            "  OUT is 32 bits with alpha: the selected area of both layers, levels as opacity.\n",
        RunLayer,
        "kivimg layer --select ellipse:0,0,60,40 --opacity 70 photo.png other.png out.png"};
}

}  // namespace kivimg
