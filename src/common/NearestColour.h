// Exact nearest-colour search over a palette of up to 256 colours: the entry with the
// smallest sum of squared red, green and blue differences, the lowest (or, when asked,
// the highest) index among equals, as a scan of every entry would find it.
//
// Colour space is cut into 32 x 32 x 32 cells. The first query in a cell lists, in index
// order, the entries that can be nearest to some colour of the cell: those whose
// distance to the cell is at most the smallest distance any entry keeps to the cell's
// farthest corner. Every nearest entry, and every entry tying with it, passes, so a
// scan of the list gives the full scan's answer. A direct-mapped cache keyed by the
// colour answers repeated colours without a scan. No query allocates except to list
// a cell; if that memory is not there the query scans the whole palette.
#pragma once

#include <cstdint>
#include <vector>

namespace KivCommon {

enum class NearestTie { Lowest, Highest };

struct PaletteColour {
    unsigned char red, green, blue;
};

class NearestColourSearch {
public:
    // Takes the first min(count, 256) colours; false (and an empty palette, whose
    // answer is 0) when the memory for the tables is not there.
    bool Assign(const PaletteColour* colours, int count, NearestTie tie = NearestTie::Lowest) noexcept;

    int Find(int red, int green, int blue) noexcept {
        const std::uint32_t key =
            (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | std::uint32_t(blue);
        if (m_cacheKey.empty()) return 0;  // no palette
        const std::uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
        if (m_cacheKey[slot] == (key | kValid)) return m_cacheIndex[slot];
        const int index = FindUncached(red, green, blue);
        m_cacheKey[slot] = key | kValid;
        m_cacheIndex[slot] = static_cast<unsigned char>(index);
        return index;
    }

    int Count() const { return static_cast<int>(m_colours.size()); }
    const PaletteColour& Colour(int i) const { return m_colours[static_cast<std::size_t>(i)]; }

private:
    static constexpr int kCacheBits = 16;
    static constexpr std::uint32_t kValid = 1u << 24;
    static constexpr int kCellBits = 5;
    static constexpr std::uint32_t kUnlisted = 0xFFFFFFFFu;

    int FindUncached(int red, int green, int blue) noexcept;
    bool ListCell(std::uint32_t cell) noexcept;
    int Scan(const unsigned char* indices, int n, int red, int green, int blue) const;

    std::vector<PaletteColour> m_colours;
    NearestTie m_tie = NearestTie::Lowest;
    std::vector<std::uint32_t> m_cacheKey;
    std::vector<unsigned char> m_cacheIndex;
    std::vector<std::uint32_t> m_cellStart;  // into m_candidates, or kUnlisted
    std::vector<unsigned short> m_cellSize;
    std::vector<unsigned char> m_candidates;
    std::vector<unsigned char> m_all;  // 0, 1, ... count - 1
};

}  // namespace KivCommon
