// kivimg ripple [--frames N] [--delay MS] [--drops N] [--seed S] [--colors N] [--dither METHOD]
//               [--palette global|local] IN OUT
#include "Transitions.h"
#include "commands/Dib32Args.h"

namespace kivimg {

namespace {

using KivImageTransform::CRippleEffect;
using KivImageTransform::KivSrand;

// Turns one picture into an animation of moving water. The options and OUT are checked first, then
// the picture is loaded, the random generator is seeded and one CRippleEffect is started on the
// picture's bits. WriteAnimation asks for the frames through a callback, and NextRippleFrame draws
// each from that same effect, so the water's state carries over from frame to frame. The picture
// is declared before the effect and so outlives it.
int RunRipple(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    std::vector<std::string> names = {"frames", "delay", "drops", "seed"};
    names.insert(names.end(), kGifColourOptions.begin(), kGifColourOptions.end());
    int status = SplitArgs(args, names, {}, parsed);
    if (status != kExitOk) return status;
    if (parsed.positional.size() != 2) return UsageError("ripple needs an input picture and OUT");
    const std::string &in = parsed.positional[0], &out = parsed.positional[1];
    std::string error;
    // OUT is tested before the picture is loaded, so a path that cannot be written costs no
    // decoding.
    if (!AnimationWriter::Accepts(out, error)) return UsageError(error);
    long drops = 1, seed = 1;
    if ((status = dib32cmd::OptionInt(parsed, "drops", 0, 100, drops)) != kExitOk) return status;
    if ((status = dib32cmd::OptionInt(parsed, "seed", 0, 2147483647L, seed)) != kExitOk) return status;
    CKivObjImage picture;
    if (!dib32cmd::Load32(in, picture, error)) return FileError(in, error);
    int count = 0, delay = 0;
    GifOptions colours;
    // This has to wait for the load, because the animation options are judged with the picture's
    // width and height.
    if ((status = AnimationOptions(parsed, picture.Width(), picture.Height(), count, delay, colours)) !=
        kExitOk)
        return status;
    // The seed was limited to 0 ... 2147483647, so the cast to unsigned keeps its value. Seeding
    // comes before the effect is built and started, which lets --seed govern whatever they draw
    // from this generator.
    KivSrand(static_cast<unsigned>(seed));
    CRippleEffect ripple(picture.GetImageBits(), 0);
    if (!ripple.StartToRipple()) return FileError(in, "out of memory");
    const int made = WriteAnimation("ripple", count, out, delay, colours,
                                    [&](int i, CKivObjImage& frame, std::string& why) {
                                        return NextRippleFrame(ripple, i, drops, frame, why);
                                    });
    // The status is kept in a variable so that the effect is ended whether or not the frames could
    // be written.
    ripple.EndToRipple();
    return made;
}

}  // namespace

KIVIMG_COMMAND(ripple) {
    return CommandEntry{
        "ripple",
        "ripple [--frames N] [--delay MS] [--drops N] [--seed S] [--colors N] [--dither METHOD] "
        "[--palette global|local] IN OUT",
        "Water ripples over a picture, as an animated GIF or PNG frames",
        "  --frames N   frames, one simulation step each (1 ... 1000, default 30)\n"
        "  --delay MS   time per frame in milliseconds (default 80)\n"
        "  --drops N    random drops added every ten frames (0 ... 100, default 1)\n"
        "  --seed S     seed of the random generator (default 1)\n"
        "  The water starts with a drop in the middle and one in every 100 x 100 cell.\n"
        "  OUT as for transition.\n" +
            std::string(kGifColourHelp),
        RunRipple,
        "kivimg ripple --frames 12 --drops 3 photo.png water.gif"};
}

}  // namespace kivimg
