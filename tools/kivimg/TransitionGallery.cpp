// The demo gallery's page of transitions: one animated GIF per effect.
#include <filesystem>

#include "Command.h"
#include "GalleryPage.h"
#include "GalleryRun.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "PixelRows.h"
#include "Transitions.h"

namespace kivimg {

namespace {

namespace fs = std::filesystem;

constexpr int kGalleryFrames = 20;
// Twenty frames of 80 ms make each animation last 1.6 seconds.
constexpr int kGalleryDelayMs = 80;

// `from` turned upside down in negative, for a gallery without a second picture.
bool NegativeUpsideDown(const CKivObjImage& from, CKivObjImage& out) {
    // Used for the size and the 32-bit format; the loop below then overwrites all the pixels.
    if (!ConvertDepth(from, 32, out)) return false;
    for (int y = 0; y < out.Height(); ++y) {
        std::vector<unsigned char> row(4 * static_cast<std::size_t>(out.Width()));
        // Rows are taken from the other end: with a height of 4, row 0 of the result comes from
        // row 3 of `from`.
        DecodeRowBgra(from, out.Height() - 1 - y, row.data());
        unsigned char* d = out.GetBits(y);
        // Every fourth byte is alpha and is made opaque; the others are negated, so 200 becomes
        // 55.
        for (std::size_t i = 0; i < row.size(); ++i)
            d[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : 255 - row[i]);
    }
    return true;
}

// The command that renders `effect` from original.png to transition-to.png.
GalleryItem TransitionItem(const TransitionEffect& effect) {
    // The effect's name serves as option value, file name and caption. The number is put before
    // the caption only when there is one, which leaves out effects numbered -1.
    const std::string file = "transition-" + effect.name + ".gif";
    return CommandItem(
        "Transitions", (effect.number >= 0 ? std::to_string(effect.number) + " " : "") + effect.name, "",
        {"transition", "--effect", effect.name, "--frames", std::to_string(kGalleryFrames), "--delay",
         std::to_string(kGalleryDelayMs), "original.png", "transition-to.png", file});
}

// An item with a reason in `skipped` gets a caption but no image, so the page has no broken
// picture. Names, files and commands pass through HtmlText before they enter the markup.
std::string Figure(const GalleryItem& item) {
    if (!item.skipped.empty())
        return "<figure class=\"transition\"><figcaption><b>" + HtmlText(item.name) +
               "</b> not made: " + HtmlText(item.skipped) + "</figcaption></figure>\n";
    return "<figure class=\"transition\"><img src=\"" + HtmlText(item.file) + "\" alt=\"" +
           HtmlText(item.name) + "\"><figcaption><b>" + HtmlText(item.name) + "</b><code class=\"cmd\">" +
           HtmlText(ShellCommand(item.args)) + "</code></figcaption></figure>\n";
}

}  // namespace

// The commands run in `dir` and read original.png, which is not written here and so must already
// be there.
int WriteTransitionGallery(const CKivObjImage& fromIn, const CKivObjImage& toIn, const std::string& dir) {
    const std::string page = (fs::path(dir) / "transitions.html").string();
    const auto fail = [&](const std::string& why) {
        // An interrupt can surface as an ordinary failure, so it is checked first and gets its own
        // exit status.
        return Interrupted() ? InterruptedExit() : FileError(page, why);
    };
    CKivObjImage from, to;
    if (!ConvertDepth(fromIn, 32, from)) return fail("out of memory");
    if (toIn.IsValidImage()) {
        if (!ConvertDepth(toIn, 32, to)) return fail("out of memory");
        if (to.Width() != from.Width() || to.Height() != from.Height())
            to.Stretch(from.Width(), from.Height());
        // The size is tested again after Stretch, so a stretch that did not take effect ends the
        // run here.
        if (to.Width() != from.Width() || to.Height() != from.Height()) return fail("out of memory");
    } else if (!NegativeUpsideDown(from, to)) {
        return fail("out of memory");
    }
    std::string error;
    // Saved before any command runs, because they all name this file as an input.
    if (!SaveImageFile((fs::path(dir) / "transition-to.png").string(), to, error)) return fail(error);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>kivimg "
        "transitions</title>\n" +
        std::string(kGalleryStyle) +
        "</head><body>\n<header><h1>Transitions</h1>\n<p><a href=\"index.html\">Back to the processes and "
        "commands</a>. Each animation runs from <a href=\"original.png\">original.png</a> to <a "
        "href=\"transition-to.png\">transition-to.png</a> in " +
        std::to_string(kGalleryFrames) +
        " frames, made by the command under it run in this folder (kivimg list-effects names the "
        "parameters).</p></header>\n<main>\n";
    std::vector<GalleryItem> items;
    for (const TransitionEffect& e : TransitionEffects()) items.push_back(TransitionItem(e));
    // Ripple works on one picture and is its own command, so it is added by hand beside the effect
    // table.
    items.push_back(CommandItem(
        "Transitions", "ripple", "",
        {"ripple", "--frames", std::to_string(kGalleryFrames), "--delay", std::to_string(kGalleryDelayMs),
         "--drops", "0", "transition-to.png", "transition-ripple.gif"}));
    for (GalleryItem& item : items) {
        // A nonzero status ends the run before the page is written. Figure comes afterwards
        // because it reads the item as the run leaves it.
        if (const int status = RunGalleryItem(item, dir)) return status;
        html += Figure(item);
    }
    html += "</main></body></html>\n";
    return WriteFileAtomically(page, {html.begin(), html.end()}, error) ? kExitOk : fail(error);
}

}  // namespace kivimg
