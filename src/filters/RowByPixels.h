// The row path of a per-pixel process that has no faster rule of its own: the
// process's own ProcessPixel, called without virtual dispatch for every pixel of the
// row, so the bytes are those of the per-pixel rule by construction.
#pragma once

#include "KivImageTransform/PixelProcess.h"

namespace KivImageTransform::pixels {

template <class P>
void RowByPixels(P& process, CKivObjImage* image, int y, unsigned char* row, int width) {
    const int step = image->ColorBits() / 8;
    for (int x = 0; x < width; ++x, row += step) process.P::ProcessPixel(image, x, y, row);
}

}  // namespace KivImageTransform::pixels
