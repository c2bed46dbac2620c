// Translating the pixel indices of a palette image to another palette depth or
// another colour table, through a colour map or by the source's own table.
#pragma once

#include "convert/ConvertSupport.h"

namespace KivImageTransform::convert {

// The source (a palette image that passed Open) at `targetBits` (1, 4 or 8). With a
// map the result's table is the map's and each source entry becomes the map's index
// of its colour (the previous entry's index when the colour is missing, 0 before the
// first); without one an up-conversion keeps the table and the indices, a
// down-conversion keeps each distinct colour once in order of first appearance. Null
// when the map does not describe a table the target can index, when the distinct
// colours do not fit the target, or when pixels use indices past the source's table.
BITMAPINFOHEADER* TranslateIndices(const Source& s, int targetBits, const ColorIndexMap* map,
                                   CKivCommonProgress* progress);

}  // namespace KivImageTransform::convert
