// Palette utilities: palette handles from colour triples or colour tables, colour
// counts of images (optionally recorded in colour maps), index translation through a
// colour map, grey palettes, nearest and farthest colour searches, and the automatic
// black-and-white threshold of a grey image.
//
// Bad input (a null, empty, top-down, compressed or short-header bitmap, a depth a
// member does not take, a colour count <= 0 or > 256, pixel indices past the colour
// table) gives null or 0 and changes nothing.
#pragma once

#include "Allocation.h"
#include "HostClasses.h"
#include "Platform.h"

namespace KivImageTransform {

class KIV_API CPaletteFuns {
public:
    CPaletteFuns() = default;
    CPaletteFuns& operator=(const CPaletteFuns&) { return *this; }

    // A palette of `count` entries from red, green, blue byte triples, which the caller
    // deletes (DeleteObject); null for no data, a count of 0 or more than 256, or no
    // memory.
    static HPALETTE BulidPalette(const unsigned char* triples, unsigned int count);
    // A palette from the colour table of a 1-, 4- or 8-bit description; null otherwise.
    static HPALETTE BulidPalette(const BITMAPINFO* info);

    // A new bitmap of the same size and depth whose colour table is the map's (entry
    // [index] = colour) and whose pixels carry the translated indices; null when the map
    // is missing or does not describe a colour table the depth can index.
    static BITMAPINFOHEADER* ChangeDibBitsPalette(const BITMAPINFOHEADER* dib, ColorIndexMap* map);

    // Distinct colours of a 24- or 32-bit bitmap (alpha ignored); 257 means more than
    // 256; 0 for bad input.
    static int GetColorsNumFrom24BitsDib(const BITMAPINFOHEADER* dib);
    static int GetColorsNumFrom32BitsDib(const BITMAPINFOHEADER* dib);
    // Distinct pixel indices of a 1-, 4- or 8-bit bitmap, each added to the map (index
    // -> order of first appearance); 0 for bad input or a null map.
    static int GetColorsNumFromPaletteDib(const BITMAPINFOHEADER* dib, PaletteIndexMap* map);
    // Distinct colours of a 24- or 32-bit bitmap, each added to the map under the key
    // red | green << 8 | blue << 16 with its order of first appearance; -1 when there
    // are more than 256 (the first 256 stay in the map); 0 for bad input or a null map.
    static int GetColorsNumFromTrueDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map);

    // Index of the table entry farthest from the colour (earliest among equals).
    static int GetMaxDifferenceColor(const RGBQUAD* table, int count, unsigned char red, unsigned char green,
                                     unsigned char blue);
    // Index of the entry nearest to a colour reference (red in bits 0-7); the later
    // entry wins among equals.
    static unsigned char GetNearestPaletteIndex(const RGBQUAD* table, int count, unsigned long colour);

    // Black-and-white threshold (0 ... 254) of an 8-bit grey bitmap by the largest
    // between-class variance of its smoothed histogram; 0 for bad input.
    static int GetThreshValueForm8BitsGrayDib(const BITMAPINFOHEADER* dib);

    // Turns each entry grey (0.3 red + 0.59 green + 0.11 blue); reserved bytes stay.
    static void GrayPalette(RGBQUAD* table, int count);
    // An even grey ramp from black to white; reserved bytes stay.
    static void MakeGrayPalette(RGBQUAD* table, int count);
    // 1 when the colour table is the identity grey ramp (entry i = (i, i, i)).
    static int IsGrayScaleImage(const BITMAPINFOHEADER* dib);
    // 1 when the map gives every table entry its own index and names no other colour.
    static int IsPaletteEqual(const BITMAPINFOHEADER* dib, ColorIndexMap* map);

    // Adds the table's colours missing from the map, with the next free indices; 0 when
    // the map would pass 256 colours (the pairs added so far stay), 1 otherwise.
    static int SumDibImagePalEntries(ColorIndexMap& map, const RGBQUAD* table, int count);
    // The same, leaving out the entry at index `skip`.
    static int SumDibImagePalEntries(ColorIndexMap& map, const RGBQUAD* table, int count, int skip);
};

}  // namespace KivImageTransform
