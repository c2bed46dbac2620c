// Oil paint: each pixel takes the colour of the most frequent grey of its window.
#include <climits>

#include "KivImageTransform/FiltersConvolve.h"
#include "filters/NeighbourCopies.h"

namespace KivImageTransform {

CKivPixelOilPaint::CKivPixelOilPaint(int radius)
    : m_radius(radius < 2 ? 1 : radius),
      // A window too wide for an int cannot be run anyway: its widened copy fails.
      m_window(m_radius > (INT_MAX - 1) / 2 ? INT_MAX : 2 * m_radius + 1) {}

void CKivPixelOilPaint::OnEnterProcess(CKivObjImage* image) {
    if (!image) return;
    m_bEnterFailed = !filters::MakeWidenedCopy(m_backup, *image, m_radius, true) ||
                     !filters::MakeGreyCopy(m_gray, m_backup);
}

void CKivPixelOilPaint::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    if (!m_gray.IsValidImage()) return;
    int counts[256] = {};
    int best = 0, bestX = x, bestY = y;
    for (int j = 0; j < m_window; ++j) {
        const unsigned char* g = m_gray.GetBits(x, y + j);
        for (int i = 0; i < m_window; ++i) {
            const int count = ++counts[g[i]];
            if (count > best) {
                best = count;
                bestX = x + i;
                bestY = y + j;
            }
        }
    }
    const unsigned char* c = m_backup.GetBits(bestX, bestY);
    pixel[0] = c[0];
    pixel[1] = c[1];
    pixel[2] = c[2];
}

}  // namespace KivImageTransform
