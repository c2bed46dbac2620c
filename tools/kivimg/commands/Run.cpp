// kivimg run IN OUT NAME [--param value ...] [: NAME [--param value ...] ...]
//
// A chain of processes over one picture: loaded once, each step run at a depth it
// takes, saved once.
#include <string>
#include <vector>

#include "Command.h"
#include "ImageFile.h"
#include "ProcessRun.h"
#include "commands/ProcessArgs.h"

namespace kivimg {

namespace {

// Runs several processes one after another on a single picture in memory. SplitSteps cuts the
// words after IN and OUT at each ':', ParseStep turns every group into a Step, and RunStep applies
// the steps in order, each to the result of the one before. All steps are parsed before the
// picture is loaded, so a mistake in the last one is reported before any work is done. A failing
// step ends the chain before anything is saved.
struct Step {
    const ProcessEntry* entry = nullptr;
    ParamValues values;
    int depth = 0;
};

// The words between the colons, each group a process and its options.
std::vector<std::vector<std::string>> SplitSteps(const std::vector<std::string>& words) {
    // Starting with one empty group means that a ':' at either end, or two in a row, leaves an
    // empty group for ParseStep to refuse: "a : : b" gives {a}, {} and {b}.
    std::vector<std::vector<std::string>> steps(1);
    for (const std::string& w : words) {
        if (w == ":")
            steps.emplace_back();
        else
            steps.back().push_back(w);
    }
    return steps;
}

// Parses one step; kExitOk or the usage error's status.
int ParseStep(const std::vector<std::string>& words, Step& step) {
    if (words.empty()) return UsageError("run: an empty step (two ':' in a row, or one at an end)");
    step.entry = FindProcess(words[0]);
    if (!step.entry) return UnknownProcess(words[0]);
    std::vector<std::string> options{"work-depth"};
    // The accepted options are those of this process alone, plus --work-depth, so another step's
    // parameter is refused here.
    for (const Param& p : step.entry->params) options.push_back(p.name);
    ParsedArgs parsed;
    int status =
        SplitArgs({words.begin() + 1, words.end()}, options, {}, parsed, " for '" + step.entry->name + "'");
    if (status == kExitOk) status = ParseWorkDepth(parsed, step.depth);
    if (status != kExitOk) return status;
    // A bare word after the process name usually means a forgotten colon: in "brightness
    // blur-gauss" the second name ends up here as a positional.
    if (!parsed.positional.empty()) {
        return UsageError("run: '" + parsed.positional[0] + "' in the step '" + step.entry->name +
                          "' is no option; steps are separated by ' : '");
    }
    if (step.entry->measures) return UsageError("run: '" + step.entry->name + "' only measures; use apply");
    // The defaults go in first, so that a parameter the step does not mention still has a value.
    step.values = DefaultValues(*step.entry);
    return TakeValues(*step.entry, parsed, step.values);
}

// Carries out one step on the shared picture: loads the pictures its parameters name, makes the
// process, brings the picture to a depth the process takes and runs it. Returns kExitOk or the
// status of the first thing that failed.
int RunStep(Step& step, CKivObjImage& image, const std::string& in) {
    // `file` is kept apart from `in` so that the message names the parameter's picture when that
    // is the one that fails to load.
    std::string error, file;
    if (!LoadImageParams(*step.entry, step.values, file, error)) return FileError(file, error);
    const auto process = step.entry->make(step.values);
    if (!process) return FileError(in, "'" + step.entry->name + "' cannot run with these parameters");
    // A depth given by --work-depth is the only candidate. With 0 the candidates come from the
    // picture as it stands now, which an earlier step may have changed.
    const std::vector<int> depths = step.depth ? std::vector<int>{step.depth} : AutomaticDepths(image);
    if (PrepareDepth(*step.entry, step.values, *process, image, depths) < 0) {
        return RefusedDepth(*step.entry, image, in, step.depth);
    }
    const RunReport report = RunProcess(*process, image, step.entry->name);
    if (report.result == RunResult::Interrupted) return InterruptedExit();
    if (report.result == RunResult::Failed) return FailedRun(*step.entry, step.values, in);
    return SettleResultDepth(image, 0, false) ? kExitOk : FileError(in, "out of memory");
}

int RunChain(const std::vector<std::string>& args) {
    // Three words are the least that make sense, and the check also makes args[0], args[1] and
    // begin() + 2 below valid.
    if (args.size() < 3) return UsageError("run needs IN, OUT and at least one process");
    const std::string& in = args[0];
    const std::string& out = args[1];
    std::vector<Step> steps;
    for (const auto& words : SplitSteps({args.begin() + 2, args.end()})) {
        steps.emplace_back();
        if (const int status = ParseStep(words, steps.back()); status != kExitOk) return status;
    }
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage image;
    std::string error;
    if (!LoadImageFile(in, image, error)) return FileError(in, error);
    // Depth and greyness are noted before the first step, since the steps may change both and the
    // final settling needs the original values.
    const int originalBits = image.ColorBits();
    const bool grey = IsGreyPicture(image, false);
    for (Step& step : steps) {
        if (const int status = RunStep(step, image, in); status != kExitOk) return status;
    }
    if (!SettleResultDepth(image, originalBits, grey)) return FileError(in, "out of memory");
    return SaveOutput(out, image);
}

}  // namespace

KIVIMG_COMMAND(run) {
    return CommandEntry{"run",
                        "run IN OUT NAME [--param value ...] [: NAME [--param value ...] ...]",
                        "Runs a chain of processes over one picture: one load, one save",
                        "  NAME ...    a process and its parameters as for apply (also --work-depth);\n"
                        "              ' : ' separates the steps, which run in order\n",
                        RunChain,
                        "kivimg run photo.png out.png brightness --percent 120 : blur-gauss --horizontal 3 : "
                        "rotate --degrees 12"};
}

}  // namespace kivimg
