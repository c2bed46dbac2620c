// A bevelled 3-D frame painted over the image border: an outer bevel, a flat band
// and an inner bevel, lit from the top left with 45-degree mitres at the corners.
#include <cmath>
#include <cstring>

#include "ArtisticRows.h"
#include "KivImageTransform/FiltersArtistic.h"

namespace KivImageTransform {

namespace {

constexpr RGBQUAD crMain{0xC0, 0xC0, 0xC0, 0xFF};
constexpr RGBQUAD crShadow{0x80, 0x80, 0x80, 0xFF};
constexpr RGBQUAD crHighlight{0xFF, 0xFF, 0xFF, 0xFF};

// On an image too small for the frame the edges cross over; Inside then finds no pixel in the
// result, so the bevels cover that area.
RECT Shrink(const RECT& rc, int by) { return RECT{rc.left + by, rc.top + by, rc.right - by, rc.bottom - by}; }

bool Inside(const RECT& rc, int x, int y) {
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

}  // namespace

CKivPixelFill3DSolidFrame::CKivPixelFill3DSolidFrame(int width) : m_nWidth(width < 4 ? 3 : width) {
    m_rowOwner = &typeid(CKivPixelFill3DSolidFrame);
    m_rowsAnyOrder = true;
}

void CKivPixelFill3DSolidFrame::OnEnterProcess(CKivObjImage* image) {
    CKivPixelBackupProcess::OnEnterProcess(image);
    // Each bevel takes a quarter of the width, rounded up, and the flat band takes the rest: width
    // 10 gives 3, 4 and 3. The minimum width of 3 still leaves one pixel for each.
    const int k = static_cast<int>(std::ceil(m_nWidth * 0.25));
    m_rect[0] = RECT{0, 0, image->Width(), image->Height()};
    m_rect[1] = Shrink(m_rect[0], k);
    m_rect[2] = Shrink(m_rect[1], m_nWidth - 2 * k);
    m_rect[3] = Shrink(m_rect[2], k);
}

RGBQUAD CKivPixelFill3DSolidFrame::__pcl_CalcRoundColor(const POINT& pt, const RECT& outer, const RECT& inner,
                                                        RGBQUAD first, RGBQUAD second) {
    if (pt.x >= inner.left && pt.x < inner.right) return pt.y < inner.top ? first : second;
    // The right-hand strip splits along the top right mitre: the corner pixel compares 0 < 1 and
    // takes `first`, the one below it 1 < 1 and takes `second`.
    if (pt.x >= inner.right) return pt.y - outer.top < outer.right - pt.x ? first : second;
    // The left-hand strip keeps `first` down to the bottom left mitre. In a rectangle 100 high,
    // column 2 has it through row 97.
    return pt.y - outer.top < outer.bottom - outer.top - (pt.x - outer.left) ? first : second;
}

void CKivPixelFill3DSolidFrame::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    if (Inside(m_rect[3], x, y)) return;
    const POINT pt{x, y};
    RGBQUAD c;
    if (Inside(m_rect[2], x, y)) {
        // The colours are swapped against the outer bevel, so the band between them looks raised.
        c = __pcl_CalcRoundColor(pt, m_rect[2], m_rect[3], crShadow, crHighlight);
    } else if (Inside(m_rect[1], x, y)) {
        c = crMain;
    } else {
        c = __pcl_CalcRoundColor(pt, m_rect[0], m_rect[1], crHighlight, crShadow);
    }
    // At 32 bits the fourth byte is copied too, which makes the frame opaque.
    std::memcpy(pixel, &c, image->ColorBits() / 8);
}

KIV_ARTISTIC_ROW_PATH(CKivPixelFill3DSolidFrame)

}  // namespace KivImageTransform
