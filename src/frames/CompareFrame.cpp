// Whether two frames show the same picture.
#include "frames/FrameLayout.h"

namespace KivImageTransform {

using namespace frames;

// Two frames match when their sizes, their transparent pixels and the colours of their opaque
// pixels agree; colours under transparent pixels are ignored. Both are read as 24-bit rows, so
// their depths may differ. Input that cannot be opened also gives 0.
int CompareFrame(BITMAPINFOHEADER* imageA, BITMAPINFOHEADER* maskA, BITMAPINFOHEADER* imageB,
                 BITMAPINFOHEADER* maskB) {
    Picture a, b;
    if (!OpenPicture(imageA, a) || !OpenPicture(imageB, b)) return 0;
    if (a.width != b.width || a.height != b.height) return 0;
    MaskRows ma, mb;
    if (!OpenMask(maskA, a.width, a.height, ma) || !OpenMask(maskB, b.width, b.height, mb)) return 0;
    RgbRows ra, rb;
    if (!ra.Open(a) || !rb.Open(b)) return 0;
    for (int y = 0; y < a.height; ++y) {
        const unsigned char* pa = ra.Read(y);
        const unsigned char* pb = rb.Read(y);
        // One mask is enough to need the pixel loop: a mask without transparent pixels equals no
        // mask.
        if (!ma.Present() && !mb.Present()) {
            if (std::memcmp(pa, pb, 3 * static_cast<std::size_t>(a.width)) != 0) return 0;
            continue;
        }
        for (int x = 0; x < a.width; ++x) {
            const bool ta = ma.Transparent(x, y), tb = mb.Transparent(x, y);
            if (ta != tb) return 0;
            if (!ta && std::memcmp(pa + 3 * x, pb + 3 * x, 3) != 0) return 0;
        }
    }
    return 1;
}

}  // namespace KivImageTransform
