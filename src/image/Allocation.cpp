#include "KivImageTransform/Allocation.h"

#include <cstdlib>

namespace KivImageTransform {

void* AllocateBitmapBlock(std::size_t bytes) {
    // calloc checks nothing we need beyond the size; a zero-byte request still gets a
    // distinct block so that callers can release it.
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void ReleaseBitmapBlock(void* block) { std::free(block); }

}  // namespace KivImageTransform
