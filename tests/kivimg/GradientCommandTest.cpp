// 'kivimg gradient': pictures and stored definitions written, and bad input refused
// with one line, an exit status and nothing left behind.
#include <algorithm>
#include <climits>

#include "ImageFile.h"
#include "KivimgSupport.h"
#include "commands/GradientDefinition.h"

namespace {

using namespace kivtest;

// Fixture for the gradient tests. GoogleTest builds a new object for every test, so each one works
// in its own scratch directory, which is removed with the object. SetUp creates in24 and damaged;
// out and def are just paths until a run writes them.
class GradientCommand : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(kivimg::SaveImageFile(in24, PatternImage(6, 4, 24), error)) << error;
        // These three bytes make a file that exists but is refused for its content, which keeps
        // its case apart from that of none.kgd, which cannot be opened.
        WriteBytes(damaged, {1, 0, 0});
    }
    static CKivObjImage Load(const std::string& path) { return LoadPicture(path); }
    // Must stay declared ahead of the paths: members are initialised in declaration order, and
    // each path is built from dir.
    ScratchDir dir;
    const std::string in24 = dir / "in24.bmp";
    const std::string damaged = dir / "damaged.kgd";
    const std::string out = dir / "out.png";
    const std::string def = dir / "def.kgd";
};

TEST_F(GradientCommand, PaintsAndStoresTheDefinition) {
    // A stop is a location, a colour and an optional midpoint. The list mixes a percentage with
    // plain locations, whose upper end is 4096, and gives the middle stop a midpoint of 30.
    const std::string stops = "0:FF0000;50%:00FF00:30;4096:0000FF", opacity = "0:20;4096:100";
    ToolRun run = RunTool({"gradient", "linear", "--size", "16x8", "--from", "1,1", "--to", "14,6", "--stops",
                           stops, "--opacity", opacity, "--save", def, out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const CKivObjImage painted = Load(out);
    // Load reports a failure without ending the test, so the size and depth are asserted here: the
    // comparison further down reads 16 * 4 = 64 bytes from each of 8 rows.
    ASSERT_EQ(painted.Width(), 16);
    ASSERT_EQ(painted.Height(), 8);
    ASSERT_EQ(painted.ColorBits(), 32);

    CKivGradientColorsDefine stored, given;
    std::string error;
    ASSERT_TRUE(kivimg::LoadDefinition(def, stored, error)) << error;
    // Parsing the same texts in this process gives the value that the saved file must reproduce.
    ASSERT_TRUE(kivimg::DefinitionFromStops(stops, opacity, given, error)) << error;
    EXPECT_TRUE(stored == given);

    // The stored definition paints the same picture.
    const std::string again = dir / "again.png";
    // The geometry repeats the first run and --define replaces --stops and --opacity, so a
    // differing pixel points to the stored definition.
    run = RunTool(
        {"gradient", "linear", "--size", "16x8", "--from", "1,1", "--to", "14,6", "--define", def, again});
    ASSERT_EQ(run.status, 0) << run.err;
    const CKivObjImage repainted = Load(again);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(std::memcmp(painted.GetBits(y), repainted.GetBits(y), 16 * 4), 0) << "row " << y;

    // Only the definition.
    run = RunTool({"gradient", "--save", dir / "only.kgd", "--stops", stops});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(kivimg::LoadDefinition(dir / "only.kgd", stored, error)) << error;
    // The run had no --opacity, so the expected definition is parsed without opacity stops.
    ASSERT_TRUE(kivimg::DefinitionFromStops(stops, "", given, error)) << error;
    EXPECT_TRUE(stored == given);
}

// Without --size the result takes its 6x4 size and its 24-bit depth from the input, whereas the
// new picture in the test above has 32 bits.
TEST_F(GradientCommand, TwoColoursPaintOverTheInputAtItsDepth) {
    const ToolRun run =
        RunTool({"gradient", "ellipse", "--first", "102030", "--repeat", "mirror", in24, out});
    ASSERT_EQ(run.status, 0) << run.err;
    const CKivObjImage painted = Load(out);
    EXPECT_EQ(painted.Width(), 6);
    EXPECT_EQ(painted.Height(), 4);
    EXPECT_EQ(painted.ColorBits(), 24);
}

// A gradient of half opacity is laid over IN: the result is the same gradient
// painted alone, put over the input by its alpha, at the input's depth.
TEST_F(GradientCommand, StopGradientsAreLaidOverTheInputByTheirOpacity) {
    const std::vector<std::string> gradient{"gradient",  "radial",      "--stops", "0:FF0000;4096:0000FF",
                                            "--opacity", "0:50;4096:50"};
    std::vector<std::string> alone = gradient, over = gradient;
    // With no input file this run needs --size; 6x4 matches in24, so both runs paint the same
    // gradient pixel for pixel.
    alone.insert(alone.end(), {"--size", "6x4", dir / "alone.png"});
    over.insert(over.end(), {in24, out});
    ASSERT_EQ(RunTool(alone).status, 0);
    const ToolRun run = RunTool(over);
    ASSERT_EQ(run.status, 0) << run.err;
    const CKivObjImage input = Load(in24), result = Load(out);
    CKivObjImage painted = Load(dir / "alone.png");
    ASSERT_EQ(result.ColorBits(), 24);
    // The expectation: the input widened to 32 bits from its bytes, the painting put over it.
    BITMAPINFOHEADER* h = NewDib(6, 4, 32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Pixels go from 3 to 4 bytes: for x = 5, bytes 15..17 are copied to 20..22, and byte
            // 23 becomes 255 so that the input counts as opaque.
            std::memcpy(Row(h, y, 0) + 4 * x, input.GetBits(y) + 3 * x, 3);
            Row(h, y, 0)[4 * x + 3] = 255;
        }
    }
    POINT a{0, 0}, b{0, 0};
    // The blend is written into h, which from here on holds the expected pixels. Both points are
    // 0,0, so the two pictures line up.
    CDIB32::CombineBlock(h, a, painted.GetImageBits(), b, 0);
    // Counts the colour bytes that differ from both the input and the gradient. There are 6 * 4 *
    // 3 = 72, and more than half must be such mixtures; a blended byte may happen to equal one of
    // its sources, so not all 72 are demanded.
    int blended = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int got = result.GetBits(y)[3 * x + c];
                EXPECT_EQ(got, Row(h, y, 0)[4 * x + c]) << x << "," << y << " " << c;
                blended += got != input.GetBits(y)[3 * x + c] && got != painted.GetBits(y)[4 * x + c];
            }
        }
    }
    // h is never handed to an image object, so it is released by hand, after the last read through
    // Row. The checks in the loop are EXPECTs, which do not return early and skip this.
    ReleaseBitmapBlock(h);
    EXPECT_GT(blended, 36);  // neither the input nor the gradient alone
}

TEST_F(GradientCommand, BadInputIsOneLineAndLeavesNoFiles) {
    // Never created, so writing below it fails even though the command line is well formed. With
    // --save, one of the two outputs can be written and the other cannot, and the writable one
    // must not remain either.
    const std::string missingDir = dir / "no-such-dir";
    // Status 2 marks a command line that cannot be carried out, status 1 a file that cannot be
    // read or written. The file list is taken once before the first case, so a leftover out or def
    // would also fail the cases after it. Several values sit just past a limit, such as 4097 and
    // 101. The points 2147483647 and -2147483648 lie 4294967295 apart, more than a 32-bit int
    // holds, and must still end in the ordinary refusal.
    ExpectRefusals(
        {
            {{"gradient"}, 2, "gradient needs a kind"},
            {{"gradient", "lnear", out}, 2, "unknown gradient 'lnear' (did you mean 'linear'?)"},
            {{"gradient", "linear", "--radius", "3", out}, 2, "unknown option '--radius' for 'linear'"},
            {{"gradient", "linear", "--size", "8x8"}, 2, "needs an output file"},
            {{"gradient", "linear", "--size", "8x8", dir / "out.pcx"}, 2, "unsupported output format"},
            {{"gradient", "linear", "--size", "0x8", out}, 2, "--size must be WIDTHxHEIGHT"},
            {{"gradient", "linear", "--size", "8x8", in24, out}, 2, "--size is for a new picture"},
            {{"gradient", "linear", "--stops", "0:000000", out}, 2, "at least two colour stops"},
            {{"gradient", "linear", "--stops", "0:zz0000;4096:FFFFFF", out}, 2, "RRGGBB is not valid"},
            {{"gradient", "linear", "--stops", "4096:000000;0:FFFFFF", out}, 2, "in order of location"},
            {{"gradient", "linear", "--stops", "0:000000;4097:FFFFFF", out}, 2, "location must be"},
            {{"gradient", "linear", "--stops", "0:000000;4096:FFFFFF:101", out},
             2,
             "midpoint must be 0..100"},
            {{"gradient", "linear", "--opacity", "0:150", out}, 2, "PERCENT is not valid"},
            {{"gradient", "linear", "--from", "3,3", "--to", "3,3", "--size", "8x8", out},
             2,
             "painted nothing"},
            {{"gradient", "linear", "--from", "2147483647,0", "--to", "-2147483648,5", "--size", "8x8", out},
             2,
             "painted nothing"},
            {{"gradient", "radial", "--radius", "0", out}, 2, "--radius: 0 is out of range"},
            {{"gradient", "angle", "--angle", "360", out}, 2, "--angle: 360 is out of range"},
            {{"gradient", "linear", "--define", dir / "none.kgd", out}, 1, "none.kgd: cannot open the file"},
            {{"gradient", "linear", "--define", damaged, out}, 1, "damaged.kgd: not a gradient definition"},
            {{"gradient", "line", "--save", def, out}, 2, "'line' has two colours"},
            {{"gradient", "linear", "--size", "8x8", "--save", "", out}, 2, "--save needs a file name"},
            {{"gradient", "linear", "--size", "8x8", "--save", missingDir + "/d.kgd", out}, 1, "d.kgd: "},
            {{"gradient", "linear", "--size", "8x8", missingDir + "/o.png"}, 1, "o.png: "},
            {{"gradient", "linear", "--size", "8x8", "--save", def, missingDir + "/o.png"}, 1, "o.png: "},
            {{"gradient", "linear", dir / "none.png", out}, 1, "none.png: "},
            {{"gradient", "--save", def, "--stops", "0:000000"}, 2, "at least two colour stops"},
            {{"gradient", "--save", def, out}, 2, "give the gradient kind first"},
            {{"gradient", "--save"}, 2, "'--save' needs a value"},
        },
        dir);
}

}  // namespace
