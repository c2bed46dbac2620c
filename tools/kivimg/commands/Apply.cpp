// kivimg apply NAME [--param value ...] [--work-depth 8|24|32] [--frame N] [--select SHAPE ... [--feather N]] IN OUT
#include <algorithm>
#include <cstdio>

#include "Command.h"
#include "Formats.h"
#include "ImageFile.h"
#include "PixelRows.h"
#include "ProcessRun.h"
#include "commands/ProcessArgs.h"
#include "SelectionArgs.h"
#include "Suggest.h"

namespace kivimg {

namespace {

// The run inside a selection: on a 32-bit copy of the picture, saved at the picture's
// own depth when that was 24 bits.
int ApplyInSelection(const ProcessEntry& entry, const ParamValues& values, CKivInterfacePixelProcess& process,
                     CKivObjImage& picture, const SelectionArgs& selectArgs, const std::string& in,
                     const std::string& out) {
    // Read before Transfer hands the pixels over, because the depth decides at the end how the
    // result is saved.
    const int bits = picture.ColorBits();
    CKivObjImage image;
    if (bits == 32)
        image.Transfer(picture);
    else if (!ConvertDepth(picture, 32, image))
        return FileError(in, "out of memory");
    // Tested on the 32-bit image, since that is what the process will run on, and before the
    // selection is built.
    if (!process.ValidateColorBits_Selection(&image) || !ProcessAccepts(entry, values, process, image)) {
        return FileError(in, "'" + entry.name + "' cannot run inside a selection of this picture");
    }
    if (ChangesPictureSize(entry, values)) {
        return UsageError("'" + entry.name +
                          "' changes the picture's size and cannot run inside a selection");
    }
    CKivObjSelection selection;
    if (const int status = BuildSelection(selectArgs, image, in, selection); status != kExitOk) return status;
    const RunReport report = RunProcessInSelection(process, image, selection, entry.name);
    if (report.result == RunResult::Interrupted) return InterruptedExit();
    if (report.result == RunResult::Failed)
        return FileError(in, "'" + entry.name + "' failed inside the selection");
    // Only a 24-bit picture returns to its own depth; one of 8 bits, for example, is saved at 32.
    if (bits == 24) {
        CKivObjImage back;
        if (!ConvertDepth(image, 24, back)) return FileError(in, "out of memory");
        return SaveOutput(out, back);
    }
    return SaveOutput(out, image);
}

// Settles the whole command line before loading any picture, so a mistyped option or an unusable
// OUT fails at once and not after a long run. The order after that matters: picture parameters are
// loaded before the process is made from the values, and the depth is prepared with the finished
// process.
int RunApply(const std::vector<std::string>& args) {
    // The name must come first because it decides which options exist: `apply --frame 2 ...` is
    // refused here.
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        return UsageError("apply needs a process name first; run 'kivimg list'");
    }
    const ProcessEntry* entry = FindProcess(args[0]);
    if (!entry) return UnknownProcess(args[0]);
    std::vector<std::string> options{"work-depth", "frame"};
    // The process's own parameters become options, so --horizontal is accepted for blur-gauss,
    // which has it.
    for (const Param& p : entry->params) options.push_back(p.name);
    SelectionArgs selectArgs;
    ParsedArgs parsed;
    int status = SplitArgsWithSelection({args.begin() + 1, args.end()}, options, selectArgs, parsed,
                                        " for '" + entry->name + "'");
    int depth = 0, frame = 0;
    // The first failure stays in `status` and the later steps are skipped, so one error is
    // reported.
    if (status == kExitOk) status = ParseWorkDepth(parsed, depth);
    if (status == kExitOk) status = ParseFrameOption(parsed, frame);
    if (status != kExitOk) return status;
    // A depth of 0 means that --work-depth was not given.
    if (selectArgs.Given() && depth != 0 && depth != 32) {
        return UsageError("--select works on 32-bit pictures: leave out --work-depth or use --work-depth 32");
    }
    // A process that only measures runs on IN alone and prints its result.
    const bool measureOnly = entry->measures && parsed.positional.size() == 1 && !selectArgs.Given();
    if (parsed.positional.size() != 2 && !measureOnly) {
        return UsageError(entry->measures
                              ? "apply " + entry->name + " needs an input file (and, if wanted, an output)"
                              : std::string("apply needs an input and an output file"));
    }
    const std::string& in = parsed.positional[0];
    // Empty when only measuring; that path returns before anything is saved.
    const std::string out = measureOnly ? std::string() : parsed.positional[1];
    // Starts from the defaults, so that TakeValues needs to change only the parameters given.
    ParamValues values = DefaultValues(*entry);
    if ((status = TakeValues(*entry, parsed, values)) != kExitOk) return status;
    if (!measureOnly) {
        if (const int refused = OutputFormatError(out)) return refused;
    }
    // What it measures goes to standard output, where it would corrupt the picture.
    if (entry->measures && out == kStandardStream)
        return UsageError("'" + entry->name +
                          "' prints what it measures on standard output; write OUT to a file");

    CKivObjImage image;
    std::string error, file;
    if (!LoadImageFrame(in, frame, image, error)) return FileError(in, error);
    // On failure `file` names the parameter's picture, so that the message is about that file and
    // not about IN.
    if (!LoadImageParams(*entry, values, file, error)) return FileError(file, error);
    const auto process = entry->make(values);
    if (!process) return FileError(in, "'" + entry->name + "' cannot run with these parameters");
    if (selectArgs.Given()) return ApplyInSelection(*entry, values, *process, image, selectArgs, in, out);
    // The depth and the greyness are taken from the picture as loaded, because PrepareDepth may
    // convert it and the run changes its pixels; SettleResultDepth needs both.
    const int originalBits = image.ColorBits();
    const bool grey = IsGreyPicture(image, false);
    // With --work-depth 24 the list holds just 24; without the option it holds the depths
    // AutomaticDepths proposes for this picture. A negative result means that none could be used.
    if (PrepareDepth(*entry, values, *process, image,
                     depth ? std::vector<int>{depth} : AutomaticDepths(image)) < 0) {
        return RefusedDepth(*entry, image, in, depth);
    }
    const RunReport report = RunProcess(*process, image, entry->name);
    if (report.result == RunResult::Interrupted) return InterruptedExit();
    if (report.result == RunResult::Failed) return FailedRun(*entry, values, in);
    if (measureOnly) return kExitOk;
    // Passes the loaded depth, such as 24, only when the depth was chosen automatically; with
    // --work-depth it passes 0 instead.
    if (!SettleResultDepth(image, depth ? 0 : originalBits, grey)) return FileError(in, "out of memory");
    return SaveOutput(out, image);
}

}  // namespace

// In the usage line --param stands for the names RunApply takes from the chosen process, while
// --work-depth and --frame are accepted for every process.
KIVIMG_COMMAND(apply) {
    return CommandEntry{
        "apply",
        "apply NAME [--param value ...] [--work-depth 8|24|32] [--frame N] [--select SHAPE ... [--feather "
        "N]] IN OUT",
        "Runs one process over a picture ({formats}) and saves the result",
        "  NAME        a process from 'kivimg list'; 'kivimg help NAME' shows its parameters\n"
        "  --param v   a parameter of the process (defaults apply to the others)\n"
        "  --work-depth N\n"
        "              run at 24 or 32 bits (8: grey); by default the picture goes to a\n"
        "              depth the process takes, and a grey picture that stays grey is\n"
        "              saved grey\n"
        "  --frame N   the frame of an animated GIF to take (from 0; default 0)\n"
        "  IN, OUT     picture files; the output format follows OUT's extension\n"
        "              (colors-count, key-color and optimized-rect take IN alone)\n" +
            std::string(kSelectionHelp) +
            "               (the run works on 32 bits; 24-bit pictures are saved at 24 bits)\n",
        RunApply,
        "kivimg apply blur-gauss --horizontal 3 photo.png soft.png"};
}

}  // namespace kivimg
