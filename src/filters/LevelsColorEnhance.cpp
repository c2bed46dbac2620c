// Colour enhancement by value stretch and colour balance by tone region.
#include <algorithm>
#include <cmath>

#include "KivImageTransform/FiltersStatistics.h"
#include "KivImageTransform/FiltersTone.h"

namespace KivImageTransform {

namespace {

// Two colour filters share this byte conversion. The enhancer first scans the whole image for the
// range of v, then stretches each pixel's v over that range, so the scan must precede the pixel
// calls. The balance filter does its curve work once in the constructor, leaving a table lookup
// per channel and an optional lightness correction for each pixel.
unsigned char UnitToByte(double v) {
    return static_cast<unsigned char>(std::clamp(static_cast<int>(v * 255), 0, 255));
}

}  // namespace

void CKivPixelAutoColorEnhance::RgbToHsv(int blue, int green, int red, double& h, double& s, double& v) {
    const int mx = std::max({blue, green, red}), mn = std::min({blue, green, red});
    v = mx / 255.0;
    // Greys leave here, which also keeps black from dividing by zero below.
    if (mx == mn) {
        s = h = 0;
        return;
    }
    s = double(mx - mn) / mx;
    const double d = (mx - mn) / 255.0;
    double sextants;
    if (red == mx)
        sextants = (green - blue) / 255.0 / d;
    else if (green == mx)
        sextants = (blue - red) / 255.0 / d + 2;
    else
        sextants = (red - green) / 255.0 / d + 4;
    h = sextants / 6;
    // Red as the maximum with blue above green gives a negative hue: red 200, green 0, blue 100
    // yields -0.5 sextants, which wraps to about 0.917.
    if (h < 0)
        h += 1;
    else if (h > 1)
        h -= 1;
}

RGBQUAD CKivPixelAutoColorEnhance::HsvToRgb(double h, double s, double v) {
    double r = 0, g = 0, b = 0;
    if (s < 1.0 / 8388608.0) {
        r = g = b = v;
    } else {
        // Hue 1 is the same as hue 0; without the wrap it would select sector 6 and come out
        // black.
        const double h6 = h == 1 ? 0.0 : 6 * h;
        const int i = static_cast<int>(h6);
        const double f = h6 - i;
        // Within a sector one channel holds v, one holds the low value p, and the third moves
        // along q (falling) or t (rising).
        const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (i) {
            case 0:
                r = v;
                g = t;
                b = p;
                break;
            case 1:
                r = q;
                g = v;
                b = p;
                break;
            case 2:
                r = p;
                g = v;
                b = t;
                break;
            case 3:
                r = p;
                g = q;
                b = v;
                break;
            case 4:
                r = t;
                g = p;
                b = v;
                break;
            case 5:
                r = v;
                g = p;
                b = q;
                break;
            default:
                break;
        }
    }
    return RGBQUAD{UnitToByte(b), UnitToByte(g), UnitToByte(r), 0};
}

// Inverts the pixel and takes out the part common to all three channels, k, which is 255 minus the
// brightest channel. What remains is each channel's distance below the brightest, so v measures
// the colour spread and is 0 for greys. Blue 50, green 100, red 200 gives k = 55, remainders 150,
// 100, 0 and v = 150 / 255.
void CKivPixelAutoColorEnhance::ChromaticPart(const unsigned char* pixel, int& k, double& h, double& s,
                                              double& v) {
    k = std::min({255 - pixel[0], 255 - pixel[1], 255 - pixel[2]});
    RgbToHsv(255 - pixel[0] - k, 255 - pixel[1] - k, 255 - pixel[2] - k, h, s, v);
}

void CKivPixelAutoColorEnhance::OnEnterProcess(CKivObjImage* image) {
    // Starting from the opposite ends of the 0 to 1 range lets the first pixel set both limits.
    m_vMax = 0;
    m_vMin = 1.0;
    if (!image || !image->IsValidImage()) return;
    const int width = image->Width(), step = image->ColorBits() / 8;
    for (int y = 0; y < image->Height(); ++y) {
        const unsigned char* p = image->GetBits(y);
        for (int x = 0; x < width; ++x, p += step) {
            int k;
            double h, s, v;
            ChromaticPart(p, k, h, s, v);
            m_vMax = std::max(m_vMax, v);
            m_vMin = std::min(m_vMin, v);
        }
    }
}

void CKivPixelAutoColorEnhance::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    int k;
    double h, s, v;
    ChromaticPart(pixel, k, h, s, v);
    // An image with a single spread value keeps it, since the stretch would divide by zero.
    if (m_vMax != m_vMin) v = (v - m_vMin) / (m_vMax - m_vMin);
    const RGBQUAD c = HsvToRgb(h, s, v);
    const int parts[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
    for (int i = 0; i < 3; ++i) {
        // Adds k back and undoes the inversion, stopping at 0. The brightest channel keeps its
        // value while the others drop: with limits 0 and 200 / 255, the pixel 50, 100, 200 becomes
        // 9, 73, 200.
        pixel[i] = static_cast<unsigned char>(parts[i] + k < 256 ? 255 - (parts[i] + k) : 0);
    }
}

namespace {

// Climbs from 0.075 at 0 to about 1.016 at 255, steeply at first.
double HighCurve(double i) { return 1.075 - 1 / (i * 0.0625 + 1); }
// A parabola that is 0 at levels 0 and 254 and peaks at 0.667 at 127.
double MidCurve(double i) {
    const double t = (i - 127) / 127;
    return 0.667 * (1 - t * t);
}

// Transfer curve of a tone region for a level n and the sign of the amount.
double RegionCurve(int region, int n, int amount) {
    switch (region) {
        case TONE_SHADOWS:
            // Raising shadows leaves black at 0, while lowering them uses the mirrored curve,
            // which is strongest at black.
            return amount > 0 ? MidCurve(n) : HighCurve(255 - n);
        case TONE_MIDTONES:
            return MidCurve(n);
        default:
            return amount > 0 ? HighCurve(n) : MidCurve(n);
    }
}

void BuildBalanceTable(unsigned char* table, const int* amounts) {
    for (int i = 0; i < 256; ++i) {
        int n = i;
        // The regions are chained, each reading the level the previous one produced. A zero amount
        // changes nothing; a midtone amount of 30 moves level 127 by 20 to 147.
        for (int region = 0; region < 3; ++region) {
            // In doubles: a large amount times the curve does not fit an int, and is
            // limited the same way.
            const double moved = n + std::trunc(RegionCurve(region, n, amounts[region]) * amounts[region]);
            n = static_cast<int>(std::clamp(moved, 0.0, 255.0));
        }
        table[i] = static_cast<unsigned char>(n);
    }
}

}  // namespace

CKivPixelColorBalance::CKivPixelColorBalance(bool preserveLuminosity, TONE_REGION region, int cyanRed,
                                             int magentaGreen, int yellowBlue)
    : m_bPreserveLuminosity(preserveLuminosity) {
    // Regions left at zero contribute nothing, so each table reflects one region's amount, or is
    // the identity if none was set.
    int red[3] = {}, green[3] = {}, blue[3] = {};
    // A region outside the three tone regions adjusts nothing.
    if (region >= TONE_SHADOWS && region <= TONE_HIGHLIGHTS) {
        red[region] = cyanRed;
        green[region] = magentaGreen;
        blue[region] = yellowBlue;
    }
    BuildBalanceTable(m_tableRed, red);
    BuildBalanceTable(m_tableGreen, green);
    BuildBalanceTable(m_tableBlue, blue);
}

void CKivPixelColorBalance::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    // The original channels are needed again for the lightness after the pixel has been
    // overwritten.
    const unsigned char before[3] = {pixel[0], pixel[1], pixel[2]};
    pixel[0] = m_tableBlue[before[0]];
    pixel[1] = m_tableGreen[before[1]];
    pixel[2] = m_tableRed[before[2]];
    if (!m_bPreserveLuminosity) return;
    double h, l, s;
    RgbToHsl(pixel, h, l, s);
    // Hue and saturation come from the balanced colour, but lightness is the mean of the
    // original's largest and smallest channels: 50, 100, 200 gives 125 / 255.
    l = (std::max({before[0], before[1], before[2]}) + std::min({before[0], before[1], before[2]})) * 0.5 /
        255;
    const RGBQUAD c = HslToRgb(h, l, s);
    pixel[0] = c.rgbBlue;
    pixel[1] = c.rgbGreen;
    pixel[2] = c.rgbRed;
}

}  // namespace KivImageTransform
