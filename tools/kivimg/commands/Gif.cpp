// kivimg gif [--delay MS] [--loop N] [--colors N] [--dither METHOD] [--palette global|local]
//            FRAME... OUT.gif
#include <filesystem>

#include "Command.h"
#include "DepthChange.h"
#include "GifAnimate.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "Progress.h"

namespace kivimg {

namespace {

// Builds one animated GIF from the frames of all input files, in command-line order. Options are
// parsed first; each input is then decoded and handed to a single GifAnimator, which collects the
// frames. After the last file the animator produces the animation, which is encoded in memory and
// written out only if every step succeeded. Progress gives half its range to reading and half to
// finishing.
int ParseOptions(const std::vector<std::string>& args, GifOptions& options, ParsedArgs& parsed) {
    std::vector<std::string> names = {"delay", "loop"};
    names.insert(names.end(), kGifColourOptions.begin(), kGifColourOptions.end());
    if (const int status = SplitArgs(args, names, {}, parsed); status != kExitOk) return status;
    // Each row names an option, its range and the member it sets. The limit of 655350 ms is 65535
    // hundredths of a second, the most a GIF's 16-bit delay field can hold.
    for (const auto& [name, low, high, value] :
         {std::tuple<const char*, int, int, int*>{"delay", 0, 655350, &options.delayMs},
          {"loop", 0, 65535, &options.loopCount}}) {
        if (const int status = ParseNumberOption(parsed, name, low, high, *value); status != kExitOk)
            return status;
    }
    if (const int status = ParseGifColourOptions(parsed, options); status != kExitOk) return status;
    // The last argument is the output, so two are the minimum. RunGif relies on this when it
    // divides by the number of inputs.
    if (parsed.positional.size() < 2) return UsageError("gif needs at least one frame and an output file");
    // The comparison is case-sensitive: anim.GIF is refused.
    if (std::filesystem::path(parsed.positional.back()).extension() != ".gif")
        return UsageError("gif writes a .gif file, not '" + parsed.positional.back() + "'");
    return kExitOk;
}

// Adds every frame of one file: PNG and BMP files hold one, a GIF each frame as the
// screen shows it. Returns kExitOk or the status of the failure it reported.
int AddFile(const std::string& path, GifAnimator& animator) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) return FileError(path, error);
    // The content decides, not the extension: a GIF under another name is still read frame by
    // frame.
    if (!IsGifSignature(bytes.data(), bytes.size())) {
        CKivObjImage picture;
        if (!LoadImageFile(path, picture, error) || !animator.Add(picture, error))
            return FileError(path, error);
        return kExitOk;
    }
    // The composer is new for each file, so one GIF's picture never carries over into the next;
    // the animator is shared by them all.
    GifComposer composer;
    bool started = false;
    const auto add = [&](const GifScreen& screen, const GifFrame& frame, std::string& why) {
        if (!started && !composer.Start(screen)) return Fail(why, "out of memory");
        started = true;
        if (!composer.Add(frame)) return Fail(why, "out of memory");
        // The composed picture is added, not the raw frame, which may cover only part of the
        // screen.
        return animator.Add(composer.Picture(), why);
    };
    GifScreen screen;
    if (!ReadGif(bytes.data(), bytes.size(), screen, add, error)) return FileError(path, error);
    return kExitOk;
}

int RunGif(const std::vector<std::string>& args) {
    GifOptions options;
    ParsedArgs parsed;
    if (const int status = ParseOptions(args, options, parsed); status != kExitOk) return status;
    const std::string& out = parsed.positional.back();
    GifAnimator animator(options);
    TerminalProgress progress("gif");
    // Files share the first half equally: with four inputs each gets 0.125.
    const float share = 0.5f / static_cast<float>(parsed.positional.size() - 1);
    for (std::size_t i = 0; i + 1 < parsed.positional.size(); ++i) {
        progress.BeginStep(share);
        const int status = AddFile(parsed.positional[i], animator);
        // Ended before the status is looked at, so the step is closed on failure too.
        progress.EndStep();
        progress.SetProgress(0.0f);  // picks up Ctrl-C between files
        // Cancellation is tested before the file's status and takes precedence over an error from
        // the same file.
        if (Interrupted() || progress.IsCancelled()) return progress.Finish(), InterruptedExit();
        if (status != kExitOk) return progress.Finish(), status;
    }
    GifAnimation animation;
    std::string error;
    std::vector<unsigned char> bytes;
    progress.BeginStep(0.5f);
    // Encoding runs only if Finish succeeded, and both report through the same error string.
    const bool made = animator.Finish(&progress, animation, error) && EncodeGif(animation, bytes, error);
    progress.EndStep();
    progress.Finish();
    if (Interrupted() || progress.IsCancelled()) return InterruptedExit();
    if (!made) return FileError(out, error);
    // Reached only with the complete encoding in bytes, so a failed or cancelled run leaves an
    // existing output file untouched.
    if (!WriteFileAtomically(out, bytes, error)) return FileError(out, error);
    return kExitOk;
}

}  // namespace

KIVIMG_COMMAND(gif) {
    return CommandEntry{
        "gif",
        "gif [--delay MS] [--loop N] [--colors N] [--dither none|floyd|burkes|stucki|sierra|jarvis] "
        "[--palette global|local] FRAME... OUT.gif",
        "Makes an animated GIF of frames of one size ({formats}; every frame of a GIF)",
        "  Each frame is cut to the rectangle that changed since the one before, with the\n"
        "  pixels that stayed the same transparent, and cropped to what is left.\n"
        "  --delay MS     time each frame shows, in milliseconds (default 100; GIF keeps\n"
        "                 hundredths of a second)\n"
        "  --loop N       times the animation repeats, 0 (the default) for ever\n" +
            std::string(kGifColourHelp) +
            "  Pixels with alpha 0 are transparent; other alpha is blended over black.\n",
        RunGif,
        "kivimg gif --delay 200 --colors 128 photo.png other.png anim.gif"};
}

}  // namespace kivimg
