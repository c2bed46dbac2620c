// Noise removal on 24-bit frames: a 3 x 3 median of each channel over the opaque
// pixels of the window.
#include <algorithm>
#include <utility>

#include "KivImageTransform/FrameFills.h"
#include "common/NoThrow.h"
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

// For every byte i of [0, n): the median of the bytes i - 3, i, i + 3 of three rows,
// which for 24-bit rows is one channel of a 3 x 3 window: the exchange network of
// MedianOf9 on plain values, so that the loop works on many bytes at once.
void MedianBytes(const unsigned char* a, const unsigned char* b, const unsigned char* c, unsigned char* out,
                 int n) {
    const auto sort2 = [](unsigned char& x, unsigned char& y) {
        const unsigned char lo = std::min(x, y);
        y = std::max(x, y);
        x = lo;
    };
    for (int i = 0; i < n; ++i) {
        unsigned char p0 = a[i - 3], p1 = a[i], p2 = a[i + 3], p3 = b[i - 3], p4 = b[i], p5 = b[i + 3],
                      p6 = c[i - 3], p7 = c[i], p8 = c[i + 3];
        sort2(p1, p2), sort2(p4, p5), sort2(p7, p8), sort2(p0, p1), sort2(p3, p4), sort2(p6, p7);
        sort2(p1, p2), sort2(p4, p5), sort2(p7, p8), sort2(p0, p3), sort2(p5, p8), sort2(p4, p7);
        sort2(p3, p6), sort2(p1, p4), sort2(p2, p5), sort2(p4, p7), sort2(p4, p2), sort2(p6, p4);
        sort2(p4, p2);
        out[i] = p4;
    }
}

// Row y of the result: interior pixels first as whole windows, then every pixel whose
// window is cut by the edge or holds a transparent pixel (or that is transparent
// itself) set again by the general rule. `clear` has room for a 1-bit row.
void FilterRow(const Picture& p, const MaskRows& m, int y, unsigned char* out, unsigned char* clear) {
    const int w = p.width;
    const bool inner = y > 0 && y < p.height - 1 && w >= 3;
    if (inner) MedianBytes(p.Row(y - 1) + 3, p.Row(y) + 3, p.Row(y + 1) + 3, out + 3, 3 * (w - 2));
    // Bit x of `clear` set: column x is transparent in some row of the window.
    const int bytes = (w + 7) / 8;
    std::memset(clear, 0, static_cast<std::size_t>(bytes));
    for (int wy = std::max(y - 1, 0); m.Present() && wy <= std::min(y + 1, p.height - 1); ++wy) {
        const unsigned char* r = m.Row(wy);
        for (int j = 0; j < bytes; ++j) clear[j] |= r[j];
    }
    unsigned char lists[3][9];
    for (int x = 0; x < w; ++x) {
        unsigned char* d = out + 3 * static_cast<std::size_t>(x);
        if (inner && x > 0 && x < w - 1 && !GetBit(clear, x - 1) && !GetBit(clear, x) &&
            !GetBit(clear, x + 1))
            continue;
        if (m.Transparent(x, y)) {
            std::memcpy(d, p.Row(y) + 3 * static_cast<std::size_t>(x), 3);
            continue;
        }
        const int n = Gather(p, m, x, y, lists);
        if (n <= 1) continue;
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
    std::vector<unsigned char> clear;
    if (!OpenPicture(result.get(), out, Depths({24})) ||
        !KivCommon::TryResize(clear, std::size_t(p.width) / 8 + 1))
        return nullptr;
    for (int y = 0; y < p.height; ++y) {
        FilterRow(p, m, y, out.Row(y), clear.data());
        if (ReportRowProgress(progress, y + 1, p.height)) return nullptr;
    }
    return result.release();
}

}  // namespace KivImageTransform
