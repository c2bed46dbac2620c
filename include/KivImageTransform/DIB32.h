// CDIB32: static compositing operations on 32-bit packed bitmaps with straight
// (not premultiplied) alpha: blits and blends on a common placement plane, zoom and
// stretch, fills and magic-wand regions, soft brushes, small filters, unions of
// placed layers, conversions and alpha queries.
//
// Bitmaps are placed by origin points: each bitmap's top-left pixel sits at its
// origin in one plane with y growing downwards, and a block operation works on the
// intersection of the placed rectangles. The destination (first bitmap argument) is
// changed in place; sources and masks are never changed. Every BITMAPINFOHEADER*
// returned is a new block that belongs to the caller (ReleaseBitmapBlock).
//
// A bitmap argument that is null, not of the depth its position works on (32 bits
// unless said otherwise), top-down, without pixels, compressed (other than bit
// fields of 16 or 32 bits) or with a header shorter than 40 bytes counts as an empty
// bitmap: nothing is read or written through it, and the member does what it does
// for an empty area. An optional 1-bit mask that is unfit, or whose rows are shorter
// than its source's, masks nothing, as a null one.
#pragma once

#include "Allocation.h"
#include "Platform.h"

namespace KivImageTransform {

class KIV_API CDIB32 {
public:
    CDIB32() = default;
    CDIB32(const CDIB32&) = default;
    virtual ~CDIB32();

    // ---- Blits and block blending ------------------------------------------------
    // t is subtracted from the source alpha (e = As - t; pixels with As <= t are
    // skipped). The MMX members are the packed-integer fast paths.
    static void BitBlt32DIBMMX(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                               unsigned char t);
    static void BitBlt32DIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                            unsigned char t);
    static void BitBlt32DIBPlain(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                                 unsigned char t);
    // Alpha union into the last byte of each pixel of a destination of 8 bits or more.
    static void BitBltDIBAlphaChannelPlain(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                                           POINT& srcOrg, unsigned char t);
    // Palette colours of an 8-bit source; a set bit of the 1-bit mask skips the pixel.
    static void BitBlt8BitsDIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                               BITMAPINFOHEADER* mask, POINT& srcOrg);
    static void CombineBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                             unsigned char t);
    static void CopyBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg);
    static void CopyBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                          unsigned char t);
    static void TransformBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg);
    static void TransformAlphaChannelBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                                           POINT& srcOrg);
    static void Erase32BitsBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* shape,
                                 POINT& shapeOrg, unsigned char strength);
    static void Erase32BitsBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* shape,
                                 POINT& shapeOrg, unsigned char strength, BITMAPINFOHEADER* mask,
                                 CPoint& maskOrg);
    static void Mix32BitsDIBMMX(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                                unsigned char t);
    static void Mix32BitsDIBMMX_Mask(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                                     POINT& srcOrg, unsigned char t, BITMAPINFOHEADER* mask, CPoint& maskOrg);
    static void Reduce32BitsDIBOpacity(BITMAPINFOHEADER* dib, unsigned char t);
    static void MakeAllPixelsSameOpacity(BITMAPINFOHEADER* dib, unsigned char alpha);

    // ---- Small arithmetic ---------------------------------------------------------
    // Alpha of b laid over a.
    static unsigned char CalcuOpacity(unsigned char a, unsigned char b);
    // One colour channel of a source (alpha as, value cs) over a destination (ad, cd)
    // with result alpha ao, limited to 0..255.
    static unsigned char CalcuRGBValue(unsigned char ad, unsigned char as, unsigned char cd, unsigned char cs,
                                       unsigned char ao);
    // Position and width of the run of set bits of a non-zero channel mask.
    static void CalcuMaskShift(unsigned long mask, int* shift, int* count);
    // Luma of pixel p minus luma of pixel q (a sort comparator over 4-byte pixels).
    static int CompareColors(const void* p, const void* q);

    // ---- Zoom and stretch ---------------------------------------------------------
    static void ZoomIn32DIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                            int factor, unsigned char t);
    static void ZoomIn32DIBMMX(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                               int factor, unsigned char t);
    static void ZoomOut32DIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                             int factor, unsigned char t);
    static void ZoomOut32DIBMMX(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                                int factor, unsigned char t);
    static void ZoomIn8BitsDIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                               BITMAPINFOHEADER* mask, POINT& srcOrg, int factor);
    static void ZoomOut8BitsDIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                                BITMAPINFOHEADER* mask, POINT& srcOrg, int factor);
    // scale: 15 fractional bits (32768 = 1:1).
    static void Stretch32DIB(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg,
                             unsigned long scale);
    static void Stretch32DIBMMX(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg,
                                unsigned long scale);
    static void Stretch32DIB(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg, unsigned long scale,
                             unsigned char t);
    static void Stretch32DIBMMX(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg,
                                unsigned long scale, unsigned char t);

    // ---- Fills, regions and magic wand ---------------------------------------------
    // match: 0xAARRGGBB pixel value; fill: colour reference (red in the low byte).
    static int ExtFill32BitsDIB(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                                unsigned char alpha, int tolerance);
    static int ExtFill32BitsDIB_Mask(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                                     unsigned char alpha, int tolerance, BITMAPINFOHEADER* mask,
                                     CPoint& maskOrg);
    static int ExtFillConnectedPixels(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                                      int erase, unsigned char alpha, int tolerance, POINT& seed,
                                      RECT* bound);
    static int ExtFillConnectedPixels_Mask(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                                           unsigned char alpha, int tolerance, POINT& seed,
                                           BITMAPINFOHEADER* mask, CPoint& maskOrg);
    static int ExtFillTransBlock(BITMAPINFOHEADER* dib, unsigned long colour, unsigned char alpha);
    static int ExtFillTransBlock_Mask(BITMAPINFOHEADER* dib, unsigned long colour, unsigned char alpha,
                                      BITMAPINFOHEADER* mask, CPoint& maskOrg);
    static int ExtFillConnectedTransPixels(BITMAPINFOHEADER* dib, unsigned long colour, unsigned char alpha,
                                           POINT& seed);
    static int ExtFillConnectedTransPixels_Mask(BITMAPINFOHEADER* dib, unsigned long colour,
                                                unsigned char alpha, POINT& seed, BITMAPINFOHEADER* mask,
                                                CPoint& maskOrg);
    static HRGN MagicWandRegion(BITMAPINFOHEADER* dib, POINT seed, int tolerance);
    static HRGN MagicWandRegion2(BITMAPINFOHEADER* dib, POINT seed, int tolerance);
    static void Fill32DIBOpacityArea(BITMAPINFOHEADER* dib, const RECT& rc, unsigned char alpha);
    static void Fill32DIBOpacityArea(BITMAPINFOHEADER* dib, HRGN rgn, unsigned char alpha);
    static void Fill32DIBBackground(BITMAPINFOHEADER* dib, unsigned char red, unsigned char green,
                                    unsigned char blue);
    static void Init32DIBBackground(BITMAPINFOHEADER* dib, unsigned char red1, unsigned char green1,
                                    unsigned char blue1, unsigned char red2, unsigned char green2,
                                    unsigned char blue2, int xPhase, int yPhase);
    static void Init32DIBWithHatedLines(BITMAPINFOHEADER* dib, CPoint& phase, unsigned long colour);
    static int DrawTopHatchedLine(BITMAPINFOHEADER* dib, POINT& origin, int first, int last, int pos,
                                  unsigned char red1, unsigned char green1, unsigned char blue1,
                                  unsigned char red2, unsigned char green2, unsigned char blue2, int counter);
    static int DrawRightHatchedLine(BITMAPINFOHEADER* dib, POINT& origin, int first, int last, int pos,
                                    unsigned char red1, unsigned char green1, unsigned char blue1,
                                    unsigned char red2, unsigned char green2, unsigned char blue2,
                                    int counter);
    static int DrawBottomHatchedLine(BITMAPINFOHEADER* dib, POINT& origin, int first, int last, int pos,
                                     unsigned char red1, unsigned char green1, unsigned char blue1,
                                     unsigned char red2, unsigned char green2, unsigned char blue2,
                                     int counter);
    static int DrawLeftHatchedLine(BITMAPINFOHEADER* dib, POINT& origin, int first, int last, int pos,
                                   unsigned char red1, unsigned char green1, unsigned char blue1,
                                   unsigned char red2, unsigned char green2, unsigned char blue2,
                                   int counter);
    static void DrawSelectedFlag(BITMAPINFOHEADER* dib, POINT& origin, const RECT& rc, int counter);
    static BITMAPINFOHEADER* GenerateLine(const RECT& bounds, POINT start, POINT end, int penWidth,
                                          int margin, int roundCap, HRGN clip, POINT* outOrigin);
    static void SmoothBlock(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* brush, POINT& origin, int strength,
                            int size, HRGN rgn);
    static void SmoothFillBlock(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* brush, BITMAPINFOHEADER* reference,
                                POINT& origin, int transparency, int size, HRGN rgn);
    static void SmoothFillBlock(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* brush, POINT& origin,
                                int transparency, int size, HRGN rgn);
    static void MedianFilter32BitsImage(BITMAPINFOHEADER* dib, int size);
    static void Sharpen32BitsImage(BITMAPINFOHEADER* dib, int amount);

    // ---- Merging, trimming and format helpers --------------------------------------
    // Colours of the creators and fillers are colour references (red in the low byte).
    static int CombineDIBs(BITMAPINFOHEADER* dib1, POINT& org1, unsigned char t1, BITMAPINFOHEADER* dib2,
                           POINT& org2, unsigned char t2, BITMAPINFOHEADER** out, POINT* outOrg);
    static int Merge32BitsDIB(BITMAPINFOHEADER* dib1, POINT& org1, BITMAPINFOHEADER* dib2, POINT& org2,
                              BITMAPINFOHEADER** out, POINT* outOrg);
    static int Merge32BitsDIB(BITMAPINFOHEADER* dib, POINT& org, const RECT& rc, BITMAPINFOHEADER** out,
                              POINT* outOrg);
    static int Merge32BitsDIB(BITMAPINFOHEADER* dib, POINT& org, unsigned long colour, const RECT& rc,
                              BITMAPINFOHEADER** out, POINT* outOrg);
    static int Merge32DIBs(BITMAPINFOHEADER* dib1, POINT& org1, BITMAPINFOHEADER* dib2, POINT& org2,
                           BITMAPINFOHEADER** out, POINT* outOrg);
    static BITMAPINFOHEADER* Convert32To24BitsBitmap(BITMAPINFOHEADER* dib);
    static BITMAPINFOHEADER* ConvertBitField16BitsDIBTo32BitsDIB(BITMAPINFOHEADER* dib,
                                                                 BITMAPINFOHEADER* mask);
    static BITMAPINFOHEADER* ConvertTo32BitsDIB(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* mask,
                                                unsigned char alpha0, unsigned char alpha1);
    static BITMAPINFOHEADER* CreateBlank32BitsDIB(int width, int height);
    static BITMAPINFOHEADER* CreateSimple32BitsDIB(int width, int height, unsigned long colour,
                                                   unsigned char alpha);
    static void Make32BitsSimpleColorDIB(BITMAPINFOHEADER* dib, unsigned long colour);
    static BITMAPINFOHEADER* CreateIconMaskFromAlphaChannel(BITMAPINFOHEADER* dib);
    static int IsFullOpacity32BitsImage(BITMAPINFOHEADER* dib);
    static int IsTranslucence32BitsImage(BITMAPINFOHEADER* dib);
    static int IsIn32BitsDIB(BITMAPINFOHEADER* dib, POINT& pt);
    static BITMAPINFOHEADER* Trim32BitsDIB(BITMAPINFOHEADER* dib, int left, int top, int right, int bottom);
    static void CheckBlankBorder(BITMAPINFOHEADER* dib, int* left, int* top, int* right, int* bottom);
    // Adds r to a list of rectangles, merging it with an entry that shares a whole
    // edge; the array needs room for n + 1 entries. Returns the new count.
    static int AddRect(RECT* rects, int n, const RECT& r);

    // ---- Shadows --------------------------------------------------------------------
    // The picture's silhouette in one colour (colour reference), keeping its alpha.
    static BITMAPINFOHEADER* CreateParaShadowDIB(BITMAPINFOHEADER* const picture, unsigned long colour);
};

}  // namespace KivImageTransform
