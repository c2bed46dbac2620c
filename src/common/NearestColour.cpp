// The cell lists and the uncached path of NearestColourSearch.
#include "common/NearestColour.h"

#include <algorithm>

#include "common/NoThrow.h"

namespace KivCommon {

namespace {

int Squared(int d) { return d * d; }

// Squared distance from v to the nearest and to the farthest value of [lo, lo + 7].
int Nearer(int v, int lo) { return v < lo ? Squared(lo - v) : v > lo + 7 ? Squared(v - lo - 7) : 0; }
int Farther(int v, int lo) { return std::max(Squared(v - lo), Squared(v - lo - 7)); }

}  // namespace

bool NearestColourSearch::Assign(const PaletteColour* colours, int count, NearestTie tie) noexcept {
    m_tie = tie;
    const int n = colours ? std::clamp(count, 0, 256) : 0;
    const bool ok = Completed([&] {
        m_colours.assign(colours, colours + n);
        m_all.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) m_all[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
        // No key of a valid slot is 0, so zeroed slots hold nothing.
        m_cacheKey.assign(std::size_t{1} << kCacheBits, 0);
        m_cacheIndex.assign(std::size_t{1} << kCacheBits, 0);
        m_cellStart.assign(std::size_t{1} << (3 * kCellBits), kUnlisted);
        m_cellSize.assign(std::size_t{1} << (3 * kCellBits), 0);
        m_candidates.clear();
        m_candidates.reserve(std::size_t{1} << 14);
    });
    if (!ok) {
        m_colours.clear();
        m_cacheKey.clear();
        return false;
    }
    return true;
}

int NearestColourSearch::Scan(const unsigned char* indices, int n, int red, int green, int blue) const {
    int best = 0;
    int bestDistance = 1 << 30;
    const bool lowest = m_tie == NearestTie::Lowest;
    for (int k = 0; k < n; ++k) {
        const PaletteColour& c = m_colours[indices[k]];
        const int d = Squared(c.red - red) + Squared(c.green - green) + Squared(c.blue - blue);
        if (d < bestDistance || (!lowest && d == bestDistance)) {
            best = indices[k];
            bestDistance = d;
        }
    }
    return best;
}

bool NearestColourSearch::ListCell(std::uint32_t cell) noexcept {
    const int lr = static_cast<int>(cell >> (2 * kCellBits)) << 3;
    const int lg = static_cast<int>((cell >> kCellBits) & 31) << 3;
    const int lb = static_cast<int>(cell & 31) << 3;
    int bound = 1 << 30;
    for (const PaletteColour& c : m_colours)
        bound = std::min(bound, Farther(c.red, lr) + Farther(c.green, lg) + Farther(c.blue, lb));
    const std::size_t start = m_candidates.size();
    const bool ok = Completed([&] {
        for (std::size_t i = 0; i < m_colours.size(); ++i) {
            const PaletteColour& c = m_colours[i];
            if (Nearer(c.red, lr) + Nearer(c.green, lg) + Nearer(c.blue, lb) <= bound)
                m_candidates.push_back(static_cast<unsigned char>(i));
        }
    });
    if (!ok) {
        m_candidates.resize(start);
        return false;
    }
    m_cellStart[cell] = static_cast<std::uint32_t>(start);
    m_cellSize[cell] = static_cast<unsigned short>(m_candidates.size() - start);
    return true;
}

int NearestColourSearch::FindUncached(int red, int green, int blue) noexcept {
    if (m_colours.empty()) return 0;
    const std::uint32_t cell = (std::uint32_t(red >> 3) << (2 * kCellBits)) |
                               (std::uint32_t(green >> 3) << kCellBits) | std::uint32_t(blue >> 3);
    if (m_cellStart[cell] == kUnlisted && !ListCell(cell))
        return Scan(m_all.data(), static_cast<int>(m_all.size()), red, green, blue);
    return Scan(m_candidates.data() + m_cellStart[cell], m_cellSize[cell], red, green, blue);
}

}  // namespace KivCommon
