// Bump-map lighting: the normals of an 8-bit height map shade the image.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ArtisticRows.h"
#include "KivImageTransform/FiltersArtistic.h"

namespace KivImageTransform {

// A depth of 0 would divide by zero in the normal's height; it becomes 1. Other
// depths, negative ones included, are kept.
CKivPixelBumpMap::CKivPixelBumpMap(const CKivObjImage* bump, int azimuth, int elevation, int depth,
                                   int flatLight)
    : m_pBump(bump), m_nDepth(depth == 0 ? 1 : depth) {
    m_rowOwner = &typeid(CKivPixelBumpMap);
    m_rowsAnyOrder = true;
    const double az = azimuth * std::numbers::pi / 180.0;
    const double el = elevation * std::numbers::pi / 180.0;
    m_fLx = std::cos(az) * std::cos(el);
    m_fLy = std::sin(az) * std::cos(el);
    m_fLz = flatLight != 0 ? 1.0 : std::sin(el);
}

namespace {

bool IsHeightMap(const CKivObjImage* bump) { return bump && bump->IsValidImage() && bump->ColorBits() == 8; }

}  // namespace

bool CKivPixelBumpMap::ValidateColorBits(const CKivObjImage* image) {
    return CKivSinglePixelProcessBase::ValidateColorBits(image) && IsHeightMap(m_pBump);
}

bool CKivPixelBumpMap::ValidateColorBits_Selection(const CKivObjImage* image) {
    return CKivSinglePixelProcessBase::ValidateColorBits_Selection(image) && IsHeightMap(m_pBump);
}

void CKivPixelBumpMap::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    // Positions outside the height map read its nearest border pixel; they are summed
    // in 64 bits, so no depth overflows them.
    const int w = m_pBump->Width(), h = m_pBump->Height();
    const auto height = [&](int dx, int dy) -> double {
        const long long bx = std::clamp(0LL + x + m_nDepth + dx, 0LL, w - 1LL);
        const long long by = std::clamp(0LL + y + m_nDepth + dy, 0LL, h - 1LL);
        return *m_pBump->GetBits(static_cast<int>(bx), static_cast<int>(by));
    };
    double nx = height(-1, -1) + height(-1, 0) + height(-1, 1) - height(1, -1) - height(1, 0) - height(1, 1);
    double ny = height(-1, 1) + height(0, 1) + height(1, 1) - height(-1, -1) - height(0, -1) - height(1, -1);
    double nz = 1530 / m_nDepth;  // NOLINT(bugprone-integer-division): the integer quotient is the rule
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len != 0) nx /= len, ny /= len, nz /= len;
    const double shade = m_fLx * nx + m_fLy * ny + m_fLz * nz;
    for (int i = 0; i < 3; ++i) {
        const double v = std::floor(pixel[i] * shade + 0.5);
        pixel[i] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
    }
}

KIV_ARTISTIC_ROW_PATH(CKivPixelBumpMap)

}  // namespace KivImageTransform
