// Exact nearest-colour search over a palette of up to 256 colours: the entry with the
// smallest sum of squared red, green and blue differences, the lowest (or, when asked,
// the highest) index among equals, as a scan of every entry would find it.
//
// Colour space is cut into 32 x 32 x 32 cells of 8 x 8 x 8 colours. The first query in a
// cell lists (from the list of its 4 x 4 x 4 block of cells, made the same way) the entries that can be nearest to some colour of the cell (those whose
// distance to the cell is at most the smallest distance any entry keeps to the cell's
// farthest corner; every nearest entry and every entry tying with it passes) and
// answers all 512 colours of the cell from that list, in index order. Later queries
// in the cell are a table look-up. Cells whose 512 colours share one answer all point
// at one shared block of answers per palette entry, which keeps the answers of a
// photograph's colours small enough to stay in cache. Only listing a cell allocates; when that memory is
// not there, the query scans the whole palette.
#pragma once

#include <cstdint>
#include <vector>

namespace KivCommon {

enum class NearestTie { Lowest, Highest };

struct PaletteColour {
    unsigned char red, green, blue;
};

// A colour's cell (bits 3 ... 7 of red, green, blue) times 512 plus its place in the
// cell (bits 0 ... 2), as the sum of one entry per channel.
struct NearestKeyTables {
    std::uint32_t t[3][256];
    constexpr NearestKeyTables() : t{} {
        for (int c = 0; c < 3; ++c)
            for (std::uint32_t v = 0; v < 256; ++v)
                t[c][v] = ((v >> 3) << (9 + 5 * (2 - c))) | ((v & 7) << (3 * (2 - c)));
    }
    constexpr const std::uint32_t* operator[](int c) const { return t[c]; }
};
inline constexpr NearestKeyTables kNearestKeys{};

class NearestColourSearch {
public:
    // Takes the first min(count, 256) colours; false (and an empty palette, whose
    // answer is 0) when the memory for the tables is not there.
    bool Assign(const PaletteColour* colours, int count, NearestTie tie = NearestTie::Lowest) noexcept;
    // Assign with the palette and tie rule of `other`, with no cells listed yet: a search
    // of its own for each thread, since listing a cell writes the tables.
    bool AssignLike(const NearestColourSearch& other) noexcept {
        return Assign(other.m_colours.data(), other.Count(), other.m_tie);
    }

    int Find(int red, int green, int blue) noexcept {
        if (m_cellStart.empty()) return 0;  // no palette
        const std::uint32_t cell =
            (std::uint32_t(red >> 3) << 10) | (std::uint32_t(green >> 3) << 5) | std::uint32_t(blue >> 3);
        const std::uint32_t start = m_cellStart[cell];
        const int inCell = ((red & 7) << 6) | ((green & 7) << 3) | (blue & 7);
        if (start != kUnlisted) return m_answers[start + inCell];
        return FindInNewCell(cell, red, green, blue);
    }

    // The tables as Find reads them, for a caller's loop that keeps them in registers
    // (stores through char pointers would otherwise make every query read them again).
    struct View {
        const std::uint32_t* cellStart;
        const unsigned char* answers;
        const PaletteColour* colours;
    };
    View Tables() const noexcept { return View{m_cellStart.data(), m_answers.data(), m_colours.data()}; }
    // Find through `view`, which is taken again when a new cell is listed.
    int Find(View& view, int red, int green, int blue) noexcept {
        if (!view.cellStart) return 0;  // no palette
        const std::uint32_t key = kNearestKeys[0][red] + kNearestKeys[1][green] + kNearestKeys[2][blue];
        const std::uint32_t cell = key >> 9;
        const std::uint32_t start = view.cellStart[cell];
        if (start != kUnlisted) return view.answers[start + (key & 511)];
        const int found = FindInNewCell(cell, red, green, blue);
        view = Tables();
        return found;
    }

    // Find, out of line: for units built for another instruction set, which must not
    // share the inline code of this one.
    int FindAnywhere(int red, int green, int blue) noexcept;

    // Find for `count` pixels of blue, green, red bytes `step` bytes apart (24- or
    // 32-bit rows), written to out[0 ... count - 1].
    void FindRow(const unsigned char* bgr, int step, int count, unsigned char* out) noexcept;

    int Count() const { return static_cast<int>(m_colours.size()); }
    const PaletteColour& Colour(int i) const { return m_colours[static_cast<std::size_t>(i)]; }

    // A cell start (in View::cellStart) of a cell without answers yet.
    static constexpr std::uint32_t kUnlisted = 0xFFFFFFFFu;

private:
    int FindInNewCell(std::uint32_t cell, int red, int green, int blue) noexcept;
    bool ListBlock(std::uint32_t block) noexcept;
    bool ListCell(std::uint32_t cell) noexcept;
    bool PointAtUniform(std::uint32_t cell, unsigned char index, std::size_t ownStart) noexcept;
    int ScanAll(int red, int green, int blue) const;
    // FindRow with the keys of eight pixels made at once, built for AVX2; returns the
    // pixels done (the rest are left to the caller).
    int FindRowAvx2(const unsigned char* bgr, int step, int count, unsigned char* out) noexcept;

    std::vector<PaletteColour> m_colours;
    NearestTie m_tie = NearestTie::Lowest;
    std::vector<std::uint32_t> m_cellStart;  // into m_answers, or kUnlisted
    std::vector<unsigned char> m_answers;    // 512 per listed cell or shared block
    std::uint32_t m_uniformStart[256];       // the shared block of each entry, or kUnlisted
    std::vector<unsigned char> m_all;        // 0, 1, ... count - 1
    // Candidates of the 8 x 8 x 8 blocks of 32 x 32 x 32 colours, listed on first use.
    std::vector<std::uint32_t> m_blockStart;
    std::vector<unsigned short> m_blockSize;
    std::vector<unsigned char> m_blockCandidates;
    std::vector<unsigned char> m_cellCandidates;  // work list of ListCell
};

// For tests: true makes the cells listed later use the baseline build's answers.
void UseBaselineNearestCells(bool on) noexcept;

// The 512 answers of the cell at lo from its candidates (ascending indices) whose
// nearest distances are at most `bound`, built for AVX2; false (nothing written) when
// bound is 65535 or more.
bool CellAnswersAvx2(const PaletteColour* colours, const unsigned char* candidates, int count,
                     const int lo[3], int bound, bool lowest, unsigned char* answer) noexcept;

}  // namespace KivCommon
