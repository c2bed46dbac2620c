// What the dithering members share: the palette read once from its handle into an
// exact nearest-colour search, and the 8-bit output with the palette as its table.
#pragma once

#include "KivImageTransform/Quantize.h"
#include "common/NearestColour.h"

namespace KivImageTransform::quantize {

// The palette's entries (at most the 256 an 8-bit index can name) and their search.
struct PaletteTarget {
    int entries = 0;  // the palette's own count, which sizes the output table
    KivCommon::NearestColourSearch search;
};

// False for a missing or empty palette, or without memory.
bool LoadPalette(HPALETTE palette, PaletteTarget& target);

// Loads the dithering's palette into `target` and makes `out` an 8-bit image of the
// source's size whose table holds the palette (256 entries when the palette has that
// many or more); false for a missing or empty palette, or without memory.
bool Prepare(CDitherMaskedBitmap& dither, const CKivObjImage& source, PaletteTarget& target,
             CKivObjImage& out);

}  // namespace KivImageTransform::quantize
