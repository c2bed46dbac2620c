// Quarter and half turns. Each keeps the old image in m_backup and re-creates the
// image at its new size; the row paths read the backup in cache-friendly runs.
#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "KivImageTransform/FiltersGeometry.h"
#include "filters/PixelSize.h"
#include "image/BlockOps.h"
#include "image/StreamCopy.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

// Rows of a quarter-turned image gathered at once: short enough to stay in the outer caches,
// long enough that each old row is read in runs of this many pixels.
constexpr int kBandRows = 128;
// Old rows read together while a band is gathered.
constexpr int kTileRows = 8;
// Old rows ahead of the ones being read whose runs are fetched into cache early.
constexpr int kPrefetchRows = 32;

// Bytes between band rows: one cache line more than a row, so that the rows of a band
// do not all fall into the same cache sets when the row length is a power of two.
std::size_t BandStride(int width, int pixelBytes) {
    return static_cast<std::size_t>(width) * pixelBytes + 64;
}

int PixelBytes(const CKivObjImage& image) { return image.ColorBits() / 8; }

// Where the old rows go in a band of a quarter-turned image. New row firstRow + k,
// column x takes old row r: clockwise x = oldH - 1 - r and old column firstCol + k;
// counter-clockwise x = r and old column firstCol - k.
struct BandGeometry {
    unsigned char* band;
    std::size_t stride;
    int oldH;
    int firstCol;
    bool clockwise;

    unsigned char* At(int k, int r, int pixelBytes) const {
        const int x = clockwise ? oldH - 1 - r : r;
        return band + k * stride + static_cast<std::size_t>(x) * pixelBytes;
    }
};

// Band rows k0 ... k1 - 1 from old rows r0 ... r1 - 1, pixel by pixel. Old rows are
// taken kTileRows at a time, so that each band row receives a contiguous run of pixels
// while the runs read from those old rows stay in cache.
template <int N>
void GatherPixels(const CKivObjImage& old, const BandGeometry& g, int r0, int r1, int k0, int k1) {
    const std::ptrdiff_t colStep = g.clockwise ? N : -N;
    for (int t = r0; t < r1; t += kTileRows) {
        const int tile = std::min(kTileRows, r1 - t);
        const unsigned char* src[kTileRows];
        for (int j = 0; j < tile; ++j) src[j] = old.GetBits(g.firstCol, t + j);
        for (int k = k0; k < k1; ++k) {
            const std::ptrdiff_t offset = k * colStep;
            for (int j = 0; j < tile; ++j) std::memcpy(g.At(k, t + j, N), src[j] + offset, N);
        }
    }
}

#if defined(__SSE2__)
// Band rows 0 ... cols - 1 from old rows 0 ... rows - 1 of 32-bit pixels (both counts
// multiples of 4), as transposed 4 x 4 blocks.
void GatherQuads(const CKivObjImage& old, const BandGeometry& g, int rows, int cols) {
    const int bytes = 4 * cols;
    const std::ptrdiff_t from = g.clockwise ? 0 : 4 - bytes;
    for (int r = 0; r < rows; r += 4) {
        const unsigned char* src[4];
        for (int j = 0; j < 4; ++j) src[j] = old.GetBits(g.firstCol, r + j);
        // The old rows are far apart: ask for the runs a few row groups ahead.
        if (r + kPrefetchRows + 4 <= rows) {
            for (int j = 0; j < 4; ++j) {
                const char* ahead =
                    reinterpret_cast<const char*>(old.GetBits(g.firstCol, r + kPrefetchRows + j)) + from;
                for (int b = 0; b < bytes; b += 64) _mm_prefetch(ahead + b, _MM_HINT_T0);
            }
        }
        for (int k = 0; k < cols; k += 4) {
            // Lane l of each load is band row k + l clockwise, k + 3 - l otherwise.
            const std::ptrdiff_t at = g.clockwise ? 4 * k : -4 * (k + 3);
            __m128i a[4];
            for (int j = 0; j < 4; ++j) a[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[j] + at));
            const __m128i t0 = _mm_unpacklo_epi32(a[0], a[1]), t1 = _mm_unpacklo_epi32(a[2], a[3]);
            const __m128i t2 = _mm_unpackhi_epi32(a[0], a[1]), t3 = _mm_unpackhi_epi32(a[2], a[3]);
            // Old rows r ... r + 3 of the column in lane l.
            const __m128i c[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                                  _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
            for (int l = 0; l < 4; ++l) {
                if (g.clockwise) {
                    // x falls as r rises: the four pixels go in reverse order.
                    const __m128i v = _mm_shuffle_epi32(c[l], _MM_SHUFFLE(0, 1, 2, 3));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(g.At(k + l, r + 3, 4)), v);
                } else {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(g.At(k + 3 - l, r, 4)), c[l]);
                }
            }
        }
    }
}
#endif

// Keeps the image as it is now in `backup` and re-creates it as width x height pixels
// of the same layout, carrying over the colour table of an 8-bit image. An owned block
// moves into the backup instead of being copied, and the block the backup held from
// the run before is reused for the new image when it has the right size. False, with
// the image as it was, when the backup or the new image could not be made.
bool TakeBackupAndRecreate(CKivObjImage* image, CKivObjImage& backup, int width, int height) {
    CKivObjImage spare;
    spare.Transfer(backup);
    if (!blocks::TakeOver(*image, backup)) return false;
    if (!blocks::CreateLikeReusing(*image, spare, backup, width, height)) {
        blocks::GiveBack(*image, backup);
        return false;
    }
    if (backup.ColorBits() == 8) image->CopyPalette(backup);
    return true;
}

}  // namespace

bool CKivPixelRotate90::ValidateColorBits(const CKivObjImage* image) {
    return pixels::ByteAlignedDepth(image);
}

void CKivPixelRotate90::OnEnterProcess(CKivObjImage* image) {
    for (Band& band : m_bands) band.first = -1, band.rows = 0;
    if (!image) return;
    // The band of rows of the turned image (as wide as this one is high) comes first, so
    // that running out of memory for it fails the run before the image is re-created.
    m_oldHeight = image->Height();
    m_pixelBytes = PixelBytes(*image);
    if (!ReserveRowSlots(1)) {
        m_bEnterFailed = true;
        return;
    }
    if (!TakeBackupAndRecreate(image, m_backup, image->Height(), image->Width())) m_bEnterFailed = true;
}

bool CKivPixelRotate90::ReserveRowSlots(int slots) {
    const std::size_t bytes = kBandRows * BandStride(m_oldHeight, m_pixelBytes);
    if (m_bands.size() < static_cast<std::size_t>(slots) &&
        !KivCommon::TryResize(m_bands, static_cast<std::size_t>(slots)))
        return false;
    for (int i = 0; i < slots; ++i) {
        Band& band = m_bands[static_cast<std::size_t>(i)];
        if (band.bytes.size() < bytes && !KivCommon::TryResize(band.bytes, bytes)) return false;
        band.first = -1, band.rows = 0;
    }
    return true;
}

void CKivPixelRotate90::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    if (!m_backup.IsValidImage()) return;
    std::memcpy(pixel, m_backup.GetBits(y, m_backup.Height() - 1 - x), PixelBytes(*image));
}

void CKivPixelRotate90::GatherBand(Band& target, int firstRow, int width, bool clockwise) {
    const int oldW = m_backup.Width(), oldH = m_backup.Height();
    target.first = firstRow;
    target.rows = std::min(kBandRows, oldW - firstRow);
    const int rows = target.rows;
    pixels::WithPixelSize(PixelBytes(m_backup), [&](auto n) {
        constexpr int N = n();
        const std::size_t bandStride = BandStride(width, N);
        const BandGeometry band{target.bytes.data(), bandStride, oldH,
                                clockwise ? firstRow : oldW - 1 - firstRow, clockwise};
        int quadRows = 0, quadCols = 0;
#if defined(__SSE2__)
        if constexpr (N == 4) {
            quadRows = oldH & ~3;
            quadCols = rows & ~3;
            GatherQuads(m_backup, band, quadRows, quadCols);
        }
#endif
        GatherPixels<N>(m_backup, band, 0, quadRows, quadCols, rows);
        GatherPixels<N>(m_backup, band, quadRows, oldH, 0, rows);
    });
}

void CKivPixelRotate90::CopyBandRow(int y, unsigned char* row, int width, int slot) {
    if (!m_backup.IsValidImage()) return;
    const int n = PixelBytes(m_backup);
    // A run sized the bands before its rows; a row asked for outside one that cannot
    // get its band is kept.
    if (m_bands.empty() && !KivCommon::TryResize(m_bands, 1)) return;
    if (static_cast<std::size_t>(slot) >= m_bands.size()) return;
    Band& band = m_bands[static_cast<std::size_t>(slot)];
    const std::size_t bytes = kBandRows * BandStride(width, n);
    if (band.bytes.size() < bytes && !KivCommon::TryResize(band.bytes, bytes)) return;
    // Bands start at multiples of their height, so rows asked for in either order (the
    // driver walks memory order, bottom row first) gather each band once.
    if (y < band.first || y >= band.first + band.rows)
        GatherBand(band, y - y % kBandRows, width, Clockwise());
    const bool streaming =
        static_cast<std::size_t>(m_backup.GetPitch()) * m_backup.Height() >= blocks::kStreamingBytes;
    blocks::CopyRow(row, band.bytes.data() + static_cast<std::size_t>(y - band.first) * BandStride(width, n),
                    static_cast<std::size_t>(width) * n, streaming);
}

void CKivPixelRotate90::ProcessRow(CKivObjImage*, int y, unsigned char* row, int width) {
    CopyBandRow(y, row, width, 0);
}

void CKivPixelRotate90::ProcessRowInSlot(CKivObjImage*, int y, unsigned char* row, int width, int slot) {
    CopyBandRow(y, row, width, slot);
}

void CKivPixelRotate270::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    if (!m_backup.IsValidImage()) return;
    std::memcpy(pixel, m_backup.GetBits(m_backup.Width() - 1 - y, x), PixelBytes(*image));
}

bool CKivPixelRotate180::ValidateColorBits(const CKivObjImage* image) {
    return pixels::ByteAlignedDepth(image);
}

void CKivPixelRotate180::OnEnterProcess(CKivObjImage* image) {
    if (image && !TakeBackupAndRecreate(image, m_backup, image->Width(), image->Height()))
        m_bEnterFailed = true;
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

}  // namespace KivImageTransform
