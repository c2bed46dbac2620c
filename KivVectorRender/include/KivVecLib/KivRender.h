// Filling paths into 32-bit bitmaps and warping, blurring 32-bit bitmaps.
// Bitmaps are packed 32-bit bitmaps: a BITMAPINFOHEADER followed by the rows
// (bottom row first), pixels blue, green, red, alpha.
#pragma once

#include <cstddef>

#include "KivImageTransform/PlatformTypes.h"
#include "KivVecLib/KivPath.h"
#include "KivVecLib/KivTransMatrix.h"

namespace KivVecLib {

using KivPlatform::BITMAPINFOHEADER;

// How FillShape paints. Mode 0 writes only the coverage into the alpha byte;
// mode 1 also sets blue, green and red of covered pixels to `color` (red in the
// low byte).
struct _TEXTFILLMODE {
    int nMode;
    unsigned int color;
    int nReserved;
};
static_assert(sizeof(_TEXTFILLMODE) == 12);

// Fills the path (every contour closed, non-zero winding), transformed by m,
// into the bitmap: each pixel the shape touches gets its covered share 1..255 in
// the alpha byte (255 where fully inside); pixels it misses are left alone. With
// antiAlias 0 the coverage is rounded to 0 or 255. Returns 1, 0 for a bitmap
// that is not 32-bit.
int FillShape(BITMAPINFOHEADER* bitmap, CKivPathStorage& path, const CKivTransMatrix& m,
              const _TEXTFILLMODE& mode, int antiAlias) noexcept;

// FillShape's coverage levels written into a plane of bytes instead of the alpha
// byte: row y (from the top) starts at topRow + rowStep * y and holds `width` levels.
// Returns 1, 0 for an empty plane.
int FillShapeLevels(unsigned char* topRow, std::ptrdiff_t rowStep, int width, int height,
                    CKivPathStorage& path, const CKivTransMatrix& m, int antiAlias) noexcept;

// Every destination pixel whose centre lies inside the clip path (transformed by
// clipMatrix) gets the source sampled at m applied to that centre, all four
// bytes. filter 0 samples bilinearly, other values take the nearest pixel;
// replace non-zero stores the sample, 0 lays it over the destination by its
// alpha. Source positions outside the source are transparent. Returns 1, 0 for
// bitmaps that are not 32-bit.
int TransformImage(BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, const CKivTransMatrix& m,
                   CKivPathStorage& clip, const CKivTransMatrix& clipMatrix, int filter,
                   int replace) noexcept;

// Blurs all four bytes in place with three box passes in each direction whose
// widths add up to the radius; edges repeat the border pixels. A radius below
// 0.5 leaves the bitmap unchanged. Returns 1, 0 for a bitmap that is not 32-bit.
int BlurShadowDIB(BITMAPINFOHEADER* bitmap, double radius) noexcept;

// Maps the source rectangle projectively onto the quadrilateral of the four
// points quad[0..7] = (x, y) of the source's top-left, top-right, bottom-right
// and bottom-left corners, sampling bilinearly; destination pixels whose
// centres lie outside the quadrilateral are left as they were. Returns 1, 0 for
// bitmaps that are not 32-bit or a degenerate quadrilateral.
int BulidPerspective(BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, const double* quad) noexcept;

}  // namespace KivVecLib
