// kivimg denoise IN OUT
#include "FrameArgs.h"
#include "Interrupt.h"
#include "Progress.h"

namespace kivimg {

namespace {

using namespace framecmd;

int RunDenoise(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {}, {}, parsed)) return status;
    if (parsed.positional.size() != 2) return UsageError("denoise needs an input and an output file");
    const std::string& in = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (const int refused = OutputFormatError(out)) return refused;
    Frame f;
    std::string error;
    if (!LoadFrame(in, f, error)) return FileError(in, error);
    TerminalProgress progress("denoise");
    const Block result(RemoveNoiseDIB(f.image.get(), f.mask.get(), &progress));
    progress.Finish();
    if (progress.m_bCancel) return InterruptedExit();
    CKivObjImage picture;
    if (!result || !FramePicture(result.get(), f.mask.get(), picture)) return FileError(in, "out of memory");
    return SaveOutput(out, picture);
}

}  // namespace

KIVIMG_COMMAND(denoise) {
    return CommandEntry{"denoise", "denoise IN OUT",
                        "Removes noise: each channel's median over the 3 x 3 window of opaque pixels", "",
                        RunDenoise};
}

}  // namespace kivimg
