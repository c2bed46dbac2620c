// The lookup-table tone filters: brightness, contrast, gamma, invert, posterize and
// solarize. Each fills the 256-entry table of CKivPixelLUTRoutine and keeps its
// row path, since none of them changes ProcessPixel.
#include <algorithm>
#include <cmath>

#include "KivImageTransform/FiltersTone.h"

namespace KivImageTransform {

namespace {

int Clamp255(long long v) { return static_cast<int>(std::clamp(v, 0LL, 255LL)); }

// Nearest integer with halves away from zero, limited to 0 ... 255; NaN gives 0.
int NearClamp(double v) {
    if (std::isnan(v)) return 0;
    const double n = v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    return static_cast<int>(std::clamp(n, 0.0, 255.0));
}

// Nearest integer with halves away from zero, without limits.
double Near(double v) { return v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

}  // namespace

CKivPixelBrightness::CKivPixelBrightness(int percent, IMAGE_CHANNEL channels)
    : CKivPixelLUTRoutine(channels), m_nPercent(percent < 1 ? 0 : percent) {
    m_rowOwner = &typeid(CKivPixelBrightness);
    m_rowsAnyOrder = true;
}

int CKivPixelBrightness::InitLUTtable(int value) {
    return Clamp255(static_cast<long long>(m_nPercent) * value / 100);
}

CKivPixelContrast::CKivPixelContrast(int percent, IMAGE_CHANNEL channels)
    : CKivPixelLUTRoutine(channels), m_nPercent(percent < 1 ? 0 : percent) {
    m_rowOwner = &typeid(CKivPixelContrast);
    m_rowsAnyOrder = true;
}

int CKivPixelContrast::InitLUTtable(int value) {
    return Clamp255(static_cast<long long>(value - 128) * m_nPercent / 100 + 128);
}

CKivPixelGamma::CKivPixelGamma(double gamma, IMAGE_CHANNEL channels)
    : CKivPixelLUTRoutine(channels), m_dGamma(gamma) {
    m_rowOwner = &typeid(CKivPixelGamma);
    m_rowsAnyOrder = true;
}

int CKivPixelGamma::InitLUTtable(int value) {
    if (!(m_dGamma > 0)) return 0;  // infinite exponent: every level goes to 0
    const double p = 1.0 / m_dGamma;
    const double k = std::pow(255.0, p) / 255.0;
    if (std::isfinite(k)) return NearClamp(std::pow(static_cast<double>(value), p) / k);
    // 255^p overflows for tiny gammas: the same curve written as 255 * (i / 255)^p.
    return NearClamp(255.0 * std::pow(value / 255.0, p));
}

CKivPixelInvert::CKivPixelInvert(IMAGE_CHANNEL channels) : CKivPixelLUTRoutine(channels) {
    m_rowOwner = &typeid(CKivPixelInvert);
    m_rowsAnyOrder = true;
}

int CKivPixelInvert::InitLUTtable(int value) { return 255 - value; }

CKivPixelPosterize::CKivPixelPosterize(int levels, IMAGE_CHANNEL channels)
    : CKivPixelLUTRoutine(channels), m_nLevels(levels < 3 ? 2 : levels) {
    m_rowOwner = &typeid(CKivPixelPosterize);
    m_rowsAnyOrder = true;
}

int CKivPixelPosterize::InitLUTtable(int value) {
    const double s = 255.0 / (static_cast<double>(m_nLevels) - 1.0);
    return NearClamp(Near(value / s) * s);
}

CKivPixelSolarize::CKivPixelSolarize(int threshold, IMAGE_CHANNEL channels)
    : CKivPixelLUTRoutine(channels), m_nThreshold(std::clamp(threshold, 0, 255)) {
    m_rowOwner = &typeid(CKivPixelSolarize);
    m_rowsAnyOrder = true;
}

int CKivPixelSolarize::InitLUTtable(int value) { return value >= m_nThreshold ? 255 - value : value; }

}  // namespace KivImageTransform
