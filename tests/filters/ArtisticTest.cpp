// Artistic per-pixel effects.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "FilterSupport.h"

using namespace kivtest;

namespace {

using Bgra = std::array<int, 4>;

// Returns the channels as ints in the order blue, green, red, alpha. An image that does not have
// 32 bits yields -1 for alpha, a value no byte can hold, which is why the expected colours of the
// 24-bit tests end in -1. Three bytes are read in every case, so it does not suit the 8-bit maps.
Bgra At(const CKivObjImage& image, int x, int y) {
    const unsigned char* p = PixelAt(image.GetImageBits(), x, y);
    const bool alpha = image.ColorBits() == 32;
    return {p[0], p[1], p[2], alpha ? p[3] : -1};
}

// A w x h image of one colour (bits / 8 bytes of it).
CKivObjImage Plain(int w, int h, Bgra c, int bits = 32) {
    BITMAPINFOHEADER* dib = NewDib(w, h, bits);
    // Up to 8 bits, a colour table of 2^bits entries of 4 bytes lies before the pixels, which
    // makes 4 << 8 = 1024 bytes at 8 bits. The pixel address has to skip it.
    const int table = bits <= 8 ? 4 << bits : 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = PixelAt(dib, x, y, table);
            // Writes as many bytes as the pixel has: a 24-bit image ignores c[3], and an 8-bit one
            // takes just c[0].
            for (int i = 0; i < bits / 8; ++i) p[i] = static_cast<unsigned char>(c[i]);
        }
    }
    return CKivObjImage(dib, 0);
}

// The braces fill RGBQUAD in its member order of blue, green, red and reserved, so a ends up in
// the reserved byte.
RGBQUAD Quad(int b, int g, int r, int a = 0) {
    return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), static_cast<BYTE>(a)};
}

TEST(ArtisticNoise, ZeroAmountChangesNothing) {
    CKivPixelNoisify gauss(0);
    CKivPixelAddRandomNoise uniform(0, 9);
    CKivInterfacePixelProcess* procs[] = {&gauss, &uniform};
    for (CKivInterfacePixelProcess* p : procs) {
        CKivObjImage image = SeededImage(9, 7, 24);
        // Copied before the filter runs, so the comparison still has the original bytes if Apply
        // works on the image itself.
        const auto before = PixelBytes(image);
        EXPECT_EQ(Apply(*p, image), before);
    }
}

TEST(ArtisticNoise, SeededNoiseIsReproducible) {
    // Builds a new filter and a new image for each call, so equal results come from the seed and
    // not from state left behind by an earlier run.
    const auto run = [](int seed) {
        CKivPixelAddRandomNoise noise(80, seed);
        return Apply(noise, SeededImage(16, 16, 32));
    };
    const auto first = run(42);
    EXPECT_EQ(run(42), first);
    EXPECT_NE(run(43), first);
    EXPECT_NE(PixelBytes(SeededImage(16, 16, 32)), first);
}

TEST(ArtisticNoise, OffsetsFollowTheSeededSequence) {
    // Seed 1 gives the draws 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, ...
    using Make = std::function<std::unique_ptr<CKivInterfacePixelProcess>()>;
    // Returns a factory instead of a filter, because the seeding has to happen just before the
    // run. Were the filters built while the table is filled, the first run would use up the draws
    // that the second one expects.
    const auto gauss = [](int amount) -> Make {
        return [amount] {
            auto p = std::make_unique<CKivPixelNoisify>(amount);  // seeds with the time
            // Has to follow the constructor, whose time seed would otherwise decide the draws.
            KivSrand(1);
            return p;
        };
    };
    const auto uniform = [](int amount) -> Make {
        return [amount] { return std::make_unique<CKivPixelAddRandomNoise>(amount, 1); };
    };
    struct Case {
        const char* name;
        Make make;
        Bgra first, second;
    };
    // The expected bytes are 128 plus the offset, with alpha 9 untouched. At 100 percent, 128 - 95
    // = 33 and 128 + 68 = 196; at 40 percent the offsets shrink to -38 and 27, giving 90 and 155.
    // The uniform filter at 100 gives 128 - 50 = 78 for blue, 134 for green and 97 for red.
    const Case cases[] = {
        // four draws per pixel, one offset for all channels: -95 and 68 at 100 percent
        {"gauss 100", gauss(100), {33, 33, 33, 9}, {196, 196, 196, 9}},
        {"gauss 40", gauss(40), {90, 90, 90, 9}, {155, 155, 155, 9}},
        // one draw per channel, blue first: -50, 6, -31 and 31, 9, -2 at amount 100
        {"uniform 100", uniform(100), {78, 134, 97, 9}, {159, 137, 126, 9}},
        {"uniform 255", uniform(255), {1, 144, 50, 9}, {207, 150, 123, 9}},
    };
    for (const Case& c : cases) {
        const auto process = c.make();
        // Two pixels take eight draws from the gaussian filter and six from the uniform one, so
        // the sequence listed above covers both.
        CKivObjImage image = Plain(2, 1, {128, 128, 128, 9});
        ASSERT_EQ(image.SinglePixelProcessProc(*process, nullptr), 1);
        EXPECT_EQ(At(image, 0, 0), c.first) << c.name;
        EXPECT_EQ(At(image, 1, 0), c.second) << c.name;
    }
}

// The filter is seeded with the time here, so the checks have to hold for whatever it draws. The
// input is grey, and its channels stay equal if they receive the same offset.
TEST(ArtisticNoise, GaussianOffsetIsSharedByTheChannelsAndAlphaKept) {
    CKivPixelNoisify noise(100);
    CKivObjImage image = Plain(32, 32, {128, 128, 128, 9});
    ASSERT_EQ(image.SinglePixelProcessProc(noise, nullptr), 1);
    int changed = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const Bgra p = At(image, x, y);
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[0], p[2]);
            EXPECT_EQ(p[3], 9);
            changed += p[0] != 128;
        }
    }
    // Guards against a filter that does nothing, which would pass the three checks in the loop.
    EXPECT_GT(changed, 0);
}

TEST(Artistic3DGrid, RaisesAndLowersTheCellBorders) {
    struct Case {
        int size, depth, x, y, value;
    };
    const Case cases[] = {
        {1, 10, 3, 1, 100},
        {8, 10, 3, 1, 90},
        {8, 10, 0, 1, 100},
        {8, 10, 1, 3, 110},
        {8, 10, 3, 6, 110},
        {8, 10, 6, 3, 90},
        {8, 10, 4, 4, 100},
        {8, 10, 3, 9, 90},
        // depths beyond a channel's range limit the channel and nothing else
        {8, INT_MIN, 3, 1, 255},
        {8, INT_MAX, 3, 1, 0},
        {8, INT_MAX, 1, 3, 255},
        {8, INT_MIN, 6, 3, 255},
    };
    for (const Case& c : cases) {
        CKivPixel3DGrid grid(c.size, c.depth);
        CKivObjImage image = Plain(16, 16, {100, 100, 100, 50});
        ASSERT_EQ(image.SinglePixelProcessProc(grid, nullptr), 1);
        // Alpha 50 has to survive even where the depth drives the colour channels to 0 or 255.
        EXPECT_EQ(At(image, c.x, c.y), (Bgra{c.value, c.value, c.value, 50}))
            << c.size << " " << c.depth << " " << c.x << "," << c.y;
    }
}

TEST(ArtisticHalftone, BlackStaysBlackWhiteLosesTheDarkestMatrixCell) {
    CKivPixelHalftoneM3 halftone;
    CKivObjImage black = Plain(16, 16, {0, 0, 0, 0}, 24);
    ASSERT_EQ(black.SinglePixelProcessProc(halftone, nullptr), 1);
    CKivObjImage white = Plain(16, 16, {255, 255, 255, 0}, 24);
    ASSERT_EQ(white.SinglePixelProcessProc(halftone, nullptr), 1);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(At(black, x, y), (Bgra{0, 0, 0, -1}));
            // The matrix repeats every 8 pixels in both directions, so the 16 x 16 image holds
            // four tiles. White turns black once in each, at (0, 7), (8, 7), (0, 15) and (8, 15).
            const int v = (x % 8 == 0 && y % 8 == 7) ? 0 : 255;
            EXPECT_EQ(At(white, x, y), (Bgra{v, v, v, -1})) << x << "," << y;
        }
    }
}

TEST(ArtisticVideo, DoublesTheChannelOfItsGrid) {
    struct Case {
        VIDEO_TYPE type;
        int x, y, channel;
    };
    // The channel is an index into blue, green, red. In the striped cases it equals y % 3 whatever
    // x is: rows 0, 1, 5 and 6 give 0, 1, 2 and 0. The other types depend on the column as well or
    // use a longer period.
    const Case cases[] = {
        {VIDEO_STRIPED, 0, 0, 0},  {VIDEO_STRIPED, 5, 1, 1},   {VIDEO_STRIPED, 2, 5, 2},
        {VIDEO_STRIPED, 1, 6, 0},  {VIDEO_STAGGERED, 1, 1, 2}, {VIDEO_STAGGERED, 3, 10, 0},
        {VIDEO_DIAGONAL, 4, 1, 0}, {VIDEO_BRAIDED, 7, 16, 1},  {VIDEO_BRAIDED, 4, 14, 0},
    };
    for (const Case& c : cases) {
        CKivPixelVideo video(c.type);
        CKivObjImage image = Plain(12, 18, {100, 150, 200, 7});
        ASSERT_EQ(image.SinglePixelProcessProc(video, nullptr), 1);
        Bgra expected{100, 150, 200, 7};
        // Blue 100 becomes 200, while green 150 and red 200 would reach 300 and 400 and stop at
        // 255. The other two channels and alpha keep their values.
        expected[c.channel] = std::min(2 * expected[c.channel], 255);
        EXPECT_EQ(At(image, c.x, c.y), expected) << c.type << " " << c.x << "," << c.y;
    }
}

TEST(ArtisticDeinterlace, RebuildsOneFieldFromItsNeighboursByAlpha) {
    struct Case {
        Bgra above, below, expected;
    };
    // The new alpha is the mean of both neighbours, and their colours are weighted by alpha. In
    // the first case the alphas add up to 340: blue is 100 * 255 / 340 = 75, green 100 * 85 / 340
    // = 25, red 150, and alpha 340 / 2 = 170. Alphas 1 and 0 average to 0 by integer division, so
    // the old colour stays although one neighbour has some weight.
    const Case cases[] = {
        {{100, 0, 200, 255}, {0, 100, 0, 85}, {75, 25, 150, 170}},
        {{100, 0, 200, 0}, {0, 100, 0, 0}, {1, 2, 3, 0}},  // no weight: colour kept
        {{100, 0, 200, 1}, {0, 100, 0, 0}, {1, 2, 3, 0}},
        {{10, 20, 30, 0}, {50, 60, 70, 2}, {50, 60, 70, 1}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> r0, r1{1, 2, 3, 4}, r2;
        for (int i = 0; i < 4; ++i) r0.push_back(static_cast<unsigned char>(c.above[i]));
        for (int i = 0; i < 4; ++i) r2.push_back(static_cast<unsigned char>(c.below[i]));
        // Of the three rows just row 1 belongs to the odd field. Its own alpha of 4 plays no part
        // in the result, and the rows it is built from must come out unchanged.
        CKivObjImage odd = ImageFromRows(1, 32, {r0, r1, r2});
        CPixelDeinterlace deinterlace(SCAN_ODD_FIELDS);
        ASSERT_EQ(odd.SinglePixelProcessProc(deinterlace, nullptr), 1);
        EXPECT_EQ(At(odd, 0, 1), c.expected);
        EXPECT_EQ(At(odd, 0, 0), c.above);
        EXPECT_EQ(At(odd, 0, 2), c.below);

        // Starts again from the same rows, as the first image has been changed by now. Rows 0 and
        // 2 have a neighbour on one side only and are left as they are.
        CKivObjImage even = ImageFromRows(1, 32, {r0, r1, r2});
        const auto before = PixelBytes(even);
        CPixelDeinterlace edges(SCAN_EVEN_FIELDS);  // rows 0 and 2 are the edges
        EXPECT_EQ(Apply(edges, even), before);
    }
    CPixelDeinterlace deinterlace(SCAN_ODD_FIELDS);
    // Without an alpha channel there is nothing to weight by, so a 24-bit image is refused with 0.
    CKivObjImage rgb(1, 3, 24);
    EXPECT_EQ(rgb.SinglePixelProcessProc(deinterlace, nullptr), 0);
}

TEST(ArtisticMosaic, AveragesBlocksByAlphaAndClipsAtTheEdges) {
    // 10 x 10: column x has blue 10x, all opaque except (8, 9); (9, 9) is also green.
    BITMAPINFOHEADER* dib = NewDib(10, 10, 32);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            unsigned char* p = PixelAt(dib, x, y);
            p[0] = static_cast<unsigned char>(10 * x);
            p[1] = static_cast<unsigned char>(y == 9 && x == 9 ? 200 : 0);
            // Red is not written here. The expected 0 for it relies on NewDib handing out zeroed
            // pixels.
            p[3] = (y == 9 && x == 8) ? 0 : 255;
        }
    }
    CKivObjImage image(dib, 0);
    CKivPixelMosaic mosaic(4);
    ASSERT_EQ(image.SinglePixelProcessProc(mosaic, nullptr), 1);
    struct Case {
        int x, y;
        Bgra expected;
    };
    // A full block averages its columns: (0 + 10 + 20 + 30) / 4 = 15, then 55. The last block
    // holds columns 8 and 9 alone, giving 85. In the corner three opaque pixels count: blue (80 +
    // 90 + 90) / 3 = 86, green 200 / 3 = 66. Alpha is divided by all four pixels, 765 / 4 = 191.
    const Case cases[] = {
        {0, 0, {15, 0, 0, 255}},
        {3, 3, {15, 0, 0, 255}},
        {4, 7, {55, 0, 0, 255}},
        {8, 0, {85, 0, 0, 255}},
        {9, 7, {85, 0, 0, 255}},
        // the clipped 2 x 2 corner block: one transparent pixel weighs nothing
        {8, 8, {86, 66, 0, 191}},
        {9, 9, {86, 66, 0, 191}},
    };
    for (const Case& c : cases) EXPECT_EQ(At(image, c.x, c.y), c.expected) << c.x << "," << c.y;
    CKivObjImage rgb(4, 4, 24);
    EXPECT_EQ(rgb.SinglePixelProcessProc(mosaic, nullptr), 0);
}

TEST(ArtisticSplash, TakesEveryPixelFromItsNeighbourhood) {
    // Blue and green hold the position, so the source of each result is known.
    BITMAPINFOHEADER* dib = NewDib(40, 30, 32);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            unsigned char* p = PixelAt(dib, x, y);
            p[0] = static_cast<unsigned char>(x), p[1] = static_cast<unsigned char>(y), p[3] = 255;
        }
    }
    CKivObjImage image(dib, 0);
    CKivPixelSplash splash(1);  // becomes 3: offsets -1 ... 1
    ASSERT_EQ(image.SinglePixelProcessProc(splash, nullptr), 1);
    // The draws are not seeded here, so the loop checks the greatest distance of a source and not
    // the source itself. The counter makes sure that a filter which copies every pixel onto itself
    // fails.
    int moved = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const Bgra p = At(image, x, y);
            EXPECT_LE(std::abs(p[0] - x), 1);
            EXPECT_LE(std::abs(p[1] - y), 1);
            moved += p[0] != x || p[1] != y;
        }
    }
    EXPECT_GT(moved, 0);
}

TEST(ArtisticSplash, DrawsPickTheColumnFirstAndStayInTheImage) {
    // Seed 1: 41 % 3 - 1 = 1, 18467 % 3 - 1 = 1; 6334, 26500 give 0, 0; 19169, 15724
    // give 1, 0; 11478, 29358 give -1, -1.
    BITMAPINFOHEADER* dib = NewDib(3, 3, 32);
    for (int y = 0; y < 3; ++y) {
        // 10 * x + y is different for each of the nine pixels, so one byte names the source: 21 is
        // column 2, row 1.
        for (int x = 0; x < 3; ++x) PixelAt(dib, x, y)[0] = static_cast<unsigned char>(10 * x + y);
    }
    CKivObjImage image(dib, 0);
    CKivPixelSplash splash(3);
    // Comes after the constructor and directly before the run, so that pixel (0, 0) receives the
    // first two draws.
    KivSrand(1);
    ASSERT_EQ(image.SinglePixelProcessProc(splash, nullptr), 1);
    // Pixel (2, 0) draws offset 1, 0 and would read column 3, so it is held at column 2; (0, 1)
    // draws -1, -1 and is held at column 0. Its source (0, 0) has already been given the value 11
    // by then, yet 0 is expected: sources are read from the image as it was before the run.
    const int sources[4][2] = {{1, 1}, {1, 0}, {2, 0}, {0, 0}};  // pixels (0, 0) (1, 0) (2, 0) (0, 1)
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(image, i % 3, i / 3)[0], 10 * sources[i][0] + sources[i][1]) << i;
}

TEST(ArtisticIllusion, BlendsWithTheCopyShiftedAlongTheSector) {
    // 4 x 4, two sectors: D = sqrt 32 / 2, offset 1. Pixel (3, 3) lies at r = 0.5 in
    // the lower sector (theta = pi / 2) and reads (3, 2); pixel (2, 3) at r = 0.354
    // reads (2, 2). Every byte moves towards the source by the truncated share.
    BITMAPINFOHEADER* dib = NewDib(4, 4, 32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Row 2 is 11 higher than the others in each byte. Pixel (3, 3) gains 11 * 0.5 = 5.5,
            // cut to 5, and (2, 3) gains 11 * 0.354 = 3.9, cut to 3. Alpha is blended in the same
            // way as the colours.
            const unsigned char base[4] = {10, 30, 90, 190}, lifted[4] = {21, 41, 101, 201};
            std::memcpy(PixelAt(dib, x, y), y == 2 ? lifted : base, 4);
        }
    }
    CKivObjImage image(dib, 0);
    CKivPixelIllusion illusion(2);
    ASSERT_EQ(image.SinglePixelProcessProc(illusion, nullptr), 1);
    EXPECT_EQ(At(image, 3, 3), (Bgra{15, 35, 95, 195}));
    EXPECT_EQ(At(image, 2, 3), (Bgra{13, 33, 93, 193}));
}

TEST(ArtisticIllusion, OnlyAZeroCountIsReplaced) {
    // A negative count gives the sectors of its magnitude (up to rounding at their
    // borders), so it is kept; no sectors at all would divide by zero and become one.
    const int counts[][2] = {{-6, -6}, {-1, -1}, {0, 1}, {1, 1}, {7, 7}};
    for (const auto& c : counts) EXPECT_EQ(CKivPixelIllusion(c[0]).m_nDivisions, c[1]) << c[0];
    const auto run = [](int divisions) {
        CKivPixelIllusion illusion(divisions);
        return Apply(illusion, SeededImage(21, 17, 32));
    };
    // A zero count has to work exactly like one sector. The second check shows that -6 is not
    // raised to 1 as well.
    EXPECT_EQ(run(0), run(1));
    EXPECT_NE(run(-6), run(1));
}

TEST(ArtisticIllusion, KeepsTheCentreAndSurvivesZeroDivisions) {
    for (int divisions : {0, 1, 6}) {
        CKivPixelIllusion illusion(divisions);
        CKivObjImage image = SeededImage(20, 20, 32);
        // Read before the run, which changes the image in place. The centre of 20 x 20 is (20 / 2,
        // 20 / 2).
        const Bgra centre = At(image, 10, 10);
        ASSERT_EQ(image.SinglePixelProcessProc(illusion, nullptr), 1);
        EXPECT_EQ(At(image, 10, 10), centre) << divisions;  // distance 0 blends nothing
    }
}

TEST(ArtisticBumpMap, FlatMapShadesByTheLightHeight) {
    struct Case {
        int elevation, flat, depth;
        int expected;
    };
    // The columns are elevation, flat, depth, expected. A map of one height has a vertical normal,
    // so the brightness follows the sine of the elevation: 200 * sin 30 = 100, and 0 for a light
    // at the horizon. With flat set, level ground keeps its full 200 even at 30 degrees.
    const Case cases[] = {
        {90, 0, 1, 200}, {30, 0, 1, 100}, {30, 1, 1, 200},
        {0, 0, 1, 0},    {90, 0, 3, 200}, {90, 0, 0, 200},  // depth 0 is taken as 1
        {90, 0, -1, 0},  // a negative depth turns the normal away from the light
    };
    for (const Case& c : cases) {
        CKivObjImage bump = Plain(8, 8, {77, 0, 0, 0}, 8);
        // The constructor takes depth before flat, the reverse of the table. Azimuth 45 has no
        // influence, as the map has no slope.
        CKivPixelBumpMap map(&bump, 45, c.elevation, c.depth, c.flat);
        CKivObjImage image = Plain(6, 6, {200, 200, 200, 33});
        ASSERT_EQ(image.SinglePixelProcessProc(map, nullptr), 1);
        EXPECT_EQ(At(image, 2, 3), (Bgra{c.expected, c.expected, c.expected, 33}))
            << c.elevation << " " << c.depth;
    }
}

TEST(ArtisticBumpMap, SlopeTiltsTheNormalAndAMissingMapIsRefused) {
    // Heights rise to the right: the normal leans left, so light from the left (azimuth
    // 180) brightens and light from the right darkens. The map is smaller than the
    // image; positions outside it read its border.
    BITMAPINFOHEADER* dib = NewDib(5, 5, 8);
    for (int y = 0; y < 5; ++y) {
        // 1024 is the size of the colour table of an 8-bit image, which lies before the pixels.
        for (int x = 0; x < 5; ++x) *PixelAt(dib, x, y, 1024) = static_cast<unsigned char>(40 * x);
    }
    CKivObjImage bump(dib, 0);
    const auto lit = [&](int azimuth) {
        CKivPixelBumpMap map(&bump, azimuth, 45, 1, 0);
        CKivObjImage image = Plain(8, 8, {100, 100, 100, 255});
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and this
        // lambda returns an int.
        EXPECT_EQ(image.SinglePixelProcessProc(map, nullptr), 1);
        return At(image, 1, 1)[0];
    };
    EXPECT_GT(lit(180), lit(0));
    // The constructor accepts a null map or one that does not have 8 bits. The refusal comes when
    // the filter is run, as result 0.
    CKivPixelBumpMap none(nullptr, 0, 45, 1, 0);
    CKivObjImage image(4, 4, 32);
    EXPECT_EQ(image.SinglePixelProcessProc(none, nullptr), 0);
    CKivObjImage colour(4, 4, 24);
    CKivPixelBumpMap wrongDepth(&colour, 0, 45, 1, 0);
    EXPECT_EQ(image.SinglePixelProcessProc(wrongDepth, nullptr), 0);
}

TEST(ArtisticSolidFrame, BandsAndMitres) {
    CKivPixelFill3DSolidFrame frame(8);  // k = 2: bevel 2, band 4, bevel 2
    CKivObjImage image = Plain(100, 100, {1, 2, 3, 4});
    ASSERT_EQ(image.SinglePixelProcessProc(frame, nullptr), 1);
    const Bgra white{255, 255, 255, 255}, light{192, 192, 192, 255}, dark{128, 128, 128, 255};
    struct Case {
        int x, y;
        Bgra expected;
    };
    // On the left, columns 0 and 1 are the outer bevel, 2 to 5 the band and 6 and 7 the inner
    // bevel; (8, 8) is the first pixel inside the frame. The right side mirrors this from column
    // 99 down to 92. Pixels on a mitre diagonal, such as (99, 0), (98, 1), (0, 99) and (93, 6),
    // take the colour of the top or left edge. Frame pixels become opaque, whatever alpha they
    // had.
    const Case cases[] = {
        {0, 50, white},
        {99, 50, dark},
        {50, 0, white},
        {50, 99, dark},
        {4, 50, light},
        {50, 50, {1, 2, 3, 4}},
        {8, 8, {1, 2, 3, 4}},
        // inner bevel: shadow on the top and left, highlight on the bottom and right
        {6, 50, dark},
        {93, 50, white},
        {50, 7, dark},
        {50, 92, white},
        // outer mitres at the top-right and bottom-left corners
        {99, 0, white},
        {98, 1, white},
        {99, 1, dark},
        {0, 99, white},
        {1, 99, dark},
        {0, 0, white},
        {99, 99, dark},
        // inner mitre at the top-right corner of the inner bevel
        {93, 6, dark},
        {93, 7, white},
    };
    for (const Case& c : cases) EXPECT_EQ(At(image, c.x, c.y), c.expected) << c.x << "," << c.y;

    // At the smallest size each of the three parts is one pixel wide, so column 3 already shows
    // the image.
    CKivObjImage rgb = Plain(20, 20, {1, 2, 3, 0}, 24);
    CKivPixelFill3DSolidFrame thin(0);  // becomes 3
    ASSERT_EQ(rgb.SinglePixelProcessProc(thin, nullptr), 1);
    EXPECT_EQ(At(rgb, 0, 10), (Bgra{255, 255, 255, -1}));
    EXPECT_EQ(At(rgb, 1, 10), (Bgra{192, 192, 192, -1}));
    EXPECT_EQ(At(rgb, 2, 10), (Bgra{128, 128, 128, -1}));
    EXPECT_EQ(At(rgb, 3, 10), (Bgra{1, 2, 3, -1}));
}

TEST(ArtisticFillColor, AlphaIsWrittenOnlyWhenAsked) {
    struct Case {
        int alpha, bits;
        Bgra expected;
    };
    // -1 alone means that alpha is kept; other values are limited to 0 ... 255, so -5 writes 0 and
    // 300 writes 255. The reserved byte 99 of the colour is ignored, and a 24-bit image has no
    // alpha to write.
    const Case cases[] = {
        {-1, 32, {10, 20, 30, 77}},   {300, 32, {10, 20, 30, 255}}, {-5, 32, {10, 20, 30, 0}},
        {128, 32, {10, 20, 30, 128}}, {128, 24, {10, 20, 30, -1}},
    };
    for (const Case& c : cases) {
        CKivPixelFillColor fill(Quad(10, 20, 30, 99), c.alpha);
        CKivObjImage image = Plain(3, 2, {1, 1, 1, 77}, c.bits);
        ASSERT_EQ(image.SinglePixelProcessProc(fill, nullptr), 1);
        EXPECT_EQ(At(image, 2, 1), c.expected) << c.alpha << " " << c.bits;
    }
}

TEST(ArtisticFillGrid, CheckerboardStartsWithTheFirstColour) {
    struct Case {
        int size, x, y;
        bool first;
    };
    // A cell has the first colour where x / size + y / size is even: for size 3, (3, 0) gives 1
    // and (3, 3) gives 2. Size 0 behaves like 1.
    const Case cases[] = {{1, 0, 0, true}, {1, 1, 0, false}, {1, 1, 1, true}, {0, 3, 0, false},
                          {3, 2, 2, true}, {3, 3, 0, false}, {3, 3, 3, true}};
    for (const Case& c : cases) {
        CKivPixelFillGrid grid(Quad(0, 0, 0), Quad(255, 255, 255), c.size);
        CKivObjImage image = Plain(8, 8, {9, 9, 9, 40});
        ASSERT_EQ(image.SinglePixelProcessProc(grid, nullptr), 1);
        const int v = c.first ? 0 : 255;
        EXPECT_EQ(At(image, c.x, c.y), (Bgra{v, v, v, 40})) << c.size << " " << c.x << "," << c.y;
    }
}

TEST(ArtisticFillPattern, TilesCompositesAndTextures) {
    // 2 x 1 pattern: (200, 100, 50) then (255, 255, 255), 24 bits.
    CKivObjImage pattern = ImageFromRows(2, 24, {{200, 100, 50, 255, 255, 255}});
    struct Case {
        int opacity;
        bool texture;
        Bgra dst;
        int x;
        Bgra expected;
    };
    // Column 3 reads pattern pixel 3 % 2 = 1. If neither side has any alpha, the result is white
    // with alpha 0. At opacity 128 over an opaque pixel, blue is 200 * 128 / 255 = 100. A texture
    // subtracts f from each channel and keeps alpha: 100 + 11 = 111 and 250 + 11 stops at 255,
    // while 100 - 127 stops at 0. Opacity 400 acts like 255.
    const Case cases[] = {
        {255, false, {0, 0, 0, 10}, 0, {200, 100, 50, 255}},
        {255, false, {0, 0, 0, 10}, 3, {255, 255, 255, 255}},
        {0, false, {5, 6, 7, 0}, 0, {255, 255, 255, 0}},
        {0, false, {5, 6, 7, 9}, 0, {5, 6, 7, 9}},
        {128, false, {5, 6, 7, 0}, 2, {200, 100, 50, 128}},
        // alphas 255 over 255 at 128: weights 255 * 127 and 255 * 128
        {128, false, {0, 0, 0, 255}, 0, {100, 50, 25, 255}},
        // texture: f = (350 - 384) * 255 / 765 = -11, (765 - 384) * 255 / 765 = 127
        {255, true, {100, 100, 250, 3}, 0, {111, 111, 255, 3}},
        {255, true, {100, 100, 250, 3}, 1, {0, 0, 123, 3}},
        {400, true, {100, 100, 250, 3}, 1, {0, 0, 123, 3}},
    };
    for (const Case& c : cases) {
        CKivPixelFillPattern fill(&pattern, c.opacity, c.texture);
        CKivObjImage image = Plain(4, 2, c.dst);
        ASSERT_EQ(image.SinglePixelProcessProc(fill, nullptr), 1);
        EXPECT_EQ(At(image, c.x, 1), c.expected) << c.opacity << " " << c.texture << " " << c.x;
    }
    CKivPixelFillPattern none(nullptr, 255, false);
    CKivObjImage image(4, 4, 32);
    EXPECT_EQ(image.SinglePixelProcessProc(none, nullptr), 0);
    // The validation call reports a missing pattern too, so a caller can find out before running
    // the filter.
    EXPECT_FALSE(none.ValidateColorBits_Selection(&image));
    CKivPixelFillPattern fill(&pattern, 255, false);
    CKivObjImage rgb(4, 4, 24);
    EXPECT_EQ(rgb.SinglePixelProcessProc(fill, nullptr), 0);
}

// Runs P built from `args` on its row path and, through a host-style subclass, pixel
// by pixel, from the same random seed; both must give the same bytes.
template <class P, class... A>
void ExpectRowPathMatches(const char* name, int bits, A... args) {
    SCOPED_TRACE(name);
    P rows(args...);
    // This check and the one on the subclass make sure that two different paths are compared.
    // Without them the test could run one path twice and prove nothing.
    ASSERT_NE(FindRowPath(rows), nullptr);
    // Seeds after construction, since a constructor may seed the generator itself. Both runs have
    // to start from the same draws.
    KivSrand(5);
    const auto byRow = Apply(rows, SeededImage(37, 23, bits));
    PerPixel<P> pixels(args...);
    ASSERT_EQ(FindRowPath(pixels), nullptr);
    KivSrand(5);
    EXPECT_EQ(Apply(pixels, SeededImage(37, 23, bits)), byRow);
    // One call for each pixel shows that the second result really came from the pixel path.
    EXPECT_EQ(pixels.calls, 37 * 23);
}

TEST(ArtisticRowPaths, WriteTheSameBytesAsThePixelPath) {
    // The map is larger than the 37 x 23 image. The 5 x 3 pattern does not divide it evenly, so
    // the last tiles are cut at both edges. Both objects are passed on by pointer and have to
    // outlive the calls.
    CKivObjImage bump = SeededImage(45, 31, 8);
    CKivObjImage pattern = SeededImage(5, 3, 24);
    for (int bits : {24, 32}) {
        ExpectRowPathMatches<CKivPixelNoisify>("noisify", bits, 60);
        ExpectRowPathMatches<CKivPixelAddRandomNoise>("random noise", bits, 90, 3);
        ExpectRowPathMatches<CKivPixel3DGrid>("grid", bits, 5, 30);
        ExpectRowPathMatches<CKivPixelHalftoneM3>("halftone", bits);
        ExpectRowPathMatches<CKivPixelVideo>("video", bits, VIDEO_BRAIDED);
        ExpectRowPathMatches<CKivPixelSplash>("splash", bits, 7);
        ExpectRowPathMatches<CKivPixelIllusion>("illusion", bits, 5);
        ExpectRowPathMatches<CKivPixelBumpMap>("bump", bits, &bump, 30, 40, 2, 0);
        ExpectRowPathMatches<CKivPixelFill3DSolidFrame>("frame", bits, 9);
        ExpectRowPathMatches<CKivPixelFillColor>("fill colour", bits, Quad(1, 2, 3), 40);
        ExpectRowPathMatches<CKivPixelFillGrid>("fill grid", bits, Quad(1, 2, 3), Quad(4, 5, 6), 3);
    }
    // These filters refuse 24-bit images, so they are compared at 32 bits alone.
    ExpectRowPathMatches<CPixelDeinterlace>("deinterlace", 32, SCAN_ODD_FIELDS);
    ExpectRowPathMatches<CKivPixelMosaic>("mosaic", 32, 4);
    ExpectRowPathMatches<CKivPixelFillPattern>("pattern", 32, &pattern, 99, false);
    ExpectRowPathMatches<CKivPixelFillPattern>("texture", 32, &pattern, 99, true);
}

}  // namespace
