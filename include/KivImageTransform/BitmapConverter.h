// Depth conversion of packed bitmaps and the bridge from platform bitmap handles
// and to the clipboard.
//
// Every BITMAPINFOHEADER* returned here is a new block that belongs to the caller,
// who releases it with ReleaseBitmapBlock.
#pragma once

#include "Allocation.h"
#include "Platform.h"

namespace KivImageTransform {

class KIV_API CBitmapConverter {
public:
    // New packed bitmap read from a bitmap handle, or null.
    static BITMAPINFOHEADER* ConvertDDBToDIB(HBITMAP bitmap);
    // Places a copy of the packed bitmap (and, for 8 bits, its palette) on the
    // clipboard; non-zero when the clipboard block was obtained.
    static int CopyBitmapToClipboard(BITMAPINFOHEADER* dib, HWND owner);
};

}  // namespace KivImageTransform
