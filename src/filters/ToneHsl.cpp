// HSL conversions and the filters that work in HSL space: hue and saturation
// scaling and tinting by luminance.
#include <algorithm>
#include <cmath>

#include "KivImageTransform/FiltersTone.h"
#include "common/RowByPixels.h"
#include "common/NoThrow.h"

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
    if (h > 6)
        h -= 6;
    else if (h < 0)
        h += 6;
    if (h < 1) return m1 + (m2 - m1) * h;
    if (h < 3) return m2;
    if (h < 4) return m1 + (m2 - m1) * (4 - h);
    return m1;
}

// Lightness and saturation of a colour whose largest and smallest channels are mx and
// mn; d is (mx - mn) / 255 as the hue needs it.
void LightnessSaturation(int mx, int mn, double& L, double& S, double& d) {
    L = (mx + mn) * 0.5 / 255.0;
    const double t = mx / 255.0, u = mn / 255.0;
    d = t - u;
    if (mx == mn)
        S = 0;
    else
        S = L < 0.5 ? d / (t + u) : d / (2 - t - u);
}

// The weights m1 and m2 of the conversion back to RGB; false for a grey result.
bool HslWeights(double L, double S, double& m1, double& m2) {
    if (S < 1.0 / 8388608.0) return false;  // 2^-23
    m2 = L < 0.5 ? L * (1 + S) : L + S - L * S;
    m1 = 2 * L - m2;
    return true;
}

double ScaleByPercent(int percent, double v) { return percent * v / 100; }

}  // namespace

void RgbToHsl(const unsigned char* pixel, double& H, double& L, double& S) {
    const int blue = pixel[0], green = pixel[1], red = pixel[2];
    const int mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    double d;
    LightnessSaturation(mx, mn, L, S, d);
    if (mx == mn) {
        H = 0;
        return;
    }
    double sextants;
    if (mx == red)
        sextants = (green - blue) / 255.0 / d;
    else if (mx == green)
        sextants = (blue - red) / 255.0 / d + 2;
    else
        sextants = (red - green) / 255.0 / d + 4;
    H = sextants / 6;
    if (H < 0) H += 1;
}

RGBQUAD HslToRgb(double H, double L, double S) {
    double m1, m2;
    if (!HslWeights(L, S, m1, m2)) {
        const unsigned char v = ToByte(L);
        return RGBQUAD{v, v, v, 255};
    }
    return RGBQUAD{ToByte(HueComponent(m1, m2, 6 * H - 2)), ToByte(HueComponent(m1, m2, 6 * H)),
                   ToByte(HueComponent(m1, m2, 6 * H + 2)), 255};
}

CKivPixelHueSaturation::CKivPixelHueSaturation(int hue, int saturation)
    : m_nHue(hue < 1 ? 0 : hue), m_nSaturation(saturation < 1 ? 0 : saturation) {
    m_rowOwner = &typeid(CKivPixelHueSaturation);
    m_rowsAnyOrder = true;
}

void CKivPixelHueSaturation::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    double h, l, s;
    RgbToHsl(pixel, h, l, s);
    if (m_nHue != 100) h = ScaleByPercent(m_nHue, h);
    if (m_nSaturation != 100) s = ScaleByPercent(m_nSaturation, s);
    const RGBQUAD c = HslToRgb(h, l, s);
    pixel[0] = c.rgbBlue, pixel[1] = c.rgbGreen, pixel[2] = c.rgbRed;
}

CKivPixelColorTone::CKivPixelColorTone(RGBQUAD tone) {
    m_rowOwner = &typeid(CKivPixelColorTone);
    m_rowsAnyOrder = true;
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

namespace {

constexpr int kPairCount = 256 * 257 / 2;

// Index of the channel pair (largest mx, smallest mn) in the pair table.
inline int PairIndex(int mx, int mn) { return mx * (mx + 1) / 2 + mn; }

// v / 255.0 for every level and every difference of two levels, as the hue needs them.
struct LevelScales {
    double level[256];
    double diff[511];       // index difference + 255
    double lightness[511];  // (mx + mn) * 0.5 / 255 by mx + mn
};

const LevelScales& Scales() {
    static const LevelScales scales = [] {
        LevelScales s{};
        for (int v = 0; v < 256; ++v) s.level[v] = v / 255.0;
        for (int v = -255; v <= 255; ++v) s.diff[v + 255] = v / 255.0;
        for (int v = 0; v < 511; ++v) s.lightness[v] = v * 0.5 / 255.0;
        return s;
    }();
    return scales;
}

// HueComponent followed by ToByte, without branches: the region is chosen by index.
// The weights are finite, so the truncation fits a 64-bit integer.
inline unsigned char ComponentByte(double m1, double m2, double h) {
    static constexpr double kWrap[3] = {6.0, 0.0, -6.0};  // below 0, 0 ... 6, above 6
    h = h + kWrap[(h >= 0) + (h > 6)];
    const double regions[4] = {m1 + (m2 - m1) * h, m2, m1 + (m2 - m1) * (4 - h), m1};
    const double v = regions[(h >= 1) + (h >= 3) + (h >= 4)];
    const long long t = static_cast<long long>(v * 255.0);
    return static_cast<unsigned char>(t < 0 ? 0 : t > 255 ? 255 : t);
}

// The row path works in two passes over runs of pixels: the hues first (a chain of
// divisions per pixel, kept short so that the divisions of neighbouring pixels
// overlap), then the colours from the hues and the pair weights.
constexpr int kRun = 256;

struct HueRun {
    double hue6[kRun];  // 6 x the scaled hue
    double lightness[kRun];
    int pair[kRun];  // pair index, or -1: the same colour as the pixel before
};

void HuesOfRun(int hue, const unsigned char* p, int step, int n, unsigned& lastKey, HueRun& run) {
    static constexpr double kZeroOrOne[2] = {0.0, 1.0};
    static constexpr double kSextant[3] = {0.0, 2.0, 4.0};
    const LevelScales& scales = Scales();
    for (int i = 0; i < n; ++i, p += step) {
        const int b = p[0], g = p[1], r = p[2];
        const unsigned key = static_cast<unsigned>(b | g << 8 | r << 16);
        if (key == lastKey) {
            run.pair[i] = -1;
            continue;
        }
        lastKey = key;
        const int mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
        // The hue as RgbToHsl computes it; a grey pixel gets d = 1 so that its hue is
        // 0 instead of 0 / 0. The largest channel is tested red, green, blue in order.
        const double d = scales.level[mx] - scales.level[mn] + kZeroOrOne[mx == mn];
        const int notRed = mx != r, which = notRed + (notRed & (mx != g));
        const int diffs[3] = {g - b, b - r, r - g};
        double h = (scales.diff[diffs[which] + 255] / d + kSextant[which]) / 6;
        h = h + kZeroOrOne[h < 0];
        if (hue != 100) h = ScaleByPercent(hue, h);
        run.hue6[i] = 6 * h;
        run.pair[i] = PairIndex(mx, mn);
        run.lightness[i] = scales.lightness[mx + mn];
    }
}

// Pixels marked as repeats copy the pixel before, which is already written (also
// across runs, as runs are coloured in order).
void ColoursOfRun(const double* pairs, const HueRun& run, unsigned char* p, int step, int n) {
    for (int i = 0; i < n; ++i, p += step) {
        if (run.pair[i] < 0) {
            p[0] = p[-step], p[1] = p[1 - step], p[2] = p[2 - step];
            continue;
        }
        const double m2 = pairs[run.pair[i]], m1 = 2 * run.lightness[i] - m2, h6 = run.hue6[i];
        p[0] = ComponentByte(m1, m2, h6 - 2);
        p[1] = ComponentByte(m1, m2, h6);
        p[2] = ComponentByte(m1, m2, h6 + 2);
    }
}

}  // namespace

void CKivPixelHueSaturation::OnEnterProcess(CKivObjImage*) {
    // A grey result is stored as m2 = L, which makes m1 = 2L - m2 = L as well: every
    // region then gives L, as the grey rule does.
    // Without memory for the table the rows are mapped pixel by pixel, to the same bytes.
    if (!KivCommon::TryResize(m_pairs, kPairCount)) return;
    for (int mx = 0; mx < 256; ++mx) {
        for (int mn = 0; mn <= mx; ++mn) {
            double L, S, d, m1, m2;
            LightnessSaturation(mx, mn, L, S, d);
            if (m_nSaturation != 100) S = ScaleByPercent(m_nSaturation, S);
            if (!HslWeights(L, S, m1, m2)) m2 = L;
            m_pairs[PairIndex(mx, mn)] = m2;
        }
    }
    m_pairsSaturation = m_nSaturation;
}

void CKivPixelHueSaturation::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    if (m_pairs.size() != kPairCount || m_pairsSaturation != m_nSaturation) {
        KivCommon::RowByPixels(*this, image, y, row, width);  // not entered
        return;
    }
    const int step = image->ColorBits() / 8;
    HueRun run;
    unsigned lastKey = ~0u;  // no colour has this key
    for (int x0 = 0; x0 < width; x0 += kRun) {
        const int n = std::min(kRun, width - x0);
        unsigned char* p = row + static_cast<std::size_t>(x0) * step;
        HuesOfRun(m_nHue, p, step, n, lastKey, run);
        ColoursOfRun(m_pairs.data(), run, p, step, n);
    }
}

void CKivPixelColorTone::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    KivCommon::RowByPixels(*this, image, y, row, width);
}

}  // namespace KivImageTransform
