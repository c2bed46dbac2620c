// Binarisation, the optimal threshold of a grey histogram and adaptive thresholding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "TestSupport.h"

using namespace kivtest;

namespace {

// An 8-bit image with the identity grey table whose rows are given top-down.
CKivObjImage Grey(int width, const std::vector<std::vector<int>>& rows) {
    // No row may hold more than `width` values, because the copy loop below follows the row
    // lengths and does not check them against `width`. The image is as high as the number of rows
    // given.
    BITMAPINFOHEADER* dib = NewDib(width, static_cast<int>(rows.size()), 8);
    // The colour table starts right after the 40-byte header. With grey i at entry i, a pixel's
    // index is also its grey level, so the tests can compare indices with thresholds directly.
    auto* table = reinterpret_cast<RGBQUAD*>(Bytes(dib) + 40);
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    // 1024 is the size of the table, 256 entries of 4 bytes, which has to be skipped to reach the
    // pixels. Levels must lie in 0 ... 255, or the cast to BYTE wraps them.
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) Row(dib, int(y), 1024)[x] = BYTE(rows[y][x]);
    return CKivObjImage(dib, 0);
}

// A one-row image holding `count` pixels of each level.
CKivObjImage FromHistogram(const std::map<int, int>& counts) {
    // The counts add up to the width: {50: 16, 200: 16} gives one row of 32 pixels, the 50s first
    // because a map iterates in ascending order.
    std::vector<int> values;
    for (auto [level, n] : counts) values.insert(values.end(), n, level);
    return Grey(static_cast<int>(values.size()), {values});
}

// The criteria written out from their definitions over the whole level range.
int ReferenceThreshold(const std::map<int, int>& counts, int method) {
    // `counts` must not be empty, since its first and last keys are read below, and its levels
    // must fit the 256 slots.
    double h[256] = {};
    for (auto [level, n] : counts) h[level] = n;
    const int lo = counts.begin()->first, hi = counts.rbegin()->first;
    // With one level there is nothing to split. The answer is one below it, so that a pixel "above
    // the threshold" is still set: 100 gives 99. Level 0 has nothing below it and stays 0.
    if (lo == hi) return lo == 0 ? 0 : lo - 1;
    // Totals over the whole range: pixel count, sum of levels and sum of squared levels. The upper
    // class is later found by subtracting the lower class from them.
    double T = 0, M = 0, S = 0;
    for (int k = lo; k <= hi; ++k) T += h[k], M += k * h[k], S += double(k) * k * h[k];
    // -1 marks a criterion that has had no candidate yet. The comparison in `offer` is strict, so
    // on a tie the lowest threshold is kept.
    int best[4] = {-1, -1, -1, -1};
    double value[4] = {};
    auto offer = [&](int c, int t, double v) {
        if (best[c] < 0 || v > value[c]) best[c] = t, value[c] = v;
    };
    // Class 1 is lo ... t and class 2 is t + 1 ... hi. As lo and hi both hold pixels and t stops
    // below hi, neither n1 nor n2 can be zero in the divisions below.
    for (int t = lo; t < hi; ++t) {
        double n1 = 0, m1 = 0, s1 = 0;
        for (int k = lo; k <= t; ++k) n1 += h[k], m1 += k * h[k], s1 += double(k) * k * h[k];
        const double n2 = T - n1;
        // Variance as the mean of the squares less the square of the mean. Five pixels of 10 and
        // three of 20 give 1700 / 8 - 13.75 * 13.75 = 23.4375.
        const double v1 = s1 / n1 - (m1 / n1) * (m1 / n1);
        const double v2 = (S - s1) / n2 - ((M - m1) / n2) * ((M - m1) / n2);
        // Criterion 1 wants the smallest spread within the classes; it is negated because `offer`
        // keeps the largest value.
        offer(0, t, -(n1 * v1 + n2 * v2));
        // A class of a single level has variance 0, which would put a division by zero inside the
        // logarithm, so such a t is not offered. For {0, 128, 255} this rules out every t, and
        // criterion 2 ends without a candidate.
        if (v1 > 0 && v2 > 0)
            offer(1, t, n1 * std::log(n1 / std::sqrt(v1)) + n2 * std::log(n2 / std::sqrt(v2)));
        // e1 and e2 collect p * log(p), which is zero or negative, so criterion 3 negates them to
        // get the sum of the two entropies. Empty levels are skipped because log(0) is not finite.
        double e1 = 0, e2 = 0, a = 0, b = 0;
        for (int k = lo; k <= t; ++k)
            if (h[k] > 0) e1 += (h[k] / n1) * std::log(h[k] / n1);
        for (int k = t + 1; k <= hi; ++k)
            if (h[k] > 0) e2 += (h[k] / n2) * std::log(h[k] / n2);
        offer(2, t, -e1 - e2);
        // Criterion 4 weighs the pixels on both sides by their squared distance from t. The
        // offered value is 0 when the sides balance and falls to -1 when all the weight is on one
        // side.
        for (int k = lo; k <= t; ++k) a += h[k] * double(t - k) * (t - k);
        for (int k = t + 1; k <= hi; ++k) b += h[k] * double(k - t) * (k - t);
        offer(3, t, a + b > 0 ? -std::fabs((a - b) / (a + b)) : 0);
    }
    int r;
    // Methods 1 to 4 pick one criterion; any other number, such as 0 or 9, takes the average.
    if (method >= 1 && method <= 4) {
        r = best[method - 1];
    } else {
        // The average covers just the criteria that found a threshold and drops the fraction.
        // Counting a -1 would pull the result down.
        int sum = 0, n = 0;
        for (int v : best)
            if (v >= 0) sum += v, ++n;
        r = n ? sum / n : (lo + hi) / 2;
    }
    // A result on or outside the ends of the range gives way to the midpoint. For levels 100 and
    // 101 the sole candidate is t = 100, which equals lo, so the answer is (100 + 101) / 2 = 100.
    return lo < r && r < hi ? r : (lo + hi) / 2;
}

TEST(OptimalThreshold, CriteriaFollowTheirDefinitions) {
    // The shapes include separate clusters, a histogram symmetric about its middle, and two
    // adjacent levels, where the reference always ends at the midpoint fallback.
    const std::vector<std::map<int, int>> histograms = {
        {{10, 5}, {20, 3}, {30, 8}, {200, 6}, {220, 2}},
        {{40, 1}, {41, 4}, {42, 9}, {43, 4}, {44, 1}, {150, 2}, {151, 6}, {152, 2}},
        {{0, 12}, {128, 3}, {255, 12}},
        {{5, 1}, {6, 30}, {7, 1}, {90, 10}, {91, 10}, {180, 20}},
        {{100, 7}, {101, 7}},
        {{3, 2}, {60, 9}, {61, 1}, {62, 9}, {250, 4}},
    };
    for (std::size_t i = 0; i < histograms.size(); ++i) {
        // 9 is outside the named methods and must act like 0, the average.
        for (long method : {0L, 1L, 2L, 3L, 4L, 9L}) {
            CKivObjImage image = FromHistogram(histograms[i]);
            EXPECT_EQ(image.OptimalThreshold(method, nullptr, nullptr),
                      ReferenceThreshold(histograms[i], int(method)))
                << "histogram " << i << " method " << method;
        }
    }
}

// The search takes shortcuts for the entropy and balance criteria; seeded histograms,
// wide and narrow, mirrored ones whose entropies tie exactly, and ones with a single
// pixel on either side, all choose what the definitions choose.
TEST(OptimalThreshold, ShortcutsChooseWhatTheDefinitionsChoose) {
    // The fixed seed makes a failing round repeatable. The product wraps modulo 2^32 by design,
    // and the low eight bits are dropped because they repeat with a short period in this kind of
    // generator.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 60; ++round) {
        std::map<int, int> counts;
        // Every third round draws 2 ... 201 times, the others 2 ... 13 times. Levels reach at most
        // 39 + 214 = 253. Draws may hit the same level, whose counts then add up, so there can be
        // fewer levels than draws.
        const int levels = 2 + static_cast<int>(next(round % 3 == 0 ? 200 : 12));
        const int start = static_cast<int>(next(40));
        for (int i = 0; i < levels; ++i) counts[start + static_cast<int>(next(215))] += 1 + int(next(40));
        if (round % 4 == 1) {  // mirrored about the middle of its range
            const int lo = counts.begin()->first, hi = counts.rbegin()->first;
            // The loop runs over a copy because the assignment inserts into `counts`. The new keys
            // stay between lo and hi: with lo 5 and hi 25, level 8 also writes level 22.
            for (auto [level, n] : std::map<int, int>(counts)) counts[lo + hi - level] = n;
        }
        // This widens the range to the full 0 ... 255 with one pixel at either end; a count
        // already drawn for level 0 is replaced.
        if (round % 4 == 2) counts[0] = 1, counts[255] = 1;
        for (long method : {0L, 3L, 4L}) {
            CKivObjImage image = FromHistogram(counts);
            EXPECT_EQ(image.OptimalThreshold(method, nullptr, nullptr),
                      ReferenceThreshold(counts, int(method)))
                << "round " << round << " method " << method;
        }
    }
}

TEST(OptimalThreshold, StatedCases) {
    struct Case {
        std::map<int, int> counts;
        int want;
    };
    // One level alone gives the level below it, or 0 for level 0, whichever method is asked for.
    const Case uniform[] = {{{{100, 20}}, 99}, {{{0, 20}}, 0}, {{{255, 3}}, 254}};
    for (const auto& c : uniform)
        for (long method = 0; method <= 4; ++method)
            EXPECT_EQ(FromHistogram(c.counts).OptimalThreshold(method, nullptr, nullptr), c.want);
    for (long method = 0; method <= 4; ++method) {
        // Only the open interval is asked for, as any threshold between the two peaks separates
        // them equally well.
        const int t = FromHistogram({{50, 16}, {200, 16}}).OptimalThreshold(method, nullptr, nullptr);
        EXPECT_GT(t, 50) << method;
        EXPECT_LT(t, 200) << method;
    }
}

TEST(OptimalThreshold, RefusalsAndRegions) {
    // An empty image answers 0, while a picture or argument that is refused answers -1.
    CKivObjImage empty;
    EXPECT_EQ(empty.OptimalThreshold(1, nullptr, nullptr), 0);
    CKivObjImage rgb(4, 4, 24);
    EXPECT_EQ(rgb.OptimalThreshold(1, nullptr, nullptr), -1);

    // Rows top-down: 10, 20, 30, 40, 50 with a bright last column.
    CKivObjImage image =
        Grey(4, {{10, 10, 10, 90}, {20, 20, 20, 90}, {30, 30, 30, 90}, {40, 40, 40, 90}, {50, 50, 50, 90}});
    // The bottom member is the first row: rows 1 ... 2 of columns 0 ... 2 hold 20 and 30.
    RECT rows{0, 3, 3, 1};
    // The members are left, top, right, bottom, and the top row is exclusive. Levels 20 and 30
    // alone have no spread on either side of any split, so the lowest, 20, wins the tie and is
    // replaced by the midpoint 25.
    EXPECT_EQ(image.OptimalThreshold(1, &rows, nullptr), (20 + 30) / 2);
    RECT single{0, 2, 3, 1};
    // The region now holds row 1 only, all of level 20, so the one-level rule gives 19.
    EXPECT_EQ(image.OptimalThreshold(1, &single, nullptr), 19);
    // The top member lies below the bottom one, which is refused and not swapped.
    RECT flipped{0, 1, 3, 3};
    EXPECT_EQ(image.OptimalThreshold(1, &flipped, nullptr), -1);
    // Edges beyond the image are cut back to it, so this region counts the whole picture.
    RECT clipped{-5, 99, 99, -5};
    EXPECT_EQ(image.OptimalThreshold(0, &clipped, nullptr), image.OptimalThreshold(0, nullptr, nullptr));

    // A mask pixel of 0 leaves the image pixel out. Here none is left to count, which is a refusal
    // and not a threshold of 0.
    CKivObjImage zero = Grey(4, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    EXPECT_EQ(image.OptimalThreshold(1, nullptr, &zero), -1);
    // Only the last column counted: one level.
    CKivObjImage last = Grey(4, {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}});
    EXPECT_EQ(image.OptimalThreshold(1, nullptr, &last), 89);
    CKivObjImage small = Grey(2, {{1, 1}});
    EXPECT_EQ(image.OptimalThreshold(1, nullptr, &small), -1);
    // The pixels equal those of `last`, and entry 7 is used by none of them. The one non-grey
    // entry in the table is enough for the mask to be refused.
    CKivObjImage colourTable =
        Grey(4, {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}});
    colourTable.SetPaletteColor(7, 1, 2, 3, 0);
    EXPECT_EQ(image.OptimalThreshold(1, nullptr, &colourTable), -1);
}

TEST(Threshold, ComparesEachPixelWithItsThreshold) {
    CKivObjImage image =
        ImageFromRows(3, 24, {{10, 10, 10, 200, 200, 200, 100, 100, 100}, {0, 0, 255, 0, 255, 0, 255, 0, 0}});
    // Grey levels: 10, 200, 100 / 76, 149, 29.
    CKivObjImage limits = Grey(3, {{10, 100, 99}, {75, 149, 0}});
    // The comparison is strict, so 10 against 10 and 149 against 149 give 0. A green level rounded
    // up to 150 would turn that second 0 into a 1.
    ASSERT_TRUE(image.Threshold(&limits));
    ASSERT_EQ(image.ColorBits(), 1);
    EXPECT_EQ(image.GetPaletteColor(0).rgbRed, 0);
    EXPECT_EQ(image.GetPaletteColor(1).rgbBlue, 255);
    const int want[2][3] = {{0, 1, 1}, {1, 0, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(image.GetPixelIndex(x, y), want[y][x]) << x << "," << y;
}

TEST(Threshold, WholeBytesAndTheirTailOnGreyImages) {
    // Widths below, at and beyond whole bytes of eight pixels; the grey image keeps its
    // levels and each bit is set where the level exceeds its threshold.
    for (int width : {7, 8, 19}) {
        // The limits cycle through 127, 128 and 129, so neighbouring pixels of one byte are held
        // against different thresholds.
        std::vector<std::vector<int>> levels(3), limits(3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                levels[y].push_back((x * 37 + y * 91) % 256), limits[y].push_back(128 + (x % 3 - 1));
        CKivObjImage image = Grey(width, levels), map = Grey(width, limits);
        ASSERT_TRUE(image.Threshold(&map));
        BITMAPINFOHEADER* dib = image.GetImageBits();
        for (int y = 0; y < 3; ++y) {
            // A 1-bit image has two table entries, 8 bytes, before its pixels. The leftmost pixel
            // is the highest bit: x = 10 is read from byte 1 after a shift by 5.
            const unsigned char* bits = Row(dib, y, 8);
            for (int x = 0; x < width; ++x)
                EXPECT_EQ((bits[x / 8] >> (7 - x % 8)) & 1, levels[y][x] > limits[y][x] ? 1 : 0)
                    << width << ": " << x << "," << y;
        }
    }
}

TEST(Threshold, Refusals) {
    CKivObjImage binary(5, 5, 1);
    const BITMAPINFOHEADER* before = binary.GetImageBits();
    // A 1-bit image counts as done: the call succeeds even without a threshold map, and the bitmap
    // stays the same block.
    EXPECT_TRUE(binary.Threshold(nullptr));
    EXPECT_EQ(binary.GetImageBits(), before);
    CKivObjImage image = Grey(3, {{1, 2, 3}});
    CKivObjImage other = Grey(2, {{1, 2}});
    EXPECT_FALSE(image.Threshold(&other));
    EXPECT_FALSE(image.Threshold(nullptr));
    CKivObjImage colour(3, 1, 24);
    EXPECT_FALSE(image.Threshold(&colour));
    // After the three refusals the image still has its old depth.
    EXPECT_EQ(image.ColorBits(), 8);
    CKivObjImage empty;
    EXPECT_FALSE(empty.Threshold(&other));
}

// A 20 x 12 picture: a dark left part with a brighter band and a bright right part.
CKivObjImage Scene() {
    // The left half holds 20 ... 48, or 80 ... 108 below row 6, and the right half 150 ... 204.
    // The local thresholds therefore differ from tile to tile and from the global one.
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < 12; ++y) {
        std::vector<int> row;
        for (int x = 0; x < 20; ++x)
            row.push_back(x < 10 ? 20 + 7 * ((x + y) % 5) + (y > 6 ? 60 : 0) : 150 + 9 * ((x * y) % 7));
        rows.push_back(row);
    }
    return Grey(20, rows);
}

TEST(AdaptiveThreshold, FullGlobalWeightUsesTheGlobalThreshold) {
    for (long method : {0L, 1L, 3L}) {
        CKivObjImage image = Scene();
        // A fresh scene is measured because the call below turns `image` into a 1-bit picture. At
        // weight 1 and offset 0 the local part drops out and g applies everywhere.
        const int g = Scene().OptimalThreshold(method, nullptr, nullptr);
        ASSERT_TRUE(image.AdaptiveThreshold(method, 8, nullptr, 0, 1.0f)) << method;
        ASSERT_EQ(image.ColorBits(), 1);
        CKivObjImage grey = Scene();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                EXPECT_EQ(image.GetPixelIndex(x, y), grey.GetPixelIndex(x, y) > g ? 1 : 0) << x << "," << y;
    }
}

TEST(AdaptiveThreshold, SmallBoxesUseEightPixelTiles) {
    CKivObjImage three = Scene(), eight = Scene(), sixteen = Scene();
    ASSERT_TRUE(three.AdaptiveThreshold(0, 3, nullptr, 5, 0.25f));
    ASSERT_TRUE(eight.AdaptiveThreshold(0, 8, nullptr, 5, 0.25f));
    ASSERT_TRUE(sixteen.AdaptiveThreshold(0, 16, nullptr, 5, 0.25f));
    auto bits = [](CKivObjImage& image) {
        std::vector<int> out;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) out.push_back(image.GetPixelIndex(x, y));
        return out;
    };
    EXPECT_EQ(bits(three), bits(eight));
    // Without this check the test would also pass if the box size were ignored altogether.
    EXPECT_NE(bits(eight), bits(sixteen));
}

TEST(AdaptiveThreshold, TileMapBlendsLocalAndGlobalThresholds) {
    // 8 x 8 tiles from the top-left corner; weight 0.5 and offset 3 give each tile
    // (t + g) / 2 + 3, resampled over the tiles and compared pixel by pixel. The
    // threshold of image row y is row y of the resampled map, also when the last
    // tile row reaches past the image.
    struct Case {
        int w, h;
    };
    // The sizes are one that fits whole tiles, one whose last tile row holds 3 image rows, and one
    // whose last tile column and row are a single pixel wide and high.
    const Case cases[] = {{16, 8}, {16, 11}, {9, 17}};
    for (const auto& c : cases) {
        std::vector<std::vector<int>> rows;
        for (int y = 0; y < c.h; ++y) {
            std::vector<int> row;
            // Dark (10 ... 40) and bright (100 ... 180) blocks alternate like a chessboard, so
            // neighbouring tiles get clearly different thresholds.
            for (int x = 0; x < c.w; ++x)
                row.push_back((x < 8) == (y < 8) ? 10 + 10 * ((x + y) % 4) : 100 + 20 * ((x + 2 * y) % 5));
            rows.push_back(row);
        }
        CKivObjImage image = Grey(c.w, rows);
        CKivObjImage grey = Grey(c.w, rows);
        const int g = grey.OptimalThreshold(1, nullptr, nullptr);
        // Rounded up, so that a partial tile counts: 9 x 17 pixels give 2 x 3 tiles.
        const int nx = (c.w + 7) / 8, ny = (c.h + 7) / 8;
        std::vector<std::vector<int>> tiles(ny, std::vector<int>(nx));
        for (int i = 0; i < ny; ++i) {
            for (int j = 0; j < nx; ++j) {
                // Top is the larger row number, as the region test requires. Tiles reaching past
                // the image are cut back to it.
                RECT tile{8 * j, 8 * (i + 1), 8 * (j + 1), 8 * i};
                // A local threshold of 20 and a global one of 80 give 10 + 40 + 3 = 53; the cast
                // drops any fraction.
                tiles[i][j] = int(0.5f * grey.OptimalThreshold(1, &tile, nullptr) + 0.5f * g + 3);
            }
        }
        CKivObjImage map = Grey(nx, tiles);
        // The map is enlarged to whole tiles, not to the image size, which keeps the scale at
        // exactly 8. For 9 x 17 it becomes 16 x 24, and the loops below read its top-left part.
        ASSERT_TRUE(map.Resample(8 * nx, 8 * ny, 0, nullptr));
        ASSERT_TRUE(image.AdaptiveThreshold(1, 8, nullptr, 3, 0.5f));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(image.GetPixelIndex(x, y),
                          grey.GetPixelIndex(x, y) > map.GetPixelIndex(x, y) ? 1 : 0)
                    << c.w << "x" << c.h << " at " << x << "," << y;
    }
}

TEST(AdaptiveThreshold, Refusals) {
    CKivObjImage empty;
    EXPECT_FALSE(empty.AdaptiveThreshold(0, 8, nullptr, 0, 0.5f));
    CKivObjImage image = Scene();
    CKivObjImage small = Grey(2, {{1, 1}});
    EXPECT_FALSE(image.AdaptiveThreshold(0, 8, &small, 0, 0.5f));
    EXPECT_EQ(image.ColorBits(), 8);
    // A mask that hides a whole tile leaves that tile without a threshold.
    std::vector<std::vector<int>> rows(12, std::vector<int>(20, 1));
    // Columns 0 ... 7 are exactly the first tile column at box size 8. The other tiles could still
    // be thresholded, yet the whole call is refused.
    for (auto& row : rows)
        for (int x = 0; x < 8; ++x) row[x] = 0;
    CKivObjImage mask = Grey(20, rows);
    EXPECT_FALSE(image.AdaptiveThreshold(0, 8, &mask, 0, 0.5f));
}

}  // namespace
