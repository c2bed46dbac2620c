// The demo gallery's animation, made through the gif command itself.
#include "DemoAnimation.h"

#include <cstdio>
#include <iterator>

#include "Command.h"
#include "ImageFile.h"

namespace kivimg {

using namespace KivImageTransform;

namespace {

constexpr int kFrames = 12;
// The options of the gif command the animation is made by.
constexpr const char* kGifOptions[] = {"gif", "--delay", "120", "--palette", "global"};

// Frame i: a window of three quarters of the picture moved a step along the diagonal,
// darkened in the second half of the sequence.
bool DemoFrame(const CKivObjImage& wide, int i, CKivObjImage& out) {
    const int w = wide.Width() * 3 / 4, h = wide.Height() * 3 / 4;
    const int x = (wide.Width() - w) * i / (kFrames - 1), y = (wide.Height() - h) * i / (kFrames - 1);
    if (w < 1 || h < 1 || !wide.GetSubBlock(&out, RECT{x, y, x + w, y + h})) return false;
    const int level = i < kFrames / 2 ? 256 : 256 - (i - kFrames / 2 + 1) * 128 / (kFrames / 2);
    for (int row = 0; row < h; ++row) {
        unsigned char* p = out.GetBits(row);
        for (int k = 0; k < 3 * w; ++k) p[k] = static_cast<unsigned char>(p[k] * level >> 8);
    }
    return true;
}

}  // namespace

GalleryItem DemoAnimationItem(const CKivObjImage& picture, const std::filesystem::path& dir) {
    GalleryItem item;
    item.family = "Animation";
    item.name = "gif";
    item.summary = "A pan with a fade: each frame cut to what changed, one octree palette for all";
    item.args.assign(std::begin(kGifOptions), std::end(kGifOptions));
    item.command = ShellCommand(item.args) + " animation/frame-*.png animation.gif";
    item.file = "animation.gif";
    const CKivObjImage wide(CBitmapConverter::ConvertDIBTo24Bits(picture.GetImageBits()), 0);
    std::error_code ec;
    std::filesystem::create_directories(dir / "animation", ec);
    if (!wide.IsValidImage() || ec) return item.skipped = "the frames could not be made", item;
    for (int i = 0; i < kFrames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "animation/frame-%02d.png", i);
        CKivObjImage frame;
        std::string error;
        if (!DemoFrame(wide, i, frame)) return item.skipped = "the picture is too small", item;
        if (!SaveImageFile((dir / name).string(), frame, error)) return item.skipped = error, item;
        item.args.emplace_back(name);
    }
    item.args.push_back(item.file);
    return item;
}

}  // namespace kivimg
