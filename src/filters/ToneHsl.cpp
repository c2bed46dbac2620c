// HSL conversions and the filters that work in HSL space: hue and saturation
// scaling and tinting by luminance.
#include <algorithm>
#include <cmath>

#include "KivImageTransform/FiltersTone.h"
#include "filters/RowByPixels.h"

namespace KivImageTransform {

namespace {

// trunc(v * 255) limited to 0 ... 255.
unsigned char ToByte(double v) {
    const double t = std::trunc(v * 255.0);
    if (!(t > 0)) return 0;
    return static_cast<unsigned char>(std::min(t, 255.0));
}

// One component on the hue circle in sextants: rises over [0, 1), holds m2 up to 3,
// falls over [3, 4) and holds m1 after.
double HueComponent(double m1, double m2, double h) {
    if (h > 6) h -= 6;
    else if (h < 0) h += 6;
    if (h < 1) return m1 + (m2 - m1) * h;
    if (h < 3) return m2;
    if (h < 4) return m1 + (m2 - m1) * (4 - h);
    return m1;
}

}  // namespace

void RgbToHsl(const unsigned char* pixel, double& H, double& L, double& S) {
    const int blue = pixel[0], green = pixel[1], red = pixel[2];
    const int mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    L = (mx + mn) * 0.5 / 255.0;
    if (mx == mn) {
        H = 0;
        S = 0;
        return;
    }
    const double t = mx / 255.0, u = mn / 255.0, d = t - u;
    S = L < 0.5 ? d / (t + u) : d / (2 - t - u);
    double sextants;
    if (mx == red) sextants = (green - blue) / 255.0 / d;
    else if (mx == green) sextants = (blue - red) / 255.0 / d + 2;
    else sextants = (red - green) / 255.0 / d + 4;
    H = sextants / 6;
    if (H < 0) H += 1;
}

RGBQUAD HslToRgb(double H, double L, double S) {
    if (S < 1.0 / 8388608.0) {  // 2^-23
        const unsigned char v = ToByte(L);
        return RGBQUAD{v, v, v, 255};
    }
    const double m2 = L < 0.5 ? L * (1 + S) : L + S - L * S;
    const double m1 = 2 * L - m2;
    return RGBQUAD{ToByte(HueComponent(m1, m2, 6 * H - 2)), ToByte(HueComponent(m1, m2, 6 * H)),
                   ToByte(HueComponent(m1, m2, 6 * H + 2)), 255};
}

CKivPixelHueSaturation::CKivPixelHueSaturation(int hue, int saturation)
    : m_nHue(hue < 1 ? 0 : hue), m_nSaturation(saturation < 1 ? 0 : saturation) {}

void CKivPixelHueSaturation::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    double h, l, s;
    RgbToHsl(pixel, h, l, s);
    if (m_nHue != 100) h = m_nHue * h / 100;
    if (m_nSaturation != 100) s = m_nSaturation * s / 100;
    const RGBQUAD c = HslToRgb(h, l, s);
    pixel[0] = c.rgbBlue, pixel[1] = c.rgbGreen, pixel[2] = c.rgbRed;
}

CKivPixelColorTone::CKivPixelColorTone(RGBQUAD tone) {
    double h, l, s;
    RgbToHsl(&tone.rgbBlue, h, l, s);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD c = HslToRgb(h, i / 255.0, s);
        m_redTable[i] = i * c.rgbRed / 255;
        m_greenTable[i] = i * c.rgbGreen / 255;
        m_blueTable[i] = i * c.rgbBlue / 255;
    }
}

void CKivPixelColorTone::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    const int y = (11 * pixel[0] + 30 * pixel[2] + 59 * pixel[1]) / 100;
    pixel[0] = static_cast<unsigned char>(m_blueTable[y]);
    pixel[1] = static_cast<unsigned char>(m_greenTable[y]);
    pixel[2] = static_cast<unsigned char>(m_redTable[y]);
}

void CKivPixelHueSaturation::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    pixels::RowByPixels(*this, image, y, row, width);
}

const std::type_info& CKivPixelHueSaturation::RowPathOwner() const { return typeid(CKivPixelHueSaturation); }

void CKivPixelColorTone::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    pixels::RowByPixels(*this, image, y, row, width);
}

const std::type_info& CKivPixelColorTone::RowPathOwner() const { return typeid(CKivPixelColorTone); }

}  // namespace KivImageTransform
