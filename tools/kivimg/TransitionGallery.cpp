// The demo gallery's page of transitions: one animated GIF per effect.
#include <filesystem>

#include "GalleryPage.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "PixelRows.h"
#include "Transitions.h"

namespace kivimg {

namespace {

namespace fs = std::filesystem;

constexpr int kGalleryFrames = 20;
constexpr int kGalleryDelayMs = 80;

// `from` turned upside down in negative, for a gallery without a second picture.
bool NegativeUpsideDown(const CKivObjImage& from, CKivObjImage& out) {
    if (!ConvertDepth(from, 32, out)) return false;
    for (int y = 0; y < out.Height(); ++y) {
        std::vector<unsigned char> row(4 * static_cast<std::size_t>(out.Width()));
        DecodeRowBgra(from, out.Height() - 1 - y, row.data());
        unsigned char* d = out.GetBits(y);
        for (std::size_t i = 0; i < row.size(); ++i)
            d[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : 255 - row[i]);
    }
    return true;
}

// Writes every frame of `make` into one GIF; false with the reason.
bool WriteGif(const std::string& path, const FrameMaker& make, std::string& error) {
    AnimationWriter writer(path, kGalleryDelayMs);
    for (int i = 0; i < kGalleryFrames; ++i) {
        CKivObjImage frame;
        if (!make(i, frame, error) || !writer.Add(frame, error)) return false;
        if (Interrupted()) return Fail(error, "interrupted");
    }
    return writer.Finish(error);
}

}  // namespace

bool WriteTransitionGallery(const CKivObjImage& fromIn, const CKivObjImage& toIn, const std::string& dir,
                            std::string& error) {
    CKivObjImage from, to;
    if (!ConvertDepth(fromIn, 32, from)) return Fail(error, "out of memory");
    if (toIn.IsValidImage()) {
        if (!ConvertDepth(toIn, 32, to)) return Fail(error, "out of memory");
        if (to.Width() != from.Width() || to.Height() != from.Height())
            to.Stretch(from.Width(), from.Height());
        if (to.Width() != from.Width() || to.Height() != from.Height()) return Fail(error, "out of memory");
    } else if (!NegativeUpsideDown(from, to)) {
        return Fail(error, "out of memory");
    }
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>kivimg "
        "transitions</title>\n" +
        std::string(kGalleryStyle) +
        "</head><body>\n<header><h1>Transitions</h1>\n<p><a href=\"index.html\">Back to the processes and "
        "commands</a>. Each animation runs from 0 to 100 % in " +
        std::to_string(kGalleryFrames) +
        " frames (kivimg list-effects names the parameters).</p></header>\n<main>\n";
    for (const TransitionEffect& e : TransitionEffects()) {
        const std::string file = "transition-" + e.name + ".gif";
        const bool ok = WriteGif((fs::path(dir) / file).string(),
                                 [&](int i, CKivObjImage& frame, std::string& why) {
                                     return RenderTransitionFrame(e, e.fixedDefault, from, to, i,
                                                                  kGalleryFrames, frame, why);
                                 },
                                 error);
        if (!ok) return false;
        html += "<figure class=\"transition\"><img src=\"" + file + "\" alt=\"" + HtmlText(e.name) +
                "\"><figcaption>" + (e.number >= 0 ? std::to_string(e.number) + " " : "") + e.name +
                "</figcaption></figure>\n";
    }
    KivImageTransform::CRippleEffect ripple(to.GetImageBits(), 0);
    if (!ripple.StartToRipple()) return Fail(error, "out of memory");
    const bool rippled = WriteGif((fs::path(dir) / "transition-ripple.gif").string(),
                                  [&](int i, CKivObjImage& frame, std::string& why) {
                                      return NextRippleFrame(ripple, i, 1, frame, why);
                                  },
                                  error);
    ripple.EndToRipple();
    if (!rippled) return false;
    html +=
        "<figure class=\"transition\"><img src=\"transition-ripple.gif\" alt=\"ripple\"><figcaption>ripple"
        "</figcaption></figure>\n</main></body></html>\n";
    return WriteFileAtomically((fs::path(dir) / "transitions.html").string(), {html.begin(), html.end()},
                               error);
}

}  // namespace kivimg
