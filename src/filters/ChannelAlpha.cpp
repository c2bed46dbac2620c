// Lowering alpha and compositing a translucent colour over every pixel.
#include <algorithm>

#include "KivImageTransform/FiltersGeometry.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

namespace {

bool Is32Bit(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() == 32;
}

unsigned char ClampAlpha(long long v) { return static_cast<unsigned char>(std::clamp(v, 0LL, 255LL)); }

}  // namespace

CKivPixelTransparency::CKivPixelTransparency(int amount) : m_nAmount(amount) {}

bool CKivPixelTransparency::ValidateColorBits(const CKivObjImage* image) { return Is32Bit(image); }

void CKivPixelTransparency::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    pixel[3] = ClampAlpha(static_cast<long long>(pixel[3]) - m_nAmount);
}

void CKivPixelTransparency::ProcessSelectedPixel(CKivObjImage*, int, int, unsigned char* pixel,
                                                 unsigned char level) {
    pixel[3] = ClampAlpha(pixel[3] - static_cast<long long>(level) * m_nAmount / 255);
}

CKivPixelCombineColor::CKivPixelCombineColor(RGBQUAD colour) : m_colour(colour) {}

bool CKivPixelCombineColor::ValidateColorBits(const CKivObjImage* image) { return Is32Bit(image); }

void CKivPixelCombineColor::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    blocks::CompositeOver(pixel, m_colour.rgbBlue, m_colour.rgbGreen, m_colour.rgbRed,
                          m_colour.rgbReserved);
}

}  // namespace KivImageTransform
