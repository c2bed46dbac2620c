// Oil paint: each pixel takes the colour of the most frequent grey of its window.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "KivImageTransform/FiltersConvolve.h"
#include "filters/NeighbourCopies.h"
#include "filters/SlidingWindow.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

// The windows of one row with their grey counts sliding one column at a time, and for
// each count the number of levels that have it, so that the top count and the number
// of levels reaching it follow every step. Read row by row, the level that first
// reaches the top count M is the level of count M whose last cell comes first; reading
// the window backwards, that is the last of the levels of count M to be met, and its
// colour is the colour of that cell.
class OilPaintRow {
public:
    // `levelsWithCount` has n * n + 1 entries, all zero.
    OilPaintRow(const CKivObjImage& grey, int y, int n, std::uint32_t* levelsWithCount)
        : m_rows(grey, y), m_n(n), m_levelsWithCount(levelsWithCount) {
        m_levelsWithCount[0] = 256;
        for (int j = 0; j < n; ++j) {
            const unsigned char* r = m_rows.Row(j);
            for (int i = 0; i < n; ++i) Add(r[i]);
        }
    }
    ~OilPaintRow() {
        for (std::uint32_t c : m_counts) m_levelsWithCount[c] = 0;
    }
    void Slide(int x) {
        for (int j = 0; j < m_n; ++j) {
            const unsigned char* r = m_rows.Row(j);
            Remove(r[x - 1]);
            Add(r[x + m_n - 1]);
        }
    }
    filters::WindowCell Winner(int x) {
        std::uint32_t levels = m_levelsWithCount[m_top];
        ++m_stamp;
        for (int j = m_n - 1;; --j) {
            const unsigned char* r = m_rows.Row(j) + x;
            for (int i = m_n - 1; i >= 0; --i) {
                const unsigned char v = r[i];
                if (m_counts[v] != m_top || m_seen[v] == m_stamp) continue;
                m_seen[v] = m_stamp;
                if (--levels == 0) return {i, j};
            }
        }
    }

private:
    void Add(unsigned char v) {
        const std::uint32_t c = ++m_counts[v];
        --m_levelsWithCount[c - 1];
        ++m_levelsWithCount[c];
        if (c > m_top) m_top = c;
    }
    void Remove(unsigned char v) {
        const std::uint32_t c = m_counts[v]--;
        --m_levelsWithCount[c];
        ++m_levelsWithCount[c - 1];
        if (m_levelsWithCount[m_top] == 0) --m_top;
    }

    filters::WindowRows m_rows;
    int m_n;
    std::uint32_t* m_levelsWithCount;
    std::uint32_t m_top = 0;
    std::uint32_t m_counts[256] = {};
    std::uint32_t m_seen[256] = {};
    std::uint32_t m_stamp = 0;
};

}  // namespace

namespace {

// Room of one row's counts.
std::size_t LevelsPerSlot(int window) {
    return static_cast<std::size_t>(window) * static_cast<std::size_t>(window) + 1;
}

}  // namespace

CKivPixelOilPaint::CKivPixelOilPaint(int radius)
    : m_radius(radius < 2 ? 1 : radius),
      // A window too wide for an int cannot be run anyway: its widened copy fails.
      m_window(m_radius > (INT_MAX - 1) / 2 ? INT_MAX : 2 * m_radius + 1) {
    m_rowOwner = &typeid(CKivPixelOilPaint);
    m_rowsAnyOrder = true;
}

void CKivPixelOilPaint::OnEnterProcess(CKivObjImage* image) {
    if (!image) return;
    m_bEnterFailed = !filters::MakeWidenedCopy(m_backup, *image, m_radius, true) ||
                     !filters::MakeGreyCopy(m_gray, m_backup) ||
                     !KivCommon::TryAssign(m_levelsWithCount, LevelsPerSlot(m_window), std::uint32_t{0});
}

void CKivPixelOilPaint::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    if (!m_gray.IsValidImage()) return;
    int counts[256] = {};
    int best = 0, bestX = x, bestY = y;
    for (int j = 0; j < m_window; ++j) {
        const unsigned char* g = m_gray.GetBits(x, y + j);
        for (int i = 0; i < m_window; ++i) {
            const int count = ++counts[g[i]];
            if (count > best) {
                best = count;
                bestX = x + i;
                bestY = y + j;
            }
        }
    }
    const unsigned char* c = m_backup.GetBits(bestX, bestY);
    pixel[0] = c[0];
    pixel[1] = c[1];
    pixel[2] = c[2];
}

bool CKivPixelOilPaint::ReserveRowSlots(int slots) {
    const std::size_t room = LevelsPerSlot(m_window);
    if (slots < 1 || room > SIZE_MAX / static_cast<std::size_t>(slots)) return false;
    const std::size_t n = room * static_cast<std::size_t>(slots);
    return m_levelsWithCount.size() >= n || KivCommon::TryResize(m_levelsWithCount, n);
}

void CKivPixelOilPaint::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    ProcessRowInSlot(image, y, row, width, 0);
}

void CKivPixelOilPaint::ProcessRowInSlot(CKivObjImage* image, int y, unsigned char* row, int width,
                                         int slot) {
    const std::size_t room = LevelsPerSlot(m_window), first = room * static_cast<std::size_t>(slot);
    if (!m_gray.IsValidImage() || m_levelsWithCount.size() < first + room) return;
    const int step = image->ColorBits() / 8;
    // Every row leaves its counts at zero again, so the slot's room is ready for the next.
    OilPaintRow windows(m_gray, y, m_window, m_levelsWithCount.data() + first);
    for (int x = 0; x < width; ++x, row += step) {
        if (x > 0) windows.Slide(x);
        const filters::WindowCell cell = windows.Winner(x);
        const unsigned char* c = m_backup.GetBits(x + cell.i, y + cell.j);
        row[0] = c[0];
        row[1] = c[1];
        row[2] = c[2];
    }
}

}  // namespace KivImageTransform
