// The transparent margins of masks, and bits set outside a rectangle.
#include "frames/FrameLayout.h"

namespace KivImageTransform {

using namespace frames;

namespace {

// First and last opaque (0) pixel of a mask row; false when the row has none.
bool OpaqueSpan(const unsigned char* row, int width, int& first, int& last) {
    const int whole = width / 8;
    first = -1;
    // A byte of 0xFF is eight transparent pixels, passed over in one test.
    for (int i = 0; i < whole; ++i) {
        if (row[i] == 0xFF) continue;
        // Needs no bound: a byte other than 0xFF has a clear bit within its eight pixels.
        for (int x = 8 * i;; ++x)
            if (!GetBit(row, x)) {
                first = x;
                break;
            }
        break;
    }
    if (first < 0) {
        // The last width % 8 pixels are tested singly so that padding bits are not taken for
        // opaque ones: at width 10, only bits 8 and 9 of the second byte count.
        for (int x = 8 * whole; x < width; ++x)
            if (!GetBit(row, x)) {
                first = x;
                break;
            }
        if (first < 0) return false;
    }
    for (int x = width - 1; x >= 0; --x) {
        if ((x & 7) == 7 && row[x >> 3] == 0xFF) {
            // Together with the loop's own step this lands on the last pixel of the byte before,
            // as in 15 to 8 to 7.
            x -= 7;
            continue;
        }
        if (!GetBit(row, x)) {
            last = x;
            break;
        }
    }
    return true;
}

}  // namespace

// Gives the widths of the fully transparent margins, not coordinates: opaque columns 2 to 6 of 10
// give left 2 and right 3. Without a mask all four are 0; a mask that cannot be opened leaves them
// unchanged; one with no opaque pixel gives the full width and height on both sides.
void CaclOpaqueBoundary(BITMAPINFOHEADER* mask, int* left, int* top, int* right, int* bottom) {
    if (!left || !top || !right || !bottom) return;
    if (!mask) {
        *left = *top = *right = *bottom = 0;
        return;
    }
    Picture p;
    if (!OpenPicture(mask, p, Depths({1}))) return;
    const int w = p.width, h = p.height;
    int t = 0;
    int minFirst = w, maxLast = -1, lastOpaqueRow = -1;
    for (int y = 0; y < h; ++y) {
        int first = 0, last = 0;
        if (!OpaqueSpan(p.Row(y), w, first, last)) {
            if (lastOpaqueRow < 0) ++t;
            continue;
        }
        lastOpaqueRow = y;
        minFirst = std::min(minFirst, first);
        maxLast = std::max(maxLast, last);
    }
    if (lastOpaqueRow < 0) {
        *left = *right = w;
        *top = *bottom = h;
        return;
    }
    // Every opaque pixel lies in columns [minFirst, maxLast] of rows [t, lastOpaqueRow].
    *left = minFirst;
    *top = t;
    *right = w - 1 - maxLast;
    *bottom = h - 1 - lastOpaqueRow;
}

void ExclusiveWhiteFill2BitsDib(unsigned char* bits, int width, int height, RECT& rect) {
    if (!bits || width <= 0 || height <= 0) return;
    Rows rows;
    rows.bits = bits;
    rows.stride = dib::Stride(width, 1);
    rows.height = height;
    // Clamping right from left upwards turns an inverted rectangle into an empty one, so every row
    // is filled: left 8, right 4 at width 10 becomes 8, 8.
    const int left = std::clamp<int>(rect.left, 0, width), right = std::clamp<int>(rect.right, left, width);
    const int top = std::clamp<int>(rect.top, 0, height), bottom = std::clamp<int>(rect.bottom, top, height);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = rows.Row(y);
        if (y < top || y >= bottom || left >= right) {
            FillBits(row, 0, width, true);
            continue;
        }
        FillBits(row, 0, left, true);
        FillBits(row, right, width, true);
    }
}

}  // namespace KivImageTransform
