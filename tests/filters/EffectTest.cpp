// Whole-image effects: glass tiles, knockout, edge smoothing and the text export.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "FilterSupport.h"

using namespace kivtest;

namespace {

// A w x h 32-bit image whose pixel (x, y) is (x, y, colour, alpha).
CKivObjImage Positions(int w, int h, int colour = 0, int alpha = 255) {
    // Coordinates go into bytes 0 and 1, so a test can read from an output pixel which source
    // pixel it came from. They are cut to one byte, so an image wider or higher than 256 would
    // repeat values.
    BITMAPINFOHEADER* dib = NewDib(w, h, 32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = PixelAt(dib, x, y);
            p[0] = static_cast<unsigned char>(x), p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(colour), p[3] = static_cast<unsigned char>(alpha);
        }
    }
    return CKivObjImage(dib, 0);
}

// Reads byte 3 of each pixel, so the image has to be 32-bit. The order is row by row from the top,
// which is the order the expected lists are built in.
std::vector<int> Alphas(const CKivObjImage& image) {
    std::vector<int> out;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) out.push_back(image.GetBits(x, y)[3]);
    }
    return out;
}

TEST(EffectGlasstile, EachTileShowsItsCentreAtHalfSize) {
    struct Case {
        int tile, length;
        std::vector<int> sources;
    };
    // The lists fit centre + 2 * (x - centre), with centres at multiples of the tile width. For
    // tile 4, x = 3 belongs to centre 4 and shows 4 + 2 * (3 - 4) = 2. For tile 3, x = 1 would
    // give 3 + 2 * (1 - 3) = -1, and 0 is expected.
    const Case cases[] = {
        {2, 4, {0, 0, 2, 2}},
        {1, 4, {0, 0, 2, 2}},  // tiles are at least 2 wide
        {3, 7, {0, 0, 1, 3, 2, 4, 6}},
        {4, 9, {0, 2, 0, 2, 4, 6, 4, 6, 8}},
    };
    for (const Case& c : cases) {
        CKivPixelGlasstile glass(c.tile, c.tile);
        // The image and the tile are both square, so one list serves both axes: row 0 checks the
        // source x in byte 0 and column 0 checks the source y in byte 1.
        CKivObjImage image = Positions(c.length, c.length);
        ASSERT_EQ(image.SinglePixelProcessProc(glass, nullptr), 1);
        for (int i = 0; i < c.length; ++i) {
            EXPECT_EQ(image.GetBits(i, 0)[0], c.sources[static_cast<std::size_t>(i)]) << c.tile << " x " << i;
            EXPECT_EQ(image.GetBits(0, i)[1], c.sources[static_cast<std::size_t>(i)]) << c.tile << " y " << i;
        }
    }
}

TEST(EffectKnockout, KnockAlphaCutsTheAlphaByAShift) {
    struct Case {
        int knock, alpha, expected;
    };
    // The expected values are (alpha * (255 - knock)) >> 8. The shift divides by 256, not 255, so
    // even knock 0 costs a little: 255 * 255 >> 8 = 254. Likewise 200 * 128 >> 8 = 100 and 99 * 55
    // >> 8 = 21.
    const Case cases[] = {{255, 255, 0}, {0, 255, 254}, {0, 0, 0}, {127, 200, 100}, {200, 99, 21}};
    for (const Case& c : cases) {
        CKivObjImage knock = Positions(3, 2, 0, c.knock);
        CKivPixelKnockout knockout(knock);
        CKivObjImage image = Positions(3, 2, 77, c.alpha);
        ASSERT_EQ(image.SinglePixelProcessProc(knockout, nullptr), 1);
        // The last pixel of the 3 x 2 image has different x and y, so swapped or shifted colour
        // bytes would show up in the check of 2, 1, 77.
        const unsigned char* p = image.GetBits(2, 1);
        EXPECT_EQ(p[3], c.expected) << c.knock << " " << c.alpha;
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{2, 1, 77}));
    }
    // The knock image must match the target's size and must be 32-bit. A 2 x 2 knock and a 24-bit
    // knock are each refused with 0.
    CKivObjImage small = Positions(2, 2);
    CKivPixelKnockout mismatched(small);
    CKivObjImage image = Positions(3, 2);
    EXPECT_EQ(image.SinglePixelProcessProc(mismatched, nullptr), 0);
    CKivObjImage rgb(3, 2, 24);
    CKivPixelKnockout colour(rgb);
    EXPECT_EQ(image.SinglePixelProcessProc(colour, nullptr), 0);
}

TEST(EffectSmoothEdge, HaloBrushRisesWithTheDistance) {
    CKivPixelSmoothEdge::CKivPixelCreateHalo halo(2.0, 0, 255, 2, 2);
    CKivObjImage brush(1, 1, 32);  // any image becomes the 8-bit brush
    ASSERT_EQ(brush.SinglePixelProcessProc(halo, nullptr), 1);
    ASSERT_EQ(brush.ColorBits(), 8);
    ASSERT_EQ(brush.Width(), 5);
    ASSERT_EQ(brush.Height(), 5);
    // d = 0, 1, sqrt 2, 2 and sqrt 5 (beyond R): 0, 127.5 -> 128, 180.3, 255, outer
    const int expected[5][5] = {{255, 255, 255, 255, 255},
                                {255, 180, 128, 180, 255},
                                {255, 128, 0, 128, 255},
                                {255, 180, 128, 180, 255},
                                {255, 255, 255, 255, 255}};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(*brush.GetBits(x, y), expected[y][x]) << x << "," << y;
    }
}

TEST(EffectSmoothEdge, RecordsTheLowerSideOfEveryStep) {
    // The area outside the image counts as lower than 10, so the neighbours above, below and
    // beside the two pixels are recorded. (0, 0) is recorded because 10 is below 200, and (1, 0)
    // is not, having no higher neighbour. Diagonals do not count: (-1, -1) is absent.
    CKivObjImage alpha(2, 1, 8);
    *alpha.GetBits(0, 0) = 10;
    *alpha.GetBits(1, 0) = 200;
    std::deque<POINT> points;
    CKivPixelSmoothEdge::RecordHaloPoint(alpha, points);
    const std::vector<std::pair<int, int>> expected = {{0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                                       {2, 0},  {0, 1},  {1, 1}};
    // The comparison is ordered: points come row by row, left to right, and each appears once
    // although (0, 0) could be reached from several sides. Pairs are used because POINT has no
    // equality operator.
    std::vector<std::pair<int, int>> got;
    for (const POINT& p : points) got.emplace_back(p.x, p.y);
    EXPECT_EQ(got, expected);
}

// The rule as stated: pad by a ring of 0, and for every inner pixel and each of its
// four neighbours that differs, mark the lower of the two.
TEST(EffectSmoothEdge, RecordsTheMarksOfThePairRule) {
    const int w = 13, h = 7;
    CKivObjImage alpha(w, h, 8);
    std::vector<int> padded((w + 2) * (h + 2), 0);
    unsigned seed = 3;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int a = static_cast<int>((seed >> 28) % 3) * 100;  // 0, 100, 200: many ties
            *alpha.GetBits(x, y) = static_cast<unsigned char>(a);
            padded[(y + 1) * (w + 2) + x + 1] = a;
        }
    }
    std::vector<bool> mark(padded.size(), false);
    for (int py = 1; py <= h; ++py) {
        for (int px = 1; px <= w; ++px) {
            const int p = py * (w + 2) + px;
            for (int n : {p - (w + 2), p + (w + 2), p - 1, p + 1}) {
                if (padded[n] != padded[p]) mark[padded[n] > padded[p] ? p : n] = true;
            }
        }
    }
    std::vector<std::pair<int, int>> expected, got;
    for (std::size_t i = 0; i < mark.size(); ++i) {
        if (mark[i])
            expected.emplace_back(static_cast<int>(i % (w + 2)) - 1, static_cast<int>(i / (w + 2)) - 1);
    }
    std::deque<POINT> points;
    CKivPixelSmoothEdge::RecordHaloPoint(alpha, points);
    for (const POINT& p : points) got.emplace_back(p.x, p.y);
    EXPECT_EQ(got, expected);
}

TEST(EffectSmoothEdge, HaloStampStaysInsideItsBrushAndImage) {
    // An even 4 x 4 brush of zeros stamps its centred 3 x 3 part; a point left of the
    // image reaches only column 0.
    CKivObjImage brush(4, 4, 8);
    CKivObjImage alpha(5, 5, 8), out(5, 5, 8);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) *alpha.GetBits(x, y) = *out.GetBits(x, y) = 255;
    }
    CKivPixelSmoothEdge smooth(1);
    smooth.DrawHalo(out, alpha, brush, POINT{-1, 2});
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(*out.GetBits(x, y), x == 0 && y >= 1 && y <= 3 ? 0 : 255) << x << "," << y;
    }
    CKivObjImage empty;
    smooth.DrawHalo(out, alpha, empty, POINT{2, 2});  // nothing to stamp
    EXPECT_EQ(*out.GetBits(2, 2), 255);
}

TEST(EffectSmoothEdge, OpaqueImageFadesAtItsBorder) {
    CKivPixelSmoothEdge smooth(1);  // R = 2
    CKivObjImage image = Positions(6, 5, 9, 255);
    const auto colours = PixelBytes(image);
    ASSERT_EQ(image.SinglePixelProcessProc(smooth, nullptr), 1);
    std::vector<int> expected;
    for (int y = 0; y < 5; ++y) {
        // A border pixel is 1 away from the padding around the image, which gives 255 * 1 / 2 =
        // 127.5, rounded to 128. The next ring is 2 away, which is R, and keeps 255.
        for (int x = 0; x < 6; ++x) expected.push_back(x == 0 || y == 0 || x == 5 || y == 4 ? 128 : 255);
    }
    EXPECT_EQ(Alphas(image), expected);
    auto after = PixelBytes(image);
    // PixelBytes includes the alpha, which the run has changed. Putting the old alpha back lets
    // one comparison cover all the colour bytes.
    for (std::size_t i = 3; i < after.size(); i += 4) after[i] = colours[i];
    EXPECT_EQ(after, colours);  // colours untouched
}

TEST(EffectSmoothEdge, SoftensAStepInsideTheImage) {
    // Columns 0 ... 3 opaque, 4 ... 7 transparent, radius 2 (R = 3): the halo points
    // are column 4 (the transparent side) and the padding around the opaque part.
    CKivObjImage image = Positions(8, 9, 0, 0);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 4; ++x) image.GetBits(x, y)[3] = 255;
    }
    CKivPixelSmoothEdge smooth(2);
    ASSERT_EQ(image.SinglePixelProcessProc(smooth, nullptr), 1);
    // Row 4, far from the top and bottom: distance to column 4 is 4 - x.
    const int row[8] = {85, 170, 170, 85, 0, 0, 0, 0};  // min with the left padding at x + 1
    for (int x = 0; x < 8; ++x) EXPECT_EQ(image.GetBits(x, 4)[3], row[x]) << x;
}

// Rows dense with edge points are stamped a whole row at a time: the result is that
// of stamping every recorded point one by one with DrawHalo.
TEST(EffectSmoothEdge, DenseRowsGiveThePointByPointStamps) {
    for (int radius : {1, 3}) {
        // Noisy alpha in the top rows (dense points), one step below them (sparse).
        const int w = 37, h = 14;
        CKivObjImage image = Positions(w, h, 5, 255);
        CKivObjImage alpha(w, h, 8);
        unsigned seed = 7u + static_cast<unsigned>(radius);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int a = y < 7 ? static_cast<int>(seed >> 24) : (x < 20 ? 255 : 0);
                image.GetBits(x, y)[3] = *alpha.GetBits(x, y) = static_cast<unsigned char>(a);
            }
        }
        CKivPixelSmoothEdge smooth(radius);
        std::deque<POINT> points;
        CKivPixelSmoothEdge::RecordHaloPoint(alpha, points);
        CKivPixelSmoothEdge::CKivPixelCreateHalo halo(radius + 1.0, 0, 255, radius + 1, radius + 1);
        CKivObjImage brush(1, 1, 8);
        ASSERT_EQ(brush.SinglePixelProcessProc(halo, nullptr), 1);
        CKivObjImage out(alpha);
        for (const POINT& p : points) smooth.DrawHalo(out, alpha, brush, p);

        ASSERT_EQ(image.SinglePixelProcessProc(smooth, nullptr), 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(image.GetBits(x, y)[3], *out.GetBits(x, y)) << radius << " at " << x << "," << y;
    }
}

TEST(EffectSmoothEdge, RefusesImagesWithoutAnEdge) {
    CKivPixelSmoothEdge smooth(3);
    // With alpha 0 everywhere there is no step to record, and a 24-bit image has no alpha at all.
    // Both return 0.
    CKivObjImage clear = Positions(4, 4, 0, 0);
    EXPECT_EQ(clear.SinglePixelProcessProc(smooth, nullptr), 0);
    CKivObjImage rgb(4, 4, 24);
    EXPECT_EQ(rgb.SinglePixelProcessProc(smooth, nullptr), 0);
}

// Binary mode keeps the \r\n pairs as they were written. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the export over `image` and returns the file's bytes.
std::string Export(CKivObjImage image, const char* name) {
    const std::string path = testing::TempDir() + name;
    {
        // The inner block ends the exporter's life before ReadFile opens the same path. EXPECT is
        // used because ASSERT can only return from a void function.
        CKivPixelExportAscII ascii(path.c_str());
        EXPECT_TRUE(ascii.IsOpen());
        EXPECT_EQ(image.SinglePixelProcessProc(ascii, nullptr), 1);
    }
    return ReadFile(path);
}

// A 24-bit image of 16-pixel-high cells whose grey levels are given left to right.
CKivObjImage Cells(const std::vector<int>& greys, int extraWidth, int height) {
    const int w = static_cast<int>(greys.size()) * 8 + extraWidth;
    BITMAPINFOHEADER* dib = NewDib(w, height, 24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < w; ++x) {
            // The extra columns are black, the darkest level, so a partial cell that was exported
            // by mistake would add a visible character to the text.
            const int g = x / 8 < static_cast<int>(greys.size()) ? greys[static_cast<std::size_t>(x / 8)] : 0;
            unsigned char* p = PixelAt(dib, x, y);
            p[0] = p[1] = p[2] = static_cast<unsigned char>(g);
        }
    }
    return CKivObjImage(dib, 0);
}

TEST(EffectExportAscII, RampFollowsTheDensityOrder) {
    const std::string path = testing::TempDir() + "kiv_ramp.txt";
    CKivPixelExportAscII ascii(path.c_str());
    ASSERT_TRUE(ascii.IsOpen());
    EXPECT_EQ(
        std::string(ascii.m_ramp, 95),
        " -'.`,^=:\"~+_;<>/\\r*()17TI{}Lz!cs?itfJlFaxeZS|v52YounEPXC43wjk[]96hdVGb$&mDUAOKR8HpqBW0Q%yM#Ng@");
    EXPECT_EQ(ascii.m_density[0], 0);
    EXPECT_EQ(ascii.m_density[93], 44);
    EXPECT_EQ(ascii.m_density[94], 47);
}

TEST(EffectExportAscII, WritesTheExactBytes) {
    struct Case {
        const char* name;
        CKivObjImage image;
        std::string text;
    };
    // Levels after inversion: 255 - c -> ((255 - c) * 47) / 255: 0, 7, 22, 23, 47.
    const Case cases[] = {
        {"white 16", Cells({255, 255}, 0, 16), "  \r\n"},
        {"narrow", Cells({}, 7, 32), "\r\n\r\n"},
        {"short", Cells({255}, 0, 15), ""},
        {"levels", Cells({255, 217, 135, 130, 0}, 5, 20), " .*?g\r\n"},
    };
    // All cases write to the same file name, so opening has to discard the old content: "short"
    // expects an empty file right after "narrow" wrote four bytes. Only whole 8 x 16 cells count,
    // so a width of 7 gives empty lines and a height of 15 gives no line.
    for (const Case& c : cases) EXPECT_EQ(Export(c.image, "kiv_ascii.txt"), c.text) << c.name;
}

TEST(EffectExportAscII, UnwritablePathFailsCleanly) {
    // The directory does not exist, so the file cannot be opened. The run must then return 0
    // without changing the image, and a null path is refused in the same way.
    CKivPixelExportAscII ascii("/nonexistent-kiv-dir/out.txt");
    EXPECT_FALSE(ascii.IsOpen());
    CKivObjImage image = Cells({0, 0}, 0, 16);
    const auto before = PixelBytes(image);
    EXPECT_EQ(image.SinglePixelProcessProc(ascii, nullptr), 0);
    EXPECT_EQ(PixelBytes(image), before);
    CKivPixelExportAscII none(nullptr);
    EXPECT_EQ(image.SinglePixelProcessProc(none, nullptr), 0);
}

// Sets the cancel flag at its first report and counts the reports.
class CancelAtFirst : public CKivCommonProgress {
public:
    void SetProgress(float) override {
        ++reports;
        Cancel();
    }
    int reports = 0;
};

TEST(EffectCancel, AHostCancelFailsTheRun) {
    CKivObjImage knock = Positions(16, 32, 0, 255);
    const std::string path = testing::TempDir() + "kiv_cancel.txt";
    CKivPixelGlasstile glass(4, 4);
    CKivPixelKnockout knockout(knock);
    CKivPixelSmoothEdge smooth(2);
    CKivPixelExportAscII ascii(path.c_str());
    CKivInterfacePixelProcess* procs[] = {&glass, &knockout, &smooth, &ascii};
    for (CKivInterfacePixelProcess* p : procs) {
        CKivObjImage image = Positions(16, 32, 5, 200);
        CancelAtFirst progress;
        EXPECT_EQ(image.SinglePixelProcessProc(*p, &progress), 0) << typeid(*p).name();
        EXPECT_EQ(progress.reports, 1);
        EXPECT_EQ(progress.OpenSteps(), 0u);  // every step opened was closed
    }
    // The knockout stopped after its first row.
    CKivObjImage image = Positions(16, 32, 5, 200);
    CancelAtFirst progress;
    image.SinglePixelProcessProc(knockout, &progress);
    EXPECT_EQ(image.GetBits(0, 0)[3], 0);
    EXPECT_EQ(image.GetBits(0, 1)[3], 200);
}

}  // namespace
