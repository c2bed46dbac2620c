// Noise removal on 24-bit frames: a 3 x 3 median of each channel over the opaque
// pixels of the window.
#include <algorithm>
#include <utility>

#include "KivImageTransform/FrameFills.h"
#include "frames/FrameLayout.h"

namespace KivImageTransform {

using namespace frames;

namespace {

// Element 4 of the nine values once sorted, by a fixed exchange network.
unsigned char MedianOf9(unsigned char* p) {
    const auto sort2 = [p](int a, int b) {
        const unsigned char lo = std::min(p[a], p[b]), hi = std::max(p[a], p[b]);
        p[a] = lo;
        p[b] = hi;
    };
    sort2(1, 2), sort2(4, 5), sort2(7, 8), sort2(0, 1), sort2(3, 4), sort2(6, 7);
    sort2(1, 2), sort2(4, 5), sort2(7, 8), sort2(0, 3), sort2(5, 8), sort2(4, 7);
    sort2(3, 6), sort2(1, 4), sort2(2, 5), sort2(4, 7), sort2(4, 2), sort2(6, 4);
    sort2(4, 2);
    return p[4];
}

// Element n / 2 of the n values once sorted ascending (the upper middle for even n).
unsigned char MedianOf(unsigned char* v, int n) {
    if (n == 9) return MedianOf9(v);
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && v[j - 1] > v[j]; --j) std::swap(v[j - 1], v[j]);
    return v[n / 2];
}

// Blue, green and red of the opaque pixels of the window around (x, y) that lies in
// the image, gathered into one list per channel; returns how many.
int Gather(const Picture& p, const MaskRows& m, int x, int y, unsigned char lists[3][9]) {
    int n = 0;
    const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, p.width - 1);
    for (int wy = std::max(y - 1, 0); wy <= std::min(y + 1, p.height - 1); ++wy) {
        const unsigned char* row = p.Row(wy);
        for (int wx = x0; wx <= x1; ++wx) {
            if (m.Transparent(wx, wy)) continue;
            const unsigned char* s = row + 3 * static_cast<std::size_t>(wx);
            lists[0][n] = s[0], lists[1][n] = s[1], lists[2][n] = s[2];
            ++n;
        }
    }
    return n;
}

void FilterRow(const Picture& p, const MaskRows& m, int y, unsigned char* out) {
    unsigned char lists[3][9];
    for (int x = 0; x < p.width; ++x) {
        if (m.Transparent(x, y)) continue;
        const int n = Gather(p, m, x, y, lists);
        if (n <= 1) continue;
        unsigned char* d = out + 3 * static_cast<std::size_t>(x);
        for (int c = 0; c < 3; ++c) d[c] = MedianOf(lists[c], n);
    }
}

}  // namespace

BITMAPINFOHEADER* RemoveNoiseDIB(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask,
                                 CKivCommonProgress* progress) {
    Picture p;
    MaskRows m;
    if (!OpenPicture(image, p, Depths({24})) || !OpenMask(mask, p.width, p.height, m)) return nullptr;
    BlockGuard result(CBitmapCreator::Clone(image));
    if (!result.get()) return nullptr;
    Picture out;
    if (!OpenPicture(result.get(), out, Depths({24}))) return nullptr;
    for (int y = 0; y < p.height; ++y) {
        FilterRow(p, m, y, out.Row(y));
        if (ReportRowProgress(progress, y + 1, p.height)) return nullptr;
    }
    return result.release();
}

}  // namespace KivImageTransform
