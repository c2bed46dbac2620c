// kivimg ascii IN OUT.txt
#include <cstdio>
#include <filesystem>
#include <memory>

#include "Command.h"
#include "ImageFile.h"
#include "PixelRows.h"
#include "ProcessRun.h"

namespace kivimg {

namespace {

// Checks both names before loading, brings the picture to at least 24 bits, lets the export
// process write its text to a working file, and delivers that file only after a complete run.
int RunAscii(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {}, {}, parsed); status != kExitOk) return status;
    if (parsed.positional.size() != 2)
        return UsageError("ascii needs an input picture and an output text file");
    const std::string& in = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    // A picture name such as out.png is refused as OUT; '-' is exempt because here it means text
    // on standard output.
    if (IsWritableImagePath(out) && out != "-") {
        return UsageError(out +
                          ": ascii writes text, not a picture; name OUT .txt (or '-' for standard output)");
    }
    if (const std::string problem = OutputTargetProblem(out); !problem.empty())
        return FileError(out, problem);
    CKivObjImage image;
    std::string error;
    if (!LoadImageFile(in, image, error)) return FileError(in, error);
    // 24- and 32-bit pictures go to the process as they are.
    if (image.ColorBits() < 24) {
        CKivObjImage converted;
        if (!ConvertDepth(image, 24, converted)) return FileError(in, "out of memory");
        image.Transfer(converted);
    }
    // The text goes to a file beside OUT that replaces it only once it is complete
    // (for standard output, a temporary file copied out once complete).
    const bool toStdout = out == "-";
    ReplacementFile text(toStdout ? (std::filesystem::temp_directory_path() / "kivimg-ascii").string() : out);
    if (!text.IsOpen()) return FileError(out, "cannot open for writing: " + text.Error());
    // Lives outside the block, since the outcome is judged only after the process has been
    // destroyed.
    RunResult result = RunResult::Failed;
    {
        // The text is complete once the process is gone and its file closed.
        auto ascii = std::make_unique<CKivPixelExportAscII>(text.Path().c_str());
        if (!ascii->IsOpen()) return FileError(out, "cannot open for writing");
        result = RunProcess(*ascii, image, "ascii").result;
    }
    // These returns skip Commit, so an interrupted or failed run does not replace an existing OUT.
    if (result == RunResult::Interrupted) return InterruptedExit();
    if (result != RunResult::Done) return FileError(out, "could not write the text");
    if (toStdout) {
        // The text is read back whole before the first byte goes out, so standard output gets
        // nothing from a failed run.
        std::vector<unsigned char> bytes;
        if (!ReadWholeFile(text.Path(), bytes, error) || !WriteFileAtomically("-", bytes, error))
            return FileError(out, error);
        return kExitOk;  // the temporary file goes with `text`
    }
    // An interruption is recognised by this exact error text, so the wording must stay the same as
    // what Commit reports.
    if (!text.Commit(error)) return error == "interrupted" ? InterruptedExit() : FileError(out, error);
    return kExitOk;
}

}  // namespace

// With cells of 8 x 16 pixels, a 640 x 480 picture gives 30 lines of 80 characters.
KIVIMG_COMMAND(ascii) {
    return CommandEntry{
        "ascii",
        "ascii IN OUT.txt|-",
        "Writes a picture as text: one character per 8 x 16 pixel cell, denser for darker cells",
        "  IN          a {formats} picture\n"
        "  OUT.txt     the text file, one line per 16 pixel rows, lines ending in CR LF;\n"
        "              '-' writes it to standard output\n",
        RunAscii,
        "kivimg ascii photo.png photo.txt"};
}

}  // namespace kivimg
