// CMaskedBitmapTransform: static functions that prepare animation frames (an image
// and a 1-bit transparency mask of its size, bit 1 = transparent) for output:
// transparent margins, transparency flattened into a colour, a 32-bit picture split
// into an opaque picture and a mask, masks edited by region or rectangle, and
// two-colour "mark" pictures shaped by a 1-bit mark bitmap.
//
// Functions that take a mark bitmap work on the area it shares with the other
// bitmap: the smaller width and height, from the top-left corner. Colours passed as
// unsigned long are colour references (red in bits 0-7, green 8-15, blue 16-23).
// Every BITMAPINFOHEADER* handed back is a new block that belongs to the caller
// (ReleaseBitmapBlock), except where FillMask returns its own argument. Bad input
// (null, top-down or compressed bitmaps, masks that are not 1-bit or not of their
// image's size) gives null or 0 and writes nothing.
#pragma once

#include "Allocation.h"
#include "Platform.h"

namespace KivImageTransform {

class KIV_API CMaskedBitmapTransform {
public:
    CMaskedBitmapTransform() = default;
    CMaskedBitmapTransform& operator=(const CMaskedBitmapTransform&) { return *this; }

    // The frame with transparent margins (negative margins cut): a new image of the
    // same depth and table, and a new mask; 1, or 0 when the new size is empty or
    // memory runs out.
    static int ExpandDIB(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** outImage,
                         BITMAPINFOHEADER** outMask, int left, int top, int right, int bottom);
    // Transparent pixels (the mask is required) take the fill colour, as InflateDib
    // with no margins does.
    static BITMAPINFOHEADER* OutputDIBStream(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask,
                                             unsigned long fill);
    // A 32-bit picture as a 24-bit one: opaque pixels copied, partly transparent ones
    // blended over the background, fully transparent ones given the transparent colour
    // and marked in the mask (null when there is none). 1, or 0.
    static int Spilt32BitsDIBForGIF(BITMAPINFOHEADER* image, unsigned long background,
                                    unsigned long transparent, BITMAPINFOHEADER** outImage,
                                    BITMAPINFOHEADER** outMask);
    // A copy of the mask with the region's pixels transparent; the mask itself when
    // no bit changed (compare before releasing); null on failure.
    static BITMAPINFOHEADER* FillMask(BITMAPINFOHEADER* mask, HRGN region);
    // Sets or clears, in place, every bit of the half-open rectangle (rows from the top).
    static void FillMaskDIBBits(BITMAPINFOHEADER* mask, const RECT& rect, bool set);
    // Exchanges the two colour-table entries of a 1-bit bitmap in place.
    static void Swap1BitsDIB(BITMAPINFOHEADER* bitmap);
    // A copy with every pixel of the shared area set to the top-left pixel's value
    // (32-bit pixels keep their fourth byte).
    static BITMAPINFOHEADER* MarkedBmpDIB(BITMAPINFOHEADER* image, BITMAPINFOHEADER* marks);
    // A copy of the mask with the shared area's bits replaced by the marks' bits.
    static BITMAPINFOHEADER* MarkedMaskDIB(BITMAPINFOHEADER* mask, BITMAPINFOHEADER* marks);
    // 16-, 24- and 32-bit images: the shared area in the top-left colour where the
    // mark bit is 1 and in its complement where it is 0; other depths are copied.
    static BITMAPINFOHEADER* MarkHighBitsDIB(BITMAPINFOHEADER* image, BITMAPINFOHEADER* marks);
    // 1-, 4- and 8-bit images: the shared area in the top-left index where the mark
    // bit is 1 and in the table entry farthest from its colour where it is 0; other
    // depths are copied.
    static BITMAPINFOHEADER* MarkLowBitsDIB(BITMAPINFOHEADER* image, BITMAPINFOHEADER* marks);
};

}  // namespace KivImageTransform
