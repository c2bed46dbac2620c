// Effects that rebuild pixels from other positions of the untouched copy: mosaic
// blocks, splash scattering and the sector illusion.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>

#include "ArtisticRows.h"
#include "KivImageTransform/FiltersArtistic.h"
#include "KivImageTransform/Random.h"

namespace KivImageTransform {

// Sizes below 3 become 2, so the smallest block is 2 x 2 and the remainders by m_nSize never
// divide by zero.
CKivPixelMosaic::CKivPixelMosaic(int size) : m_nSize(size < 3 ? 2 : size) {
    m_rowOwner = &typeid(CKivPixelMosaic);
}

bool CKivPixelMosaic::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() == 32;
}

// Colours are weighted by alpha, so a fully transparent pixel adds nothing to them. Blue 200 at
// alpha 255 beside blue 100 at alpha 0 gives blue 51000 / 255 = 200 and alpha 127.
RGBQUAD CKivPixelMosaic::GetBlockAverage(int x, int y) const {
    // Blocks are cut off at the right and bottom edges. The sum is 64-bit because x plus a huge
    // m_nSize would overflow an int.
    const int right = static_cast<int>(std::min<long long>(m_backup.Width(), 0LL + x + m_nSize));
    const int bottom = static_cast<int>(std::min<long long>(m_backup.Height(), 0LL + y + m_nSize));
    double a = 0, sb = 0, sg = 0, sr = 0;
    long long n = 0;
    for (int j = y; j < bottom; ++j) {
        const unsigned char* p = m_backup.GetBits(x, j);
        for (int i = x; i < right; ++i, p += 4, ++n) {
            a += p[3];
            sb += p[0] * p[3];
            sg += p[1] * p[3];
            sr += p[2] * p[3];
        }
    }
    RGBQUAD out{};
    out.rgbReserved = n == 0 ? 255 : static_cast<BYTE>(a / static_cast<double>(n));
    // A block with no alpha at all keeps the zero colours of out instead of dividing by zero.
    if (a != 0) {
        out.rgbBlue = static_cast<BYTE>(sb / a);
        out.rgbGreen = static_cast<BYTE>(sg / a);
        out.rgbRed = static_cast<BYTE>(sr / a);
    }
    return out;
}

void CKivPixelMosaic::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    const int dx = x % m_nSize, dy = y % m_nSize;
    if (dx == 0 && dy == 0) {
        const RGBQUAD c = GetBlockAverage(x, y);
        pixel[0] = c.rgbBlue, pixel[1] = c.rgbGreen, pixel[2] = c.rgbRed, pixel[3] = c.rgbReserved;
        return;
    }
    // The block's top-left pixel has already been processed in this run.
    std::memcpy(pixel, image->GetBits(x - dx, y - dy), 4);
}

// The same bytes as ProcessPixel, with the block's top row located once per row.
void CKivPixelMosaic::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    const int dy = y % m_nSize;
    // With dy 0 this is line y itself, whose block starts were written earlier in the loop; other
    // lines need the block's top line finished first.
    const unsigned char* top = image->GetBits(y - dy);
    for (int x = 0; x < width; ++x, row += 4) {
        const int dx = x % m_nSize;
        if (dx == 0 && dy == 0) {
            CKivPixelMosaic::ProcessPixel(image, x, y, row);
        } else {
            std::memcpy(row, top + std::ptrdiff_t{x - dx} * 4, 4);
        }
    }
}

CKivPixelSplash::CKivPixelSplash(int radius) : m_nRadius(radius < 4 ? 3 : radius) {
    m_rowOwner = &typeid(CKivPixelSplash);
    KivSrand(static_cast<unsigned>(std::time(nullptr)));
}

void CKivPixelSplash::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    const int r = m_nRadius;
    // For radius 3 the shift is -1 to 1; an even radius reaches one further to the negative side,
    // as 4 gives -2 to 1.
    const int dx = KivRand() % r - r / 2;
    const int dy = KivRand() % r - r / 2;
    const int sx = std::clamp(x + dx, 0, m_backup.Width() - 1);
    const int sy = std::clamp(y + dy, 0, m_backup.Height() - 1);
    std::memcpy(pixel, m_backup.GetBits(sx, sy), image->ColorBits() / 8);
}

KIV_ARTISTIC_ROW_PATH(CKivPixelSplash)

// No sectors would divide by zero; that count becomes one sector. A negative count
// gives the sectors of its magnitude and is kept.
CKivPixelIllusion::CKivPixelIllusion(int divisions) : m_nDivisions(divisions == 0 ? 1 : divisions) {
    m_rowOwner = &typeid(CKivPixelIllusion);
    // Rows may run in any order because source pixels come from m_backup and no random numbers are
    // drawn.
    m_rowsAnyOrder = true;
}

void CKivPixelIllusion::OnEnterProcess(CKivObjImage* image) {
    CKivPixelBackupProcess::OnEnterProcess(image);
    const double w = image->Width(), h = image->Height();
    // An image of 300 x 400 has half diagonal 250 and offset 125.
    m_fHalfDiagonal = std::sqrt(w * w + h * h) * 0.5;
    m_nOffset = static_cast<int>(m_fHalfDiagonal * 0.5);
}

void CKivPixelIllusion::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    const double d = m_fHalfDiagonal;
    const double nx = (x - image->Width() * 0.5) / d;
    const double ny = (y - image->Height() * 0.5) / d;
    const double s = std::numbers::pi / m_nDivisions;
    // Snaps the pixel's angle to the middle of its sector, s being half a sector. With 4
    // divisions, 100 degrees lies in the sector from 90 to 180 and becomes 135.
    const double theta = std::floor(std::atan2(ny, nx) * 0.5 / s) * 2 * s + s;
    const double r = std::sqrt(nx * nx + ny * ny);
    const int sx = std::clamp(static_cast<int>(x - std::cos(theta) * m_nOffset), 0, m_backup.Width() - 1);
    const int sy = std::clamp(static_cast<int>(y - std::sin(theta) * m_nOffset), 0, m_backup.Height() - 1);
    const unsigned char* src = m_backup.GetBits(sx, sy);
    const int bytes = image->ColorBits() / 8;
    for (int i = 0; i < bytes; ++i) {
        // The blend weight r grows from 0 at the centre, where the pixel is kept, to 1 at the
        // top-left corner, where the shifted pixel replaces it.
        const int v = pixel[i] + static_cast<int>((src[i] - pixel[i]) * r);
        pixel[i] = static_cast<unsigned char>(std::clamp(v, 0, 255));
    }
}

KIV_ARTISTIC_ROW_PATH(CKivPixelIllusion)

}  // namespace KivImageTransform
