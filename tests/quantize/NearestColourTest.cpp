// The cell search answers every colour as a scan of the whole palette does, for both
// tie rules, including palettes with repeated entries, one colour at a time or a row at
// once, with each build of the answers.
#include <gtest/gtest.h>

#include "QuantizeFixtures.h"
#include "common/NearestColour.h"

using namespace kivtest;

namespace {

int Scan(const std::vector<Colour>& pal, int r, int g, int b, bool lowest) {
    int best = 0;
    long bestD = -1;
    for (std::size_t i = 0; i < pal.size(); ++i) {
        const long d = long{pal[i].r - r} * (pal[i].r - r) + long{pal[i].g - g} * (pal[i].g - g) +
                       long{pal[i].b - b} * (pal[i].b - b);
        if (bestD < 0 || d < bestD || (!lowest && d == bestD)) {
            best = static_cast<int>(i);
            bestD = d;
        }
    }
    return best;
}

void ExpectCellsAnswerAsAFullScan() {
    std::vector<std::vector<Colour>> palettes = {RandomColours(1, 1), RandomColours(16, 2),
                                                 RandomColours(256, 3)};
    // Repeats and a coarse grid, where many colours lie at equal distances.
    std::vector<Colour> grid;
    for (int i = 0; i < 64; ++i) grid.push_back(Colour{(i & 3) * 85, ((i >> 2) & 3) * 85, (i >> 4) * 85});
    grid.insert(grid.end(), grid.begin(), grid.begin() + 20);
    palettes.push_back(grid);
    // Two entries far apart: the distances of a cell between them exceed 16 bits.
    palettes.push_back({{0, 0, 0}, {255, 255, 255}, {250, 0, 5}});
    std::vector<unsigned char> probes(3 * 20000);
    FillPattern(probes.data(), probes.size(), 99);
    for (const auto& pal : palettes) {
        for (bool lowest : {true, false}) {
            SCOPED_TRACE(testing::Message() << pal.size() << " entries, lowest " << lowest);
            std::vector<KivCommon::PaletteColour> colours;
            for (const Colour& c : pal)
                colours.push_back({static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                   static_cast<unsigned char>(c.b)});
            KivCommon::NearestColourSearch search;
            ASSERT_TRUE(
                search.Assign(colours.data(), static_cast<int>(colours.size()),
                              lowest ? KivCommon::NearestTie::Lowest : KivCommon::NearestTie::Highest));
            // The row form, on a fresh search so that cells are listed (and the answers
            // grow) in the middle of a row, over 3- and 4-byte pixels.
            int wrong = 0;
            for (int step : {3, 4}) {
                KivCommon::NearestColourSearch rows;
                ASSERT_TRUE(
                    rows.Assign(colours.data(), static_cast<int>(colours.size()),
                                lowest ? KivCommon::NearestTie::Lowest : KivCommon::NearestTie::Highest));
                const int n = static_cast<int>(probes.size()) / step;
                std::vector<unsigned char> got(static_cast<std::size_t>(n));
                rows.FindRow(probes.data(), step, n, got.data());
                for (int x = 0; x < n; ++x) {
                    const unsigned char* p = probes.data() + static_cast<std::size_t>(x) * step;
                    wrong += got[static_cast<std::size_t>(x)] != Scan(pal, p[2], p[1], p[0], lowest);
                }
            }
            for (std::size_t i = 0; i < probes.size(); i += 3)
                wrong += search.Find(probes[i], probes[i + 1], probes[i + 2]) !=
                         Scan(pal, probes[i], probes[i + 1], probes[i + 2], lowest);
            // Every colour of some whole cells, corners and edges included.
            for (int r = 80; r < 96; ++r)
                for (int g = 160; g < 176; ++g)
                    for (int b = 0; b < 256; b += 7)
                        wrong += search.Find(r, g, b) != Scan(pal, r, g, b, lowest);
            EXPECT_EQ(wrong, 0);
        }
    }
    KivCommon::NearestColourSearch empty;
    EXPECT_EQ(empty.Find(1, 2, 3), 0);
    unsigned char none[2] = {7, 7};
    empty.FindRow(probes.data(), 3, 2, none);
    EXPECT_EQ(none[0] | none[1], 0);
}

TEST(NearestColour, CellsAnswerAsAFullScan) { ExpectCellsAnswerAsAFullScan(); }

// The baseline build of the cells' answers, where another one would otherwise run.
TEST(NearestColour, BaselineCellsAnswerAsAFullScan) {
    KivCommon::UseBaselineNearestCells(true);
    ExpectCellsAnswerAsAFullScan();
    KivCommon::UseBaselineNearestCells(false);
}

}  // namespace
