// The row path of a per-pixel process that has no faster rule of its own: the
// process's own ProcessPixel, called without virtual dispatch for every pixel of the
// row, so the bytes are those of the per-pixel rule by construction.
#pragma once

namespace KivCommon {

template <class P, class Image>
void RowByPixels(P& process, Image* image, int y, unsigned char* row, int width) {
    const int step = image->ColorBits() / 8;
    for (int x = 0; x < width; ++x, row += step) process.P::ProcessPixel(image, x, y, row);
}

}  // namespace KivCommon
