// 'kivimg resize': geometry as users write it, the area and Lanczos shrinking
// (alpha-weighted, grey kept grey) and the refusals.
#include "ImageFile.h"
#include "KivimgSupport.h"

namespace {

using namespace kivtest;

// Save writes an input into the scratch directory, Resized runs the tool on it and loads what came
// out. The output path is appended last, so callers pass options, geometry and input in that
// order. dir has to stay declared before out, whose initialiser uses it.
class ResizeCommand : public testing::Test {
protected:
    // Saves a `width` x `height` picture of `bits` whose pixel bytes (blue, green,
    // red[, alpha] or a grey level) come from `pixel(x, y, channel)`.
    template <class F>
    std::string Save(const std::string& name, int width, int height, int bits, F pixel) {
        BITMAPINFOHEADER* h = NewDib(width, height, bits);
        // An 8-bit picture has 256 colour entries of 4 bytes, 1024 in all, between its header and
        // its pixels; Row needs that offset to find a row.
        const int table = bits == 8 ? 1024 : 0, channels = bits / 8;
        // Entry i of the table is grey i, so a pixel's index is also its level.
        for (int i = 0; bits == 8 && i < 256; ++i) std::memset(Bytes(h) + 40 + 4 * i, i, 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < channels; ++c) {
                    Row(h, y, table)[x * channels + c] = static_cast<unsigned char>(pixel(x, y, c));
                }
            }
        }
        std::string error, path = dir / name;
        EXPECT_TRUE(kivimg::SaveImageFile(path, CKivObjImage(h, 0), error)) << error;
        return path;
    }
    CKivObjImage Resized(const std::vector<std::string>& args) {
        std::vector<std::string> line{"resize"};
        line.insert(line.end(), args.begin(), args.end());
        line.push_back(out);
        const ToolRun run = RunTool(line);
        EXPECT_EQ(run.status, 0) << run.err;
        return LoadPicture(out);
    }
    ScratchDir dir;
    const std::string out = dir / "out.png";
};

// Without an exclamation mark the size is a box that the 6 x 4 picture must fit with its shape
// kept: 30x2 allows factors of 5 and 0.5, the smaller wins and gives 3 x 2. With the mark, 3x3! is
// taken literally. A side does not fall to zero: 12.5% of 6 x 4 is 0.75 x 0.5 and gives 1 x 1.
TEST_F(ResizeCommand, GeometryGivesTheSizeUsersExpect) {
    const std::string in = Save("in.bmp", 6, 4, 24, [](int x, int y, int c) { return 40 * x + y + c; });
    const struct {
        const char* geometry;
        int width, height;
    } cases[] = {
        {"50%", 3, 2},  {"12.5%", 1, 1}, {"3x", 3, 2},    {"x2", 3, 2}, {"3x3", 3, 2},
        {"30x2", 3, 2}, {"3x3!", 3, 3},  {"200%", 12, 8}, {"9x", 9, 6}, {"2x1!", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geometry);
        const CKivObjImage image = Resized({c.geometry, in});
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
    }
    // The geometry is checked before the input is read.
    std::vector<Refusal> refusals;
    for (const char* bad : {"x", "0x4", "50", "abc%", "0%", "3x!", "3x3!!", "-3x2", "1.2.3%"}) {
        refusals.push_back({{"resize", bad, dir / "missing.png", out}, 2, "size must be 50%, 800x"});
    }
    refusals.push_back({{"resize", "--mode", "area", "200%", in, out}, 2, "--mode area only shrinks"});
    refusals.push_back({{"resize", "--mode", "lanczos", "50%", in, out}, 2, "--mode must be auto, area"});
    // With a valid geometry the same missing file gets as far as being read, which ends with
    // status 1 instead of the 2 for a bad argument.
    refusals.push_back({{"resize", "50%", dir / "missing.png", out}, 1, "missing.png: "});
    ExpectRefusals(refusals, dir);
}

TEST_F(ResizeCommand, AreaAveragingWeighsColoursByAlpha) {
    // 4 x 2 at 32 bits: the left 2 x 2 block is opaque blue and transparent red
    // columns, the right one four greys 0, 40, 80, 120 (opaque).
    const std::string in = Save("a.png", 4, 2, 32, [](int x, int y, int c) {
        if (x == 0) return c == 0 || c == 3 ? 255 : 0;
        if (x == 1) return c == 2 ? 255 : 0;
        return c == 3 ? 255 : 40 * ((x - 2) + 2 * y);
    });
    // Each 2 x 2 block becomes one pixel. On the left alpha is (255 + 0 + 255 + 0) / 4, rounded to
    // 128, and the colour stays pure blue because the red pixels weigh nothing. On the right the
    // greys average (0 + 40 + 80 + 120) / 4 = 60.
    const CKivObjImage image = Resized({"--mode", "area", "2x1", in});
    ASSERT_EQ(image.ColorBits(), 32);
    const unsigned char* p = image.GetBits(0);
    const unsigned char expected[] = {255, 0, 0, 128, 60, 60, 60, 255};  // no red bleeds in
    EXPECT_EQ(std::vector<unsigned char>(p, p + 8), std::vector<unsigned char>(expected, expected + 8));
}

TEST_F(ResizeCommand, ShrinkingKeepsGreyGreyAndFlatAreasFlat) {
    const std::string grey = Save("g.png", 9, 7, 8, [](int x, int y, int) { return 20 * x + y; });
    const std::string flat = Save("f.bmp", 9, 7, 24, [](int, int, int c) { return 50 + 60 * c; });
    for (const char* mode : {"auto", "area"}) {
        SCOPED_TRACE(mode);
        CKivObjImage image = Resized({"--mode", mode, "4x3!", grey});
        EXPECT_EQ(image.ColorBits(), 8);
        // The table must still be a grey ramp, or comparing pixel bytes as levels on the next line
        // would mean nothing.
        EXPECT_EQ(image.GetPalette()[77].rgbGreen, 77);
        EXPECT_LT(image.GetBits(1)[0], image.GetBits(1)[3]);  // the ramp survives
        image = Resized({"--mode", mode, "4x3!", flat});
        ASSERT_EQ(image.ColorBits(), 24);
        for (int y = 0; y < 3; ++y) {
            // A row is 4 pixels of 3 bytes, each 50, 110, 170. Filter weights that did not add up
            // to one would shift these values, at the edges above all.
            for (int i = 0; i < 12; ++i) EXPECT_EQ(image.GetBits(y)[i], 50 + 60 * (i % 3)) << y << " " << i;
        }
    }
}

}  // namespace
