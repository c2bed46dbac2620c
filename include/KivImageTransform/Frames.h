// Free functions over animation frames. A frame is an image of 1, 4, 8, 16 (5-5-5),
// 24 or 32 bits per pixel, an optional 1-bit mask of the image's size (bit 1 =
// transparent; null = all opaque) and a canvas offset: the position of the image's
// top-left pixel on a canvas with y downwards.
//
// Colours passed as unsigned long are colour references: red in bits 0-7, green
// 8-15, blue 16-23. Every BITMAPINFOHEADER* handed back is a new block that belongs
// to the caller (ReleaseBitmapBlock); inputs are never changed. Out parameters are
// written only on success.
//
// A null, top-down, empty or compressed image, a mask that is not a plain 1-bit
// bitmap of its image's size, or a region or offset that reaches outside the bitmap
// it addresses (or outside the int range) makes a function fail (0 or null) without
// writing anything; so does a null out pointer or no memory. The int results are 1
// on success.
//
// Merged and blended results are composed in 24 bits and then reduced: at most 2
// colours give a 1-bit image, at most 16 a 4-bit one, at most 256 an 8-bit one, with
// the colour table in order of first appearance (rows from the top); more colours
// keep 24 bits. Transparent pixels are black and are not counted.
#pragma once

#include "Platform.h"

namespace KivImageTransform {

// Red, green and blue of pixel x of a row of a 1-, 4-, 8-, 16- (5-5-5), 24- or
// 32-bit image; palette depths look the index up in the colour table.
KIV_API void GetPixelRGB(unsigned char* row, int x, int bitCount, RGBQUAD* table, unsigned char* red,
                         unsigned char* green, unsigned char* blue);

// 1 when both frames have the same size, the same transparent pixels and the same
// colours on every opaque pixel (whatever their depths); otherwise 0.
KIV_API int CompareFrame(BITMAPINFOHEADER* imageA, BITMAPINFOHEADER* maskA, BITMAPINFOHEADER* imageB,
                         BITMAPINFOHEADER* maskB);

// Frame 1 laid over frame 2 on the union of their rectangles; points that neither
// covers opaquely are transparent. The out offset is the union's top-left corner.
KIV_API int MergeFrames(BITMAPINFOHEADER* image1, BITMAPINFOHEADER* mask1, const POINT& offset1,
                        BITMAPINFOHEADER* image2, BITMAPINFOHEADER* mask2, const POINT& offset2,
                        BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset);

// Every opaque pixel blended with a solid colour: (colour * (255 - alpha) + pixel *
// alpha) / 255. The out mask is a copy of the mask (null without one).
KIV_API int AlphaBlendByColor(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, unsigned long color,
                              unsigned char alpha, BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask);

// Frame 1 blended onto what lies under it (frame 2 where opaque, else the background
// colour), keeping frame 1's size and mask.
KIV_API int AlphaBlendByFrame(BITMAPINFOHEADER* image1, BITMAPINFOHEADER* mask1, const POINT& offset1,
                              BITMAPINFOHEADER* image2, BITMAPINFOHEADER* mask2, const POINT& offset2,
                              unsigned long background, unsigned char alpha, BITMAPINFOHEADER** outImage,
                              BITMAPINFOHEADER** outMask);

// Frame 1 blended over frame 2 (or the background) with alpha 0 (under-colour only)
// to 256 (frame 1 only; larger values count as 256), on the union of both frames
// clipped to (0, 0, canvas.cx, canvas.cy). Points neither frame covers are
// transparent.
KIV_API int AlphaBlendByFrame2(BITMAPINFOHEADER* image1, BITMAPINFOHEADER* mask1, const POINT& offset1,
                               BITMAPINFOHEADER* image2, BITMAPINFOHEADER* mask2, const POINT& offset2,
                               unsigned long background, unsigned short alpha, const SIZE& canvas,
                               BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset);

// The frame cut to the region's bounding box (image coordinates, rows from the top),
// pixel values unchanged; pixels outside the region or masked become transparent.
// The out mask is null when no pixel is transparent.
KIV_API int CropFrame(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, HRGN region,
                      BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask);

// A 32-bit (plain or bit-field) image cut to the region's bounding box, with the
// fourth byte cleared outside the region.
KIV_API BITMAPINFOHEADER* Crop32BitsDIB(BITMAPINFOHEADER* image, HRGN region);

// The frame enlarged by margins (negative ones cut) with its transparency flattened
// into the fill colour. Palette images keep their depth when the fill colour is in
// the table or can be appended; a full table grows the depth (1 -> 4, 4 -> 8, 8 ->
// 24 bits). The fourth byte of 32-bit results is 0. Null when the new size is empty.
KIV_API BITMAPINFOHEADER* InflateDib(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, unsigned long fill,
                                     int left, int top, int right, int bottom);

// The fully transparent margins of a 1-bit mask: columns at the left and right, rows
// at the top and bottom; every opaque pixel lies in (left, top, width - right,
// height - bottom). A wholly transparent mask gives width, height, width, height; a
// null mask (all opaque) gives zeros.
KIV_API void CaclOpaqueBoundary(BITMAPINFOHEADER* mask, int* left, int* top, int* right, int* bottom);

// Sets to 1 every pixel bit of a bottom-up 1-bit bitmap's rows that lies outside the
// half-open rectangle (rows from the top); the stride is ((width + 31) / 32) * 4.
KIV_API void ExclusiveWhiteFill2BitsDib(unsigned char* bits, int width, int height, RECT& rect);

}  // namespace KivImageTransform
