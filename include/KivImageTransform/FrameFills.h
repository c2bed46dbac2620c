// Fills, flood regions and noise removal on animation frames (see Frames.h for the
// frame model: image, optional 1-bit mask with bit 1 = transparent, canvas offset).
//
// Colours are colour references (red in bits 0-7, green 8-15, blue 16-23). A colour
// matches a reference within tolerance t when each channel c of it lies in
// [max(0, ref - t), min(255, ref + t)]. An opacity in percent becomes the weight w =
// opacity * 256 / 100, and a filled pixel becomes, per channel, (old * 256 + (fill -
// old) * w) >> 8. Floods are 4-connected.
//
// Every BITMAPINFOHEADER* and HRGN handed back belongs to the caller. Tolerances
// outside 0-255, opacities outside 0-100, seeds outside the area they address, masks
// that are not 1-bit bitmaps of their image's size and canvases that are empty or
// whose coordinates leave the int range make a function fail (0 or null) without
// writing anything. Out parameters are written only on success, unless said otherwise.
#pragma once

#include "PixelProcess.h"
#include "Platform.h"

namespace KivImageTransform {

// Every opaque pixel matching the target colour is moved toward the fill colour;
// the result is reduced to the smallest palette depth its colours allow, and the out
// mask is a copy of the mask (null without one).
KIV_API int ExtFillFrame(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, unsigned long target,
                         unsigned long fill, int opacity, int tolerance, BITMAPINFOHEADER** outImage,
                         BITMAPINFOHEADER** outMask);

// As ExtFillFrame, only for the opaque matching pixels connected to the seed (image
// coordinates); the seed itself is always filled. 0 when memory runs out.
KIV_API int ExtFillAdjacentArea(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, unsigned long target,
                                unsigned long fill, int opacity, int tolerance, const POINT& seed,
                                BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask);

// The frame placed on the whole canvas with everything outside it and its transparent
// pixels in the colour laid over white at the opacity; the transparent area connected
// to the seed (canvas coordinates) becomes opaque, and the result is cut to what is
// then opaque (out offset: its top-left corner on the canvas). When memory runs out
// during the flood, the out image and mask are null and the out offset is the given
// offset.
KIV_API int ExtFillBkgnd(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, const POINT& offset,
                         const SIZE& canvas, unsigned long color, int opacity, int unused, const POINT& seed,
                         BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset);

// The canvas region of the points connected to the seed (canvas coordinates) of its
// class: with a seed outside the frame or on a transparent pixel, the points outside
// the frame or transparent; otherwise the opaque frame pixels matching the seed
// pixel's colour. Null when memory runs out.
KIV_API HRGN MagicWandRegion(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, const POINT& offset,
                             const POINT& seed, int tolerance, const SIZE& canvas);

// The region of the opaque (0) pixels of a 1-bit mask, rows from the top; null when
// there is none.
KIV_API HRGN CalcOpacityAreaRgn(BITMAPINFOHEADER* mask);

// A 3 x 3 median of each channel of a 24-bit image over the opaque pixels of the
// window, for every opaque pixel; transparent pixels keep their values. Null for
// other depths, when memory runs out or when the progress object cancels.
KIV_API BITMAPINFOHEADER* RemoveNoiseDIB(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask,
                                         CKivCommonProgress* progress);

}  // namespace KivImageTransform
