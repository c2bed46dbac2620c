// Listing the cells of NearestColourSearch, and the whole-palette scan.
#include "common/NearestColour.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "common/Cpu.h"
#include "common/NoThrow.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KivCommon {

namespace {

constexpr int kCells = 1 << 15;
constexpr int kBlocks = 1 << 9;  // 8 x 8 x 8 blocks of 4 x 4 x 4 cells
constexpr int kCellColours = 512;

int Squared(int d) { return d * d; }

// Squared distance from v to the nearest and to the farthest value of [lo, lo + span].
int Nearer(int v, int lo, int span) { return Squared(std::max({lo - v, v - lo - span, 0})); }
int Farther(int v, int lo, int span) { return std::max(Squared(v - lo), Squared(v - lo - span)); }

// The entries of `from` (indices in ascending order) that can be nearest to some
// colour of the box [lo, lo + span] per channel, appended to `out` in the same order.
// The distances are taken over gathered channel arrays, in loops the compiler runs in
// vector lanes.
template <class Out>
int Candidates(const PaletteColour* colours, const unsigned char* from, int n, const int lo[3], int span,
               Out& out) {
    int red[256], green[256], blue[256], nearer[256];
    for (int k = 0; k < n; ++k) {
        const PaletteColour& c = colours[from[k]];
        red[k] = c.red - lo[0];
        green[k] = c.green - lo[1];
        blue[k] = c.blue - lo[2];
    }
    int bound = 1 << 30;
    for (int k = 0; k < n; ++k)
        bound = std::min(bound,
                         Farther(red[k], 0, span) + Farther(green[k], 0, span) + Farther(blue[k], 0, span));
    for (int k = 0; k < n; ++k)
        nearer[k] = Nearer(red[k], 0, span) + Nearer(green[k], 0, span) + Nearer(blue[k], 0, span);
    for (int k = 0; k < n; ++k)
        if (nearer[k] <= bound) out.push_back(from[k]);
    return bound;
}

// The answers of the 512 colours of the cell at lo from its candidates (ascending
// indices): the first strictly nearer one wins (lowest index among equals), or the
// last one at least as near (highest).
void AnswersWide(const PaletteColour* colours, const std::vector<unsigned char>& candidates, const int lo[3],
                 bool lowest, unsigned char* answer) {
    int best[kCellColours];
    std::fill(best, best + kCellColours, 1 << 30);
    for (const unsigned char k : candidates) {
        const PaletteColour& c = colours[k];
        // Distances split by channel: the 512 sums need additions only.
        int dr[8], dg[8], db[8];
        for (int j = 0; j < 8; ++j) {
            dr[j] = Squared(c.red - lo[0] - j);
            dg[j] = Squared(c.green - lo[1] - j);
            db[j] = Squared(c.blue - lo[2] - j);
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
}

// The same answers in 16-bit lanes, eight blue values of one red and green at a time.
// Squared channel differences fit unsigned 16 bits, and their sums saturate at 65535:
// while the nearest distance in the cell is below that (at most `bound`), each colour's
// nearest and equal entries keep their exact sums and every farther entry stays above
// them, which keeps each colour's winner. Unsigned order is compared as signed with the
// top bit flipped. False (nothing written) for larger bounds, or without the lanes.
bool AnswersNarrow(const PaletteColour* colours, const std::vector<unsigned char>& candidates,
                   const int lo[3], int bound, bool lowest, unsigned char* answer) {
#if defined(__SSE2__)
    if (bound >= 0xFFFF) return false;
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    __m128i best[64], index[64];
    for (int i = 0; i < 64; ++i) {
        best[i] = _mm_set1_epi16(0x7FFF);
        index[i] = _mm_setzero_si128();
    }
    for (const unsigned char k : candidates) {
        const PaletteColour& c = colours[k];
        int dr[8], dg[8];
        unsigned short db[8];
        for (int j = 0; j < 8; ++j) {
            dr[j] = Squared(c.red - lo[0] - j);
            dg[j] = Squared(c.green - lo[1] - j);
            db[j] = static_cast<unsigned short>(Squared(c.blue - lo[2] - j));
        }
        const __m128i blue = _mm_loadu_si128(reinterpret_cast<const __m128i*>(db));
        const __m128i mine = _mm_set1_epi16(static_cast<short>(k));
        for (int i = 0; i < 64; ++i) {
            const int rg = std::min(dr[i >> 3] + dg[i & 7], 0xFFFF);
            const __m128i d =
                _mm_xor_si128(_mm_adds_epu16(blue, _mm_set1_epi16(static_cast<short>(rg))), flip);
            // lowest: d < best; highest: d <= best, that is not d > best.
            const __m128i better = lowest ? _mm_cmplt_epi16(d, best[i])
                                          : _mm_xor_si128(_mm_cmpgt_epi16(d, best[i]), _mm_set1_epi16(-1));
            best[i] = _mm_min_epi16(best[i], d);
            index[i] = _mm_or_si128(_mm_and_si128(better, mine), _mm_andnot_si128(better, index[i]));
        }
    }
    for (int i = 0; i < 64; i += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(answer + 8 * i),
                         _mm_packus_epi16(index[i], index[i + 1]));
    return true;
#else
    (void)colours, (void)candidates, (void)lo, (void)bound, (void)lowest, (void)answer;
    return false;
#endif
}

std::atomic<bool> g_baselineCells{false};

bool Avx2Answers(const PaletteColour* colours, const std::vector<unsigned char>& candidates, const int lo[3],
                 int bound, bool lowest, unsigned char* answer) {
#if defined(KIV_AVX2)
    return RunsAvx2() && !g_baselineCells.load(std::memory_order_relaxed) &&
           CellAnswersAvx2(colours, candidates.data(), static_cast<int>(candidates.size()), lo, bound, lowest,
                           answer);
#else
    (void)colours, (void)candidates, (void)lo, (void)bound, (void)lowest, (void)answer;
    return false;
#endif
}

// Whether all n bytes at p equal p[0] (n a multiple of 8).
bool AllSame(const unsigned char* p, int n) {
    std::uint64_t first = 0, word = 0;
    std::memset(&first, p[0], sizeof first);
    for (int i = 0; i < n; i += 8) {
        std::memcpy(&word, p + i, sizeof word);
        if (word != first) return false;
    }
    return true;
}

}  // namespace

void UseBaselineNearestCells(bool on) noexcept { g_baselineCells.store(on, std::memory_order_relaxed); }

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
    int bound = 0;
    if (!Completed([&] {
            bound = Candidates(m_colours.data(), m_blockCandidates.data() + m_blockStart[block],
                               m_blockSize[block], lo, 7, candidates);
        }))
        return false;
    const std::size_t start = m_answers.size();
    if (candidates.size() == 1) return PointAtUniform(cell, candidates[0], start);
    if (!TryResize(m_answers, start + kCellColours)) return false;
    unsigned char* answer = m_answers.data() + start;
    const bool lowest = m_tie == NearestTie::Lowest;
    if (!Avx2Answers(m_colours.data(), candidates, lo, bound, lowest, answer) &&
        !AnswersNarrow(m_colours.data(), candidates, lo, bound, lowest, answer))
        AnswersWide(m_colours.data(), candidates, lo, lowest, answer);
    if (AllSame(answer, kCellColours)) return PointAtUniform(cell, answer[0], start);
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

int NearestColourSearch::FindAnywhere(int red, int green, int blue) noexcept {
    return Find(red, green, blue);
}

void NearestColourSearch::FindRow(const unsigned char* bgr, int step, int count,
                                  unsigned char* out) noexcept {
#if defined(KIV_AVX2)
    if (RunsAvx2() && !g_baselineCells.load(std::memory_order_relaxed)) {
        const int done = FindRowAvx2(bgr, step, count, out);
        bgr += static_cast<std::ptrdiff_t>(done) * step;
        out += done;
        count -= done;
    }
#endif
    View view = Tables();
    for (int x = 0; x < count; ++x, bgr += step)
        out[x] = static_cast<unsigned char>(Find(view, bgr[2], bgr[1], bgr[0]));
}

int NearestColourSearch::FindInNewCell(std::uint32_t cell, int red, int green, int blue) noexcept {
    if (m_colours.empty()) return 0;
    if (!ListCell(cell)) return ScanAll(red, green, blue);
    return m_answers[m_cellStart[cell] + (((red & 7) << 6) | ((green & 7) << 3) | (blue & 7))];
}

}  // namespace KivCommon
