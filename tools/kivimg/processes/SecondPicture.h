// Second pictures of the processes that borrow one (bump map, pattern fill,
// knockout): a prepared copy held for as long as the process that points at it.
#pragma once

#include "Registry.h"

namespace kivimg {

// Derive from it first, so the copy exists before the process that borrows it.
struct HeldPicture {
    CKivObjImage held;
};

// A copy of `picture` at 32 bits (opaque when it had no alpha).
inline CKivObjImage TrueColourCopy(const CKivObjImage& picture) {
    CKivObjImage copy(picture);
    if (copy.IsValidImage() && copy.ColorBits() != 32) copy.ConvertTo32Bit();
    return copy;
}

}  // namespace kivimg
