// The built-in sample picture of the demo.
#pragma once

#include <KivImageTransform/KivImageTransform.h>

namespace kivimg {

constexpr int kSampleWidth = 512;
constexpr int kSampleHeight = 384;

// Draws the 512 x 384 32-bit sample: a sky gradient, a sun with a soft alpha edge,
// a checkered floor, colour bars and fine line detail.
KivImageTransform::CKivObjImage MakeSamplePicture();

}  // namespace kivimg
