// Making, copying and converting packed bitmaps for the static toolkits, and the
// bridge to platform bitmap handles and the clipboard.
//
// Every BITMAPINFOHEADER* returned here is a new block that belongs to the caller,
// who releases it with ReleaseBitmapBlock.
#pragma once

#include "Allocation.h"
#include "Platform.h"

namespace KivImageTransform {

class KIV_API CBitmapCreator {
public:
    CBitmapCreator() = default;
    CBitmapCreator& operator=(const CBitmapCreator&) { return *this; }

    static BITMAPINFOHEADER* CreateDibImage(int width, int height, int bitCount, int clrUsed);
    static BITMAPINFOHEADER* Clone(const BITMAPINFOHEADER* src);
    static BITMAPINFOHEADER* Clone32BitsDIB(BITMAPINFOHEADER* src);
    static HBITMAP BulidBitmap(BITMAPINFO* src);
    static HBITMAP Bulid32BitsBitmap(BITMAPINFO* src);

private:
    friend class CBitmapConverter;
    // CreateDibImage with `extraTableBytes` more bytes between the colour table and the
    // pixels (room for bit-field masks); null for sizes that do not fit.
    static BITMAPINFOHEADER* __CreateDibBlock(int width, int height, int bitCount, int clrUsed,
                                              int extraTableBytes);
};

KIV_API BITMAPINFOHEADER* Clone(BITMAPINFOHEADER* src);

}  // namespace KivImageTransform
