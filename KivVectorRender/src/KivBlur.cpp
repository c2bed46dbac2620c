// Three-pass box blur of all four bytes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "KivDib.h"
#include "KivVecLib/KivRender.h"
#include "common/NoThrow.h"

namespace KivVecLib {

namespace {

// One box pass of half-width r over n pixels spaced `step` bytes apart, every
// byte of the pixel, borders repeated; `line` is scratch for at least n pixels.
void BoxLine(unsigned char* p, int n, std::size_t step, int r, unsigned char* line) {
    for (int i = 0; i < n; ++i) std::copy_n(p + step * i, 4, &line[4 * i]);
    const int len = 2 * r + 1;
    for (int c = 0; c < 4; ++c) {
        auto at = [&](int i) { return int(line[4 * std::clamp(i, 0, n - 1) + c]); };
        int sum = 0;
        for (int i = -r; i <= r; ++i) sum += at(i);
        for (int i = 0; i < n; ++i) {
            p[step * i + c] = static_cast<unsigned char>((sum + len / 2) / len);
            sum += at(i + r + 1) - at(i - r);
        }
    }
}

void Blur(const detail::Dib32& d, int n, unsigned char* line) {
    for (int pass = 0; pass < 3; ++pass) {
        const int r = n / 3 + (pass < n % 3 ? 1 : 0);
        if (r == 0) continue;
        for (int y = 0; y < d.height; ++y) BoxLine(d.Row(y), d.width, 4, r, line);
        // Rows are stride bytes apart, upwards in memory for bottom-up bitmaps;
        // walking from the stored first row keeps the step positive.
        for (int x = 0; x < d.width; ++x) BoxLine(d.bits + 4 * x, d.height, d.stride, r, line);
    }
}

}  // namespace

int BlurShadowDIB(BITMAPINFOHEADER* bitmap, double radius) noexcept {
    detail::Dib32 d;
    if (!detail::View32(bitmap, d)) return 0;
    if (!(radius >= 0.5)) return 1;
    const int n = static_cast<int>(std::min(radius, 1e6) + 0.5);
    // The scratch line is the only memory the blur needs; it is taken first.
    return KivCommon::NoThrow(0, [&] {
        std::vector<unsigned char> line(4 * static_cast<std::size_t>(std::max(d.width, d.height)));
        Blur(d, n, line.data());
        return 1;
    });
}

}  // namespace KivVecLib
