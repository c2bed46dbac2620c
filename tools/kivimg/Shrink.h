// Shrinking a picture through a filter stretched to the shrink factor, one axis at a
// time: area averaging (each new pixel the mean of the source area it covers, pixels
// cut by its edges counting by the part covered) or Lanczos 3 (a windowed sinc three
// new pixels wide, edges repeated). Colours are weighted by alpha so transparent
// pixels lend no colour. Any depth is read; the result is 8-bit grey for a grey
// palette picture, 32 bits for a 32-bit source and 24 bits otherwise.
#pragma once

#include <KivImageTransform/KivImageTransform.h>

namespace kivimg {

enum class ShrinkFilter { Area, Lanczos3 };

// `source` shrunk (neither side grows) to width x height into `out`; false when out
// of memory, when a side would grow or when the progress object cancelled.
bool ShrinkPicture(const KivImageTransform::CKivObjImage& source, int width, int height, ShrinkFilter filter,
                   KivImageTransform::CKivCommonProgress* progress, KivImageTransform::CKivObjImage& out);

}  // namespace kivimg
