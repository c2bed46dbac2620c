// Distortions that shift or repeat whole pixels: ribbon and small tiles.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "filters/DistortRow.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

// Ribbon.

CKivPixelRibbon::CKivPixelRibbon(int percent, int frequency)
    : m_percent(std::clamp(percent, 0, 100)), m_frequency(std::max(frequency, 0)) {
    m_rowOwner = &typeid(CKivPixelRibbon);
    m_rowsAnyOrder = true;
}

void CKivPixelRibbon::OnEnterProcess(CKivObjImage* image) {
    CKivPixelBilinearDistord::OnEnterProcess(image);
    // Emptied first, so after an early return below calc_undistorted_coord finds no column and
    // rejects every pixel.
    m_columns.clear();
    if (!image || !image->IsValidImage() || m_bEnterFailed) return;
    const int w = image->Width();
    const long long h = image->Height();
    // The column table comes before the image is cleared: without it the run fails and
    // keeps the image.
    if (!KivCommon::TryResize(m_columns, static_cast<std::size_t>(w))) {
        m_bEnterFailed = true;
        return;
    }
    std::memset(image->GetMemStart(), 0,
                static_cast<std::size_t>(image->GetPitch()) * static_cast<std::size_t>(h));
    // At 100 percent the amplitude is three quarters of the height; height 200 at 50 percent gives
    // 750000 / 100 / 100 = 75.
    m_amplitude = static_cast<int>(((h * m_percent * 75) / 100) / 100);
    // The angle grows by frequency * pi / 10 over the width, so frequency 20 makes one whole
    // cosine wave.
    const double rate = m_frequency * std::numbers::pi / w / 10;
    for (int i = 0; i < w; ++i) {
        m_columns[i] = distort::RoundAway((1 - std::cos(rate * i)) * m_amplitude * 0.5);
    }
}

bool CKivPixelRibbon::calc_undistorted_coord(int x, int y, double& sx, double& sy) const {
    if (x < 0 || static_cast<std::size_t>(x) >= m_columns.size()) return false;
    const int row = m_amplitude + y - m_columns[static_cast<std::size_t>(x)];
    sx = x;
    sy = row;
    // Rejects a y smaller than the column's shift and rows past the source's end. With height 200
    // and amplitude 75, an unshifted column maps y = 0 to row 75 and y = 124 to row 199; y = 125
    // is rejected.
    return row >= m_amplitude && row <= m_backup.Height() - 1;
}

void CKivPixelRibbon::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    distort::DistortRow(*this, image, y, row, width);
}

// Small tiles.

CKivPixelSmallTile::CKivPixelSmallTile(int columns, int rows)
    : m_columns(std::max(columns, 1)), m_rows(std::max(rows, 1)) {
    m_rowOwner = &typeid(CKivPixelSmallTile);
    m_rowsAnyOrder = true;
}

bool CKivPixelSmallTile::calc_undistorted_coord(int x, int y, double& sx, double& sy) const {
    const long long w = m_backup.Width(), h = m_backup.Height();
    if (w <= 0 || h <= 0) return false;
    // Stepping m_columns source pixels per target pixel and wrapping at the width repeats the
    // picture: width 100 with 3 columns maps x = 33 to 99 and x = 34 to 2.
    sx = static_cast<double>((static_cast<long long>(x) * m_columns) % w);
    sy = static_cast<double>((static_cast<long long>(y) * m_rows) % h);
    return true;
}

void CKivPixelSmallTile::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    distort::DistortRow(*this, image, y, row, width);
}

}  // namespace KivImageTransform
