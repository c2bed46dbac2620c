// Vertical flip and horizontal mirror, swapping pixels in place.
#include <algorithm>

#include "KivImageTransform/FiltersGeometry.h"
#include "filters/PixelSize.h"

namespace KivImageTransform {

namespace {

// Exchanges pixels with their mirror partners inside the same image, so no backup copy is needed.
// In each class the row path gives the same result as the pixel path, and both act only from the
// first half of an axis. Visiting the second half must do nothing, or each pair would be swapped
// back.
int PixelBytes(const CKivObjImage* image) { return image->ColorBits() / 8; }

}  // namespace

bool CKivPixelFlip::ValidateColorBits(const CKivObjImage* image) { return pixels::ByteAlignedDepth(image); }

void CKivPixelFlip::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    const int h = image->Height();
    // With h = 5, rows 0 and 1 trade with rows 4 and 3, and row 2 stays.
    if (y >= h / 2) return;
    unsigned char* other = image->GetBits(x, h - 1 - y);
    pixels::WithPixelSize(PixelBytes(image), [&](auto n) { pixels::SwapPixel<n()>(pixel, other); });
}

void CKivPixelFlip::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    const int h = image->Height();
    // A call for an upper row also writes row h - 1 - y, so the two rows must not be worked on
    // separately.
    if (y >= h / 2) return;
    unsigned char* other = image->GetBits(h - 1 - y);
    std::swap_ranges(row, row + static_cast<std::size_t>(width) * PixelBytes(image), other);
}

bool CKivPixelMirror::ValidateColorBits(const CKivObjImage* image) { return pixels::ByteAlignedDepth(image); }

void CKivPixelMirror::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    const int w = image->Width();
    if (x >= w / 2) return;
    unsigned char* other = image->GetBits(w - 1 - x, y);
    pixels::WithPixelSize(PixelBytes(image), [&](auto n) { pixels::SwapPixel<n()>(pixel, other); });
}

void CKivPixelMirror::ProcessRow(CKivObjImage* image, int, unsigned char* row, int width) {
    pixels::WithPixelSize(PixelBytes(image), [&](auto n) {
        constexpr int N = n();
        unsigned char* a = row;
        unsigned char* b = row + static_cast<std::size_t>(width - 1) * N;
        // The two pointers close in from both ends; an odd width leaves the middle pixel alone.
        for (int x = 0; x < width / 2; ++x, a += N, b -= N) pixels::SwapPixel<N>(a, b);
    });
}

}  // namespace KivImageTransform
