// Source copies for the filters that read a neighbourhood: a copy widened by
// repeating (or zeroing) the border, and its grey version.
#pragma once

#include "KivImageTransform/ObjImage.h"

namespace KivImageTransform::filters {

// Luminance of a blue, green, red pixel: (59 green + 30 red + 11 blue) / 100.
inline unsigned char GreyLevel(const unsigned char* p) {
    return static_cast<unsigned char>((59 * p[1] + 30 * p[2] + 11 * p[0]) / 100);
}

// Makes `copy` an owned copy of `image` widened by `margin` pixels on every side
// (ExpandFrame; the border repeats the edge pixels when `replicate`, else it is zero).
// The copy first borrows the image's block, so the widening itself makes the copy:
// one allocation and one pass instead of a copy and a widened copy. Empty when the
// copy could not be made.
inline void MakeWidenedCopy(CKivObjImage& copy, const CKivObjImage& image, int margin,
                            bool replicate) {
    if (!image.IsValidImage()) return;
    if (margin <= 0) {
        copy.Create(image.GetImageBits());
        return;
    }
    copy.Attach(image.GetImageBits());
    copy.ExpandFrame(replicate, margin, margin, margin, margin);
    // Never keep the image's own block when the widening did not happen.
    if (copy.m_bAttached) copy.Destroy();
}

// Re-creates `grey` as the 8-bit grey levels of the 24- or 32-bit `colour` (colour
// table all zero). Empty when the allocation fails.
inline void MakeGreyCopy(CKivObjImage& grey, const CKivObjImage& colour) {
    if (!colour.IsValidImage() || !grey.Create(colour.Width(), colour.Height(), 8, 0)) {
        grey.Destroy();
        return;
    }
    const int width = colour.Width(), step = colour.ColorBits() / 8;
    for (int y = 0; y < colour.Height(); ++y) {
        const unsigned char* p = colour.GetBits(y);
        unsigned char* out = grey.GetBits(y);
        for (int x = 0; x < width; ++x, p += step) out[x] = GreyLevel(p);
    }
}

}  // namespace KivImageTransform::filters
