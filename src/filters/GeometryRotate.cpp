// Quarter and half turns. Each keeps the old image in m_backup and re-creates the
// image at its new size; the row paths read the backup in cache-friendly runs.
#include <algorithm>
#include <cstring>

#include "KivImageTransform/FiltersGeometry.h"
#include "filters/PixelSize.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

namespace {

// Rows of a quarter-turned image gathered at once: short enough to stay in cache,
// long enough that each old row is read in runs of this many pixels.
constexpr int kBandRows = 32;

int PixelBytes(const CKivObjImage& image) { return image.ColorBits() / 8; }

// Re-creates `image` as width x height pixels of the backup's layout, carrying over the
// colour table of an 8-bit image.
void Recreate(CKivObjImage* image, const CKivObjImage& backup, int width, int height) {
    if (!blocks::CreateLike(*image, backup, width, height)) return;
    if (backup.ColorBits() == 8) image->CopyPalette(backup);
}

}  // namespace

bool CKivPixelRotate90::ValidateColorBits(const CKivObjImage* image) {
    return pixels::ByteAlignedDepth(image);
}

void CKivPixelRotate90::OnEnterProcess(CKivObjImage* image) {
    CKivPixelBackupProcess::OnEnterProcess(image);
    m_bandFirst = -1;
    m_bandRows = 0;
    if (!m_backup.IsValidImage()) return;  // no copy: the image stays as it is
    Recreate(image, m_backup, m_backup.Height(), m_backup.Width());
    m_band.assign(static_cast<std::size_t>(kBandRows) * image->GetPitch(), 0);
}

void CKivPixelRotate90::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    if (!m_backup.IsValidImage()) return;
    std::memcpy(pixel, m_backup.GetBits(y, m_backup.Height() - 1 - x), PixelBytes(*image));
}

void CKivPixelRotate90::GatherBand(int firstRow, int width, bool clockwise) {
    const int oldW = m_backup.Width(), oldH = m_backup.Height();
    m_bandFirst = firstRow;
    m_bandRows = std::min(kBandRows, oldW - firstRow);
    const int rows = m_bandRows;
    pixels::WithPixelSize(PixelBytes(m_backup), [&](auto n) {
        constexpr int N = n();
        const std::size_t bandStride = static_cast<std::size_t>(width) * N;
        if (m_band.size() < bandStride * kBandRows) m_band.resize(bandStride * kBandRows);
        for (int r = 0; r < oldH; ++r) {
            // New row firstRow + k, column x takes old row r: clockwise x = oldH - 1 - r
            // and old column firstRow + k; counter-clockwise x = r and old column
            // oldW - 1 - firstRow - k.
            const int x = clockwise ? oldH - 1 - r : r;
            unsigned char* d = m_band.data() + static_cast<std::size_t>(x) * N;
            if (clockwise) {
                const unsigned char* s = m_backup.GetBits(firstRow, r);
                for (int k = 0; k < rows; ++k, s += N, d += bandStride) std::memcpy(d, s, N);
            } else {
                const unsigned char* s = m_backup.GetBits(oldW - 1 - firstRow, r);
                for (int k = 0; k < rows; ++k, s -= N, d += bandStride) std::memcpy(d, s, N);
            }
        }
    });
}

void CKivPixelRotate90::CopyBandRow(int y, unsigned char* row, int width, bool clockwise) {
    if (!m_backup.IsValidImage()) return;
    if (y < m_bandFirst || y >= m_bandFirst + m_bandRows) GatherBand(y, width, clockwise);
    const std::size_t bytes = static_cast<std::size_t>(width) * PixelBytes(m_backup);
    std::memcpy(row, m_band.data() + static_cast<std::size_t>(y - m_bandFirst) * bytes, bytes);
}

void CKivPixelRotate90::ProcessRow(CKivObjImage*, int y, unsigned char* row, int width) {
    CopyBandRow(y, row, width, true);
}

const std::type_info& CKivPixelRotate90::RowPathOwner() const { return typeid(CKivPixelRotate90); }

void CKivPixelRotate270::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    if (!m_backup.IsValidImage()) return;
    std::memcpy(pixel, m_backup.GetBits(m_backup.Width() - 1 - y, x), PixelBytes(*image));
}

void CKivPixelRotate270::ProcessRow(CKivObjImage*, int y, unsigned char* row, int width) {
    CopyBandRow(y, row, width, false);
}

const std::type_info& CKivPixelRotate270::RowPathOwner() const { return typeid(CKivPixelRotate270); }

bool CKivPixelRotate180::ValidateColorBits(const CKivObjImage* image) {
    return pixels::ByteAlignedDepth(image);
}

void CKivPixelRotate180::OnEnterProcess(CKivObjImage* image) {
    CKivPixelBackupProcess::OnEnterProcess(image);
    if (!m_backup.IsValidImage()) return;
    Recreate(image, m_backup, m_backup.Width(), m_backup.Height());
}

void CKivPixelRotate180::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    if (!m_backup.IsValidImage()) return;
    const unsigned char* from = m_backup.GetBits(image->Width() - 1 - x, image->Height() - 1 - y);
    std::memcpy(pixel, from, PixelBytes(*image));
}

void CKivPixelRotate180::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    if (!m_backup.IsValidImage()) return;
    const unsigned char* from = m_backup.GetBits(image->Height() - 1 - y);
    pixels::WithPixelSize(PixelBytes(*image), [&](auto n) {
        constexpr int N = n();
        const unsigned char* s = from + static_cast<std::size_t>(width - 1) * N;
        for (int x = 0; x < width; ++x, row += N, s -= N) std::memcpy(row, s, N);
    });
}

const std::type_info& CKivPixelRotate180::RowPathOwner() const { return typeid(CKivPixelRotate180); }

}  // namespace KivImageTransform
