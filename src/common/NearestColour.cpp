// Listing the cells of NearestColourSearch, and the whole-palette scan.
#include "common/NearestColour.h"

#include <algorithm>

#include "common/NoThrow.h"

namespace KivCommon {

namespace {

constexpr int kCells = 1 << 15;
constexpr int kBlocks = 1 << 9;  // 8 x 8 x 8 blocks of 4 x 4 x 4 cells
constexpr int kCellColours = 512;

int Squared(int d) { return d * d; }

// Squared distance from v to the nearest and to the farthest value of [lo, lo + span].
int Nearer(int v, int lo, int span) {
    return v < lo ? Squared(lo - v) : v > lo + span ? Squared(v - lo - span) : 0;
}
int Farther(int v, int lo, int span) { return std::max(Squared(v - lo), Squared(v - lo - span)); }

// The entries of `from` (indices in ascending order) that can be nearest to some
// colour of the box [lo, lo + span] per channel, appended to `out` in the same order.
template <class Out>
void Candidates(const PaletteColour* colours, const unsigned char* from, int n, const int lo[3], int span,
                Out& out) {
    int bound = 1 << 30;
    for (int k = 0; k < n; ++k) {
        const PaletteColour& c = colours[from[k]];
        bound = std::min(bound, Farther(c.red, lo[0], span) + Farther(c.green, lo[1], span) +
                                    Farther(c.blue, lo[2], span));
    }
    for (int k = 0; k < n; ++k) {
        const PaletteColour& c = colours[from[k]];
        if (Nearer(c.red, lo[0], span) + Nearer(c.green, lo[1], span) + Nearer(c.blue, lo[2], span) <= bound)
            out.push_back(from[k]);
    }
}

}  // namespace

bool NearestColourSearch::Assign(const PaletteColour* colours, int count, NearestTie tie) noexcept {
    m_tie = tie;
    const int n = colours ? std::clamp(count, 0, 256) : 0;
    const bool ok = Completed([&] {
        m_colours.assign(colours, colours + n);
        m_all.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) m_all[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
        m_blockStart.assign(kBlocks, kUnlisted);
        m_blockSize.assign(kBlocks, 0);
        m_blockCandidates.clear();
        m_cellStart.assign(kCells, kUnlisted);
        m_answers.clear();
        m_answers.reserve(std::size_t{1} << 21);
        std::fill(std::begin(m_uniformStart), std::end(m_uniformStart), kUnlisted);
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

bool NearestColourSearch::ListBlock(std::uint32_t block) noexcept {
    const int lo[3] = {static_cast<int>(block >> 6) << 5, static_cast<int>((block >> 3) & 7) << 5,
                       static_cast<int>(block & 7) << 5};
    const std::size_t start = m_blockCandidates.size();
    if (!Completed([&] {
            Candidates(m_colours.data(), m_all.data(), static_cast<int>(m_all.size()), lo, 31,
                       m_blockCandidates);
        })) {
        m_blockCandidates.resize(start);
        return false;
    }
    m_blockStart[block] = static_cast<std::uint32_t>(start);
    m_blockSize[block] = static_cast<unsigned short>(m_blockCandidates.size() - start);
    return true;
}

// A cell's candidates are found among its block's: an entry nearest to a colour of
// the cell is nearest to a colour of the block.
bool NearestColourSearch::ListCell(std::uint32_t cell) noexcept {
    const int lr = static_cast<int>(cell >> 10) << 3;
    const int lg = static_cast<int>((cell >> 5) & 31) << 3;
    const int lb = static_cast<int>(cell & 31) << 3;
    const std::uint32_t block =
        (std::uint32_t(lr >> 5) << 6) | (std::uint32_t(lg >> 5) << 3) | std::uint32_t(lb >> 5);
    if (m_blockStart[block] == kUnlisted && !ListBlock(block)) return false;
    const int lo[3] = {lr, lg, lb};
    std::vector<unsigned char>& candidates = m_cellCandidates;
    candidates.clear();
    if (!Completed([&] {
            Candidates(m_colours.data(), m_blockCandidates.data() + m_blockStart[block], m_blockSize[block],
                       lo, 7, candidates);
        }))
        return false;
    const std::size_t start = m_answers.size();
    if (candidates.size() == 1) return PointAtUniform(cell, candidates[0], start);
    if (!TryResize(m_answers, start + kCellColours)) return false;
    unsigned char* answer = m_answers.data() + start;
    int best[kCellColours];
    std::fill(best, best + kCellColours, 1 << 30);
    const bool lowest = m_tie == NearestTie::Lowest;
    // Candidates in index order: the first strictly nearer one wins (lowest index among
    // equals), or the last one at least as near (highest).
    for (const unsigned char k : candidates) {
        const PaletteColour& c = m_colours[k];
        // Distances split by channel: the 512 sums need additions only.
        int dr[8], dg[8], db[8];
        for (int j = 0; j < 8; ++j) {
            dr[j] = Squared(c.red - lr - j);
            dg[j] = Squared(c.green - lg - j);
            db[j] = Squared(c.blue - lb - j);
        }
        const unsigned char index = k;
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
    if (std::all_of(answer, answer + kCellColours, [&](unsigned char a) { return a == answer[0]; }))
        return PointAtUniform(cell, answer[0], start);
    m_cellStart[cell] = static_cast<std::uint32_t>(start);
    return true;
}

// Makes `cell` use the shared block of `index`: the block is the cell's own answers
// (at ownStart, the end of m_answers) when it is the first, or those are given back.
bool NearestColourSearch::PointAtUniform(std::uint32_t cell, unsigned char index,
                                         std::size_t ownStart) noexcept {
    if (m_uniformStart[index] == kUnlisted) {
        if (!TryResize(m_answers, ownStart + kCellColours)) return false;
        std::fill_n(m_answers.begin() + static_cast<std::ptrdiff_t>(ownStart), kCellColours, index);
        m_uniformStart[index] = static_cast<std::uint32_t>(ownStart);
    } else {
        m_answers.resize(ownStart);
    }
    m_cellStart[cell] = m_uniformStart[index];
    return true;
}

// The tables are read through local pointers, which the stores to `out` cannot change;
// they are taken again after a cell is listed, which may move the answers.
void NearestColourSearch::FindRow(const unsigned char* bgr, int step, int count,
                                  unsigned char* out) noexcept {
    if (m_cellStart.empty()) {
        std::fill_n(out, count, static_cast<unsigned char>(0));
        return;
    }
    const std::uint32_t* cellStart = m_cellStart.data();
    const unsigned char* answers = m_answers.data();
    for (int x = 0; x < count; ++x, bgr += step) {
        const int red = bgr[2], green = bgr[1], blue = bgr[0];
        const std::uint32_t cell =
            (std::uint32_t(red >> 3) << 10) | (std::uint32_t(green >> 3) << 5) | std::uint32_t(blue >> 3);
        const std::uint32_t start = cellStart[cell];
        if (start == kUnlisted) {
            out[x] = static_cast<unsigned char>(FindInNewCell(cell, red, green, blue));
            answers = m_answers.data();
            continue;
        }
        out[x] =
            answers[start + static_cast<std::uint32_t>(((red & 7) << 6) | ((green & 7) << 3) | (blue & 7))];
    }
}

int NearestColourSearch::FindInNewCell(std::uint32_t cell, int red, int green, int blue) noexcept {
    if (m_colours.empty()) return 0;
    if (!ListCell(cell)) return ScanAll(red, green, blue);
    return m_answers[m_cellStart[cell] + (((red & 7) << 6) | ((green & 7) << 3) | (blue & 7))];
}

}  // namespace KivCommon
