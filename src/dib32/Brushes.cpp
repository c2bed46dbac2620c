// Soft erasing and soft filling of 32-bit bitmaps through an 8-bit brush mask. The
// box count of non-zero brush bytes around each brush pixel is kept as column
// counts stepped from row to row and a running sum stepped along each row.
#include <algorithm>
#include <vector>

#include "KivImageTransform/DIB32.h"
#include "common/NoThrow.h"
#include "dib32/Placement.h"

namespace KivImageTransform {

using namespace dib32;

namespace {

// Calls apply(bitmap pixel, box count, s * s) for every brush pixel whose bitmap
// position (origin + brush position) lies inside the bitmap and the region.
template <class ApplyFn>
void ForEachBrushPixel(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* brush, const POINT& origin, int size,
                       HRGN rgn, ApplyFn apply) {
    const Layer b = MakeLayer(brush, k8Bits), d = MakeLayer(dib, k32Bits);
    if (b.Empty() || d.Empty()) return;
    const int s = std::clamp(size, 1, std::min(b.width, b.height));
    const int lo = -(s / 2), hi = s - 1 - s / 2;
    const int area = s * s;
    std::vector<int> cols;
    // Without memory for the column counts nothing is painted.
    if (!KivCommon::NoThrow(false, [&] { return cols.assign(static_cast<std::size_t>(b.width), 0), true; }))
        return;
    const auto addRow = [&](int y, int sign) {
        if (y < 0 || y >= b.height) return;
        const unsigned char* row = b.Row(y);
        for (int x = 0; x < b.width; ++x) cols[x] += sign * (row[x] != 0);
    };
    for (int y = 0; y <= hi; ++y) addRow(y, 1);
    for (int y = 0; y < b.height; ++y) {
        if (y > 0) addRow(y - 1 + lo, -1), addRow(y + hi, 1);
        const int py = origin.y + y;
        int sum = 0;
        for (int x = 0; x <= hi && x < b.width; ++x) sum += cols[x];
        for (int x = 0; x < b.width; ++x) {
            if (x > 0) {
                if (x - 1 + lo >= 0) sum -= cols[x - 1 + lo];
                if (x + hi < b.width) sum += cols[x + hi];
            }
            const int px = origin.x + x;
            // Brush pixels outside the bitmap are clipped away.
            if (py < 0 || py >= d.height || px < 0 || px >= d.width) continue;
            if (rgn && !PtInRegion(rgn, px, py)) continue;
            apply(d.Row(py) + 4 * std::int64_t{px}, px, py, sum, area);
        }
    }
}

}  // namespace

void CDIB32::SmoothBlock(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* brush, POINT& origin, int strength,
                         int size, HRGN rgn) {
    ForEachBrushPixel(dib, brush, origin, size, rgn,
                      [strength](unsigned char* p, int, int, int count, int area) {
                          const long long v = static_cast<long long>(strength) * count / area;
                          p[3] = static_cast<unsigned char>(std::clamp<long long>(p[3] - v, 0, 255));
                      });
}

void CDIB32::SmoothFillBlock(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* brush, BITMAPINFOHEADER* reference,
                             POINT& origin, int transparency, int size, HRGN rgn) {
    const Layer ref = MakeLayer(reference, k32Bits);  // no pixel of a reference of another format counts
    const long long weight = 255 - transparency;
    ForEachBrushPixel(
        dib, brush, origin, size, rgn, [&](unsigned char* p, int x, int y, int count, int area) {
            if (reference && (!ref.Contains(x, y) || ref.Row(y)[4 * std::int64_t{x} + 3] == 0)) return;
            p[3] = static_cast<unsigned char>(std::clamp<long long>(p[3] + weight * count / area, 0, 255));
        });
}

void CDIB32::SmoothFillBlock(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* brush, POINT& origin, int transparency,
                             int size, HRGN rgn) {
    SmoothFillBlock(dib, brush, nullptr, origin, transparency, size, rgn);
}

}  // namespace KivImageTransform
