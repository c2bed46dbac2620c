// Random horizontal row shifts.
#include <cstring>
#include <ctime>
#include <vector>

#include "KivImageTransform/FiltersGeometry.h"
#include "KivImageTransform/Random.h"

namespace KivImageTransform {

// Slides whole rows sideways by a random distance and fills the gap with the edge pixel. The
// constructor seeds the generator and turns limits below 1 into 0, which disables shifting.
CKivPixelShift::CKivPixelShift(int maxShift) : m_nMaxShift(maxShift < 1 ? 0 : maxShift) {
    KivSrand(static_cast<unsigned>(std::time(nullptr)));
}

void CKivPixelShift::ProcessPixel(CKivObjImage* image, int x, int, unsigned char* pixel) {
    // One draw per pixel call; only the call for the first pixel of a row acts.
    const int draw = KivRand();
    if (x != 0 || m_nMaxShift == 0) return;
    // Widened before adding 1, so the largest int limit cannot overflow.
    long long s = draw % (static_cast<long long>(m_nMaxShift) + 1);
    if (s == 0) return;
    const int w = image->Width();
    const int bpp = image->ColorBits() / 8;
    // Both edge pixels are saved first because the move overwrites one of them.
    unsigned char first[4], last[4];
    std::memcpy(first, pixel, bpp);
    std::memcpy(last, pixel + static_cast<std::size_t>(w - 1) * bpp, bpp);
    const bool left = KivRand() % 2 == 0;
    if (s < w) {
        const std::size_t moved = static_cast<std::size_t>(w - s) * bpp;
        if (left)
            std::memmove(pixel, pixel + s * bpp, moved);
        else
            std::memmove(pixel + s * bpp, pixel, moved);
    } else {
        // A shift of at least the row width leaves only fill.
        s = w;
    }
    unsigned char* gap = left ? pixel + (w - s) * bpp : pixel;
    // With ABCDE and s = 2, left gives CDEEE and right gives AAABC.
    const unsigned char* fill = left ? last : first;
    for (long long i = 0; i < s; ++i, gap += bpp) std::memcpy(gap, fill, bpp);
}

}  // namespace KivImageTransform
