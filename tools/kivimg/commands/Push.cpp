// kivimg push [--direction D] [--frames N] [--delay MS] [--colors N] [--dither METHOD]
//             [--palette global|local] FROM TO OUT
#include "Transitions.h"
#include "commands/Dib32Args.h"

namespace kivimg {

namespace {

// Reads only the direction itself; the frame count, the delay and the colour options stay in the
// parsed arguments, which are handed on whole to RunTransitionFrames together with the file names.
int RunPush(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    std::vector<std::string> names = {"direction", "frames", "delay"};
    // The GIF colour options come from the shared list, so one added there is accepted here
    // without a change to this command.
    names.insert(names.end(), kGifColourOptions.begin(), kGifColourOptions.end());
    int status = SplitArgs(args, names, {}, parsed);
    if (status != kExitOk) return status;
    long direction = 0;
    // The range matches the four directions of the help text; when the option is absent the 0 set
    // above stays, which is leftwards.
    if ((status = dib32cmd::OptionInt(parsed, "direction", 0, 3, direction)) != kExitOk) return status;
    // The table must hold an entry named "push", because the result of the lookup is dereferenced
    // at once.
    return RunTransitionFrames(*FindTransition("push"), direction, parsed);
}

}  // namespace

KIVIMG_COMMAND(push) {
    return CommandEntry{"push",
                        "push [--direction D] [--frames N] [--delay MS] [--colors N] [--dither METHOD] "
                        "[--palette global|local] FROM TO OUT",
                        "Pushes TO over FROM with a damped bounce, as an animated GIF or PNG frames",
                        "  --direction D  0 leftwards (default), 1 upwards, 2 rightwards, 3 downwards\n"
                        "  --frames N     frames from 0 to 100 % (1 ... 1000, default 30)\n"
                        "  --delay MS     time per frame in milliseconds (default 80)\n"
                        "  TO moves in blurred by its speed; OUT as for transition.\n" +
                            std::string(kGifColourHelp),
                        RunPush,
                        "kivimg push --direction 2 --frames 12 photo.png other.png push.gif"};
}

}  // namespace kivimg
