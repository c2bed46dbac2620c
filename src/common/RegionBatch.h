// Pixel sets collected into a platform region: accepted pixels (or runs of them)
// go into a rectangle list of at most 100 entries, each added with CDIB32::AddRect,
// which merges it with a listed rectangle sharing a whole edge. A full list is
// turned into a region (ExtCreateRegion) and united into the result. Pixels that
// extend the last one-pixel-wide or one-pixel-high run are joined before they reach
// the list, which gives the same set with far fewer list searches.
#pragma once

#include "KivImageTransform/Platform.h"

namespace KivImageTransform {

class RegionBatch {
public:
    RegionBatch();
    RegionBatch(const RegionBatch&) = delete;
    RegionBatch& operator=(const RegionBatch&) = delete;
    ~RegionBatch();

    // False when the list could not be allocated or a region could not be made.
    bool Ok() const { return m_data && m_ok; }

    void AddPixel(int x, int y) {
        if (m_pending && Extends(x, y)) return;
        Commit();
        m_run = RECT{x, y, x + 1, y + 1};
        m_pending = true;
    }
    // Pixels [x0, x1) of row y.
    void AddRun(int x0, int x1, int y) {
        if (x1 - x0 == 1) return AddPixel(x0, y);
        if (m_pending && y == m_run.top && m_run.bottom - m_run.top == 1 && x0 == m_run.right) {
            m_run.right = x1;
            return;
        }
        Commit();
        m_run = RECT{x0, y, x1, y + 1};
        m_pending = true;
    }

    // The region of everything added, handed to the caller; null when nothing was
    // added or on failure.
    HRGN Finish();

private:
    RECT* Rects() { return reinterpret_cast<RECT*>(m_data->Buffer); }
    // Grows the pending run by (x, y) when it continues it.
    bool Extends(int x, int y) {
        RECT& r = m_run;
        if (y == r.top && r.bottom - r.top == 1) {
            if (x == r.right) return ++r.right, true;
            if (x == r.left - 1) return --r.left, true;
        }
        if (x == r.left && r.right - r.left == 1) {
            if (y == r.bottom) return ++r.bottom, true;
            if (y == r.top - 1) return --r.top, true;
        }
        return false;
    }
    void Commit();
    void Flush();

    RGNDATA* m_data = nullptr;
    HRGN m_region = nullptr;
    RECT m_run{}, m_bound{};
    int m_count = 0;
    bool m_pending = false, m_any = false, m_ok = true;
};

}  // namespace KivImageTransform
