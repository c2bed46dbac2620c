// Quarter-turn rotations by cache-sized tiles.
#include <algorithm>
#include <cstring>

#include "filters/BlurSupport.h"

namespace KivImageTransform::filters {

namespace {

constexpr int kTile = 32;

// Fills new rows y0 .. y1 - 1. New pixel (x, y) comes from old pixel (y, H - 1 - x)
// (clockwise) or (W - 1 - y, x); tiles keep both the read and the written lines cached.
template <int Bpp>
void RotateRows(const CKivObjImage& from, CKivObjImage& to, bool clockwise, int y0, int y1) {
    const int newWidth = to.Width(), oldWidth = from.Width(), oldHeight = from.Height();
    for (int x0 = 0; x0 < newWidth; x0 += kTile) {
        const int x1 = std::min(newWidth, x0 + kTile);
        for (int y = y0; y < y1; ++y) {
            unsigned char* out = to.GetBits(x0, y);
            const int column = clockwise ? y : oldWidth - 1 - y;
            for (int x = x0; x < x1; ++x, out += Bpp) {
                const int row = clockwise ? oldHeight - 1 - x : x;
                std::memcpy(out, from.GetBits(row) + column * Bpp, Bpp);
            }
        }
    }
}

}  // namespace

bool RotateQuarter(CKivObjImage& image, bool clockwise, CKivCommonProgress* progress) {
    const int bits = image.ColorBits();
    if (!image.IsValidImage() || (bits != 24 && bits != 32)) return false;
    CKivObjImage old;
    old.Transfer(image);
    if (!image.Create(old.Height(), old.Width(), bits, 0)) return false;
    const int height = image.Height();
    for (int y0 = 0; y0 < height; y0 += kTile) {
        const int y1 = std::min(height, y0 + kTile);
        if (bits == 32) RotateRows<4>(old, image, clockwise, y0, y1);
        else RotateRows<3>(old, image, clockwise, y0, y1);
        for (int y = y0; y < y1; ++y) {
            if (ReportRowProgress(progress, y + 1, height)) {
                // Rows after the reported one stay as the new image had them: zero.
                for (int z = y + 1; z < y1; ++z) std::memset(image.GetBits(z), 0, image.GetPitch());
                return false;
            }
        }
    }
    return true;
}

}  // namespace KivImageTransform::filters
