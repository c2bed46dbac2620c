// kivimg demo [--out DIR] [--to PICTURE] [IN]: every registered process and a set of
// commands over one picture, each made by the kivimg command line the gallery shows,
// with a page of every transition.
#include <algorithm>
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
#include "GalleryRun.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "ProcessRun.h"
#include "PixelRows.h"
#include "SamplePicture.h"
#include "Transitions.h"

namespace kivimg {

namespace {

namespace fs = std::filesystem;

// The apply command of a process with its defaults, at a depth it accepts; a
// skipped item with the reason when there is none.
GalleryItem ProcessItem(const ProcessEntry& entry, const CKivObjImage& picture) {
    GalleryItem item;
    item.family = entry.family;
    item.name = entry.name;
    item.summary = entry.summary;
    item.file = entry.name + ".png";
    // The text is itself the reason shown, so an empty string means that the process takes part.
    if (!entry.notInDemo.empty()) {
        item.skipped = entry.notInDemo;
        return item;
    }
    ParamValues values = DefaultValues(entry);
    item.args = {"apply", entry.name};
    for (const Param& p : entry.params) {
        // Each image parameter gets the demo's own picture. The value for the process, the text
        // for the description and the command's argument are set together, so that the page shows
        // what is really run.
        if (p.type != ParamType::Image) continue;
        values.m_images[p.name] = std::make_shared<CKivObjImage>(picture);
        values.m_raw[p.name] = "original.png";
        item.args.insert(item.args.end(), {"--" + p.name, "original.png"});
    }
    // A process seeded from the clock gets a seed, so that its command repeats it.
    for (const Param& p : entry.params) {
        // Seeds with another default are left alone, since the command gives the same result
        // without naming them.
        if (p.name != "seed" || p.defaultValue != "-1") continue;
        values.m_raw[p.name] = "1";
        item.args.insert(item.args.end(), {"--seed", "1"});
    }
    item.params = DescribeValues(entry, values);
    // An entry without a make function leaves process null; each try below then fails and the item
    // ends up skipped.
    const auto process = entry.make ? entry.make(values) : nullptr;
    // What apply does by itself first, then a depth named with --work-depth.
    for (const int depth : {0, 24, 8}) {
        // Each try starts from a fresh copy, so nothing done to the image in a failed try carries
        // over to the next.
        CKivObjImage image(picture);
        // 0 stands for the automatic list of depths, while 24 and 8 are tried alone; a negative
        // result means that no depth served. If the automatic try fails and 24 works, the command
        // gains "--work-depth 24".
        if (!process || PrepareDepth(entry, values, *process, image,
                                     depth ? std::vector<int>{depth} : AutomaticDepths(picture)) < 0)
            continue;
        if (depth) item.args.insert(item.args.end(), {"--work-depth", std::to_string(depth)});
        item.args.insert(item.args.end(), {"original.png", item.file});
        return item;
    }
    // Reached only when all three tries have failed.
    item.skipped = "accepts " + DepthList(AcceptedDepths(entry)) + "-bit pictures only";
    return item;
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
    const QuietDetailNotes quiet;
    CKivObjImage picture;
    std::string source = "the built-in sample picture", error;
    if (!parsed.positional.empty()) {
        source = parsed.positional[0];
        if (!LoadImageFile(source, picture, error)) return FileError(source, error);
    } else {
        picture = MakeSamplePicture();
    }
    std::error_code ec;
    // A target that does not exist yet is accepted; only something there that is not a folder is
    // refused. The error_code forms are used so that a file system error does not throw.
    if (fs::exists(target, ec) && !fs::is_directory(target, ec))
        return FileError(target.string(), "is not a directory");
    // Everything is written into the build's own folder and goes to the target through Publish at
    // the very end, so each return before that leaves the gallery unpublished.
    GalleryBuild build(target);
    if (build.Dir().empty()) return FileError(target.string(), "cannot make a folder beside it");
    const fs::path& dir = build.Dir();
    // Must be saved before any item runs, because the gallery's command lines read the picture
    // under this name.
    if (!SaveImageFile((dir / "original.png").string(), picture, error)) {
        return Interrupted() ? InterruptedExit() : FileError((dir / "original.png").string(), error);
    }
    // Stays an empty picture when --to is absent, and is passed on like that.
    CKivObjImage second;
    if (parsed.options.count("to") && !LoadImageFile(parsed.options["to"], second, error))
        return FileError(parsed.options["to"], error);
    if (const int status = WriteTransitionGallery(picture, second, dir.string())) return status;
    std::vector<GalleryItem> items;
    for (const ProcessEntry& entry : Processes()) items.push_back(ProcessItem(entry, picture));
    // The stable sort groups the processes by family and keeps the registry's order inside each
    // one. The commands and the animation are added after it, so they stay at the end.
    std::stable_sort(items.begin(), items.end(),
                     [](const GalleryItem& a, const GalleryItem& b) { return a.family < b.family; });
    for (GalleryItem& item : DemoCommandItems(picture.Width(), picture.Height())) items.push_back(item);
    items.push_back(DemoAnimationItem(picture, dir));
    if (Interrupted()) return InterruptedExit();
    // Holds the output names already taken. The first item to claim a name keeps it, and a later
    // one with the same name is marked as skipped.
    std::set<std::string> files;
    for (GalleryItem& item : items) {
        // Items skipped earlier leave here before the insert, so they do not claim a file name
        // that a later item could use.
        if (!item.skipped.empty()) continue;
        // An entry whose file another has made already would overwrite it.
        if (!files.insert(item.file).second) item.skipped = "its file " + item.file + " is another entry's";
        // Catches the item that was marked just above for a name already taken.
        if (!item.skipped.empty()) continue;
        // A nonzero status ends the whole demo; it does not merely skip the item.
        if (const int status = RunGalleryItem(item, dir)) return status;
    }
    // Built after the loop, so that it includes the skip reasons set there.
    const std::string page = GalleryPage(source, PictureInfo(picture), items);
    const fs::path index = dir / "index.html";
    if (!WriteFileAtomically(index.string(), {page.begin(), page.end()}, error)) {
        return Interrupted() ? InterruptedExit() : FileError(index.string(), error);
    }
    // The last chance to stop before Publish, so that an interrupted run does not replace the
    // target.
    if (Interrupted()) return InterruptedExit();
    if (!build.Publish(error)) return FileError(target.string(), error);
    // Names the page under the target, not under the build folder, because it has been published
    // by now.
    std::printf("%s\n", fs::absolute(target / "index.html", ec).lexically_normal().string().c_str());
    return kExitOk;
}

}  // namespace

KIVIMG_COMMAND(demo) {
    return CommandEntry{"demo",
                        "demo [--out DIR] [--to PICTURE] [IN]",
                        "Runs every process over a picture and writes an HTML gallery of the results",
                        "  --out DIR   where the gallery goes (default kivimg-demo)\n"
                        "  IN          a {formats} picture\n"
                        "              (default: the built-in 512 x 384 sample)\n"
                        "  --to PICTURE  the picture the transitions page turns IN into, stretched to\n"
                        "              IN's size (default: IN upside down in negative)\n"
                        "Prints the path of the gallery's index.html.\n",
                        RunDemo,
                        "kivimg demo --out gallery photo.png"};
}

}  // namespace kivimg
