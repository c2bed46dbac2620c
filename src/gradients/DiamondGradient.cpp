// Diamond gradient: entries by the sum of the offsets along two perpendicular axes
// turned by the angle (the plain city-block distance when the angle is 0).
#include <algorithm>
#include <cstdlib>

#include "KivImageTransform/GradientsShaped.h"
#include "gradients/ShapedFill.h"

namespace KivImageTransform {

using namespace shaped;

CKivDiamondGradient::CKivDiamondGradient(const CKivGradientColorsDefine& define, bool reverse,
                                         const POINT& center, int size, int angle)
    : CKivGradientBase(define, reverse), m_ptCenter(center), m_nAngle(angle), m_nSize(size) {}

CKivDiamondGradient::~CKivDiamondGradient() = default;

int CKivDiamondGradient::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!CanPaint(*this, image) || m_nSize <= 0) return 0;
    // A quarter turn maps the diamond onto itself.
    m_nAngle = ((m_nAngle % 90) + 90) % 90;
    const long long n = m_nAngle == 0 ? m_nSize : 4LL * m_nSize;
    Table table = NewTable(n);
    if (!table) return 0;
    BuildGradientColorsTable(table.get(), static_cast<int>(n), m_bReverse);

    // Pixel (x, y) with dx = x - cx, dy = y - cy gets entry
    // ((|m dx + l dy| + |m dy - l dx|) * scale + round) >> shift. Angle 0 is the
    // city-block distance |dx| + |dy|; other angles weigh the turned axes in 16.16
    // fixed point. 64-bit sums: large offsets overflow 32 bits.
    long long m = 1, l = 0, scale = 1, round = 0;
    int shift = 0;
    if (m_nAngle != 0) {
        const float e = m_nAngle > 45 ? 1.0f : static_cast<float>(m_nAngle) / 45.0f;
        const float d = m_nAngle > 45 ? static_cast<float>(90 - m_nAngle) / 45.0f : 1.0f;
        const float f = approxSqrt(e * e + d * d);
        l = static_cast<long long>(d / f * 65536 + 0.5);
        m = static_cast<long long>(e / f * 65536 + 0.5);
        scale = 4, round = 0x7FFF, shift = 16;
    }

    const int w = image->Width(), h = image->Height();
    const long long cx = m_ptCenter.x, cy = m_ptCenter.y, last = n - 1;
    const auto paint = [&](int y, int) {
        unsigned int* row = PixelRow(image, y);
        const long long dx = -cx, dy = y - cy;
        long long a = m * dx + l * dy, b = m * dy - l * dx;
        for (int x = 0; x < w; ++x, a += m, b -= l) {
            const long long index = ((std::llabs(a) + std::llabs(b)) * scale + round) >> shift;
            row[x] = table[std::min(index, last)];
        }
    };
    return PaintRows(h, progress, 0.0f, 1.0f, paint, PaintThreads(image)) ? 1 : 0;
}

}  // namespace KivImageTransform
