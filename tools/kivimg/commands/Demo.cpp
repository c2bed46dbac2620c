// kivimg demo [--out DIR] [--to PICTURE] [IN]: every registered process and a set of
// commands over one picture, each made by the kivimg command line the gallery shows,
// with a page of every transition.
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Command.h"
#include "DemoAnimation.h"
#include "DemoCommands.h"
#include "GalleryBuild.h"
#include "GalleryPage.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "ProcessRun.h"
#include "PixelRows.h"
#include "SamplePicture.h"
#include "Shrink.h"
#include "Transitions.h"

namespace kivimg {

namespace {

namespace fs = std::filesystem;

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

// The apply command of a process with its defaults, at a depth it accepts; a
// skipped item with the reason when there is none.
GalleryItem ProcessItem(const ProcessEntry& entry, const CKivObjImage& picture) {
    GalleryItem item;
    item.family = entry.family;
    item.name = entry.name;
    item.summary = entry.summary;
    item.file = entry.name + ".png";
    if (!entry.notInDemo.empty()) {
        item.skipped = entry.notInDemo;
        return item;
    }
    ParamValues values = DefaultValues(entry);
    item.args = {"apply", entry.name};
    for (const Param& p : entry.params) {
        if (p.type != ParamType::Image) continue;
        values.m_images[p.name] = std::make_shared<CKivObjImage>(picture);
        item.args.insert(item.args.end(), {"--" + p.name, "original.png"});
    }
    item.params = DescribeValues(entry, values);
    const auto process = entry.make ? entry.make(values) : nullptr;
    // What apply does by itself first, then a depth named with --work-depth.
    for (const int depth : {0, 24, 8}) {
        CKivObjImage image(picture);
        if (!process || PrepareDepth(entry, values, *process, image,
                                     depth ? std::vector<int>{depth} : AutomaticDepths(picture)) < 0)
            continue;
        if (depth) item.args.insert(item.args.end(), {"--work-depth", std::to_string(depth)});
        item.args.insert(item.args.end(), {"original.png", item.file});
        return item;
    }
    item.skipped = "accepts " + DepthList(AcceptedDepths(entry)) + "-bit pictures only";
    return item;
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

// Runs the command of `item` on the files in `dir`, and makes the thumbnail of a
// still picture with the area resize. A failure skips the item; false when
// interrupted.
bool RunItem(GalleryItem& item, const fs::path& dir) {
    std::vector<std::string> args = item.args;
    for (std::string& arg : args) {
        std::error_code ec;
        const bool file = arg == item.file || (arg.find('/') == std::string::npos && !arg.empty() &&
                                               arg[0] != '-' && fs::is_regular_file(dir / arg, ec));
        if (file) arg = (dir / arg).string();
    }
    const fs::path printed = dir / "printed.txt";
    const auto start = std::chrono::steady_clock::now();
    const int status = RunPrintingTo(printed, args);
    item.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    item.printed = ReadPrinted(printed);
    if (status == kExitInterrupted || Interrupted()) return false;
    std::error_code ec;
    if (status != kExitOk || !fs::is_regular_file(dir / item.file, ec)) {
        item.skipped = "kivimg " + item.args[0] + " ended with status " + std::to_string(status) +
                       " (its message is on standard error)";
        return true;
    }
    if (EndsWith(item.file, ".gif")) return true;
    return MakeThumbnail(item, dir);
}

std::string PictureInfo(const CKivObjImage& picture) {
    return std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) + ", " +
           std::to_string(picture.ColorBits()) + " bits";
}

int RunDemo(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {"out", "to"}, {}, parsed); status != kExitOk) return status;
    if (parsed.positional.size() > 1) return UsageError("demo takes at most one input picture");
    const fs::path target = parsed.options.count("out") ? parsed.options["out"] : "kivimg-demo";
    CKivObjImage picture;
    std::string source = "the built-in sample picture", error;
    if (!parsed.positional.empty()) {
        source = parsed.positional[0];
        if (!LoadImageFile(source, picture, error)) return FileError(source, error);
    } else {
        picture = MakeSamplePicture();
    }
    std::error_code ec;
    if (fs::exists(target, ec) && !fs::is_directory(target, ec))
        return FileError(target.string(), "is not a directory");
    GalleryBuild build(target);
    if (build.Dir().empty()) return FileError(target.string(), "cannot make a folder beside it");
    const fs::path& dir = build.Dir();
    if (!SaveImageFile((dir / "original.png").string(), picture, error)) {
        return Interrupted() ? InterruptedExit() : FileError((dir / "original.png").string(), error);
    }
    CKivObjImage second;
    if (parsed.options.count("to") && !LoadImageFile(parsed.options["to"], second, error))
        return FileError(parsed.options["to"], error);
    if (!WriteTransitionGallery(picture, second, dir.string(), error))
        return Interrupted() ? InterruptedExit() : FileError((dir / "transitions.html").string(), error);
    std::vector<GalleryItem> items;
    for (const ProcessEntry& entry : Processes()) items.push_back(ProcessItem(entry, picture));
    std::stable_sort(items.begin(), items.end(),
                     [](const GalleryItem& a, const GalleryItem& b) { return a.family < b.family; });
    for (GalleryItem& item : DemoCommandItems(picture.Width(), picture.Height())) items.push_back(item);
    std::set<std::string> files;
    for (GalleryItem& item : items) {
        if (!item.skipped.empty()) continue;
        // A process whose name is also a command's result would have its picture overwritten.
        if (!files.insert(item.file).second) item.skipped = "its file " + item.file + " is another entry's";
        if (item.skipped.empty() && !RunItem(item, dir)) return InterruptedExit();
    }
    GalleryItem animation = DemoAnimationItem();
    const auto start = std::chrono::steady_clock::now();
    if (MakeDemoAnimation(picture, dir, error).empty()) animation.skipped = error;
    animation.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (Interrupted()) return InterruptedExit();
    items.push_back(animation);
    const std::string page = GalleryPage(source, PictureInfo(picture), items);
    const fs::path index = dir / "index.html";
    if (!WriteFileAtomically(index.string(), {page.begin(), page.end()}, error)) {
        return Interrupted() ? InterruptedExit() : FileError(index.string(), error);
    }
    if (Interrupted()) return InterruptedExit();
    if (!build.Publish(error)) return FileError(target.string(), error);
    std::printf("%s\n", fs::absolute(target / "index.html", ec).lexically_normal().string().c_str());
    return kExitOk;
}

}  // namespace

KIVIMG_COMMAND(demo) {
    return CommandEntry{"demo",
                        "demo [--out DIR] [--to PICTURE] [IN]",
                        "Runs every process over a picture and writes an HTML gallery of the results",
                        "  --out DIR   where the gallery goes (default kivimg-demo)\n"
                        "  IN          a PNG, BMP or GIF picture (default: the built-in 512 x 384 sample)\n"
                        "  --to PICTURE  the picture the transitions page turns IN into, stretched to\n"
                        "              IN's size (default: IN upside down in negative)\n"
                        "Prints the path of the gallery's index.html.\n",
                        RunDemo,
                        "kivimg demo --out gallery photo.png"};
}

}  // namespace kivimg
