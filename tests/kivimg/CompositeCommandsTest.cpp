// 'kivimg composite', 'fill' and 'shadow': each good run writes exactly what the
// toolkit call it names gives for the same pictures, and bad input is refused with
// one line, an exit status and nothing left behind.
#include <algorithm>
#include <functional>

#include "ImageFile.h"
#include "KivimgSupport.h"

namespace {

using namespace kivtest;

// A 32-bit picture of pseudo-random bytes (alpha included).
CKivObjImage Random32(int width, int height, std::uint32_t seed) {
    // Callers pass different seeds, so the pictures of one test differ from each other.
    BITMAPINFOHEADER* h = NewDib(width, height, 32);
    // A DIB stores its bottom row first, so row height - 1 is where the pixel block begins and one
    // fill from there reaches every row. 32-bit rows carry no padding, which makes width * height
    // * 4 the exact size.
    FillPattern(Row(h, height - 1, 0), static_cast<std::size_t>(width) * height * 4, seed);
    return CKivObjImage(h, 0);
}

// The ASSERT lines return from this helper only, before unequal sizes could make the row loop read
// outside a picture; the calling test then goes on with its next case. The expected picture must
// be 32-bit too, as the loop takes four bytes a pixel from both, alpha included.
void ExpectSameBits(const CKivObjImage& want, const CKivObjImage& got) {
    ASSERT_TRUE(got.IsValidImage());
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    ASSERT_EQ(got.ColorBits(), 32);
    // EXPECT rather than ASSERT lets every differing row be listed, which shows where a wrong
    // offset or clip begins.
    for (int y = 0; y < want.Height(); ++y)
        EXPECT_EQ(0, std::memcmp(want.GetBits(y), got.GetBits(y), 4 * static_cast<std::size_t>(want.Width())))
            << "row " << y;
}

// Every test gets its own scratch directory with fresh inputs, so a run that overwrote one of them
// could not affect another test.
class CompositeCommands : public testing::Test {
protected:
    // The source (5 x 4) is smaller than the destination (9 x 7), so an origin can move it partly
    // or wholly outside. A failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(kivimg::SaveImageFile(dstFile, Random32(9, 7, 1), error)) << error;
        ASSERT_TRUE(kivimg::SaveImageFile(srcFile, Random32(5, 4, 2), error)) << error;
        CKivObjImage flat = Random32(8, 6, 3);
        // Columns 1 to 5 of each row get the bytes 10 20 30 FF in blue, green, red, alpha order,
        // which read as the AARRGGBB value FF302010 used by the fill cases. Columns 0, 6 and 7
        // keep their random bytes.
        for (int y = 0; y < 6; ++y)  // a block of one colour to flood, ringed by others
            for (int x = 1; x < 6; ++x) std::memcpy(flat.GetBits(y) + 4 * x, "\x10\x20\x30\xFF", 4);
        // Byte 12 is pixel 3 of row 2. Each of its colour channels is one step away from the block
        // (11 for 10, 21 for 20, 2F for 30), which gives the case with --tolerance 1 a pixel to
        // decide on.
        std::memcpy(flat.GetBits(2) + 12, "\x11\x21\x2F\xFF", 4);
        // Byte 8 is pixel 2 of row 4, now fully transparent; the transparent-flood case starts
        // from this pixel with --seed 2,4.
        std::memcpy(flat.GetBits(4) + 8, "\x00\x00\x00\x00", 4);
        ASSERT_TRUE(kivimg::SaveImageFile(fillFile, flat, error)) << error;
        BITMAPINFOHEADER* grey = NewDib(6, 5, 8);
        // The palette follows the 40-byte header with four bytes an entry. Setting the first three
        // bytes of entry i to i makes it a grey ramp, so an index equals its grey level.
        for (int i = 0; i < 256; ++i) std::memset(Bytes(grey) + 40 + 4 * i, i, 3);
        // The 256 palette entries take 1024 bytes, hence the offset. A row of 6 one-byte pixels is
        // padded to a multiple of four, 8 bytes, so 8 * 5 covers all five rows.
        FillPattern(Row(grey, 4, 1024), 8 * 5, 4);
        // Row 1 becomes 255, 0, 255, 0, 255, 0, so full and zero coverage occur whatever the
        // pattern holds.
        for (int x = 0; x < 6; ++x) Row(grey, 1, 1024)[x] = x % 2 ? 0 : 255;  // the end levels too
        ASSERT_TRUE(kivimg::SaveImageFile(maskFile, CKivObjImage(grey, 0), error)) << error;
    }
    static CKivObjImage Load(const std::string& path) { return LoadPicture(path); }
    // Must stay above the paths: members are initialised in the order of declaration, and each
    // path is built from the directory.
    ScratchDir dir;
    const std::string dstFile = dir / "dst.png", srcFile = dir / "src.png", fillFile = dir / "fill.png";
    const std::string maskFile = dir / "mask.png";
    const std::string out = dir / "out.png";
};

using Dib = BITMAPINFOHEADER*;

// The command, its options, then the files.
std::vector<std::string> CommandLine(const char* command, const std::vector<std::string>& options,
                                     std::initializer_list<std::string> files) {
    // With no options the result is just the command and its files, which is how the tables below
    // check the defaults.
    std::vector<std::string> args{command};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), files);
    return args;
}

// The mask file as the 8-bit grey levels the commands read.
CKivObjImage LoadMask(const std::string& path) {
    CKivObjImage mask;
    std::string error;
    // ASSERT cannot be used in a function that returns a value, so a failed load is recorded and
    // the mask is still returned.
    EXPECT_TRUE(kivimg::LoadImageFile(path, mask, error)) << error;
    EXPECT_EQ(mask.ColorBits(), 8);
    return mask;
}

TEST_F(CompositeCommands, CompositeRunsTheNamedMember) {
    // Each row pairs command-line options with the direct call they should equal. The call's
    // arguments are destination, source and mask; rows without --mask ignore the last.
    const struct {
        std::vector<std::string> options;
        std::function<void(Dib, Dib, Dib)> call;
    } cases[] = {
        {{},
         [](Dib d, Dib s, Dib) {
             // Without options the run must equal CombineBlock with both origins at 0,0 and a
             // final argument of 0.
             POINT o{0, 0}, so{0, 0};
             CDIB32::CombineBlock(d, o, s, so, 0);
         }},
        {{"--member", "Mix32BitsDIBMMX", "--mask", maskFile, "--mask-origin", "1,-1", "--t", "5"},
         [](Dib d, Dib s, Dib m) {
             // The option names the plain member, but giving --mask selects its _Mask form.
             POINT o{0, 0}, so{0, 0};
             CPoint mo(1, -1);
             CDIB32::Mix32BitsDIBMMX_Mask(d, o, s, so, 5, m, mo);
         }},
        {{"--member", "Erase32BitsBlock", "--mask", maskFile, "--src-origin", "2,1", "--t", "200"},
         [](Dib d, Dib s, Dib m) {
             // Here the name is the same with a mask, and the omitted --mask-origin counts as 0,0.
             POINT o{0, 0}, so{2, 1};
             CPoint mo(0, 0);
             CDIB32::Erase32BitsBlock(d, o, s, so, 200, m, mo);
         }},
        {{"--member", "Mix32BitsDIBMMX", "--dst-origin", "-1,2", "--src-origin", "3,-1", "--t", "40"},
         [](Dib d, Dib s, Dib) {
             // Negative coordinates have to reach the member with their sign, for either picture.
             POINT o{-1, 2}, so{3, -1};
             CDIB32::Mix32BitsDIBMMX(d, o, s, so, 40);
         }},
        {{"--member", "CopyBlock", "--src-origin", "6,5", "--t", "9"},
         [](Dib d, Dib s, Dib) {
             // Placed at 6,5, the source meets the 9 x 7 destination only in a corner of 3 x 2
             // pixels (9 - 6 by 7 - 5).
             POINT o{0, 0}, so{6, 5};
             CDIB32::CopyBlock(d, o, s, so, 9);
         }},
        {{"--member", "ZoomIn32DIB", "--factor", "3", "--src-origin", "1,0"},
         [](Dib d, Dib s, Dib) {
             POINT o{0, 0}, so{1, 0};
             CDIB32::ZoomIn32DIB(d, o, s, so, 3, 0);
         }},
        {{"--member", "Stretch32DIBMMX", "--scale", "1.5"},
         [](Dib d, Dib s, Dib) {
             POINT so{0, 0};
             // The scale is handed over as a whole number with 32768 standing for 1.0: 1.5 * 32768
             // = 49152, and in the next case 0.5 * 32768 = 16384.
             CDIB32::Stretch32DIBMMX(d, s, so, 49152);
         }},
        {{"--member", "Stretch32DIB", "--scale", "0.5", "--t", "3"},
         [](Dib d, Dib s, Dib) {
             POINT so{0, 0};
             CDIB32::Stretch32DIB(d, s, so, 16384, 3);
         }},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(CommandLine("composite", c.options, {dstFile, srcFile, out}));
        // Stop on failure, since the output path is shared and a file from an earlier case might
        // otherwise be compared.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Loaded anew for each case because the direct call draws into the destination, turning it
        // into the expected picture.
        CKivObjImage want = Load(dstFile), src = Load(srcFile), mask = LoadMask(maskFile);
        c.call(want.GetImageBits(), src.GetImageBits(), mask.GetImageBits());
        ExpectSameBits(want, Load(out));
    }
}

TEST_F(CompositeCommands, FillRunsTheNamedMode) {
    // RGB() keeps red in the lowest byte, unlike the AARRGGBB match values. No case that expects
    // red passes --colour, so these cases also fix the default colour.
    const unsigned long red = RGB(255, 0, 0);
    const struct {
        std::vector<std::string> options;
        std::function<void(Dib, Dib)> call;
    } cases[] = {
        {{"--seed", "2,1", "--mask", maskFile, "--mask-origin", "1,0", "--alpha", "150"},
         [=](Dib d, Dib m) {
             // With no --mode given the command floods, and with no --match it takes the colour to
             // replace from the seed: pixel 2,1 lies in the flat block, hence 0xFF302010.
             POINT p{2, 1};
             CPoint mo(1, 0);
             CDIB32::ExtFillConnectedPixels_Mask(d, 0xFF302010, red, 150, 0, p, m, mo);
         }},
        {{"--mode", "transparent", "--mask", maskFile},
         [](Dib d, Dib m) {
             CPoint mo(0, 0);
             CDIB32::ExtFillTransBlock_Mask(d, RGB(255, 0, 0), 255, m, mo);
         }},
        {{"--seed", "2,1", "--tolerance", "1", "--alpha", "200"},
         [=](Dib d, Dib) {
             POINT p{2, 1};
             // Compared with the --erase case below, the three numbers after the colour are the
             // erase flag, alpha and tolerance: 0, 200, 1 here and 1, 255, 0 there.
             CDIB32::ExtFillConnectedPixels(d, 0xFF302010, red, 0, 200, 1, p, nullptr);
         }},
        {{"--seed", "2,1", "--erase"},
         [=](Dib d, Dib) {
             POINT p{2, 1};
             CDIB32::ExtFillConnectedPixels(d, 0xFF302010, red, 1, 255, 0, p, nullptr);
         }},
        {{"--mode", "global", "--match", "FF302010", "--colour", "00FF80", "--alpha", "90"},
         [](Dib d, Dib) { CDIB32::ExtFill32BitsDIB(d, 0xFF302010, RGB(0, 255, 128), 90, 0); }},
        {{"--mode", "transparent", "--colour", "0000FF", "--alpha", "7"},
         [](Dib d, Dib) { CDIB32::ExtFillTransBlock(d, RGB(0, 0, 255), 7); }},
        {{"--mode", "transparent-flood", "--seed", "2,4"},
         [=](Dib d, Dib) {
             POINT p{2, 4};
             CDIB32::ExtFillConnectedTransPixels(d, red, 255, p);
         }},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(CommandLine("fill", c.options, {fillFile, out}));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        CKivObjImage want = Load(fillFile), mask = LoadMask(maskFile);
        c.call(want.GetImageBits(), mask.GetImageBits());
        ExpectSameBits(want, Load(out));
    }
}

TEST_F(CompositeCommands, ShadowRunsTheNamedKind) {
    // The first row fixes the defaults: black, scale 1.0 and blur 4. Giving --kind 2 moves to the
    // perspective builder, which also takes the angle and length.
    const struct {
        std::vector<std::string> options;
        std::function<Dib(Dib)> call;
    } cases[] = {
        {{}, [](Dib p) { return CShadowBuilder::BuildParaShadowDIB(p, RGB(0, 0, 0), 1.0, 4); }},
        {{"--colour", "102030", "--scale", "1.5", "--blur", "2"},
         [](Dib p) { return CShadowBuilder::BuildParaShadowDIB(p, RGB(0x10, 0x20, 0x30), 1.5, 2); }},
        {{"--kind", "2", "--angle", "30", "--length", "80", "--blur", "1"},
         [](Dib p) { return CShadowBuilder::BuildPerspectiveShadowDIB(p, 2, RGB(0, 0, 0), 1.0, 1, 30, 80); }},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(CommandLine("shadow", c.options, {srcFile, out}));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        CKivObjImage picture = Load(srcFile);
        Dib made = c.call(picture.GetImageBits());
        // Unlike the composite and fill calls, the builder returns a new picture instead of
        // changing its input, so null has to be ruled out before the comparison.
        ASSERT_NE(made, nullptr);
        ExpectSameBits(CKivObjImage(made, 0), Load(out));
    }
}

// Plain operation names run their member, --at puts the source's corner there,
// and a run that changes nothing says so.
TEST_F(CompositeCommands, OperationsByPlainNamePlaceTheSourceAt) {
    // The names are spelt in lower, upper and mixed case on purpose: matching must ignore case.
    const struct {
        const char* op;
        void (*call)(Dib, POINT&, Dib, POINT&);
    } cases[] = {
        {"over", [](Dib d, POINT& dp, Dib s, POINT& sp) { CDIB32::CombineBlock(d, dp, s, sp, 0); }},
        {"COPY", [](Dib d, POINT& dp, Dib s, POINT& sp) { CDIB32::CopyBlock(d, dp, s, sp); }},
        {"Blend", [](Dib d, POINT& dp, Dib s, POINT& sp) { CDIB32::BitBlt32DIB(d, dp, s, sp, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        const ToolRun run = RunTool({"composite", "--op", c.op, "--at", "6,-1", dstFile, srcFile, out});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        CKivObjImage want = Load(dstFile), source = Load(srcFile);
        // The --at value arrives as the source origin while the destination origin stays 0,0. At
        // 6,-1 the source loses its top row and its last two columns, so clipping is covered on
        // two sides.
        POINT dOrg{0, 0}, sOrg{6, -1};
        c.call(want.GetImageBits(), dOrg, source.GetImageBits(), sOrg);
        ExpectSameBits(want, Load(out));
    }
    // The destination's columns end at 8, so a source placed at column 9 cannot touch it. That is
    // a notice with status 0, not an error.
    const ToolRun miss = RunTool({"composite", "--op", "copy", "--at", "9,0", dstFile, srcFile, out});
    ASSERT_EQ(miss.status, 0) << miss.err;
    EXPECT_EQ(miss.err,
              "kivimg: the composite changed nothing (the source misses the destination or adds "
              "nothing there)\n");
    // The output must still be written, as a copy of the destination; the file left by the loop
    // above would not match.
    ExpectSameBits(Load(dstFile), Load(out));
}

TEST_F(CompositeCommands, BadInputIsOneLineAndLeavesNoFiles) {
    // Each row holds the arguments, the exit status and text expected in the message. Status 2
    // stands for a bad command line and 1 for an input that cannot be read. Several values sit
    // just past a limit: --t 256, --kind 4, and --seed 8,0 in a picture whose columns end at 7.
    ExpectRefusals(
        {
            {{"composite", dstFile, out}, 2, "composite needs DEST, SOURCE and OUT"},
            {{"composite", "--member", "CombineBlok", dstFile, srcFile, out},
             2,
             "unknown member 'CombineBlok'"},
            {{"composite", "--t", "256", dstFile, srcFile, out},
             2,
             "--t must be a whole number from 0 to 255"},
            {{"composite", "--src-origin", "1;2", dstFile, srcFile, out}, 2, "--src-origin must be X,Y"},
            {{"composite", "--op", "ovr", dstFile, srcFile, out},
             2,
             "unknown operation 'ovr'; the operations are over, blend, copy, erase, mix, zoom, stretch"},
            {{"composite", "--op", "zoom", "--at", "1,1", dstFile, srcFile, out},
             2,
             "--at places the source"},
            {{"composite", "--op", "copy", "--member", "CopyBlock", dstFile, srcFile, out}, 2, "not both"},
            {{"composite", "--factor", "0", dstFile, srcFile, out}, 2, "--factor must be"},
            {{"composite", dstFile, srcFile, dir / "out.pcx"}, 2, "unsupported output format"},
            {{"composite", dir / "none.png", srcFile, out}, 1, "none.png: "},
            {{"composite", dstFile, dir / "none.png", out}, 1, "none.png: "},
            {{"composite", "--mask", dir / "none.png", dstFile, srcFile, out}, 1, "none.png: "},
            {{"fill", fillFile}, 2, "fill needs an input and an output file"},
            {{"fill", "--mode", "flod", fillFile, out}, 2, "unknown mode 'flod'"},
            {{"fill", "--colour", "12345", fillFile, out}, 2, "--colour must be RRGGBB"},
            {{"fill", "--match", "302010", fillFile, out}, 2, "--match must be AARRGGBB"},
            {{"fill", "--seed", "8,0", fillFile, out}, 2, "--seed lies outside the picture"},
            {{"fill", dir / "none.png", out}, 1, "none.png: "},
            {{"shadow", "--kind", "4", srcFile, out}, 2, "--kind must be a whole number from 0 to 3"},
            {{"shadow", "--scale", "0", srcFile, out}, 2, "--scale must be a number"},
            {{"shadow", "--blur", "-1", srcFile, out}, 2, "--blur must be"},
            {{"shadow", srcFile}, 2, "shadow needs an input and an output file"},
            {{"shadow", dir / "none.png", out}, 1, "none.png: "},
        },
        dir);
}

}  // namespace
