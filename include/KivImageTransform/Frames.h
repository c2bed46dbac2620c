// Free functions over animation frames (an image, an optional 1-bit transparency
// mask and a canvas offset).
#pragma once

#include "Platform.h"

namespace KivImageTransform {

// Red, green and blue of pixel x of a row of a 1-, 4-, 8-, 16- (5-5-5), 24- or
// 32-bit image; palette depths look the index up in the colour table.
KIV_API void GetPixelRGB(unsigned char* row, int x, int bitCount, RGBQUAD* table, unsigned char* red,
                         unsigned char* green, unsigned char* blue);

}  // namespace KivImageTransform
