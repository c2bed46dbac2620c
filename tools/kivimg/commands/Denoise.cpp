// kivimg denoise IN OUT
#include "FrameArgs.h"
#include "Interrupt.h"
#include "Progress.h"

namespace kivimg {

namespace {

using namespace framecmd;

// Reads the input as a 24-bit image plus a mask of its alpha-0 pixels, filters the image, then
// joins result and mask into a 32-bit picture for saving. Without alpha-0 pixels the mask is null
// and the output is fully opaque.
int RunDenoise(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    int status = SplitArgs(args, {}, {}, parsed);
    if (status != kExitOk) return status;
    Frame f;
    std::string in, out;
    if ((status = ReadFrameFiles(parsed, "denoise", f, in, out)) != kExitOk) return status;
    TerminalProgress progress("denoise");
    const Block result(RemoveNoiseDIB(f.image.get(), f.mask.get(), &progress));
    progress.Finish();
    // Tested before the null check, so a cancelled run is reported as an interruption even when
    // the filter gave no block.
    if (Interrupted() || progress.IsCancelled()) return InterruptedExit();
    CKivObjImage picture;
    if (!result || !FramePicture(result.get(), f.mask.get(), picture)) return FileError(in, "out of memory");
    return SaveOutput(out, picture);
}

}  // namespace

KIVIMG_COMMAND(denoise) {
    return CommandEntry{"denoise",
                        "denoise IN OUT",
                        "Removes noise: each channel's median over the 3 x 3 window of opaque pixels",
                        "",
                        RunDenoise,
                        "kivimg denoise photo.png clean.png"};
}

}  // namespace kivimg
