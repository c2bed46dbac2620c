// Helpers shared by the block, blend and depth operations of CKivObjImage and by
// the filters that re-create or composite images.
#pragma once

#include <algorithm>
#include <cstdint>

#include "KivImageTransform/ObjImage.h"

namespace KivImageTransform::blocks {

// The part of a srcW x srcH block placed with its top-left corner at (x, y) that
// falls inside a dstW x dstH image: `width` x `height` pixels starting at
// (dstX, dstY) in the destination and at (srcX, srcY) in the source.
struct Overlap {
    int dstX = 0, dstY = 0;
    int srcX = 0, srcY = 0;
    int width = 0, height = 0;
};

// False when nothing overlaps. Computed in 64 bits, so any position is safe.
inline bool PlaceBlock(int dstW, int dstH, int srcW, int srcH, int x, int y, Overlap& out) {
    const std::int64_t left = x < 0 ? 0 : x;
    const std::int64_t top = y < 0 ? 0 : y;
    const std::int64_t right = std::min<std::int64_t>(dstW, std::int64_t{x} + srcW);
    const std::int64_t bottom = std::min<std::int64_t>(dstH, std::int64_t{y} + srcH);
    if (srcW <= 0 || srcH <= 0 || right <= left || bottom <= top) return false;
    out.dstX = static_cast<int>(left);
    out.dstY = static_cast<int>(top);
    out.srcX = static_cast<int>(left - x);
    out.srcY = static_cast<int>(top - y);
    out.width = static_cast<int>(right - left);
    out.height = static_cast<int>(bottom - top);
    return true;
}

// Re-creates `out` as width x height pixels of the depth of `like`. A 16-bit
// bit-field image keeps its three masks, so 5-6-5 pixels stay 5-6-5. The colour
// table is left all zero. False (and `out` empty) when the allocation fails.
bool CreateLike(CKivObjImage& out, const CKivObjImage& like, int width, int height);

// As CreateLike, but first offers `spare`: when it owns a block of exactly the needed
// size, that block is re-initialised (header written, everything after it zeroed) and
// moved into `out` instead of allocating. `spare` is left empty either way. With
// `keepPixels` a reused block keeps its old pixel bytes (row padding still zeroed), for
// callers that write every pixel anyway.
bool CreateLikeReusing(CKivObjImage& out, CKivObjImage& spare, const CKivObjImage& like, int width,
                       int height, bool keepPixels = false);

// Makes `copy` an owned copy of the whole block of `image` (as Create from its header),
// copied in bands on the thread pool. The block `copy` held from the run before is
// written over when it has the same size, so that repeated runs neither allocate nor
// touch fresh pages. False, with `copy` empty, when the copy cannot be made.
bool CopyInBands(CKivObjImage& copy, const CKivObjImage& image);

// Copies `old` into `out` at (left, top). With `replicate` the part of `out` around it
// repeats the nearest edge pixel of `old`; otherwise it is left as it is.
void DrawFramed(CKivObjImage& out, const CKivObjImage& old, int left, int top, bool replicate);

// The source itself, or a private copy of it when it is the destination's own block
// (reading and writing one block at once would read pixels already written).
inline const CKivObjImage& Unaliased(const CKivObjImage& src, const CKivObjImage& dst, CKivObjImage& holder) {
    if (src.GetImageBits() != dst.GetImageBits()) return src;
    holder.Create(src.GetImageBits());
    return holder;
}

// Makes `backup` hold the image exactly as it is: an owned block moves into it (the
// image is left empty, ready to be re-created), a borrowed block is copied. False, with
// the image unchanged, when the copy cannot be made.
inline bool TakeOver(CKivObjImage& image, CKivObjImage& backup);

// Undoes TakeOver when the image could not be re-created: it gets its pixels back from
// `backup` (a borrowed block comes back as an owned copy of it).
inline void GiveBack(CKivObjImage& image, CKivObjImage& backup) { image.Transfer(backup); }

inline bool TakeOver(CKivObjImage& image, CKivObjImage& backup) {
    if (!image.IsValidImage()) return false;
    if (image.m_bAttached == 0) return backup.Transfer(image);
    return backup.Create(image.GetImageBits());
}

// Composites the colour (blue, green, red, alpha `srcAlpha`) over the 32-bit pixel
// `d`, taking both alphas into account.
inline void CompositeOver(unsigned char* d, unsigned char blue, unsigned char green, unsigned char red,
                          int srcAlpha) {
    const int dstAlpha = d[3];
    if (srcAlpha == 0) {
        if (dstAlpha == 0) d[0] = d[1] = d[2] = 255, d[3] = 0;
        return;
    }
    if (dstAlpha == 0 || srcAlpha == 255) {
        d[0] = blue, d[1] = green, d[2] = red;
        d[3] = static_cast<unsigned char>(srcAlpha);
        return;
    }
    const int wd = dstAlpha * (255 - srcAlpha);
    const int ws = 255 * srcAlpha;
    const int w = wd + ws;
    d[0] = static_cast<unsigned char>((d[0] * wd + blue * ws) / w);
    d[1] = static_cast<unsigned char>((d[1] * wd + green * ws) / w);
    d[2] = static_cast<unsigned char>((d[2] * wd + red * ws) / w);
    d[3] = static_cast<unsigned char>(w / 255);
}

// Alpha scaled by an opacity already limited to 0 ... 100.
inline int ScaledAlpha(int alpha, int opacity) { return opacity == 100 ? alpha : opacity * alpha / 100; }

}  // namespace KivImageTransform::blocks
