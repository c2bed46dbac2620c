// The two colour-table services the frame functions take from the depth converters:
// a 24-bit picture mapped onto the palette a colour map describes, and the table
// entry farthest from a colour.
#pragma once

#include "KivImageTransform/HostClasses.h"
#include "KivImageTransform/PlatformTypes.h"

namespace KivImageTransform::frames {

using KivPlatform::BITMAPINFOHEADER;
using KivPlatform::RGBQUAD;

// 1 bit for up to 2 pairs, 4 bits for up to 16, else 8; entry[index] = key's colour;
// pixels missing from the map take index 0. Null when allocation fails.
BITMAPINFOHEADER* LowerBitsFrom24(BITMAPINFOHEADER* picture, ColorIndexMap& map);

// Index of the entry with the largest squared distance to (red, green, blue); the
// earlier entry wins among equals.
int FarthestEntry(const RGBQUAD* table, int count, unsigned char red, unsigned char green,
                  unsigned char blue);

}  // namespace KivImageTransform::frames
