// kivimg transition --effect NAME|NUMBER [--a A] [--b B] [--frames N] [--delay MS] [--seed S]
//                  [--colors N] [--dither METHOD] [--palette global|local] FROM TO OUT
#include "Transitions.h"
#include "commands/Dib32Args.h"

namespace kivimg {

namespace {

// Checks a transition's options against the chosen effect, then leaves the frames to
// RunTransitionFrames. The effect's table entry tells which of --a and --b the frames sweep; the
// other is the fixed parameter, read here. The file names and the remaining options are not looked
// at in this function but travel on in the parsed arguments.
int RunTransition(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    std::vector<std::string> names = {"effect", "a", "b", "frames", "delay", "seed"};
    names.insert(names.end(), kGifColourOptions.begin(), kGifColourOptions.end());
    int status = SplitArgs(args, names, {}, parsed);
    if (status != kExitOk) return status;
    const auto named = parsed.options.find("effect");
    if (named == parsed.options.end())
        return UsageError("transition needs --effect (see kivimg list-effects)");
    const TransitionEffect* effect = FindTransition(named->second);
    if (!effect) return UsageError("no effect '" + named->second + "' (see kivimg list-effects)");
    // With sweepsA set, the frames drive "a" and the user may give "b"; otherwise the roles are
    // swapped.
    const std::string sweptName = effect->sweepsA ? "a" : "b", fixedName = effect->sweepsA ? "b" : "a";
    // SplitArgs had to accept both --a and --b, since the effect was not known at that point, so
    // the wrong one is refused here.
    if (parsed.options.count(sweptName))
        return UsageError("--" + sweptName + " of " + effect->name + " is swept by the frames");
    // An empty `fixed` marks an effect with no second parameter.
    if (effect->fixed.empty() && parsed.options.count(fixedName))
        return UsageError(effect->name + " takes no --" + fixedName);
    // Default and upper limit both come from the effect's entry, so the same option can have a
    // different range with another effect.
    long fixed = effect->fixedDefault;
    if ((status = dib32cmd::OptionInt(parsed, fixedName, 0, effect->fixedMax, fixed)) != kExitOk)
        return status;
    return RunTransitionFrames(*effect, fixed, parsed);
}

}  // namespace

KIVIMG_COMMAND(transition) {
    return CommandEntry{
        "transition",
        "transition --effect NAME|NUMBER [--a A] [--b B] [--frames N] [--delay MS] [--seed S] [--colors N] "
        "[--dither METHOD] [--palette global|local] FROM TO OUT",
        "Renders a transition from FROM to TO as an animated GIF or numbered PNG frames",
        "  --effect E   an effect name or number (kivimg list-effects)\n"
        "  --a, --b     the effect's parameter that the frames do not sweep\n"
        "  --frames N   frames from 0 to 100 % (1 ... 1000, default 30)\n"
        "  --delay MS   time per frame in milliseconds (default 80)\n"
        "  --seed S     seed of the random generator (default 1)\n"
        "  FROM and TO must have the same size. Each frame is the part of TO the effect\n"
        "  shows, laid over FROM by its alpha. OUT ending in .gif gets an animation, each\n"
        "  frame cut to what changed since the one before, as kivimg gif makes them; a\n"
        "  directory, or a path ending in /, gets frame-000.png ...\n" +
            std::string(kGifColourHelp),
        RunTransition,
        "kivimg transition --effect clock --frames 12 photo.png other.png clock.gif"};
}

}  // namespace kivimg
