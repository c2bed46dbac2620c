// Median filter: each pixel takes the colour of the window cell of median grey.
#include <cstdlib>
#include <new>
#include <utility>

#include "KivImageTransform/FiltersConvolve.h"
#include "filters/NeighbourCopies.h"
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

}  // namespace

CKivPixelMedianFilter::CKivPixelMedianFilter(int size) : m_size(size) {
    m_rowOwner = &typeid(CKivPixelMedianFilter);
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
    std::qsort(m_work.data(), m_work.size(), sizeof(WorkCell), &__CompareGray);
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
    if (m_size == 3 && !m_work.empty()) {
        MedianSpan3(m_backup, m_colour, 0, y, row, step, width);
        return;
    }
    for (int x = 0; x < width; ++x, row += step) MedianOfWindow(x, y, row);
}

}  // namespace KivImageTransform
