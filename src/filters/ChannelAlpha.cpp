// Lowering alpha and compositing a translucent colour over every pixel.
#include <algorithm>

#include "KivImageTransform/FiltersGeometry.h"
#include "common/RowByPixels.h"
#include "image/BlockOps.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

bool Is32Bit(const CKivObjImage* image) { return image && image->IsValidImage() && image->ColorBits() == 32; }

unsigned char ClampAlpha(long long v) { return static_cast<unsigned char>(std::clamp(v, 0LL, 255LL)); }

}  // namespace

CKivPixelTransparency::CKivPixelTransparency(int amount) : m_nAmount(amount) {
    m_rowOwner = &typeid(CKivPixelTransparency);
    m_rowsAnyOrder = true;
}

bool CKivPixelTransparency::ValidateColorBits(const CKivObjImage* image) { return Is32Bit(image); }

void CKivPixelTransparency::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    pixel[3] = ClampAlpha(static_cast<long long>(pixel[3]) - m_nAmount);
}

void CKivPixelTransparency::ProcessSelectedPixel(CKivObjImage*, int, int, unsigned char* pixel,
                                                 unsigned char level) {
    pixel[3] = ClampAlpha(pixel[3] - static_cast<long long>(level) * m_nAmount / 255);
}

CKivPixelCombineColor::CKivPixelCombineColor(RGBQUAD colour) : m_colour(colour) {
    m_rowOwner = &typeid(CKivPixelCombineColor);
    m_rowsAnyOrder = true;
}

bool CKivPixelCombineColor::ValidateColorBits(const CKivObjImage* image) { return Is32Bit(image); }

void CKivPixelCombineColor::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    blocks::CompositeOver(pixel, m_colour.rgbBlue, m_colour.rgbGreen, m_colour.rgbRed, m_colour.rgbReserved);
}

void CKivPixelTransparency::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    KivCommon::RowByPixels(*this, image, y, row, width);
}

void CKivPixelCombineColor::OnEnterProcess(CKivObjImage*) {
    // The colour is fixed, so each result channel depends only on the destination's
    // alpha and its own level: composite a grey pixel of every such pair once.
    // Without memory for the table the rows are composed pixel by pixel, to the same bytes.
    if (!KivCommon::TryResize(m_composite, 4 * 256 * 256)) return;
    for (int a = 0; a < 256; ++a) {
        for (int d = 0; d < 256; ++d) {
            unsigned char* p = &m_composite[4 * (256 * a + d)];
            p[0] = p[1] = p[2] = static_cast<unsigned char>(d);
            p[3] = static_cast<unsigned char>(a);
            blocks::CompositeOver(p, m_colour.rgbBlue, m_colour.rgbGreen, m_colour.rgbRed,
                                  m_colour.rgbReserved);
        }
    }
}

void CKivPixelCombineColor::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    if (m_composite.size() != 4 * 256 * 256) {  // not entered: compose pixel by pixel
        KivCommon::RowByPixels(*this, image, y, row, width);
        return;
    }
    const unsigned char* table = m_composite.data();
    for (int x = 0; x < width; ++x, row += 4) {
        const unsigned char* byAlpha = table + 4 * 256 * row[3];
        row[0] = byAlpha[4 * row[0]];
        row[1] = byAlpha[4 * row[1] + 1];
        row[2] = byAlpha[4 * row[2] + 2];
        row[3] = byAlpha[3];
    }
}

}  // namespace KivImageTransform
