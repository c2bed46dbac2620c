// 'kivimg bucket', 'denoise', 'draw' and 'select-wand': each good run writes what the
// frame function it names gives for the same picture (read as a 24-bit frame whose
// mask marks the pixels of alpha 0), and bad input is refused with one line, an exit
// status and nothing left behind.
#include <functional>

#include "ImageFile.h"
#include "KivimgSupport.h"
#include "frames/FrameSupport.h"

namespace {

using namespace kivtest;

// Builds one small picture in two forms: the PNG that the commands read, and the 24-bit frame with
// its mask that the frame functions take. A test runs a command on the file, calls the matching
// frame function on the frame, and compares the two results pixel by pixel, so an option passed on
// wrongly shows up as a differing pixel. SetUp has to save the input before a tool can run, and
// the cases of one test write to the same output path in turn. The last test hands the commands
// bad arguments and files instead.
class FrameCommands : public testing::Test {
protected:
    static constexpr int kW = 14, kH = 10;
    void SetUp() override {
        BITMAPINFOHEADER* h = NewDib(kW, kH, 32);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                unsigned char* p = Row(h, y, 0) + 4 * x;
                const bool left = x < 6;  // two flat areas, a little noise, two holes
                // The bytes are blue, green, red: the left area is 0x604020, the right one
                // 0x1080C0.
                p[0] = left ? 0x20 : 0xC0, p[1] = left ? 0x40 : 0x80, p[2] = left ? 0x60 : 0x10;
                // At (0, 0) the sum is 0, so green 0x40 becomes 0x49. The step of 9 matters to the
                // tests that pass a tolerance of 9 or 10.
                if ((x * 5 + y * 3) % 11 == 0) p[1] = static_cast<unsigned char>(p[1] + 9);
                // The hole in column 3 ends at row 6, so the two sides of the left area still join
                // through rows 7 to 9.
                p[3] = (x == 3 && y < 7) || (x == 10 && y == 4) ? 0 : 255;
            }
        picture = CKivObjImage(h, 0);
        std::string error;
        ASSERT_TRUE(kivimg::SaveImageFile(in, picture, error)) << error;
        // The frame the commands make of it.
        image = Picture(24, Grid(kH, std::vector<std::uint32_t>(kW)));
        // The dots just give the mask its size, as the zeros do for the image: the loop below
        // stores a value at each position of both.
        mask = Mask(std::vector<std::string>(kH, std::string(kW, '.')));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const unsigned char* p = Row(picture.GetImageBits(), y, 0) + 4 * x;
                // Blue goes in the low byte, so 0x20, 0x40, 0x60 becomes 0x604020, the same form
                // ColorAt is compared with in ExpectFrame.
                Store(image.get(), x, y, p[0] | (p[1] << 8) | (p[2] << 16));
                Store(mask.get(), x, y, p[3] == 0);
            }
    }
    // The output picture, alpha 0 where the frame's mask (if any) is set and the
    // frame's colours elsewhere.
    static void ExpectFrame(const std::string& path, BITMAPINFOHEADER* frame, BITMAPINFOHEADER* frameMask) {
        // A failed assertion here leaves this helper but not the test that called it. A null
        // frameMask means the whole output must be opaque.
        CKivObjImage got = LoadPicture(path);
        ASSERT_EQ(got.ColorBits(), 32);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const unsigned char* p = Row(got.GetImageBits(), y, 0) + 4 * x;
                const bool clear = frameMask && Stored(frameMask, x, y);
                EXPECT_EQ(p[3], clear ? 0 : 255) << x << "," << y;
                // The colour under a transparent pixel is left unchecked; alpha 0 is enough.
                if (clear) continue;
                EXPECT_EQ(std::uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)), ColorAt(frame, x, y));
            }
    }
    // Must stay above the two paths: members are initialised in the order they are declared, and
    // both paths are built from it.
    ScratchDir dir;
    const std::string in = dir / "in.png", out = dir / "out.png";
    CKivObjImage picture;
    DibPtr image, mask;
};

TEST_F(FrameCommands, BucketRunsTheFrameFill) {
    struct Case {
        std::vector<std::string> options;
        std::function<int(Out&)> call;
    };
    const Case cases[] = {
        {{"--seed", "1,1", "--tolerance", "10", "--colour", "336699", "--opacity", "40"},
         [&](Out& o) {
             // The command gets a seed but no target colour, so the call names the colour at (1,
             // 1): 1 * 5 + 1 * 3 = 8 is no multiple of 11, which makes it the plain 0x604020.
             // Tolerance 10 lies just above the noise step of 9.
             return ExtFillAdjacentArea(image.get(), mask.get(), Ref(0x604020), Ref(0x336699), 40, 10,
                                        POINT{1, 1}, &o.image, &o.mask);
         }},
        {{"--everywhere", "--target", "108040"},
         [&](Out& o) {
             return ExtFillFrame(image.get(), mask.get(), Ref(0x108040), Ref(0xFF0000), 100, 0, &o.image,
                                 &o.mask);
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"bucket"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {in, out});
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        Out want;
        ASSERT_EQ(c.call(want), 1);
        ExpectFrame(out, want.image, want.mask);
    }
}

TEST_F(FrameCommands, DenoiseRunsTheMaskedMedian) {
    const ToolRun run = RunTool({"denoise", in, out});
    ASSERT_EQ(run.status, 0) << run.err;
    DibPtr want(RemoveNoiseDIB(image.get(), mask.get(), nullptr));
    // The input's own mask is the expected one, so filtering must leave the holes where they were.
    ExpectFrame(out, want.get(), mask.get());
}

TEST_F(FrameCommands, SelectWandWritesTheRegionAsWhite) {
    // (1, 1) is an ordinary pixel of the left area, while (3, 2) lies in the hole of column 3, so
    // the wand also starts on a masked pixel. Tolerance 9 equals the noise step.
    for (const auto& seed : {std::pair{"1,1", POINT{1, 1}}, std::pair{"3,2", POINT{3, 2}}}) {
        const ToolRun run = RunTool({"select-wand", "--seed", seed.first, "--tolerance", "9", in, out});
        ASSERT_EQ(run.status, 0) << run.err;
        HRGN rgn = MagicWandRegion(image.get(), mask.get(), POINT{0, 0}, seed.second, 9, SIZE{kW, kH});
        ASSERT_NE(rgn, nullptr);
        CKivObjImage got;
        std::string error;
        ASSERT_TRUE(kivimg::LoadImageFile(out, got, error)) << error;
        // The selection is a picture of two colours; ColorAt below looks through its palette, so
        // the test does not depend on which index is white.
        ASSERT_EQ(got.ColorBits(), 1);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                EXPECT_EQ(ColorAt(got.GetImageBits(), x, y), PtInRegion(rgn, x, y) ? 0xFFFFFFu : 0u)
                    << x << "," << y;
        // The region is a GDI object owned by this loop, and each seed makes a new one.
        DeleteObject(rgn);
    }
}

TEST_F(FrameCommands, DrawPaintsTheStrokeAtItsPosition) {
    struct Case {
        std::vector<std::string> options;
        std::function<BITMAPINFOHEADER*(POINT*)> call;
        // Tells how to read the stroke's pixel values, which differ between the line painter and
        // the two shape painters.
        bool line;
    };
    const Case cases[] = {
        {{"line", "--points", "1,2,12,7", "--width", "3", "--outline", "FF00FF"},
         [](POINT* o) {
             POINT p[2] = {{1, 2}, {12, 7}};
             // The call receives the same width as the option, 3, and reports through o where the
             // stroke's top-left pixel belongs in the picture.
             return PaintLineOnPic2(RECT{0, 0, kW, kH}, p, 2, 3, 1, o);
         },
         true},
        {{"polygon", "--points", "-3,1,9,4,2,12", "--width", "0", "--fill", "00FF00"},
         [](POINT* o) {
             POINT p[3] = {{-3, 1}, {9, 4}, {2, 12}};
             return PaintPolygonOnPic(p, 3, 0, 1, o);
         },
         false},
        {{"roundrect", "--rect", "2,1,13,9", "--corner", "6,4", "--width", "2", "--fill", "00FF00"},
         [](POINT* o) {
             return PaintShapeOnPic(RECT{2, 1, 13, 9}, 2, 0, 1, POINT{6, 4}, o);
         },
         false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"draw"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {in, out});
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        POINT origin{};
        DibPtr stroke(c.call(&origin));
        ASSERT_NE(stroke, nullptr);
        CKivObjImage want(picture);
        for (int y = 0; y < stroke->biHeight; ++y)
            for (int x = 0; x < stroke->biWidth; ++x) {
                // Stroke coordinates count from its own corner. The polygon reaches from x = -3 to
                // y = 12, beyond a 14 x 10 picture, so the bounds test below is needed before a
                // row is addressed.
                const int px = origin.x + x, py = origin.y + y;
                const std::uint32_t v = Stored(stroke.get(), x, y);
                // In a line stroke 0 is painted and anything else leaves the picture alone. In a
                // shape 0 is the outline, 2 leaves the picture alone, and the rest is fill.
                if (px < 0 || py < 0 || px >= kW || py >= kH || (c.line ? v != 0 : v == 2)) continue;
                // The shape cases give no outline colour, so black is what the command must use by
                // default.
                const std::uint32_t colour = c.line ? 0xFF00FF : v == 0 ? 0x000000 : 0x00FF00;
                unsigned char* p = Row(want.GetImageBits(), py, 0) + 4 * px;
                // Paint is opaque even over a hole: the line from (1, 2) to (12, 7) crosses column
                // 3 near row 3, where alpha was 0.
                p[0] = colour & 0xFF, p[1] = (colour >> 8) & 0xFF, p[2] = colour >> 16, p[3] = 255;
            }
        // Whole rows of 4 * 14 = 56 bytes are compared, so pixels outside the stroke must keep
        // their alpha and also the colour stored under alpha 0.
        CKivObjImage got = LoadPicture(out);
        ASSERT_EQ(got.ColorBits(), 32);
        for (int y = 0; y < kH; ++y)
            EXPECT_EQ(0, std::memcmp(Row(want.GetImageBits(), y, 0), Row(got.GetImageBits(), y, 0), 4 * kW))
                << c.options[0] << " row " << y;
    }
}

TEST_F(FrameCommands, BadInputIsRefused) {
    // Each entry holds the arguments, the exit status and a part of the message. Status 2 stands
    // for arguments that are wrong in themselves or for this picture, 1 for an input that cannot
    // be read. Several values sit right at a limit: columns run from 0 to 13 and rows from 0 to 9,
    // so the seeds 14,0 and 0,10 are the first ones outside.
    ExpectRefusals(
        {
            {{"bucket", "--seed", "14,0", in, out}, 2, "--seed lies outside the picture"},
            {{"bucket", "--opacity", "101", in, out}, 2, "--opacity must be a whole number from 0 to 100"},
            {{"bucket", "--tolerance", "-1", in, out}, 2, "--tolerance must be"},
            {{"bucket", dir / "none.png", out}, 1, "none.png: "},
            {{"denoise", in}, 2, "denoise needs an input and an output file"},
            {{"select-wand", "--seed", "0,10", in, out}, 2, "--seed lies outside the picture"},
            {{"select-wand", in, dir / "out.pcx"}, 2, "unsupported output format"},
            {{"draw", "circle", "--rect", "1,1,5,5", in, out}, 2, "unknown shape 'circle'"},
            {{"draw", "line", "--points", "1,1", in, out}, 2, "line needs --points X1,Y1,X2,Y2"},
            {{"draw", "polyline", "--points", "1,1,2", in, out}, 2, "--points must be X,Y"},
            {{"draw", "polyline", "--points", "1,1,5,5", "--width", "0", in, out}, 2, "--width must be"},
            {{"draw", "ellipse", "--points", "1,1,5,5", in, out}, 2, "ellipse needs --rect"},
            {{"draw", "ellipse", "--rect", "1,1,5,5", "--width", "0", in, out}, 2, "nothing to draw"},
            {{"draw", "line", "--points", "1,1,5,5", "--fill", "FF0000", in, out}, 2, "--fill applies to"},
            {{"draw", "polygon", "--points", "0,0,9000,0,0,9000", in, out}, 2, "larger than 8192 x 8192"},
        },
        dir);
}

}  // namespace
