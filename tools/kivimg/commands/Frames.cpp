// kivimg frames IN.gif OUTDIR: every frame as the screen shows it, as PNG files.
#include <cstdio>
#include <filesystem>

#include "Command.h"
#include "GifFile.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "Progress.h"

namespace kivimg {

namespace {

namespace fs = std::filesystem;

// Unpacks a GIF into numbered PNG files in two passes over the same bytes in memory. The first
// pass only counts frames and proves that the whole file can be read; only then is the directory
// made and the second pass run. That pass lays each frame over the earlier ones in a composer and
// saves the composed picture.
std::string FrameFile(const std::string& dir, int n) {
    char name[32];
    // Three digits are a minimum: frame 7 gives frame-007.png and frame 1234 gives frame-1234.png.
    std::snprintf(name, sizeof name, "frame-%03d.png", n);
    return (fs::path(dir) / name).string();
}

// Writes the composed frames once the whole file has been read without fault.
int WriteFrames(const std::vector<unsigned char>& bytes, const std::string& in, const std::string& dir) {
    GifScreen screen;
    int frames = 0;
    std::string error;
    const auto count = [&frames](const GifScreen&, const GifFrame&, std::string&) { return ++frames, true; };
    if (!ReadGif(bytes.data(), bytes.size(), screen, count, error)) return FileError(in, error);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // A directory that already exists is accepted, and files in it with the same names are written
    // again.
    if (ec || !fs::is_directory(dir)) return FileError(dir, ec ? ec.message() : "not a directory");

    TerminalProgress progress("frames");
    GifComposer composer;
    int n = 0;
    std::string failed = in;  // the file a failure is about
    // Returning false stops the reading, with the reason in why. The composer is started once, at
    // the first frame, because later frames build on the picture it holds.
    const auto write = [&](const GifScreen& s, const GifFrame& frame, std::string& why) {
        if ((n == 0 && !composer.Start(s)) || !composer.Add(frame)) return Fail(why, "out of memory");
        // After the increment n counts the frames begun, so the first of four files is number 0
        // and sets progress to 0.25.
        const std::string out = FrameFile(dir, n++);
        if (!SaveImageFile(out, composer.Picture(), why)) return failed = out, false;
        progress.SetProgress(static_cast<float>(n) / static_cast<float>(frames));
        return !(Interrupted() || progress.IsCancelled()) || Fail(why, "interrupted");
    };
    const bool ok = ReadGif(bytes.data(), bytes.size(), screen, write, error);
    progress.Finish();
    // An interruption also makes ok false, so it is tested first to keep it from being reported as
    // a file error.
    if (Interrupted() || progress.IsCancelled()) return InterruptedExit();
    return ok ? kExitOk : FileError(failed, error);
}

int RunFrames(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {}, {}, parsed); status != kExitOk) return status;
    if (parsed.positional.size() != 2) return UsageError("frames needs a GIF file and an output directory");
    const std::string& in = parsed.positional[0];
    std::vector<unsigned char> bytes;
    std::string error;
    if (!ReadWholeFile(in, bytes, error)) return FileError(in, error);
    if (!IsGifSignature(bytes.data(), bytes.size())) return FileError(in, "not a GIF file");
    return WriteFrames(bytes, in, parsed.positional[1]);
}

}  // namespace

KIVIMG_COMMAND(frames) {
    return CommandEntry{"frames",
                        "frames IN.gif OUTDIR",
                        "Writes every frame of a GIF, as the screen shows it, to OUTDIR/frame-000.png ...",
                        "  The directory is made when missing; the file is read whole first, so a\n"
                        "  damaged GIF writes nothing.\n",
                        RunFrames,
                        "kivimg frames anim.gif frames"};
}

}  // namespace kivimg
