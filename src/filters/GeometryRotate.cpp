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
constexpr int kBandRows = 64;
// Old rows read together while a band is gathered.
constexpr int kTileRows = 8;

// Bytes between band rows: one cache line more than a row, so that the rows of a band
// do not all fall into the same cache sets when the row length is a power of two.
std::size_t BandStride(int width, int pixelBytes) {
    return static_cast<std::size_t>(width) * pixelBytes + 64;
}

int PixelBytes(const CKivObjImage& image) { return image.ColorBits() / 8; }

// Keeps the image as it is now in `backup` and re-creates it as width x height pixels
// of the same layout, carrying over the colour table of an 8-bit image. An owned block
// moves into the backup instead of being copied, and the block the backup held from
// the run before is reused for the new image when it has the right size. False, with
// the image unchanged, when no backup could be made.
bool TakeBackupAndRecreate(CKivObjImage* image, CKivObjImage& backup, int width, int height) {
    CKivObjImage spare;
    spare.Transfer(backup);
    if (!blocks::TakeOver(*image, backup)) return false;
    if (!blocks::CreateLikeReusing(*image, spare, backup, width, height)) return true;
    if (backup.ColorBits() == 8) image->CopyPalette(backup);
    return true;
}

}  // namespace

bool CKivPixelRotate90::ValidateColorBits(const CKivObjImage* image) {
    return pixels::ByteAlignedDepth(image);
}

void CKivPixelRotate90::OnEnterProcess(CKivObjImage* image) {
    m_bandFirst = -1;
    m_bandRows = 0;
    if (!image || !TakeBackupAndRecreate(image, m_backup, image->Height(), image->Width())) return;
    m_band.assign(kBandRows * BandStride(image->Width(), PixelBytes(*image)), 0);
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
        const std::size_t bandStride = BandStride(width, N);
        if (m_band.size() < bandStride * kBandRows) m_band.resize(bandStride * kBandRows);
        // New row firstRow + k, column x takes old row r: clockwise x = oldH - 1 - r and
        // old column firstRow + k; counter-clockwise x = r and old column
        // oldW - 1 - firstRow - k. Old rows are taken kTileRows at a time, so that each
        // band row receives a contiguous run of pixels while the runs read from those
        // old rows stay in cache.
        const int firstCol = clockwise ? firstRow : oldW - 1 - firstRow;
        const int colStep = clockwise ? N : -N;
        for (int r0 = 0; r0 < oldH; r0 += kTileRows) {
            const int tile = std::min(kTileRows, oldH - r0);
            const unsigned char* src[kTileRows];
            for (int j = 0; j < tile; ++j) src[j] = m_backup.GetBits(firstCol, r0 + j);
            for (int k = 0; k < rows; ++k) {
                unsigned char* d = m_band.data() + k * bandStride;
                const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(k) * colStep;
                for (int j = 0; j < tile; ++j) {
                    const int x = clockwise ? oldH - 1 - (r0 + j) : r0 + j;
                    std::memcpy(d + static_cast<std::size_t>(x) * N, src[j] + offset, N);
                }
            }
        }
    });
}

void CKivPixelRotate90::CopyBandRow(int y, unsigned char* row, int width, bool clockwise) {
    if (!m_backup.IsValidImage()) return;
    if (y < m_bandFirst || y >= m_bandFirst + m_bandRows) GatherBand(y, width, clockwise);
    const int n = PixelBytes(m_backup);
    std::memcpy(row, m_band.data() + static_cast<std::size_t>(y - m_bandFirst) * BandStride(width, n),
                static_cast<std::size_t>(width) * n);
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
    if (image) TakeBackupAndRecreate(image, m_backup, image->Width(), image->Height());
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
