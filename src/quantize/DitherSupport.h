// What the dithering members share: the palette read once from its handle into an
// exact nearest-colour search, and the 8-bit output with the palette as its table.
#pragma once

#include <cstdint>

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

// Error diffusion by `method` (0 ... 4) without a mask, built for AVX2 processors (only
// where common/Cpu.h says they run): 1 done, 0 cancelled. `acc` holds as many
// accumulators as the build for the baseline takes for the method.
int DiffuseAvx2(int method, const CKivObjImage& source, CKivObjImage& out,
                KivCommon::NearestColourSearch& search, int ratio, std::int16_t* acc,
                CKivCommonProgress* progress);

// For tests: true makes every later diffusion run the baseline build.
void UseBaselineDiffusion(bool on);

}  // namespace KivImageTransform::quantize
