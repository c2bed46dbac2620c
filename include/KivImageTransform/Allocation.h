// The block allocator for packed bitmaps.
//
// Every packed bitmap the library hands out (a BITMAPINFOHEADER* returned directly
// or through an out-pointer) comes from AllocateBitmapBlock and must be released
// with ReleaseBitmapBlock.
#pragma once

#include <cstddef>

#include "Export.h"

namespace KivImageTransform {

// Zero-filled block of the given size; null on failure. Never throws.
KIV_API void* AllocateBitmapBlock(std::size_t bytes);
// Releases a block from AllocateBitmapBlock; null is allowed.
KIV_API void ReleaseBitmapBlock(void* block);

}  // namespace KivImageTransform
