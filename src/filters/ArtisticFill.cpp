// Fills: one colour, a two-colour checkerboard and a tiled pattern image.
#include <algorithm>
#include <cstring>

#include "ArtisticRows.h"
#include "KivImageTransform/FiltersArtistic.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

CKivPixelFillColor::CKivPixelFillColor(RGBQUAD colour, int alpha) : m_colour(colour), m_nAlpha(alpha) {
    m_rowOwner = &typeid(CKivPixelFillColor);
    m_rowsAnyOrder = true;
}

void CKivPixelFillColor::__PrepareAlpha(const CKivObjImage* image) {
    // Exactly -1 leaves the pixels' own alpha alone; another negative value still counts as an
    // alpha and is clamped to 0, just as 300 becomes 255. The flag decides whether ProcessPixel
    // copies three bytes or four.
    m_bFillAlpha = m_nAlpha != -1 && image->ColorBits() == 32;
    m_colour.rgbReserved = m_bFillAlpha ? static_cast<BYTE>(std::clamp(m_nAlpha, 0, 255)) : 0;
}

bool CKivPixelFillColor::ValidateColorBits(const CKivObjImage* image) {
    if (!CKivSinglePixelProcessBase::ValidateColorBits(image)) return false;
    // Runs before the first pixel, since ProcessPixel reads the flag and the alpha byte set here.
    __PrepareAlpha(image);
    return true;
}

// The selection driver asks this instead, so the alpha is prepared here as well.
bool CKivPixelFillColor::ValidateColorBits_Selection(const CKivObjImage* image) {
    if (!CKivSinglePixelProcessBase::ValidateColorBits_Selection(image)) return false;
    __PrepareAlpha(image);
    return true;
}

void CKivPixelFillColor::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    std::memcpy(pixel, &m_colour, m_bFillAlpha ? 4 : 3);
}

KIV_ARTISTIC_ROW_PATH(CKivPixelFillColor)

CKivPixelFillGrid::CKivPixelFillGrid(RGBQUAD first, RGBQUAD second, int size)
    : m_first(first), m_second(second), m_nSize(size < 2 ? 1 : size) {
    m_rowOwner = &typeid(CKivPixelFillGrid);
    m_rowsAnyOrder = true;
}

void CKivPixelFillGrid::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    // Cells whose column and row numbers add up to an even value take the first colour. With size
    // 8, (10, 3) gives 1 + 0, the second colour, and (10, 9) gives 1 + 1, the first.
    const int k = x / m_nSize + y / m_nSize;
    std::memcpy(pixel, k % 2 == 0 ? &m_first : &m_second, 3);
}

KIV_ARTISTIC_ROW_PATH(CKivPixelFillGrid)

CKivPixelFillPattern::CKivPixelFillPattern(CKivObjImage* pattern, int opacity, bool texture)
    : m_pPattern(pattern), m_nOpacity(std::clamp(opacity, 0, 255)), m_bTexture(texture) {
    m_rowOwner = &typeid(CKivPixelFillPattern);
    m_rowsAnyOrder = true;
}

bool CKivPixelFillPattern::ValidateColorBits(const CKivObjImage* image) {
    // The pattern needs at least 24 bits because ProcessPixel reads three colour bytes from it.
    return image && image->IsValidImage() && image->ColorBits() == 32 && m_pPattern &&
           m_pPattern->IsValidImage() && m_pPattern->ColorBits() >= 24;
}

bool CKivPixelFillPattern::ValidateColorBits_Selection(const CKivObjImage* image) {
    return ValidateColorBits(image);
}

void CKivPixelFillPattern::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    // The remainders repeat the pattern from the image's origin, so a selection does not shift the
    // tiles.
    const unsigned char* p = m_pPattern->GetBits(x % m_pPattern->Width(), y % m_pPattern->Height());
    if (!m_bTexture) {
        blocks::CompositeOver(pixel, p[0], p[1], p[2], m_nOpacity);
        return;
    }
    // The pattern's brightness around a middle sum of 384 becomes an offset that is subtracted, so
    // dark spots lighten the pixel. At opacity 255 a sum of 0 gives -128 and a sum of 765 gives
    // 127; alpha is untouched.
    const int f = (p[0] + p[1] + p[2] - 384) * m_nOpacity / 765;
    for (int i = 0; i < 3; ++i) pixel[i] = static_cast<unsigned char>(std::clamp(pixel[i] - f, 0, 255));
}

KIV_ARTISTIC_ROW_PATH(CKivPixelFillPattern)

}  // namespace KivImageTransform
