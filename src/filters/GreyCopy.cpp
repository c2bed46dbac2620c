// Grey copies of colour images.
#include "filters/GreyCopy.h"

namespace KivImageTransform::filters {

// Replaces a colour image by its grey levels: the pixels move to a local image, which is read
// while the re-created 8-bit one is written.
void ConvertToGrey(CKivObjImage& image) {
    if (!image.IsValidImage()) return;
    CKivObjImage colour;
    colour.Transfer(image);
    const int width = colour.Width(), height = colour.Height(), step = colour.ColorBits() / 8;
    if (!image.Create(width, height, 8, 0)) return;
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = colour.GetBits(y);
        unsigned char* out = image.GetBits(y);
        for (int x = 0; x < width; ++x, p += step) {
            // The weights add up to 100, so equal channels keep their level: 200, 200, 200 gives
            // 20000 / 100 = 200.
            out[x] = static_cast<unsigned char>((59 * p[1] + 30 * p[2] + 11 * p[0]) / 100);
        }
    }
}

}  // namespace KivImageTransform::filters
