// Listing the cells of NearestColourSearch, and the whole-palette scan.
#include "common/NearestColour.h"

#include <algorithm>

#include "common/NoThrow.h"

namespace KivCommon {

namespace {

constexpr int kCells = 1 << 15;
constexpr int kCellColours = 512;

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
        m_cellStart.assign(kCells, kUnlisted);
        m_answers.clear();
        m_answers.reserve(std::size_t{1} << 21);
    });
    if (!ok) {
        m_colours.clear();
        m_cellStart.clear();
    }
    return ok;
}

int NearestColourSearch::ScanAll(int red, int green, int blue) const {
    int best = 0;
    int bestDistance = 1 << 30;
    const bool lowest = m_tie == NearestTie::Lowest;
    for (std::size_t i = 0; i < m_colours.size(); ++i) {
        const PaletteColour& c = m_colours[i];
        const int d = Squared(c.red - red) + Squared(c.green - green) + Squared(c.blue - blue);
        if (d < bestDistance || (!lowest && d == bestDistance)) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

bool NearestColourSearch::ListCell(std::uint32_t cell) noexcept {
    const int lr = static_cast<int>(cell >> 10) << 3;
    const int lg = static_cast<int>((cell >> 5) & 31) << 3;
    const int lb = static_cast<int>(cell & 31) << 3;
    int bound = 1 << 30;
    for (const PaletteColour& c : m_colours)
        bound = std::min(bound, Farther(c.red, lr) + Farther(c.green, lg) + Farther(c.blue, lb));
    const std::size_t start = m_answers.size();
    if (!TryResize(m_answers, start + kCellColours)) return false;
    unsigned char* answer = m_answers.data() + start;
    int best[kCellColours];
    std::fill(best, best + kCellColours, 1 << 30);
    const bool lowest = m_tie == NearestTie::Lowest;
    // Candidates in index order: the first strictly nearer one wins (lowest index among
    // equals), or the last one at least as near (highest).
    for (std::size_t k = 0; k < m_colours.size(); ++k) {
        const PaletteColour& c = m_colours[k];
        if (Nearer(c.red, lr) + Nearer(c.green, lg) + Nearer(c.blue, lb) > bound) continue;
        // Distances split by channel: the 512 sums need additions only.
        int dr[8], dg[8], db[8];
        for (int j = 0; j < 8; ++j) {
            dr[j] = Squared(c.red - lr - j);
            dg[j] = Squared(c.green - lg - j);
            db[j] = Squared(c.blue - lb - j);
        }
        const auto index = static_cast<unsigned char>(k);
        for (int i = 0; i < kCellColours; i += 8) {
            const int rg = dr[i >> 6] + dg[(i >> 3) & 7];
            for (int j = 0; j < 8; ++j) {
                const int d = rg + db[j];
                const bool better = lowest ? d < best[i + j] : d <= best[i + j];
                best[i + j] = better ? d : best[i + j];
                answer[i + j] = better ? index : answer[i + j];
            }
        }
    }
    m_cellStart[cell] = static_cast<std::uint32_t>(start);
    return true;
}

int NearestColourSearch::FindInNewCell(std::uint32_t cell, int red, int green, int blue) noexcept {
    if (m_colours.empty()) return 0;
    if (!ListCell(cell)) return ScanAll(red, green, blue);
    return m_answers[m_cellStart[cell] + (((red & 7) << 6) | ((green & 7) << 3) | (blue & 7))];
}

}  // namespace KivCommon
