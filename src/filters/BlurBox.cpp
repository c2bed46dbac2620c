// Box blur with column sums: each output row slides a window over per-column sums
// that are themselves slid down one row at a time, so the cost per pixel does not
// depend on the box size. The integer sums equal the full window sums exactly.
#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "KivImageTransform/FiltersBlur.h"
#include "filters/BlurSupport.h"
#include "filters/ExactDivide.h"
#include "filters/NeighbourCopies.h"
#include "common/NoThrow.h"
#include "common/WorkPool.h"

namespace KivImageTransform {

namespace {
// Largest box whose alpha-weighted window sums fit a 32-bit int (n^2 * 255 * 255).
constexpr int kLargestIntBox = 181;
}  // namespace

CKivPixelBlurBox::CKivPixelBlurBox(int size, bool replicateEdges)
    : m_size(std::max(size, 2)), m_bReplicateEdges(replicateEdges) {}

void CKivPixelBlurBox::OnEnterProcess(CKivObjImage* image) {
    if (image) m_bEnterFailed = !filters::MakeWidenedCopy(m_backup, *image, m_size / 2, m_bReplicateEdges);
}

// Inline: used only in this file, and called for every column of every row.
inline void CKivPixelBlurBox::in_UpdateSum(int& red, int& green, int& blue, int& alpha,
                                           const unsigned char* entering, const unsigned char* leaving) {
    int s[4] = {blue, green, red, alpha};
    filters::SlideWeighted(s, entering, leaving, m_bRunAlpha);
    blue = s[0];
    green = s[1];
    red = s[2];
    alpha = s[3];
}

inline void CKivPixelBlurBox::in_SetPixel(int red, int green, int blue, int alpha, unsigned char* pixel) {
    const int s[4] = {blue, green, red, alpha};
    filters::WriteWeighted(s, m_runArea, m_bRunAlpha, pixel);
}

// Bands of rows on several threads start their own column sums from the copy, so each
// band repeats the sums of one box height: the image is split only into bands at least
// four boxes tall, one per thread.
template <typename Sum>
int CKivPixelBlurBox::BlurRows(CKivObjImage* image, CKivCommonProgress* progress) {
    const int width = image->Width(), height = image->Height();
    const auto room = 4 * static_cast<std::size_t>(width + m_size - 1);
    const int threads = std::min(KivCommon::ThreadsFor(static_cast<long long>(width) * height),
                                 std::max(1, height / (4 * m_size)));
    std::vector<Sum> columns(room * static_cast<std::size_t>(threads), 0);
    if (threads == 1) return BlurBand<Sum>(image, 0, height, columns.data(), progress);
    return KivCommon::RunBands(
               height, threads,
               [&](int first, int last, int slot) {
                   BlurBand<Sum>(image, first, last, columns.data() + room * static_cast<std::size_t>(slot),
                                 nullptr);
               },
               [&](int done) { return !ReportRowProgress(progress, done, height); }, 1)
               ? 1
               : 0;
}

template <typename Sum>
int CKivPixelBlurBox::BlurBand(CKivObjImage* image, int first, int last, Sum* column,
                               CKivCommonProgress* progress) {
    const int n = m_size, width = image->Width(), height = image->Height();
    const int bpp = image->ColorBits() / 8;
    const bool alpha = m_bRunAlpha;
    const long long area = static_cast<long long>(n) * n;
    const int columns = width + n - 1;
    // Sums of the n copy rows i ... i + n - 1 for every copy column, 4 per column.
    std::fill(column, column + 4 * static_cast<std::size_t>(columns), Sum{0});
    for (int k = first; k < first + n; ++k) {
        const unsigned char* p = m_backup.GetBits(k);
        for (int j = 0; j < columns; ++j, p += bpp) filters::AddWeighted(&column[4 * j], p, alpha);
    }
    // A window of opaque pixels only (every one of them in a 24-bit image) has the
    // alpha sum 255 n^2: its colours are divided by that constant, and a 32-bit alpha
    // by n^2, with exact reciprocals.
    const long long full = 255 * area;
    const filters::ExactDivider byFull(full < (1LL << 31) ? static_cast<int>(full) : 1);
    const filters::ExactDivider byArea(area < (1LL << 31) ? static_cast<int>(area) : 1);
    auto quotient = [](Sum v, const filters::ExactDivider& d) {
        return static_cast<unsigned char>((static_cast<std::uint64_t>(v) * d.Multiplier()) >> d.Shift());
    };
    for (int i = first; i < last; ++i) {
        Sum window[4] = {0, 0, 0, 0};
        for (int j = 0; j < n; ++j) {
            for (int c = 0; c < 4; ++c) window[c] += column[4 * j + c];
        }
        unsigned char* out = image->GetBits(i);
        for (int x = 0;; ++x, out += bpp) {
            if constexpr (std::is_same_v<Sum, int>) {
                if (window[3] == full) {
                    // Sums of bytes times weights: never negative, below 2^31.
                    out[0] = quotient(window[0], byFull);
                    out[1] = quotient(window[1], byFull);
                    out[2] = quotient(window[2], byFull);
                    if (alpha) out[3] = quotient(window[3], byArea);
                } else {
                    in_SetPixel(window[2], window[1], window[0], window[3], out);
                }
            } else {
                filters::WriteWeighted(window, area, alpha, out);
            }
            if (x + 1 == width) break;
            const Sum* in = &column[4 * (x + n)];
            const Sum* gone = &column[4 * x];
            for (int c = 0; c < 4; ++c) window[c] += in[c] - gone[c];
        }
        if (i + 1 < last) {
            const unsigned char* entering = m_backup.GetBits(i + n);
            const unsigned char* leaving = m_backup.GetBits(i);
            for (int j = 0; j < columns; ++j, entering += bpp, leaving += bpp) {
                Sum* s = &column[4 * j];
                if constexpr (std::is_same_v<Sum, int>) {
                    in_UpdateSum(s[2], s[1], s[0], s[3], entering, leaving);
                } else {
                    filters::SlideWeighted(s, entering, leaving, alpha);
                }
            }
        }
        if (ReportRowProgress(progress, i + 1, height)) return 0;
    }
    return 1;
}

int CKivPixelBlurBox::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    const int m = m_size / 2;
    if (!image || !image->IsValidImage() || !m_backup.IsValidImage() ||
        m_backup.Width() != image->Width() + 2 * m || m_backup.Height() != image->Height() + 2 * m) {
        return 0;
    }
    m_bRunAlpha = image->ColorBits() == 32;
    // Without memory for the column sums, taken before any row is written, the run fails.
    return KivCommon::NoThrow(0, [&] {
        if (m_size <= kLargestIntBox) {
            m_runArea = m_size * m_size;
            return BlurRows<int>(image, progress);
        }
        return BlurRows<long long>(image, progress);
    });
}

}  // namespace KivImageTransform
