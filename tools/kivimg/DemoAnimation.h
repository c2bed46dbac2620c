// The demo gallery's animation: a slow pan over the picture with a fade, written as
// frames and made into an animated GIF by `kivimg gif`.
#pragma once

#include <filesystem>
#include <string>

#include <KivImageTransform/KivImageTransform.h>

#include "GalleryPage.h"

namespace kivimg {

// Writes the frames to DIR/animation/ and DIR/animation.gif; returns the GIF's name
// relative to DIR, or "" with the reason in `error`.
std::string MakeDemoAnimation(const KivImageTransform::CKivObjImage& picture,
                              const std::filesystem::path& dir, std::string& error);

// The gallery's entry for the animation, with the gif command that makes it from the
// frames.
GalleryItem DemoAnimationItem();

}  // namespace kivimg
