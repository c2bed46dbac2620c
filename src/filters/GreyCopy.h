// Grey copies of colour images for the filters that rank pixels by grey value.
#pragma once

#include "KivImageTransform/ObjImage.h"

namespace KivImageTransform::filters {

// Replaces `image` by its 8-bit grey version, (59 green + 30 red + 11 blue) / 100.
void ConvertToGrey(CKivObjImage& image);

}  // namespace KivImageTransform::filters
