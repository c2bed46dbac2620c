// The frame wand and the opaque area of a mask, checked point by point against a
// brute-force answer computed here.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "FailingAllocation.h"
#include "FrameSupport.h"

using namespace kivtest;

namespace {

using Set = std::vector<std::string>;  // '#' in the set, rows from the top

// Every point of the w x h area, '#' where the region holds it.
Set PointsOf(HRGN rgn, int w, int h) {
    Set s(h, std::string(w, '.'));
    // A null region reads as the empty set. With w and h larger than the region's area, stray
    // points show up too.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rgn && PtInRegion(rgn, x, y)) s[y][x] = '#';
    return s;
}

// The 4-connected points of the canvas from the seed for which `holds` is true.
template <class Holds>
Set Connected(int w, int h, int sx, int sy, Holds holds) {
    Set s(h, std::string(w, '.'));
    std::deque<std::pair<int, int>> todo{{sx, sy}};
    // The seed goes in without asking `holds`, so the caller has to pass a predicate that is true
    // there. Points are marked when queued, not when taken out, so none is queued twice and the
    // loop ends.
    s[sy][sx] = '#';
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop_front();
        for (const auto& d : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, -1}, std::pair{-1, 0}}) {
            const int nx = x + d.first, ny = y + d.second;
            // The bounds come first because s[ny][nx] must not be read outside the area.
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || s[ny][nx] == '#' || !holds(nx, ny)) continue;
            s[ny][nx] = '#';
            todo.push_back({nx, ny});
        }
    }
    return s;
}

// A 7 x 5 frame of grey levels at (3, 2) on a 12 x 9 canvas, stored at several depths
// with the same colours, and its mask.
struct WandScene {
    static constexpr int kW = 7, kH = 5, kOx = 3, kOy = 2, kCanvasW = 12, kCanvasH = 9;
    const Grid levels = {{0, 0, 1, 2, 2, 2, 0},
                         {0, 3, 1, 1, 3, 2, 0},
                         {0, 3, 3, 1, 3, 2, 2},
                         {1, 1, 3, 0, 0, 0, 2},
                         {2, 2, 2, 0, 3, 3, 3}};
    const Set mask = {".......", "...#...", ".......", "##.....", "......#"};
    // Grey values a tolerance of 8 joins in pairs (0 with 1, 2 with 3), 16-bit exact.
    const std::vector<std::uint32_t> greys = {0x404040, 0x484848, 0xC0C0C0, 0xB8B8B8};

    std::uint32_t Colour(int x, int y) const { return greys[levels[y][x]]; }
    DibPtr At(int bits) const {
        if (bits <= 8) return Picture(bits, levels, greys);
        Grid g(kH, std::vector<std::uint32_t>(kW));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint32_t c = Colour(x, y);
                // Each channel drops its low three bits, which are zero in `greys`, so nothing is
                // lost: 0x48 >> 3 is 9, and 9 << 3 is 0x48 again.
                g[y][x] = bits == 16 ? ((c >> 19 & 31) << 10) | ((c >> 11 & 31) << 5) | (c >> 3 & 31) : c;
            }
        return Picture(bits, g);
    }
    bool InFrame(int x, int y) const { return x >= kOx && y >= kOy && x < kOx + kW && y < kOy + kH; }
    // Points off the frame count as transparent, so masked pixels on its rim join the surround.
    // The frame test comes first and keeps the mask index in range.
    bool Transparent(int x, int y) const { return !InFrame(x, y) || mask[y - kOy][x - kOx] == '#'; }
};

// Compares each 8-bit channel on its own, limit included, and ignores the top byte: 0x404040 and
// 0x484848 are near at 8 but not at 7.
bool Near(std::uint32_t a, std::uint32_t b, int t) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > t) return false;
    return true;
}

TEST(FrameMagicWand, HoldsTheConnectedPointsOfTheSeedsClass) {
    const WandScene sc;
    DibPtr mask = Mask(sc.mask);
    struct Seed {
        int x, y;
    };
    // Outside the frame, on a masked pixel, on opaque pixels of each grey.
    const Seed seeds[] = {{0, 0}, {6, 3}, {3, 2}, {5, 3}, {4, 4}, {9, 6}};
    for (const int bits : {4, 8, 16, 24, 32}) {
        DibPtr image = sc.At(bits);
        for (const Seed s : seeds) {
            for (const int tolerance : {0, 8}) {
                Set expected;
                // A transparent seed grows over masked and outside points together, whatever the
                // tolerance. (6, 3) is frame pixel (3, 1), a hole with opaque neighbours, so the
                // answer is that one point; (9, 6) is the masked corner and yields the surround.
                if (sc.Transparent(s.x, s.y)) {
                    expected = Connected(sc.kCanvasW, sc.kCanvasH, s.x, s.y,
                                         [&](int x, int y) { return sc.Transparent(x, y); });
                } else {
                    // Points are compared with the seed's colour, not with their neighbour's. Seed
                    // (3, 2) is frame pixel (0, 0) of level 0: tolerance 0 gives 4 points,
                    // tolerance 8 adds the level 1 pixels (2, 0) and (2, 1) and stops at the
                    // masked (3, 1).
                    const std::uint32_t ref = sc.Colour(s.x - sc.kOx, s.y - sc.kOy);
                    expected = Connected(sc.kCanvasW, sc.kCanvasH, s.x, s.y, [&](int x, int y) {
                        return !sc.Transparent(x, y) &&
                               Near(sc.Colour(x - sc.kOx, y - sc.kOy), ref, tolerance);
                    });
                }
                HRGN rgn = MagicWandRegion(image.get(), mask.get(), POINT{sc.kOx, sc.kOy}, POINT{s.x, s.y},
                                           tolerance, SIZE{sc.kCanvasW, sc.kCanvasH});
                ASSERT_NE(rgn, nullptr);
                EXPECT_EQ(PointsOf(rgn, sc.kCanvasW, sc.kCanvasH), expected)
                    << bits << " bits, seed " << s.x << "," << s.y << " tolerance " << tolerance;
                // PointsOf probes no point off the canvas, so the box catches a region that
                // reaches beyond it. Its right and bottom edges are exclusive and may equal the
                // canvas size.
                RECT box{};
                GetRgnBox(rgn, &box);
                EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= sc.kCanvasW &&
                            box.bottom <= sc.kCanvasH);
                DeleteObject(rgn);
            }
        }
    }
}

TEST(FrameMagicWand, GrowsOverCanvasesOfManyBatches) {
    // A 64 x 48 unmasked frame of vertical stripes: a seed on a stripe takes it alone,
    // a seed off the frame the whole surround.
    Grid g(48, std::vector<std::uint32_t>(64));
    // The colour flips every 3 columns and every 7 rows. Seed (11, 7) is frame pixel (6, 1), so it
    // takes canvas columns 11 to 13 and rows 6 to 12, 21 points.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) g[y][x] = (x / 3 + y / 7) % 2 ? 0xFF0000 : 0x0000FF;
    DibPtr image = Picture(24, g);
    const SIZE canvas{80, 60};
    for (const POINT seed : {POINT{11, 7}, POINT{79, 59}}) {
        HRGN rgn = MagicWandRegion(image.get(), nullptr, POINT{5, 6}, seed, 0, canvas);
        ASSERT_NE(rgn, nullptr);
        const bool inFrame = seed.x < 69;
        const Set expected = Connected(80, 60, seed.x, seed.y, [&](int x, int y) {
            const bool in = x >= 5 && y >= 6 && x < 69 && y < 54;
            // The outside seed has to return here: its row 59 - 6 = 53 is past the 48 rows of g.
            if (!inFrame) return !in;
            return in && g[y - 6][x - 5] == g[seed.y - 6][seed.x - 5];
        });
        EXPECT_EQ(PointsOf(rgn, 80, 60), expected);
        DeleteObject(rgn);
    }
}

TEST(CalcOpacityAreaRgn, HoldsExactlyTheOpaquePixels) {
    struct Case {
        const char* what;
        int w, h;
        std::function<bool(int, int)> transparent;
    };
    // Rows of a 1-bit bitmap are padded to 32 bits: widths 37, 41 and 9 leave unused bits at the
    // end, 64 leaves none.
    const Case cases[] = {
        {"pattern", 37, 23, [](int x, int y) { return ((x * 7 + y * 13) % 5) < 2 || (x > 20 && y < 4); }},
        {"isolated checkerboard, many batches", 41, 30, [](int x, int y) { return (x + y) % 2; }},
        {"cells of 4 x 4", 64, 16, [](int x, int y) { return (x / 4 + y / 4) % 2; }},
        {"all opaque", 9, 3, [](int, int) { return false; }},
    };
    for (const Case& c : cases) {
        Set rows(c.h, std::string(c.w, '.'));
        Set expected = rows;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                rows[y][x] = c.transparent(x, y) ? '#' : '.';
                expected[y][x] = c.transparent(x, y) ? '.' : '#';
            }
        DibPtr mask = Mask(rows);
        HRGN rgn = CalcOpacityAreaRgn(mask.get());
        ASSERT_NE(rgn, nullptr) << c.what;
        // Reading two points beyond the mask on the right and below shows whether padding bits or
        // extra rows got into the region.
        EXPECT_EQ(PointsOf(rgn, c.w + 2, c.h + 2), [&] {
            Set e(c.h + 2, std::string(c.w + 2, '.'));
            for (int y = 0; y < c.h; ++y) e[y].replace(0, c.w, expected[y]);
            return e;
        }()) << c.what;
        DeleteObject(rgn);
    }
    // With no opaque pixel the answer is a null handle, not an empty region.
    DibPtr clear = Mask({"###", "###"});
    EXPECT_EQ(CalcOpacityAreaRgn(clear.get()), nullptr);
}

TEST(FrameRegionsOutOfMemory, GiveTheWholeRegionOrNone) {
    Grid g(20, std::vector<std::uint32_t>(30, 0x00FF00));
    for (int y = 0; y < 20; ++y) g[y][(y * 3) % 30] = 0xFF0000;
    DibPtr image = Picture(24, g);
    Set rows(20, std::string(30, '.'));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            if ((x + y) % 3 == 0) rows[y][x] = '#';
    DibPtr mask = Mask(rows);
    // Seed (10, 10) is frame pixel (8, 9), green and opaque since (8 + 9) % 3 is 2; seed (0, 0)
    // lies off the frame. So both the colour case and the transparent case are run.
    const std::function<HRGN()> calls[] = {
        [&] {
            return MagicWandRegion(image.get(), mask.get(), POINT{2, 1}, POINT{10, 10}, 0, SIZE{40, 30});
        },
        [&] {
            return MagicWandRegion(image.get(), mask.get(), POINT{2, 1}, POINT{0, 0}, 0, SIZE{40, 30});
        },
        [&] { return CalcOpacityAreaRgn(mask.get()); },
    };
    for (const auto& call : calls) {
        HRGN normal = call();
        ASSERT_NE(normal, nullptr);
        const Set whole = PointsOf(normal, 40, 30);
        DeleteObject(normal);
        HRGN got = nullptr;
        ForEachAllocationFailure([] {}, [&] { got = call(); },
                                 [&](bool) {
                                     // Null is an accepted outcome; a partial region is not.
                                     if (!got) return;
                                     EXPECT_EQ(PointsOf(got, 40, 30), whole);
                                     DeleteObject(got);
                                     // Cleared so that a run that never assigns `got` does not
                                     // find a deleted handle in it.
                                     got = nullptr;
                                 });
    }
}

}  // namespace
