// Colour fills of frames (everywhere, connected to a seed, the background around a
// frame) checked against the blend formula computed here, and the masked median.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "FrameSupport.h"

using namespace kivtest;

namespace {

const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000, T = kClear;

// The fill blend of one 0xRRGGBB colour toward another at an opacity in percent.
std::uint32_t Blend(std::uint32_t old, std::uint32_t fill, int opacity) {
    const int w = opacity * 256 / 100;
    std::uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const int o = (old >> s) & 0xFF, f = (fill >> s) & 0xFF;
        out |= static_cast<std::uint32_t>((o * 256 + (f - o) * w) >> 8) << s;  // flooring shift
    }
    return out;
}

// The tolerance is inclusive and holds for each channel on its own, not for a summed distance.
// 0xF80505 differs from red by 7, 5 and 5 and so lies within 10; 0xE00000 differs by 31 and needs
// the 40.
bool Within(std::uint32_t c, std::uint32_t ref, int tolerance) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((c >> s) & 0xFF) - int((ref >> s) & 0xFF)) > tolerance) return false;
    return true;
}

// Both ends and their neighbours are included: 1 percent becomes a weight of 2, 99 becomes 253, so
// neither may be treated as nothing or as a full fill.
const int kOpacities[] = {0, 1, 33, 50, 99, 100};

// 6 x 4 colours of an 8-bit frame, near-reds that a tolerance of 10 takes in.
const std::vector<std::uint32_t> kTable = {0xFF0000, 0xF80505, 0x00FF00, 0x0000FF, 0xE00000};
const Grid kIndices = {{0, 0, 2, 1, 1, 3}, {0, 2, 2, 1, 4, 3}, {0, 0, 2, 2, 2, 2}, {3, 0, 0, 1, 1, 1}};

TEST(ExtFillFrame, BlendsEveryOpaqueMatchingPixelOverATableOfWeights) {
    DibPtr image = Picture(8, kIndices, kTable);
    // One masked pixel is green, the other, at (4, 3), a near-red that matches from tolerance 10
    // on; the latter must stay transparent instead of being filled.
    DibPtr mask = Mask({"......", ".#....", "......", "....#."});
    const Grid colours = Colors(image.get());
    for (const int tolerance : {0, 10, 40}) {
        for (const int opacity : kOpacities) {
            Out out;
            ASSERT_EQ(ExtFillFrame(image.get(), mask.get(), Ref(R), Ref(0x3366CC), opacity, tolerance,
                                   &out.image, &out.mask),
                      1);
            Grid expected = colours;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) {
                    // Transparency is tested before the colour, so a masked pixel is expected
                    // clear even where its colour matches.
                    if (Stored(mask.get(), x, y)) {
                        expected[y][x] = T;
                    } else if (Within(colours[y][x], R, tolerance)) {
                        expected[y][x] = Blend(colours[y][x], 0x3366CC, opacity);
                    }
                }
            EXPECT_EQ(Shown(out.image, out.mask), expected) << tolerance << " " << opacity;
            EXPECT_EQ(MaskRowsOf(out.mask), MaskRowsOf(mask.get()));
            // Five table colours and the black beneath transparent pixels make six at most, which
            // fit 4 bits; blending can only merge some of them.
            EXPECT_LE(out.image->biBitCount, 4);  // at most 6 colours
        }
    }
}

// The 4-connected points from the seed whose colours match, found breadth first.
std::vector<std::vector<bool>> Reached(const Grid& c, const std::vector<std::string>& mask, int sx, int sy,
                                       std::uint32_t target, int tolerance) {
    // Breadth-first search used as the reference. Colours are compared with the target and not
    // with the neighbouring pixel, so the tolerance cannot drift along a gradient.
    const int h = int(c.size()), w = int(c[0].size());
    std::vector<std::vector<bool>> in(h, std::vector<bool>(w));
    std::deque<std::pair<int, int>> todo{{sx, sy}};
    // The seed enters without any test of its colour or mask, so it belongs to the area even when
    // it does not match.
    in[sy][sx] = true;
    while (!todo.empty()) {
        // The pair is copied, not referenced, because the next statement removes it from the
        // queue.
        const auto [x, y] = todo.front();
        todo.pop_front();
        const int d[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        for (const auto& s : d) {
            const int nx = x + s[0], ny = y + s[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || in[ny][nx]) continue;
            if (mask[ny][nx] == '#' || !Within(c[ny][nx], target, tolerance)) continue;
            // Marked when queued rather than when taken out, so a point reachable from two sides
            // is queued once.
            in[ny][nx] = true;
            todo.push_back({nx, ny});
        }
    }
    return in;
}

TEST(ExtFillAdjacentArea, BlendsTheConnectedMatchingAreaAndTheSeed) {
    // Two red areas apart (left and right), a masked red pixel that would join a third;
    // as 24 bits (flooded on its own colours) and as an 8-bit palette picture (widened
    // first).
    const Grid shape = {{R, R, G, R, R, B}, {R, G, G, G, R, R}, {G, G, B, G, G, R}, {R, R, R, R, G, R}};
    // Turns colours into positions in the table {R, G, B} that the palette picture is made with.
    Grid indices = shape;
    for (auto& row : indices)
        for (auto& v : row) v = v == R ? 0 : v == G ? 1 : 2;
    const std::vector<std::string> rows = {"......", "......", "......", "...#.."};
    DibPtr mask = Mask(rows);
    struct Seed {
        int x, y;
    };
    for (const DibPtr& image : {Picture(24, shape), Picture(8, indices, {R, G, B})}) {
        const Grid colours = Colors(image.get());
        // Confirms that both depths decode to the same colours, so one expectation serves them
        // both.
        ASSERT_EQ(colours, shape);
        // On the left area, on the right one, and on a green pixel next to it.
        for (const Seed seed : {Seed{0, 0}, Seed{5, 3}, Seed{4, 2}}) {
            for (const int opacity : kOpacities) {
                Out out;
                ASSERT_EQ(ExtFillAdjacentArea(image.get(), mask.get(), Ref(R), Ref(W), opacity, 0,
                                              POINT{seed.x, seed.y}, &out.image, &out.mask),
                          1);
                // From the green seed (4, 2) the search enters the right-hand red area through (4,
                // 1) and (5, 2), giving that area's six pixels and the seed itself. The seed is
                // blended from its own green: at 50 percent toward white it becomes 0x7FFF7F.
                const auto in = Reached(colours, rows, seed.x, seed.y, R, 0);
                Grid expected = colours;
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 6; ++x) {
                        if (rows[y][x] == '#')
                            expected[y][x] = T;
                        else if (in[y][x])
                            expected[y][x] = Blend(colours[y][x], W, opacity);
                    }
                EXPECT_EQ(Shown(out.image, out.mask), expected)
                    << image->biBitCount << " bits " << seed.x << "," << seed.y << " " << opacity;
            }
        }
    }
}

// A 5 x 5 frame: an opaque ring of two colours around a transparent centre.
struct Ring {
    DibPtr image = Picture(
        4, {{0, 0, 0, 0, 1}, {0, 1, 1, 1, 0}, {0, 1, 1, 1, 0}, {0, 1, 1, 1, 0}, {1, 0, 0, 0, 0}}, {B, G});
    DibPtr mask = Mask({".....", ".###.", ".###.", ".###.", "....."});
};

TEST(ExtFillBkgnd, FillsTheCanvasOutsideTheRingWithoutCropping) {
    Ring ring;
    Out out;
    // The frame covers columns 2 to 6 and rows 1 to 5 of the canvas. The seed is the bottom left
    // corner of the canvas, so the fill runs round the ring but cannot enter its centre, which
    // stays transparent.
    ASSERT_EQ(ExtFillBkgnd(ring.image.get(), ring.mask.get(), POINT{2, 1}, SIZE{8, 7}, Ref(0x804020), 50, 0,
                           POINT{0, 6}, &out.image, &out.mask, &out.offset),
              1);
    EXPECT_EQ(out.offset.x, 0);
    EXPECT_EQ(out.offset.y, 0);
    // The background is blended from white, not from black: for red, (65280 - 127 * 128) >> 8 =
    // 191 = 0xBF.
    const std::uint32_t F = 0xBF9F8F;  // (255 * 256 + 128 * (c - 255)) >> 8 per channel
    const Grid expected = {{F, F, F, F, F, F, F, F}, {F, F, B, B, B, B, G, F}, {F, F, B, T, T, T, B, F},
                           {F, F, B, T, T, T, B, F}, {F, F, B, T, T, T, B, F}, {F, F, G, B, B, B, B, F},
                           {F, F, F, F, F, F, F, F}};
    EXPECT_EQ(Shown(out.image, out.mask), expected);
}

TEST(ExtFillBkgnd, SeededInTheCentreCropsToTheFramesOpaqueBox) {
    Ring ring;
    for (const int opacity : {0, 100}) {
        Out out;
        // Canvas point (4, 3) is the frame's centre pixel (2, 2). The ring keeps the fill inside,
        // so the canvas around the frame stays clear and is cropped away, leaving the frame's own
        // position as the offset.
        ASSERT_EQ(ExtFillBkgnd(ring.image.get(), ring.mask.get(), POINT{2, 1}, SIZE{8, 7}, Ref(0x804020),
                               opacity, 0, POINT{4, 3}, &out.image, &out.mask, &out.offset),
                  1);
        EXPECT_EQ(out.offset.x, 2);
        EXPECT_EQ(out.offset.y, 1);
        // Opacity 0 lays nothing over white.
        const std::uint32_t F = opacity ? 0x804020 : W;
        const Grid expected = {
            {B, B, B, B, G}, {B, F, F, F, B}, {B, F, F, F, B}, {B, F, F, F, B}, {G, B, B, B, B}};
        EXPECT_EQ(Shown(out.image, out.mask), expected) << opacity;
        // The ring is opaque and the centre is now filled, even at opacity 0, so no transparent
        // pixel remains and no mask is returned.
        EXPECT_EQ(out.mask, nullptr);
    }
}

TEST(ExtFillBkgnd, AFrameWithoutMaskIsOpaqueAndMayStandOffTheCanvas) {
    DibPtr image = Picture(24, {{R, G, B}});
    Out out;
    // The frame's first pixel lies left of the canvas; the seed is the canvas corner.
    ASSERT_EQ(ExtFillBkgnd(image.get(), nullptr, POINT{-1, 1}, SIZE{3, 3}, Ref(K), 100, 0, POINT{2, 0},
                           &out.image, &out.mask, &out.offset),
              1);
    EXPECT_EQ(out.offset.x, 0);
    EXPECT_EQ(out.offset.y, 0);
    EXPECT_EQ(Shown(out.image, out.mask), (Grid{{K, K, K}, {G, B, K}, {K, K, K}}));
}

// The median of each channel over the opaque pixels of the 3 x 3 window, by sorting.
Grid MedianReference(const Grid& c, const std::vector<std::string>& mask) {
    const int h = int(c.size()), w = int(c[0].size());
    // Starts as a copy, so transparent pixels keep the colour beneath them. The windows read the
    // source and never this copy, otherwise medians already taken would feed into later ones.
    Grid out = c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (mask[y][x] == '#') continue;
            std::vector<int> ch[3];
            // The window is clipped at the edges and not padded, so a corner of an unmasked frame
            // has only 4 samples.
            for (int wy = std::max(y - 1, 0); wy <= std::min(y + 1, h - 1); ++wy)
                for (int wx = std::max(x - 1, 0); wx <= std::min(x + 1, w - 1); ++wx)
                    if (mask[wy][wx] != '#')
                        for (int k = 0; k < 3; ++k) ch[k].push_back((c[wy][wx] >> (8 * k)) & 0xFF);
            const std::size_t n = ch[0].size();
            // The pixel itself is opaque and always counted, so a single sample means it has no
            // opaque neighbour and keeps its colour.
            if (n <= 1) continue;
            std::uint32_t v = 0;
            for (int k = 0; k < 3; ++k) {
                std::sort(ch[k].begin(), ch[k].end());
                // For an even count this is the upper of the two middle values: of 4 samples the
                // third smallest. Channels are sorted separately, so the result may be a colour
                // that no pixel of the window has.
                v |= std::uint32_t(ch[k][n / 2]) << (8 * k);
            }
            out[y][x] = v;
        }
    return out;
}

TEST(RemoveNoiseDIB, TakesEachChannelsMedianOverTheOpaqueWindow) {
    const int w = 9, h = 7;
    Grid c(h, std::vector<std::uint32_t>(w));
    std::vector<unsigned char> bytes(w * h * 3);
    FillPattern(bytes.data(), bytes.size(), 77);
    // The three bytes of a pixel are taken as blue, green and red, the lowest byte of 0xRRGGBB
    // being blue.
    for (int i = 0; i < w * h; ++i)
        c[i / w][i % w] = bytes[3 * i] | (bytes[3 * i + 1] << 8) | (bytes[3 * i + 2] << 16);
    // The first mask hides nothing; the second mixes diagonals, alternating pixels and blocks so
    // that windows lose different numbers of samples.
    const std::vector<std::string> masks[] = {
        std::vector<std::string>(h, std::string(w, '.')),
        {"#........", ".#..#....", "....##...", "........#", "#.#.#.#.#", ".........", "##.....##"},
    };
    DibPtr image = Picture(24, c);
    for (const auto& rows : masks) {
        DibPtr mask = Mask(rows);
        BITMAPINFOHEADER* out = RemoveNoiseDIB(image.get(), mask.get(), nullptr);
        ASSERT_NE(out, nullptr);
        // Compares the colours of transparent pixels as well, which must equal the source. As an
        // EXPECT it lets the test go on to release the block.
        EXPECT_EQ(Colors(out), MedianReference(c, rows));
        ReleaseBitmapBlock(out);
    }
    EXPECT_EQ(Colors(image.get()), c);  // the source is left as it was
}

TEST(RemoveNoiseDIB, ABrightPixelInAFlatAreaTakesTheAreasColour) {
    DibPtr image = Picture(24, {{G, G, G}, {G, W, G}, {G, G, G}});
    DibPtr one = Picture(24, {{R}});
    BITMAPINFOHEADER* out = RemoveNoiseDIB(image.get(), nullptr, nullptr);
    BITMAPINFOHEADER* single = RemoveNoiseDIB(one.get(), nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(single, nullptr);
    // Even a corner, with three greens and the white, sorts its red values to 0, 0, 0, 255 and
    // picks the third, 0. The 1 x 1 picture has no neighbours and is returned unchanged.
    EXPECT_EQ(Colors(out), (Grid{{G, G, G}, {G, G, G}, {G, G, G}}));
    EXPECT_EQ(Colors(single), (Grid{{R}}));
    ReleaseBitmapBlock(out);
    ReleaseBitmapBlock(single);
}

// Records every report and cancels from inside the chosen one, so the filter meets the
// cancellation while it is still working. A number above the count of rows never cancels.
struct CancelAfter : CKivCommonProgress {
    int reports = 0, cancelAt;
    std::vector<float> seen;
    explicit CancelAfter(int n) : cancelAt(n) {}
    void SetProgress(float f) override {
        seen.push_back(f);
        if (++reports == cancelAt) Cancel();
    }
};

TEST(RemoveNoiseDIB, ReportsEachRowAndStopsWhenCancelled) {
    DibPtr image = Picture(24, Grid(3, std::vector<std::uint32_t>(2, R)));
    CancelAfter whole(99), cancel(2);
    BITMAPINFOHEADER* out = RemoveNoiseDIB(image.get(), nullptr, &whole);
    ASSERT_NE(out, nullptr);
    ReleaseBitmapBlock(out);
    // Reports are whole percents cut downward, 2 of 3 rows giving 0.66 and not 0.67, and they are
    // compared exactly as floats.
    EXPECT_EQ(whole.seen, (std::vector<float>{0.33f, 0.66f, 1.0f}));
    EXPECT_EQ(RemoveNoiseDIB(image.get(), nullptr, &cancel), nullptr);
    // The second report cancels, and no third may follow, so the filter has to stop before it
    // reports another row.
    EXPECT_EQ(cancel.reports, 2);
}

}  // namespace

namespace {

TEST(ExtFillFrame, RunsOfOneColourReduceToEveryDepth) {
    // Runs of several lengths that start and end inside and across index bytes, and
    // past 256 pixels.
    const auto run = [](int x) { return x < 19 ? 0 : x < 20 ? 1 : x < 301 ? 2 : 3; };
    struct Case {
        int bits;
        std::function<int(int, int)> index;
    };
    // The patterns have 2, 11, 40 and 740 different indices, which call for 1, 4, 8 and 24 bits.
    const Case cases[] = {
        {1, [&](int x, int y) { return (run(x) + y) % 2; }},
        {4, [&](int x, int y) { return (run(x) + 4 * y) % 11; }},
        {8, [](int x, int y) { return (x / 3 + 23 * y) % 40; }},
        {24, [](int x, int y) { return x + 70 * y; }},  // more than 256 colours
    };
    for (const Case& c : cases) {
        Grid g(4, std::vector<std::uint32_t>(530));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 530; ++x)
                g[y][x] = (static_cast<std::uint32_t>(c.index(x, y)) * 0x9E3779B1u) >> 8;
        DibPtr image = Picture(24, g);
        Out out;
        // Opacity 0 leaves every colour as it is, so only the reduction to a palette acts on the
        // picture and the result must equal the input.
        ASSERT_EQ(ExtFillFrame(image.get(), nullptr, Ref(0xFFFFFF), 0, 0, 0, &out.image, &out.mask), 1);
        EXPECT_EQ(out.image->biBitCount, c.bits);
        EXPECT_EQ(Colors(out.image), g) << c.bits;
    }
}

}  // namespace
