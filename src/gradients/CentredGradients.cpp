// Gradients around a centre: radial (distance) and angle (direction). Both evaluate
// one quadrant of offsets and write each value to its mirror positions.
#include <algorithm>
#include <cstdlib>

#include "KivImageTransform/GradientsShaped.h"
#include "gradients/ShapedFill.h"

namespace KivImageTransform {

namespace {

using namespace shaped;

// One side of the radial box, symmetric about c: the far bound is clipped at the
// image's end, the near one just outside its start (-1), so that no pixel inside the
// radius is left out of the box.
void BoxSide(long long c, long long r, long long size, long long& low, long long& high) {
    if (c < size / 2) {
        high = std::min(c + r, size);
        low = 2 * c - high;
    } else {
        low = std::max(c - r, -1LL);
        high = 2 * c - low;
    }
}

}  // namespace

CKivRadialGradient::CKivRadialGradient(const CKivGradientColorsDefine& define, bool reverse,
                                       const POINT& center, int radius)
    : CKivGradientBase(define, reverse), m_ptCenter(center), m_nRadius(radius) {}

CKivRadialGradient::~CKivRadialGradient() = default;

int CKivRadialGradient::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!CanPaint(*this, image) || m_nRadius <= 0) return 0;
    const long long n = 4LL * m_nRadius;
    Table table = NewTable(n);
    if (!table) return 0;
    BuildGradientColorsTable(table.get(), static_cast<int>(n), m_bReverse);
    const unsigned int last = table[n - 1];

    const long long w = image->Width(), h = image->Height();
    const long long cx = m_ptCenter.x, cy = m_ptCenter.y;
    long long left, right, top, bottom;
    BoxSide(cx, m_nRadius, w, left, right);
    BoxSide(cy, m_nRadius, h, top, bottom);

    // Outside the box: the last entry.
    const int threads = PaintThreads(image);
    KivCommon::RunLines(
        static_cast<int>(h), threads,
        [&](int y, int) {
            unsigned int* row = PixelRow(image, y);
            if (y <= top || y >= bottom) {
                FillSpan(row, 0, w, w, last);
            } else {
                FillSpan(row, 0, left + 1, w, last);
                FillSpan(row, right, w, w, last);
            }
        },
        Always);
    if (ReportMark(progress, 0.4f)) return 0;

    // Inside: the columns of the box within the image, one span per row offset, each
    // written to the row above the centre and the row below.
    const long long xa = std::max(left + 1, 0LL), xb = std::min(right - 1, w - 1);
    const OffsetRange rows = OffsetsFrom(cy, h);
    const long long dyFirst = rows.lo, dyLast = std::min(rows.hi, cy - top - 1);
    const long long spanLength = std::max(xb - xa + 1, 1LL);
    Table spans = NewTable(spanLength * threads);
    if (!spans) return 0;
    const auto paint = [&](int i, int slot) {
        unsigned int* span = spans.get() + spanLength * slot;
        const long long dy = dyFirst + i;
        for (long long x = xa; x <= xb; ++x) {
            const long long mirror = 2 * cx - x;
            long long index;
            if (x == cx) {
                index = 4 * dy;
            } else if (x > cx && mirror >= xa) {
                span[x - xa] = span[mirror - xa];
                continue;
            } else {
                const long long dx = cx - x;
                const float d2 = static_cast<float>(dy * dy + dx * dx);
                index = static_cast<long long>(approxSqrt(d2) * 4.0 + 0.5);
            }
            span[x - xa] = index < n ? table[index] : last;
        }
        const auto put = [&](long long y) {
            if (y >= 0 && y < h && xa <= xb) std::copy(span, span + (xb - xa + 1), PixelRow(image, y) + xa);
        };
        put(cy - dy);
        if (dy > 0) put(cy + dy);
    };
    if (dyFirst <= dyLast && !PaintRows(dyLast - dyFirst + 1, progress, 0.4f, 0.6f, paint, threads)) return 0;
    return dyFirst > dyLast && ReportMark(progress, 1.0f) ? 0 : 1;
}

CKivAngleGradient::CKivAngleGradient(const CKivGradientColorsDefine& define, bool reverse,
                                     const POINT& center, int angle)
    : CKivGradientBase(define, reverse), m_ptCenter(center), m_nAngle(angle) {}

CKivAngleGradient::~CKivAngleGradient() = default;

namespace {

// Integer elevation of an offset with dx, dy > 0: 1 ... 89 degrees above the x axis.
inline int Elevation(long long dx, long long dy) {
    const long long t = dx < dy ? 90 - (dx * 45 + dy / 2) / dy : (dy * 45 + dx / 2) / dx;
    return static_cast<int>(std::clamp(t, 1LL, 89LL));
}

}  // namespace

int CKivAngleGradient::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!CanPaint(*this, image)) return 0;
    Table table = NewTable(360);
    if (!table) return 0;
    BuildGradientColorsTable(table.get(), 360, m_bReverse);
    // Entry of direction theta, turned by the start angle (any angle is taken modulo 360).
    const int start = ((m_nAngle % 360) + 360) % 360;
    unsigned int turned[360];
    for (int theta = 0; theta < 360; ++theta) turned[theta] = table[(theta - start + 360) % 360];

    const long long w = image->Width(), h = image->Height();
    const long long cx = m_ptCenter.x, cy = m_ptCenter.y;
    const bool centreRow = cy >= 0 && cy < h, centreColumn = cx >= 0 && cx < w;
    if (centreRow) {
        unsigned int* row = PixelRow(image, cy);
        FillSpan(row, 0, cx, w, turned[180]);
        FillSpan(row, cx + 1, w, w, turned[0]);
        if (centreColumn) row[cx] = table[0];
    }
    if (centreColumn) {
        for (long long y = 0; y < h; ++y)
            if (y != cy) PixelRow(image, y)[cx] = turned[y < cy ? 90 : 270];
    }
    if (ReportMark(progress, 0.3f)) return 0;

    const OffsetRange rows = OffsetsFrom(cy, h), cols = OffsetsFrom(cx, w);
    const long long dyFirst = std::max(rows.lo, 1LL), dxFirst = std::max(cols.lo, 1LL);
    const long long dxCount = cols.hi - dxFirst + 1;
    const int threads = PaintThreads(image);
    const long long elevations = std::max(dxCount, 1LL);
    Table elevationRows = NewTable(elevations * threads);
    if (!elevationRows) return 0;
    // Left of the centre, x = cx - dx; right of it, x = cx + dx.
    const long long leftEnd = std::min(cx, w), rightStart = std::max(cx + 1, 0LL);
    const auto paintOffset = [&](int i, int slot) {
        unsigned int* elevation = elevationRows.get() + elevations * slot;
        const long long dy = dyFirst + i;
        for (long long k = 0; k < dxCount; ++k)
            elevation[k] = static_cast<unsigned int>(Elevation(dxFirst + k, dy));
        const auto paint = [&](long long y, int leftBase, int leftSign, int rightBase, int rightSign) {
            if (y < 0 || y >= h) return;
            unsigned int* row = PixelRow(image, y);
            for (long long x = 0; x < leftEnd; ++x)
                row[x] = turned[leftBase + leftSign * static_cast<int>(elevation[cx - x - dxFirst])];
            for (long long x = rightStart; x < w; ++x)
                row[x] = turned[rightBase + rightSign * static_cast<int>(elevation[x - cx - dxFirst])];
        };
        paint(cy - dy, 180, -1, 0, 1);    // above: 180 - u on the left, u on the right
        paint(cy + dy, 180, 1, 360, -1);  // below: 180 + u on the left, 360 - u on the right
    };
    if (dyFirst <= rows.hi && !PaintRows(rows.hi - dyFirst + 1, progress, 0.3f, 0.7f, paintOffset, threads))
        return 0;
    return dyFirst > rows.hi && ReportMark(progress, 1.0f) ? 0 : 1;
}

}  // namespace KivImageTransform
