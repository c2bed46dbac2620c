// Source copies for the filters that read a neighbourhood: a copy widened by
// repeating (or zeroing) the border, and its grey version.
#pragma once

#include <climits>
#include <cstdint>

#include "KivImageTransform/ObjImage.h"
#include "common/WorkPool.h"
#include "image/BlockOps.h"

namespace KivImageTransform::filters {

// Luminance of a blue, green, red pixel: (59 green + 30 red + 11 blue) / 100.
inline unsigned char GreyLevel(const unsigned char* p) {
    return static_cast<unsigned char>((59 * p[1] + 30 * p[2] + 11 * p[0]) / 100);
}

// Makes `copy` an owned copy of `image` widened by `margin` pixels on every side
// (as ExpandFrame: the border repeats the edge pixels when `replicate`, else it is
// zero), in one pass. The block `copy` held from the run before is reused when it has
// the right size, so that repeated runs neither allocate nor touch fresh pages. False,
// with `copy` empty, when the copy could not be made.
inline bool MakeWidenedCopy(CKivObjImage& copy, const CKivObjImage& image, int margin, bool replicate) {
    if (!image.IsValidImage()) return false;
    if (margin <= 0) return blocks::CopyInBands(copy, image);
    const std::int64_t w = std::int64_t{image.Width()} + 2 * std::int64_t{margin};
    const std::int64_t h = std::int64_t{image.Height()} + 2 * std::int64_t{margin};
    CKivObjImage spare;
    // Never reuse (or keep) the image's own block.
    if (copy.GetImageBits() != image.GetImageBits()) spare.Transfer(copy);
    copy.Destroy();
    if (image.ColorBits() < 8 || w > INT_MAX || h > INT_MAX ||
        !blocks::CreateLikeReusing(copy, spare, image, static_cast<int>(w), static_cast<int>(h), replicate)) {
        copy.Destroy();
        return false;
    }
    if (image.ColorBits() == 8) copy.CopyPalette(image);
    blocks::DrawFramed(copy, image, margin, margin, replicate);
    return true;
}

// Re-creates `grey` as the 8-bit grey levels of the 24- or 32-bit `colour` (colour
// table all zero), in bands of rows. An owned 8-bit block of the right size held from
// the run before is written over instead of allocating a fresh one. False, with `grey`
// empty, when the allocation fails.
inline bool MakeGreyCopy(CKivObjImage& grey, const CKivObjImage& colour) {
    if (!colour.IsValidImage()) {
        grey.Destroy();
        return false;
    }
    const bool reuse = grey.IsValidImage() && grey.m_bAttached == 0 && grey.ColorBits() == 8 &&
                       grey.Width() == colour.Width() && grey.Height() == colour.Height() &&
                       grey.GetImageBits() != colour.GetImageBits();
    if (!reuse && !grey.Create(colour.Width(), colour.Height(), 8, 0)) {
        grey.Destroy();
        return false;
    }
    const int width = colour.Width(), step = colour.ColorBits() / 8;
    auto rows = [&](int first, int last, int) {
        for (int y = first; y < last; ++y) {
            const unsigned char* p = colour.GetBits(y);
            unsigned char* out = grey.GetBits(y);
            for (int x = 0; x < width; ++x, p += step) out[x] = GreyLevel(p);
        }
    };
    KivCommon::RunBands(colour.Height(),
                        KivCommon::ThreadsFor(static_cast<long long>(width) * colour.Height()), rows);
    return true;
}

}  // namespace KivImageTransform::filters
