// Median filter: each pixel takes the colour of the window cell of median grey.
#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#include "KivImageTransform/FiltersConvolve.h"
#include "filters/NeighbourCopies.h"
#include "filters/SlidingWindow.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

inline void SortPair(int& a, int& b) {
    const int lo = a < b ? a : b;
    b = a < b ? b : a;
    a = lo;
}

// Median of nine keys by a selection network.
int MedianOfNine(int* p) {
    SortPair(p[1], p[2]);
    SortPair(p[4], p[5]);
    SortPair(p[7], p[8]);
    SortPair(p[0], p[1]);
    SortPair(p[3], p[4]);
    SortPair(p[6], p[7]);
    SortPair(p[1], p[2]);
    SortPair(p[4], p[5]);
    SortPair(p[7], p[8]);
    SortPair(p[0], p[3]);
    SortPair(p[5], p[8]);
    SortPair(p[4], p[7]);
    SortPair(p[3], p[6]);
    SortPair(p[1], p[4]);
    SortPair(p[2], p[5]);
    SortPair(p[4], p[7]);
    SortPair(p[4], p[2]);
    SortPair(p[6], p[4]);
    SortPair(p[4], p[2]);
    return p[4];
}

// 3 x 3 windows of `count` pixels from column x0. Keys are grey * 16 + cell so that
// equal greys are ordered by cell; the cell of the median key gives the colour.
void MedianSpan3(const CKivObjImage& grey, const CKivObjImage& colour, int x0, int y, unsigned char* out,
                 int outStep, int count) {
    const unsigned char* g[3] = {grey.GetBits(y), grey.GetBits(y + 1), grey.GetBits(y + 2)};
    const unsigned char* c[3] = {colour.GetBits(y), colour.GetBits(y + 1), colour.GetBits(y + 2)};
    const int bpp = colour.ColorBits() / 8;
    for (int x = x0; x < x0 + count; ++x, out += outStep) {
        int keys[9];
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) keys[3 * j + i] = g[j][x + i] * 16 + 3 * j + i;
        }
        const int cell = MedianOfNine(keys) & 15;
        const unsigned char* src = c[cell / 3] + (x + cell % 3) * bpp;
        out[0] = src[0];
        out[1] = src[1];
        out[2] = src[2];
    }
}

// Grey-level counts of an n x n window with the median level kept up to date: `level`
// is the grey of sorted entry `target` and `below` counts the cells darker than it.
class MedianHistogram {
public:
    explicit MedianHistogram(std::size_t target) : m_target(target) {}
    void Add(unsigned char v) {
        ++m_counts[v];
        m_below += v < m_level;
    }
    void Remove(unsigned char v) {
        --m_counts[v];
        m_below -= v < m_level;
    }
    // Moves the level until below <= target < below + counts[level].
    void Settle() {
        while (m_below > m_target) m_below -= m_counts[--m_level];
        while (m_below + m_counts[m_level] <= m_target) m_below += m_counts[m_level++];
    }
    unsigned char Level() const { return static_cast<unsigned char>(m_level); }
    // Rank of the target entry among the cells of the median level.
    std::size_t RankInLevel() const { return m_target - m_below; }

private:
    std::size_t m_counts[256] = {};
    std::size_t m_below = 0;
    std::size_t m_target;
    int m_level = 0;
};

// n x n windows of a whole row, sliding one column at a time. Sorting a window by grey
// with equal greys kept in row-major order puts at entry n * n / 2 the k-th cell of the
// median level, k = n * n / 2 minus the cells darker than it; that cell gives the colour.
void MedianSpanSliding(const CKivObjImage& grey, const CKivObjImage& colour, int n, int y, unsigned char* out,
                       int outStep, int width) {
    const filters::WindowRows rows(grey, y);
    MedianHistogram histogram(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) / 2);
    for (int j = 0; j < n; ++j) {
        const unsigned char* r = rows.Row(j);
        for (int i = 0; i < n; ++i) histogram.Add(r[i]);
    }
    for (int x = 0; x < width; ++x, out += outStep) {
        if (x > 0) {
            for (int j = 0; j < n; ++j) {
                const unsigned char* r = rows.Row(j);
                histogram.Remove(r[x - 1]);
                histogram.Add(r[x + n - 1]);
            }
        }
        histogram.Settle();
        const filters::WindowCell cell =
            filters::FindNthOfLevel(rows, x, n, histogram.Level(), histogram.RankInLevel());
        const unsigned char* src = colour.GetBits(x + cell.i, y + cell.j);
        out[0] = src[0];
        out[1] = src[1];
        out[2] = src[2];
    }
}

}  // namespace

CKivPixelMedianFilter::CKivPixelMedianFilter(int size) : m_size(size) {
    m_rowOwner = &typeid(CKivPixelMedianFilter);
    m_rowsAnyOrder = true;
}

int CKivPixelMedianFilter::__CompareGray(const void* a, const void* b) {
    return static_cast<const WorkCell*>(a)->grey - static_cast<const WorkCell*>(b)->grey;
}

void CKivPixelMedianFilter::OnEnterProcess(CKivObjImage* image) {
    m_work.clear();
    if (m_size < 1 || !image) return;
    // The widened colour copy, and m_backup as its grey levels.
    m_bEnterFailed = !filters::MakeWidenedCopy(m_colour, *image, m_size / 2, true) ||
                     !filters::MakeGreyCopy(m_backup, m_colour);
    if (m_bEnterFailed) return;
    // No window to sort: the run fails and keeps the image.
    m_bEnterFailed = !KivCommon::TryAssign(m_work, static_cast<std::size_t>(m_size) * m_size, WorkCell{});
}

void CKivPixelMedianFilter::MedianOfWindow(int x, int y, unsigned char* pixel) {
    // An empty window has no median: the pixel is kept.
    if (m_size < 1 || m_work.empty()) return;
    if (m_size == 3) {
        MedianSpan3(m_backup, m_colour, x, y, pixel, 0, 1);
        return;
    }
    WorkCell* cell = m_work.data();
    for (int j = 0; j < m_size; ++j) {
        const unsigned char* g = m_backup.GetBits(x, y + j);
        const unsigned char* c = m_colour.GetBits(x, y + j);
        const int bpp = m_colour.ColorBits() / 8;
        for (int i = 0; i < m_size; ++i, ++cell, c += bpp) *cell = WorkCell{c[0], c[1], c[2], g[i]};
    }
    // A stable sort: among equal greys the cells stay in row-major order, the order the
    // row path picks from as well.
    std::stable_sort(m_work.begin(), m_work.end(),
                     [](const WorkCell& a, const WorkCell& b) { return __CompareGray(&a, &b) < 0; });
    const WorkCell& median = m_work[m_work.size() / 2];
    pixel[0] = median.blue;
    pixel[1] = median.green;
    pixel[2] = median.red;
}

void CKivPixelMedianFilter::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    MedianOfWindow(x, y, pixel);
}

void CKivPixelMedianFilter::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    const int step = image->ColorBits() / 8;
    if (m_size < 1 || m_work.empty()) return;
    if (m_size == 3) {
        MedianSpan3(m_backup, m_colour, 0, y, row, step, width);
        return;
    }
    MedianSpanSliding(m_backup, m_colour, m_size, y, row, step, width);
}

}  // namespace KivImageTransform
