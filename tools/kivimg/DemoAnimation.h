// The demo gallery's animation: a slow pan over the picture with a fade, written as
// frames that `kivimg gif` makes into an animated GIF.
#pragma once

#include <filesystem>
#include <string>

#include <KivImageTransform/KivImageTransform.h>

#include "GalleryPage.h"

namespace kivimg {

// Writes the frames of the animation to DIR/animation/ and returns the gallery's
// entry for it: the gif command that makes DIR/animation.gif of them (skipped, with
// the reason, when the frames could not be written).
GalleryItem DemoAnimationItem(const KivImageTransform::CKivObjImage& picture,
                              const std::filesystem::path& dir);

}  // namespace kivimg
