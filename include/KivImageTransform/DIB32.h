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
    // Blend of all four channels: (Cd (256 - e) + Cs e) >> 8; e = 255 copies the pixel.
    static void BitBlt32DIBMMX(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                               unsigned char t);
    // The same for blue, green and red only; the destination alpha is kept.
    static void BitBlt32DIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                            unsigned char t);
    // Source over destination with alpha: colours weighted Ad (256 - e) and 256 e,
    // alpha (256 e + (256 - e) Ad) >> 8; no copy shortcut.
    static void BitBlt32DIBPlain(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                                 unsigned char t);
    // Alpha union into the last byte of each pixel of a destination of 8 bits or more:
    // b becomes (b (256 - e) + 256 e) >> 8; no other byte changes.
    static void BitBltDIBAlphaChannelPlain(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                                           POINT& srcOrg, unsigned char t);
    // Palette colours of an 8-bit source into blue, green, red (alpha kept); a set bit
    // of the 1-bit mask (rows as wide as the source, or null for none) skips the pixel.
    static void BitBlt8BitsDIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                               BITMAPINFOHEADER* mask, POINT& srcOrg);
    // "Source over destination" on the 255 scale with s = As - t (0 when As <= t):
    // CalcuOpacity(Ad, s) and CalcuRGBValue per colour.
    static void CombineBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                             unsigned char t);
    // Copies the four bytes of every pixel; with t, the colour and an alpha of As - t
    // (0 when As <= t).
    static void CopyBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg);
    static void CopyBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                          unsigned char t);
    // The four-argument CopyBlock, pixel by pixel; and a copy of the alpha byte only.
    static void TransformBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg);
    static void TransformAlphaChannelBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                                           POINT& srcOrg);
    // Lowers the destination alpha by the shape's alpha times strength / 255 (not below
    // 0; colours kept); with an 8-bit mask, only where its byte is not 0.
    static void Erase32BitsBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* shape,
                                 POINT& shapeOrg, unsigned char strength);
    static void Erase32BitsBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* shape,
                                 POINT& shapeOrg, unsigned char strength, BITMAPINFOHEADER* mask,
                                 CPoint& maskOrg);
    // Blend of all four channels on the 32768 scale with the source alpha scaled by
    // (255 - t) / 255 (t = 255 changes nothing); with an 8-bit mask, also by mask / 255.
    static void Mix32BitsDIBMMX(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                                unsigned char t);
    static void Mix32BitsDIBMMX_Mask(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                                     POINT& srcOrg, unsigned char t, BITMAPINFOHEADER* mask, CPoint& maskOrg);
    // Every alpha A becomes A (255 - t) / 255; every alpha byte set to `alpha`.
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
    // The source placed by srcOrg, drawn factor times larger (ZoomIn) or smaller
    // (ZoomOut) onto the destination placed by dstOrg, clipped; a factor below 1 draws
    // nothing. The plain members blend colours like
    // BitBlt32DIB, the MMX ones all four channels like Mix32BitsDIBMMX; the 8-bit
    // members copy palette colours where the 1-bit mask (or null) has no set bit.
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
    // The source placed by srcOrg and scaled by scale / 32768 (15 fractional bits,
    // 32768 = 1:1), drawn onto the destination at (0, 0), clipped; without t the source
    // alpha itself is the weight. A scale of 0 draws nothing.
    static void Stretch32DIB(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg,
                             unsigned long scale);
    static void Stretch32DIBMMX(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg,
                                unsigned long scale);
    static void Stretch32DIB(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg, unsigned long scale,
                             unsigned char t);
    static void Stretch32DIBMMX(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg,
                                unsigned long scale, unsigned char t);

    // ---- Fills, regions and magic wand ---------------------------------------------
    // match: 0xAARRGGBB pixel value; fill: colour reference (red in the low byte). A
    // pixel matches when its alpha equals the match alpha and each colour channel lies
    // within tolerance of the match colour's. Matching pixels are blended with the fill
    // colour at `alpha` (CombineBlock's rule); with an 8-bit mask only where its byte m
    // is not 0, the alpha scaled by m / 255. The fills return 1; the flood fills (from
    // `seed`, 4-connected; a seed outside the bitmap fills nothing) return 0 when their
    // work memory runs out, the pixels filled so far staying filled.
    static int ExtFill32BitsDIB(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                                unsigned char alpha, int tolerance);
    static int ExtFill32BitsDIB_Mask(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                                     unsigned char alpha, int tolerance, BITMAPINFOHEADER* mask,
                                     CPoint& maskOrg);
    // erase: the flooded pixels get alpha 0 instead, colours kept. bound (or null) is
    // set to the box of the flooded pixels.
    static int ExtFillConnectedPixels(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                                      int erase, unsigned char alpha, int tolerance, POINT& seed,
                                      RECT* bound);
    static int ExtFillConnectedPixels_Mask(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                                           unsigned char alpha, int tolerance, POINT& seed,
                                           BITMAPINFOHEADER* mask, CPoint& maskOrg);
    // Fully transparent pixels (alpha 0) become the colour at `alpha`: all of them, or
    // those 4-connected to the seed.
    static int ExtFillTransBlock(BITMAPINFOHEADER* dib, unsigned long colour, unsigned char alpha);
    static int ExtFillTransBlock_Mask(BITMAPINFOHEADER* dib, unsigned long colour, unsigned char alpha,
                                      BITMAPINFOHEADER* mask, CPoint& maskOrg);
    static int ExtFillConnectedTransPixels(BITMAPINFOHEADER* dib, unsigned long colour, unsigned char alpha,
                                           POINT& seed);
    static int ExtFillConnectedTransPixels_Mask(BITMAPINFOHEADER* dib, unsigned long colour,
                                                unsigned char alpha, POINT& seed, BITMAPINFOHEADER* mask,
                                                CPoint& maskOrg);
    // The region of the pixels 4-connected to the seed (clamped into the bitmap) whose
    // alpha is on the seed's side of 128 and whose colours lie within tolerance of the
    // seed's; the 2 form takes every such pixel of the bitmap. The caller owns the
    // region (DeleteObject); null for an empty bitmap or without memory.
    static HRGN MagicWandRegion(BITMAPINFOHEADER* dib, POINT seed, int tolerance);
    static HRGN MagicWandRegion2(BITMAPINFOHEADER* dib, POINT seed, int tolerance);
    // Sets the alpha of the pixels in the rectangle, or in the region, clipped to the bitmap.
    static void Fill32DIBOpacityArea(BITMAPINFOHEADER* dib, const RECT& rc, unsigned char alpha);
    static void Fill32DIBOpacityArea(BITMAPINFOHEADER* dib, HRGN rgn, unsigned char alpha);
    // Every pixel becomes the colour with alpha 255.
    static void Fill32DIBBackground(BITMAPINFOHEADER* dib, unsigned char red, unsigned char green,
                                    unsigned char blue);
    // A checkerboard of 8 x 8 cells of the two colours, shifted by the phases; alpha
    // bytes are not written.
    static void Init32DIBBackground(BITMAPINFOHEADER* dib, unsigned char red1, unsigned char green1,
                                    unsigned char blue1, unsigned char red2, unsigned char green2,
                                    unsigned char blue2, int xPhase, int yPhase);
    // Two families of diagonal lines of period 8 in the colour reference, shifted by
    // phase; other pixels and every alpha are untouched.
    static void Init32DIBWithHatedLines(BITMAPINFOHEADER* dib, CPoint& phase, unsigned long colour);
    // One edge of a dashed outline (three pixels of colour 1, three of colour 2) from
    // first to last at row or column pos of the plane, the bitmap placed at origin and
    // clipped; counter is the dash position to start at. Returns the counter for the
    // next edge (0 for an empty range, counter - 1 when the line misses the bitmap).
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
    // The dashed outline of rc (black and white), its four edges chained by counter.
    static void DrawSelectedFlag(BITMAPINFOHEADER* dib, POINT& origin, const RECT& rc, int counter);
    // An 8-bit mask (grey table; 255 on the stroke, 0 elsewhere) of the segment drawn
    // with a pen of penWidth (round ends when roundCap), in bounds grown by margin and
    // clipped to the region (or null); *outOrigin (or null) gets the mask's top-left
    // corner. The caller owns the result; null when its box is empty or without memory.
    static BITMAPINFOHEADER* GenerateLine(const RECT& bounds, POINT start, POINT end, int penWidth,
                                          int margin, int roundCap, HRGN clip, POINT* outOrigin);
    // Soft brushes: for each pixel of the 8-bit brush at origin, the share of non-zero
    // brush bytes in the size x size window around it, times strength (or 255 -
    // transparency), is taken from (added to) the bitmap's alpha, clipped to the bitmap
    // and the region (null: none); the fill with a reference only where its alpha is not 0.
    static void SmoothBlock(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* brush, POINT& origin, int strength,
                            int size, HRGN rgn);
    static void SmoothFillBlock(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* brush, BITMAPINFOHEADER* reference,
                                POINT& origin, int transparency, int size, HRGN rgn);
    static void SmoothFillBlock(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* brush, POINT& origin,
                                int transparency, int size, HRGN rgn);
    // The median by luma of each size x size window (whole pixels); unchanged for a
    // size below 1 or without memory.
    static void MedianFilter32BitsImage(BITMAPINFOHEADER* dib, int size);
    // 3 x 3 sharpening (centre amount + 8, neighbours -1, over amount, 1 when <= 0) of
    // blue, green and red; alpha kept; unchanged without memory.
    static void Sharpen32BitsImage(BITMAPINFOHEADER* dib, int amount);

    // ---- Merging, trimming and format helpers --------------------------------------
    // Colours of the creators and fillers are colour references (red in the low byte).
    // The unions create a 32-bit bitmap covering both placed inputs in *out (the
    // caller's; null on failure) with its top-left corner in *outOrg, and return 1, or 0
    // for an empty union or without memory. Returned bitmaps belong to the caller
    // (ReleaseBitmapBlock); null on an unfit input or without memory.
    // Bitmap 2 laid over bitmap 1 ("source over", each alpha lowered by its t).
    static int CombineDIBs(BITMAPINFOHEADER* dib1, POINT& org1, unsigned char t1, BITMAPINFOHEADER* dib2,
                           POINT& org2, unsigned char t2, BITMAPINFOHEADER** out, POINT* outOrg);
    // Whole pixels of bitmap 2 where its alpha is not 0, else bitmap 1's, else zero.
    static int Merge32BitsDIB(BITMAPINFOHEADER* dib1, POINT& org1, BITMAPINFOHEADER* dib2, POINT& org2,
                              BITMAPINFOHEADER** out, POINT* outOrg);
    // The union with rc: rc transparent, or filled with the colour at alpha 255, under
    // the bitmap's pixels.
    static int Merge32BitsDIB(BITMAPINFOHEADER* dib, POINT& org, const RECT& rc, BITMAPINFOHEADER** out,
                              POINT* outOrg);
    static int Merge32BitsDIB(BITMAPINFOHEADER* dib, POINT& org, unsigned long colour, const RECT& rc,
                              BITMAPINFOHEADER** out, POINT* outOrg);
    // Colours of bitmap 1, then of bitmap 2, where each has an alpha that is not 0.
    static int Merge32DIBs(BITMAPINFOHEADER* dib1, POINT& org1, BITMAPINFOHEADER* dib2, POINT& org2,
                           BITMAPINFOHEADER** out, POINT* outOrg);
    // Blue, green and red of each pixel at 24 bits.
    static BITMAPINFOHEADER* Convert32To24BitsBitmap(BITMAPINFOHEADER* dib);
    // A 16-bit bit-field image at 32 bits; alpha 255, or 0 where the 1-bit mask is set.
    static BITMAPINFOHEADER* ConvertBitField16BitsDIBTo32BitsDIB(BITMAPINFOHEADER* dib,
                                                                 BITMAPINFOHEADER* mask);
    // Any depth at 32 bits; alpha alpha0, or alpha1 where the 1-bit mask is set.
    static BITMAPINFOHEADER* ConvertTo32BitsDIB(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* mask,
                                                unsigned char alpha0, unsigned char alpha1);
    // A new bitmap of zeros, or of one colour at alpha; the colour of every pixel set.
    static BITMAPINFOHEADER* CreateBlank32BitsDIB(int width, int height);
    static BITMAPINFOHEADER* CreateSimple32BitsDIB(int width, int height, unsigned long colour,
                                                   unsigned char alpha);
    static void Make32BitsSimpleColorDIB(BITMAPINFOHEADER* dib, unsigned long colour);
    // A 1-bit bitmap: bit 1 where the alpha is 0.
    static BITMAPINFOHEADER* CreateIconMaskFromAlphaChannel(BITMAPINFOHEADER* dib);
    // 1 when every alpha is 255; 1 when some alpha is strictly between 0 and 255; 1 when
    // pt is inside with an alpha that is not 0. 0 otherwise and for an unfit bitmap.
    static int IsFullOpacity32BitsImage(BITMAPINFOHEADER* dib);
    static int IsTranslucence32BitsImage(BITMAPINFOHEADER* dib);
    static int IsIn32BitsDIB(BITMAPINFOHEADER* dib, POINT& pt);
    // A copy without the given margins (negative ones count as 0); null when nothing is left.
    static BITMAPINFOHEADER* Trim32BitsDIB(BITMAPINFOHEADER* dib, int left, int top, int right, int bottom);
    // Counts the fully transparent rows and columns at each edge (all of them: height
    // and width).
    static void CheckBlankBorder(BITMAPINFOHEADER* dib, int* left, int* top, int* right, int* bottom);
    // Adds r to a list of rectangles, merging it with an entry that shares a whole
    // edge; the array needs room for n + 1 entries. Returns the new count.
    static int AddRect(RECT* rects, int n, const RECT& r);

    // ---- Shadows --------------------------------------------------------------------
    // The picture's silhouette in one colour (colour reference), keeping its alpha.
    static BITMAPINFOHEADER* CreateParaShadowDIB(BITMAPINFOHEADER* const picture, unsigned long colour);
};

}  // namespace KivImageTransform
