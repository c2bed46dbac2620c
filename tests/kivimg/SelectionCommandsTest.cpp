// kivimg inside selections: 'apply --select', 'layer' and 'outline' write what the
// selection classes give for the same pictures, and bad selections are refused with
// one line, an exit status and nothing left behind.
#include "GifFile.h"
#include "ImageFile.h"
#include "KivimgSupport.h"

namespace {

using namespace kivtest;

// The last row has the lowest address and 32-bit rows have no padding, so one fill from there
// covers the picture. With opaque set, the fourth byte of each pixel, its alpha, is then forced to
// 255.
CKivObjImage Random32(int width, int height, std::uint32_t seed, bool opaque = false) {
    BITMAPINFOHEADER* h = NewDib(width, height, 32);
    unsigned char* p = Row(h, height - 1, 0);
    FillPattern(p, static_cast<std::size_t>(width) * height * 4, seed);
    if (opaque)
        for (int i = 0; i < width * height; ++i) p[4 * i + 3] = 255;
    return CKivObjImage(h, 0);
}

// Copies the rows from top to bottom without their padding, so that pictures can be compared byte
// by byte. Neither width nor depth is part of the result: two pictures of different shape could
// compare equal, so check the size separately where it matters.
std::vector<unsigned char> Pixels(const CKivObjImage& image) {
    std::vector<unsigned char> out;
    const std::size_t row = static_cast<std::size_t>(image.Width()) * image.ColorBits() / 8;
    for (int y = 0; y < image.Height(); ++y) out.insert(out.end(), image.GetBits(y), image.GetBits(y) + row);
    return out;
}

// Gives each test fresh input files: a 12 x 9 picture at 32, 24 and 8 bits and a 5 x 4 one to lay
// on top. A fatal failure in SetUp keeps the test body from running. The paths are built from dir,
// which must therefore be declared first.
class SelectionCommands : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(kivimg::SaveImageFile(picture, Random32(12, 9, 1), error)) << error;
        ASSERT_TRUE(kivimg::SaveImageFile(front, Random32(5, 4, 2), error)) << error;
        ASSERT_TRUE(kivimg::SaveImageFile(rgb, PatternImage(12, 9, 24), error)) << error;
        ASSERT_TRUE(kivimg::SaveImageFile(grey, PatternImage(12, 9, 8, 256), error)) << error;
    }
    ScratchDir dir;
    const std::string picture = dir / "p.png", front = dir / "f.png", rgb = dir / "rgb.bmp",
                      grey = dir / "g.bmp";
    const std::string out = dir / "out.png";
};

// Builds the same selection by hand and expects identical bytes. The command line gives width and
// height where the classes take the far edges: rect:2,1,7,6 ends at 2 + 7 = 9 and 1 + 6 = 7, and
// the ellipse 3,2,4,3 at 7 and 5.
TEST_F(SelectionCommands, ApplyRunsTheProcessInsideTheCombinedShapes) {
    const ToolRun run = RunTool({"apply", "invert", "--select", "rect:2,1,7,6", "--select",
                                 "-ellipse:3,2,4,3", "--select=+polygon:9,0;11,0;11,8", picture, out});
    ASSERT_EQ(run.status, 0) << run.err;
    CKivObjImage want = LoadPicture(picture);
    CKivObjSelection sel, hole, wedge;
    ASSERT_EQ(sel.CreateRectanleSelection(2, 1, 9, 7, 0), 1);
    ASSERT_EQ(hole.CreateEllipseSelection(3, 2, 7, 5, 0), 1);
    const double points[] = {9, 0, 11, 0, 11, 8};
    ASSERT_EQ(wedge.CreatePolygonSelection(points, 3, 0), 1);
    // Shapes combine in the order they are given: the hole is taken out first, then the wedge is
    // added. Where a later shape overlaps an earlier one, changing the order would change the
    // result.
    sel.SubSelection(hole);
    sel.AddSelection(wedge);
    CKivPixelInvert invert(CHANNEL_RGB);
    ASSERT_EQ(sel.SinglePixelProcessProc(invert, want, POINT{0, 0}, nullptr), 1);
    EXPECT_EQ(Pixels(LoadPicture(out)), Pixels(want));
}

// The rectangle spans x from -10 to 6 and y from -10 to 19. Its left, top and bottom edges lie at
// least ten pixels outside the 12 x 9 picture, so the edge at x = 6 is the one whose feather shows
// and the expected result depends on the column alone.
TEST_F(SelectionCommands, FeatherSoftensTheBorderAndKeepsTheDepth) {
    const ToolRun run =
        RunTool({"apply", "invert", "--select", "rect:-10,-10,16,29", "--feather", "2", rgb, dir / "o.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    const CKivObjImage before = LoadPicture(rgb), after = LoadPicture(dir / "o.bmp");
    ASSERT_EQ(after.ColorBits(), 24);
    int partly = 0;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Blue stands for the whole pixel. Columns 3 and 8, where the feather may or may not
            // still reach, are left unchecked.
            const int b = before.GetBits(y)[3 * x], a = after.GetBits(y)[3 * x];
            if (x <= 2) {
                EXPECT_EQ(a, 255 - b) << x;  // deep inside
            }
            if (x >= 9) {
                EXPECT_EQ(a, b) << x;  // beyond the feather
            }
            // Counts pixels that are neither original nor fully inverted. Four columns of nine
            // rows give 36 candidates, but the bound is loose because some cannot show a blend: a
            // blue of 127 inverts to 128, with no value in between.
            if (x >= 4 && x <= 7 && a != b && a != 255 - b) ++partly;
        }
    }
    EXPECT_GT(partly, 9);
}

TEST_F(SelectionCommands, LayerCompositesThroughTheSelection) {
    const ToolRun run = RunTool(
        {"layer", "--select", "ellipse:1,1,9,7", "--opacity", "60", "--offset", "4,3", picture, front, out});
    ASSERT_EQ(run.status, 0) << run.err;
    CKivObjImage back = LoadPicture(picture), top = LoadPicture(front);
    CKivObjSelection sel;
    ASSERT_EQ(sel.CreateEllipseSelection(1, 1, 10, 8, 0), 1);
    const CKivObjGraphics lower(back.GetImageBits(), POINT{0, 0}, 0);
    // The last argument is a transparency, the reverse of --opacity: 60 * 255 / 100 = 153, and 255
    // - 153 = 102. The front picture at 4,3 covers columns 4 to 8 and rows 3 to 6, so it lies
    // wholly inside the back one.
    const CKivObjGraphics upper(top.GetImageBits(), POINT{4, 3}, 255 - 60 * 255 / 100);
    CKivObjGraphics want;
    ASSERT_EQ(want.CombineSelection(lower, upper, sel), 1);
    const CKivObjImage got = LoadPicture(out);
    // Fatal, since Pixels does not tell pictures of different widths apart.
    ASSERT_EQ(got.Width(), want.Width());
    EXPECT_EQ(Pixels(got), Pixels(want));
}

TEST_F(SelectionCommands, OutlineFramesCarryTheMarchingBorder) {
    std::string error;
    // Replaces the picture from SetUp with an opaque one before the tool runs, so the source
    // colours compared below carry no transparency.
    ASSERT_TRUE(kivimg::SaveImageFile(picture, Random32(12, 9, 4, true), error)) << error;
    const ToolRun run =
        RunTool({"outline", "--select", "rect:2,2,5,4", "--zoom", "2", "--frames", "3", picture, out});
    ASSERT_EQ(run.status, 0) << run.err;
    const CKivObjImage strip = LoadPicture(out), source = LoadPicture(picture);
    // Frames are stacked downwards: 12 * 2 = 24 columns, and 9 * 2 = 18 rows for each of the
    // three.
    ASSERT_EQ(strip.Width(), 24);
    ASSERT_EQ(strip.Height(), 3 * 18);
    // The rectangle's border at zoom 2: view columns 4 ... 13, rows 4 ... 11.
    const auto onBorder = [](int x, int y) {
        // The rectangle holds source columns 2 to 6 and rows 2 to 5. Doubled, column 2 starts at 4
        // and column 6 ends at 13, row 2 starts at 4 and row 5 ends at 11. The border is drawn on
        // these outermost selected pixels, not around them.
        return (x == 4 || x == 13 || y == 4 || y == 11) && x >= 4 && x <= 13 && y >= 4 && y <= 11;
    };
    for (int f = 0; f < 3; ++f) {
        for (int y = 0; y < 18; ++y) {
            for (int x = 0; x < 24; ++x) {
                const unsigned char* p = strip.GetBits(x, f * 18 + y);
                if (onBorder(x, y)) {
                    // Dashes are four dark and four light pixels along x + y. In frame 0 the top
                    // edge has sums 1, 2, 3 at columns 4 to 6, which are dark, and 4 at column 7,
                    // which is light. In frame 1 the light part already starts at column 6, so the
                    // dashes move one pixel per frame and repeat after eight.
                    const bool dark = (x - 4 + y - 4 + f + 1) % 8 < 4;
                    EXPECT_EQ(p[0], dark ? 0 : 255) << f << ":" << x << "," << y;
                } else {
                    // Away from the border each 2 x 2 block shows one source pixel, found by
                    // halving both coordinates. Three bytes are compared, leaving alpha out.
                    EXPECT_EQ(std::memcmp(p, source.GetBits(x / 2, y / 2), 3), 0)
                        << f << ":" << x << "," << y;
                }
            }
        }
    }
}

TEST_F(SelectionCommands, OutlineAnimationHoldsTheFramesOfTheStrip) {
    std::string error;
    ASSERT_TRUE(kivimg::SaveImageFile(picture, Random32(12, 9, 5, true), error)) << error;
    // Both runs share these arguments and differ in the output's extension, which selects a strip
    // or an animation. Zoom -1 keeps the picture's own size, so a frame is 12 x 9.
    const std::vector<std::string> common{
        "outline", "--select", "ellipse:1,1,10,7", "--zoom", "-1", "--frames", "4", picture};
    std::vector<std::string> strip = common, gif = common;
    strip.push_back(out);
    gif.push_back(dir / "out.gif");
    ASSERT_EQ(RunTool(strip).status, 0);
    ASSERT_EQ(RunTool(gif).status, 0);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(kivimg::ReadWholeFile(dir / "out.gif", bytes, error)) << error;
    kivimg::GifAnimation animation;
    ASSERT_TRUE(kivimg::DecodeGif(bytes.data(), bytes.size(), animation, error)) << error;
    ASSERT_EQ(animation.frames.size(), 4u);
    // Zero is GIF's way of asking for endless repetition.
    EXPECT_EQ(animation.screen.loopCount, 0);
    const CKivObjImage frames = LoadPicture(out);
    for (int f = 0; f < 4; ++f) {
        CKivObjImage frame;
        ASSERT_TRUE(kivimg::DecodeGifPicture(bytes.data(), bytes.size(), f, frame, error)) << error;
        ASSERT_EQ(frame.ColorBits(), 8);
        const RGBQUAD* table = frame.GetPalette();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                // A GIF pixel is an index, so its colour is read from the table that came with
                // that frame. An exact match can be asked for because 12 * 9 = 108 pixels plus the
                // black and white of the border stay well below 256 colours; a larger picture of
                // random pixels would not fit.
                const RGBQUAD c = table[frame.GetBits(y)[x]];
                const unsigned char* want = frames.GetBits(x, f * 9 + y);
                EXPECT_EQ((std::vector<int>{c.rgbBlue, c.rgbGreen, c.rgbRed}),
                          (std::vector<int>{want[0], want[1], want[2]}))
                    << f << ":" << x << "," << y;
            }
    }
}

// Status 2 belongs to requests turned down as bad arguments, status 1 to ones that fail later,
// such as wand:12,0, one column past a picture whose columns run from 0 to 11. The first shape may
// not be subtracted, as there is nothing to take it from, and each further one must start with a
// sign. A polygon of two points is well formed but too short, while 5,2,7 is no point at all.
TEST_F(SelectionCommands, BadSelectionsAreRefused) {
    ExpectRefusals(
        {
            {{"apply", "invert", "--select", "rect:1,2,3", picture, out}, 2, "expected rect:X,Y,W,H"},
            {{"apply", "invert", "--select", "rect:1,2,0,3", picture, out}, 2, "must be positive"},
            {{"apply", "invert", "--select", "rect:nan,2,3,3", picture, out}, 2, "expected rect"},
            {{"apply", "invert", "--select", "rect:1,2,3,3@x", picture, out}, 2, "angle"},
            {{"apply", "invert", "--select", "star:1,2", picture, out}, 2, "unknown kind 'star'"},
            {{"apply", "invert", "--select", "polygon:1,2;3,4", picture, out}, 2, "at least 3 points"},
            {{"apply", "invert", "--select", "polygon:1,2;3,4;5,2,7", picture, out}, 2, "expected polygon"},
            {{"apply", "invert", "--select", "roundrect:1,2,3,3,-1", picture, out}, 2, "radius"},
            {{"apply", "invert", "--select", "wand:1,1,300", picture, out}, 2, "tolerance"},
            {{"apply", "invert", "--select", "rect:0,0,2,2", "--select", "rect:1,1,2,2", picture, out},
             2,
             "start each further shape"},
            {{"apply", "invert", "--select", "-rect:0,0,2,2", picture, out}, 2, "cannot take away"},
            {{"apply", "invert", "--select"}, 2, "--select needs a shape"},
            {{"apply", "invert", "--feather", "3", picture, out}, 2, "--feather needs a --select"},
            {{"apply", "invert", "--select", "rect:0,0,2,2", "--feather", "999", picture, out},
             2,
             "--feather must be"},
            {{"apply", "invert", "--select", "rect:0,0,2,2", "--work-depth", "24", picture, out},
             2,
             "32-bit pictures"},
            {{"apply", "skew", "--select", "rect:0,0,2,2", picture, out}, 2, "changes the picture's size"},
            {{"apply", "blur-grey", "--select", "rect:0,0,2,2", grey, out},
             1,
             "cannot run inside a selection"},
            {{"apply", "invert", "--select", "rect:50,50,3,3", picture, out}, 1, "does not cover any pixel"},
            {{"apply", "invert", "--select", "rect:0,0,4,4", "--select", "-rect:0,0,4,4", picture, out},
             1,
             "does not cover any pixel"},
            {{"apply", "invert", "--select", "wand:12,0", picture, out}, 1, "outside the picture"},
            {{"apply", "invert", "--select", "mask:" + rgb, picture, out}, 1, "8-bit picture of levels"},
            {{"apply", "invert", "--select", "mask:" + (dir / "none.png"), picture, out}, 1, "none.png"},
            {{"layer", picture, front}, 2, "layer needs"},
            {{"layer", "--opacity", "101", picture, front, out}, 2, "--opacity must be"},
            {{"layer", "--select", "rect:90,90,2,2", picture, front, out}, 1, "does not cover any pixel"},
            {{"outline", "--zoom", "40", picture, out}, 2, "--zoom must be"},
            {{"outline", "--frames", "0", picture, out}, 2, "--frames must be"},
            {{"outline", "--zoom", "-16", picture, out}, 1, "too small"},
        },
        dir);
}

// The mask is smaller than the picture, and what it does not cover counts as level 0, so columns 3
// to 11 stay as they were.
TEST_F(SelectionCommands, MaskFileGivesTheLevels) {
    // A 3 x 2 grey mask: levels 0, 255, 128 on the top row, all 0 below.
    BITMAPINFOHEADER* h = NewDib(3, 2, 8);
    for (int i = 0; i < 256; ++i) std::memset(Bytes(h) + 40 + 4 * i, i, 3);
    const unsigned char levels[3] = {0, 255, 128};
    std::memcpy(Row(h, 0, 1024), levels, 3);
    std::string error;
    ASSERT_TRUE(kivimg::SaveImageFile(dir / "m.png", CKivObjImage(h, 0), error)) << error;
    ASSERT_EQ(RunTool({"apply", "invert", "--select", "mask:" + (dir / "m.png"), picture, out}).status, 0);
    const CKivObjImage before = LoadPicture(picture), after = LoadPicture(out);
    for (int x = 0; x < 12; ++x) {
        const int b = before.GetBits(0)[4 * x], a = after.GetBits(0)[4 * x];
        // Level 128 mixes the two values in integers, dropping the fraction: for b = 100 the sum
        // is 155 * 128 + 100 * 127 = 32540, and divided by 255 it gives 127. Level 255 gives the
        // full inversion, level 0 the original.
        EXPECT_EQ(a, x == 1 ? 255 - b : x == 2 ? ((255 - b) * 128 + b * 127) / 255 : b) << x;
    }
    EXPECT_EQ(Pixels(after).size(), Pixels(before).size());
}

TEST_F(SelectionCommands, PhotographsRunInsideAFeatheredEllipse) {
    const std::string photos = PhotoDir();
    // The photograph is optional: without the directory or the file the test is skipped, not
    // failed.
    if (photos.empty() || !fs::exists(photos + "/astronaut.png")) GTEST_SKIP() << "no sample photographs";
    const ToolRun run = RunTool({"apply", "blur-gauss", "--select", "ellipse:100,60,300,260@15", "--select",
                                 "-rect:200,150,60,40", "--feather", "12", photos + "/astronaut.png", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const CKivObjImage before = LoadPicture(photos + "/astronaut.png"), after = LoadPicture(out);
    ASSERT_EQ(after.Width(), before.Width());
    // Row 5 lies more than 50 rows above the ellipse, far beyond a feather of 12. The byte counts
    // here assume three bytes per pixel and 512 columns.
    EXPECT_EQ(std::memcmp(after.GetBits(5), before.GetBits(5), 3 * 512), 0);  // outside
    // One changed byte among these 50 pixels is enough, so the span may cross the edge of the
    // tilted ellipse.
    EXPECT_NE(std::memcmp(after.GetBits(300) + 3 * 150, before.GetBits(300) + 3 * 150, 3 * 50), 0);  // inside
    // The hole covers columns 200 to 259 and rows 150 to 189. Columns 215 to 244 of row 170 keep
    // 15 pixels from its sides and 20 from its top and bottom, out of the feather's reach.
    EXPECT_EQ(std::memcmp(after.GetBits(170) + 3 * 215, before.GetBits(170) + 3 * 215, 3 * 30),
              0);  // the hole
}

}  // namespace
