// The scalar channel-table rows and the choice of the AVX-512 kernel.
#include "common/ChannelTables.h"

#include "common/Cpu.h"

namespace KivCommon {

namespace {

// The channels with a table (bit 0 blue, 1 green, 2 red) are template arguments, so
// each loop has no branches.
template <int STEP, int MASK>
void MapRow(const ChannelTables& t, unsigned char* row, int width) noexcept {
    const unsigned char* b = t.table[0];
    const unsigned char* g = t.table[1];
    const unsigned char* r = t.table[2];
    for (int x = 0; x < width; ++x, row += STEP) {
        // The old byte is the index, so it stays within the 256 entries; with STEP 4, row[3] is
        // stepped over untouched.
        if constexpr ((MASK & 1) != 0) row[0] = b[row[0]];
        if constexpr ((MASK & 2) != 0) row[1] = g[row[1]];
        if constexpr ((MASK & 4) != 0) row[2] = r[row[2]];
    }
}

// Turns the run-time mask into a template argument: mask 5, for instance, runs the loop that maps
// blue and red and leaves green.
template <int STEP>
void MapRowByMask(int mask, const ChannelTables& t, unsigned char* row, int width) noexcept {
    switch (mask) {
        case 1:
            return MapRow<STEP, 1>(t, row, width);
        case 2:
            return MapRow<STEP, 2>(t, row, width);
        case 3:
            return MapRow<STEP, 3>(t, row, width);
        case 4:
            return MapRow<STEP, 4>(t, row, width);
        case 5:
            return MapRow<STEP, 5>(t, row, width);
        case 6:
            return MapRow<STEP, 6>(t, row, width);
        case 7:
            return MapRow<STEP, 7>(t, row, width);
        // Mask 0 has no loop to run; MapChannelsPlain returns before calling with it.
        default:
            return;
    }
}

}  // namespace

void MapChannels(const ChannelTables& tables, unsigned char* row, int width, int step) noexcept {
    const bool any = tables.table[0] || tables.table[1] || tables.table[2];
    // The vector kernel checks none of this itself: a negative width would become a huge byte
    // count once cast to std::size_t.
    if (any && width > 0 && (step == 3 || step == 4) && RunsAvx512Vbmi()) {
        // Both factors are widened before multiplying, so the product cannot overflow int.
        MapChannelsAvx512(tables, row, static_cast<std::size_t>(width) * static_cast<std::size_t>(step),
                          step);
        return;
    }
    // Refused input also lands here; MapChannelsPlain repeats the tests and leaves the row as it
    // is.
    MapChannelsPlain(tables, row, width, step);
}

void MapChannelsPlain(const ChannelTables& tables, unsigned char* row, int width, int step) noexcept {
    // Tables for blue and red only give 1 | 0 | 4 = 5.
    const int mask = (tables.table[0] ? 1 : 0) | (tables.table[1] ? 2 : 0) | (tables.table[2] ? 4 : 0);
    if (mask == 0 || width <= 0 || (step != 3 && step != 4)) return;
    if (step == 4)
        MapRowByMask<4>(mask, tables, row, width);
    else
        MapRowByMask<3>(mask, tables, row, width);
}

#if !defined(KIV_AVX512)
// Never chosen: RunsAvx512Vbmi() is false in a build without the unit.
void MapChannelsAvx512(const ChannelTables&, unsigned char*, std::size_t, int) noexcept {}
#endif

}  // namespace KivCommon
