// Depth conversion of packed bitmaps and the bridge from platform bitmap handles
// and to the clipboard.
//
// Every BITMAPINFOHEADER* returned here is a new block that belongs to the caller,
// who releases it with ReleaseBitmapBlock. Sources are never changed or freed.
//
// The row converters walk the rows from the top, report progress after each row and
// stop with null when the host cancels. Bad input (a null, empty, top-down,
// compressed or short-header bitmap, a depth the member does not take, pixel indices
// past the colour table, a colour count <= 0 or beyond the target depth, a colour map
// that does not describe a colour table) gives null.
#pragma once

#include "Allocation.h"
#include "HostClasses.h"
#include "PixelProcess.h"
#include "Platform.h"

namespace KivImageTransform {

class KIV_API CBitmapConverter {
public:
    // New packed bitmap read from a bitmap handle, or null.
    static BITMAPINFOHEADER* ConvertDDBToDIB(HBITMAP bitmap);
    // Places a copy of the packed bitmap (and, for 8 bits, its palette) on the
    // clipboard; non-zero when the clipboard block was obtained.
    static int CopyBitmapToClipboard(BITMAPINFOHEADER* dib, HWND owner);

    // Palette images to 16-bit 5-5-5 and to 24 bits through their colour tables.
    static BITMAPINFOHEADER* Convert1BitsTo16Bits(const BITMAPINFOHEADER* dib,
                                                  CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert4BitsTo16Bits(const BITMAPINFOHEADER* dib,
                                                  CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert8BitsTo16Bits(const BITMAPINFOHEADER* dib,
                                                  CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert1BitsTo24Bits(const BITMAPINFOHEADER* dib,
                                                  CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert4BitsTo24Bits(const BITMAPINFOHEADER* dib,
                                                  CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert8BitsTo24Bits(const BITMAPINFOHEADER* dib,
                                                  CKivCommonProgress* progress = nullptr);
    // 16 bits (5-5-5, or 5-6-5 bit fields) to 24 bits; the low bits of each byte are 0.
    static BITMAPINFOHEADER* Convert16BitsTo24Bits(const BITMAPINFOHEADER* dib,
                                                   CKivCommonProgress* progress = nullptr);
    // True colour to 16-bit 5-5-5 by dropping the low bits of each channel.
    static BITMAPINFOHEADER* Convert24BitsTo16Bits(const BITMAPINFOHEADER* dib,
                                                   CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert32BitsTo16Bits(const BITMAPINFOHEADER* dib,
                                                   CKivCommonProgress* progress = nullptr);
    // Alpha dropped.
    static BITMAPINFOHEADER* Convert32BitsTo24Bits(const BITMAPINFOHEADER* dib,
                                                   CKivCommonProgress* progress = nullptr);
    // Alpha 0 everywhere; a non-zero `flip` turns the picture upside down.
    static BITMAPINFOHEADER* Convert24BitsTo32Bits(const BITMAPINFOHEADER* dib, int flip,
                                                   CKivCommonProgress* progress = nullptr);
    // 8-bit grey (0.299 red + 0.587 green + 0.114 blue, truncated) with the identity ramp.
    static BITMAPINFOHEADER* Convert24BitsDIBTo256GraysDIB(const BITMAPINFOHEADER* dib,
                                                           CKivCommonProgress* progress = nullptr);
    // 1 bit: entry 0 black, entry 1 white; values at or above `threshold` are white.
    static BITMAPINFOHEADER* Convert8BitsGrayDibTo1BitsDib(const BITMAPINFOHEADER* dib, int threshold,
                                                           CKivCommonProgress* progress = nullptr);

    // A 24-bit image holding at most `colours` colours to a palette image whose table
    // lists them in order of first appearance (top row first); `colours` becomes
    // biClrUsed and must lie in 1 ... 2^depth.
    static BITMAPINFOHEADER* ConvertTrueDibTo1BitsDib(const BITMAPINFOHEADER* dib, int colours,
                                                      CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* ConvertTrueDibTo4BitsDib(const BITMAPINFOHEADER* dib, int colours,
                                                      CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* ConvertTrueDibTo8BitsDib(const BITMAPINFOHEADER* dib, int colours,
                                                      CKivCommonProgress* progress = nullptr);
    // The smallest of the three above that holds the image's colours; null past 256.
    static BITMAPINFOHEADER* ConvertTrueDibToLowBitsDib(const BITMAPINFOHEADER* dib,
                                                        CKivCommonProgress* progress = nullptr);

    // Between palette depths. With a map the result's table is the map's (entry [index]
    // = colour) and each source entry becomes the map's index of its colour; without
    // one, up-conversions keep the table and the indices, down-conversions keep each
    // distinct colour once, in order.
    static BITMAPINFOHEADER* Convert1BitsDibTo4BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                       CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert1BitsDibTo8BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                       CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert4BitsDibTo8BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                       CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert4BitsDibTo1BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                       CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert8BitsDibTo1BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                       CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* Convert8BitsDibTo4BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                       CKivCommonProgress* progress = nullptr);

    // Any depth to 16-bit 5-5-5 or to 24 bits (a copy when already there).
    static BITMAPINFOHEADER* ConvertDIBTo16Bits(const BITMAPINFOHEADER* dib,
                                                CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* ConvertDIBTo24Bits(const BITMAPINFOHEADER* dib,
                                                CKivCommonProgress* progress = nullptr);
    // Any depth to 8-bit grey, in two progress steps of one half each.
    static BITMAPINFOHEADER* ConvertDIBTo256Grays(const BITMAPINFOHEADER* dib,
                                                  CKivCommonProgress* progress = nullptr);
};

// Palette and grey pictures with at most a given number of colours. Sources of 1, 4,
// 8, 16 and 24 bits with more colours than asked for (biClrUsed, or 2 << depth when
// that is 0) get the octree's colours for the picture, reached by Floyd-Steinberg
// dithering; the colour count is limited to 1 ... 2^depth. Each member reports its
// passes as nested progress steps, never changes its source and returns a new bitmap
// or null (bad input, 32 bits, no memory, cancellation).
class KIV_API CDibBitmapConverter {
public:
    static BITMAPINFOHEADER* ConvertDIBTo4Bits(const BITMAPINFOHEADER* dib, int colours,
                                               CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* ConvertDIBTo8Bits(const BITMAPINFOHEADER* dib, int colours,
                                               CKivCommonProgress* progress = nullptr);
    // As above with every colour-table entry turned grey; the indices are those of the
    // colour conversion.
    static BITMAPINFOHEADER* ConvertDIBTo16Grays(const BITMAPINFOHEADER* dib, int colours,
                                                 CKivCommonProgress* progress = nullptr);
    static BITMAPINFOHEADER* ConvertDIBTo256Grays(const BITMAPINFOHEADER* dib, int colours,
                                                  CKivCommonProgress* progress = nullptr);
    // Any depth to black and white: 8-bit grey, then the grey histogram's threshold.
    static BITMAPINFOHEADER* ConvertDIBTo1Bits(const BITMAPINFOHEADER* dib,
                                               CKivCommonProgress* progress = nullptr);
};

// A 24-bit image to a palette image whose table is the map's (key blue | green << 8 |
// red << 16 at entry [index]): 1 bit for at most 2 pairs, 4 for at most 16, else 8.
// Pixel colours missing from the map get index 0.
KIV_API BITMAPINFOHEADER* Convert24BitsDIBToLowerBitsDIB(const BITMAPINFOHEADER* dib, ColorIndexMap& map);

// `dib` at `bits` bits per pixel through the drawing surfaces; palette depths take
// the first 2^bits colours of `palette` and the nearest of them for each pixel (a
// palette is required there).
KIV_API BITMAPINFOHEADER* ConvertDIBFormat(const BITMAPINFOHEADER* dib, unsigned int bits, HPALETTE palette);

}  // namespace KivImageTransform
