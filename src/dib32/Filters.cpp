// Median and sharpen filters of 32-bit bitmaps, both reading from a copy.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "KivImageTransform/DIB32.h"
#include "common/NoThrow.h"
#include "dib32/Placement.h"

namespace KivImageTransform {

using namespace dib32;

namespace {

// The pixel rows of a bitmap copied before the filter writes into it.
struct Snapshot {
    Layer l;
    std::vector<unsigned char> bytes;
    explicit Snapshot(const Layer& src) : l(src) {
        const std::size_t n = static_cast<std::size_t>(src.stride) * static_cast<std::size_t>(src.height);
        bytes.assign(src.bits, src.bits + n);
        l.bits = bytes.data();
    }
    const unsigned char* At(int x, int y) const { return l.Row(y) + 4 * std::int64_t{x}; }
};

}  // namespace

void CDIB32::MedianFilter32BitsImage(BITMAPINFOHEADER* dib, int size) {
    const Layer l = MakeLayer(dib, k32Bits);
    if (l.Empty() || size < 1) return;
    // The copy and the window are taken before the first pixel is written: without
    // memory for them the bitmap is left as it is.
    std::optional<Snapshot> copy;
    std::vector<std::uint32_t> window;
    const std::size_t cells = static_cast<std::size_t>(std::min(size, l.width)) * std::min(size, l.height);
    if (!KivCommon::NoThrow(false, [&] { return copy.emplace(l), window.resize(cells), true; })) return;
    const int lo = -(size / 2), hi = size - 1 - size / 2;
    for (int y = 0; y < l.height; ++y) {
        unsigned char* out = l.Row(y);
        const int y0 = std::max(y + lo, 0), y1 = std::min(y + hi, l.height - 1);
        for (int x = 0; x < l.width; ++x, out += 4) {
            const int x0 = std::max(x + lo, 0), x1 = std::min(x + hi, l.width - 1);
            std::size_t n = 0;
            for (int wy = y0; wy <= y1; ++wy) {
                std::memcpy(&window[n], copy->At(x0, wy), 4 * static_cast<std::size_t>(x1 - x0 + 1));
                n += static_cast<std::size_t>(x1 - x0 + 1);
            }
            std::qsort(window.data(), n, 4, &CDIB32::CompareColors);
            std::memcpy(out, &window[n / 2], 4);
        }
    }
}

void CDIB32::Sharpen32BitsImage(BITMAPINFOHEADER* dib, int amount) {
    const Layer l = MakeLayer(dib, k32Bits);
    if (l.Empty()) return;
    std::optional<Snapshot> copy;
    if (!KivCommon::NoThrow(false, [&] { return copy.emplace(l), true; })) return;
    // 64-bit sums: the centre weight amount + 9 times a channel overflows an int for
    // large amounts.
    const std::int64_t centre = std::int64_t{amount} + 8, divisor = amount <= 0 ? 1 : amount;
    for (int y = 0; y < l.height; ++y) {
        unsigned char* out = l.Row(y);
        const int ys[3] = {std::max(y - 1, 0), y, std::min(y + 1, l.height - 1)};
        for (int x = 0; x < l.width; ++x, out += 4) {
            const int xs[3] = {std::max(x - 1, 0), x, std::min(x + 1, l.width - 1)};
            for (int c = 0; c < 3; ++c) {
                std::int64_t sum = 0;
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) sum -= copy->At(xs[i], ys[j])[c];
                sum += (centre + 1) * copy->At(x, y)[c];  // the centre was subtracted once above
                out[c] = static_cast<unsigned char>(std::clamp<std::int64_t>(sum / divisor, 0, 255));
            }
        }
    }
}

}  // namespace KivImageTransform
