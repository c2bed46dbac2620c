#include "GalleryRun.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

#include "Command.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "Shrink.h"

namespace kivimg {

using namespace KivImageTransform;
namespace fs = std::filesystem;

namespace {

constexpr int kThumbWidth = 192, kThumbHeight = 144;

// The result of `item` shrunk by area averaging to fit the thumbnail box, in
// thumbs/; a result that fits already is shown as it is. False when interrupted.
bool MakeThumbnail(GalleryItem& item, const fs::path& dir) {
    CKivObjImage result, thumb;
    std::string error;
    if (!LoadImageFile((dir / item.file).string(), result, error)) return !Interrupted();
    const long w = result.Width(), h = result.Height();
    if (w <= kThumbWidth && h <= kThumbHeight) return true;
    // The larger shrink of the two sides applies to both, each side at least 1.
    const bool byWidth = w * kThumbHeight >= h * kThumbWidth;
    const int tw = byWidth ? kThumbWidth : static_cast<int>(std::max(1L, w * kThumbHeight / h));
    const int th = byWidth ? static_cast<int>(std::max(1L, h * kThumbWidth / w)) : kThumbHeight;
    if (!ShrinkPicture(result, tw, th, ShrinkFilter::Area, nullptr, thumb)) return !Interrupted();
    std::error_code ec;
    fs::create_directories(dir / "thumbs", ec);
    const std::string name = "thumbs/" + fs::path(item.file).stem().string() + ".png";
    if (SaveImageFile((dir / name).string(), thumb, error)) item.thumb = name;
    return !Interrupted();
}

// Runs kivimg with `args`, what it prints on standard output going to the file `to`,
// so that the demo's own output stays the path of its page.
int RunPrintingTo(const fs::path& to, const std::vector<std::string>& args) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int file = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool redirected = saved >= 0 && file >= 0 && dup2(file, STDOUT_FILENO) >= 0;
    if (file >= 0) close(file);
    const int status = RunCommandLine(args);
    std::fflush(stdout);
    if (redirected) dup2(saved, STDOUT_FILENO);
    if (saved >= 0) close(saved);
    return status;
}

// The text in `path`, which is then removed, without its last line end.
std::string ReadPrinted(const fs::path& path) {
    std::vector<unsigned char> bytes;
    std::string error;
    ReadWholeFile(path.string(), bytes, error);
    std::error_code ec;
    fs::remove(path, ec);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int RunGalleryItem(GalleryItem& item, const fs::path& dir) {
    std::vector<std::string> args = item.args;
    for (std::string& arg : args) {
        std::error_code ec;
        const bool file = arg == item.file || (!arg.empty() && arg[0] != '-' && fs::path(arg).is_relative() &&
                                               fs::is_regular_file(dir / arg, ec));
        if (file) arg = (dir / arg).string();
    }
    const fs::path printed = dir / "printed.txt";
    // The random sequence starts where a new kivimg process starts it, so the processes
    // that draw from it make what the command makes when run on its own.
    KivSrand(1);
    const auto start = std::chrono::steady_clock::now();
    const int status = RunPrintingTo(printed, args);
    item.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    item.printed = ReadPrinted(printed);
    if (status == kExitInterrupted) return status;  // the command said so
    if (Interrupted()) return InterruptedExit();
    std::error_code ec;
    if (status != kExitOk || !fs::is_regular_file(dir / item.file, ec)) {
        item.skipped = "kivimg " + item.args[0] + " ended with status " + std::to_string(status) +
                       " (its message is on standard error)";
        return kExitOk;
    }
    if (!EndsWith(item.file, ".gif") && !MakeThumbnail(item, dir)) return InterruptedExit();
    return kExitOk;
}

}  // namespace kivimg
