// 'kivimg convert' at every depth and to grey, 'info' on palette pictures, and the
// grey and black-and-white processes of 'apply'.
#include <set>

#include "DepthChange.h"
#include "KivimgSupport.h"
#include "PixelRows.h"

namespace {

using namespace kivtest;

// The colour of every pixel as 0xRRGGBB, top row first.
std::vector<unsigned> Colours(const CKivObjImage& image) {
    // The result is indexed x + width * y, and alpha is dropped, so pictures of different depths
    // can be compared entry by entry.
    std::vector<unsigned> out;
    // One buffer serves all rows; it needs four bytes a pixel whatever the depth of the picture,
    // because rows are decoded to BGRA.
    std::vector<unsigned char> row(static_cast<std::size_t>(image.Width()) * 4);
    for (int y = 0; y < image.Height(); ++y) {
        kivimg::DecodeRowBgra(image, y, row.data());
        for (int x = 0; x < image.Width(); ++x)
            out.push_back(row[4 * x + 2] << 16 | row[4 * x + 1] << 8 | row[4 * x]);
    }
    return out;
}

// A 20 x 15 24-bit picture of `colours` distinct colours (0: every pixel its own colour).
CKivObjImage Picture(int colours) {
    // At 300 pixels the picture can hold more colours than the 256 an 8-bit palette has room for.
    BITMAPINFOHEADER* h = NewDib(20, 15, 24);
    for (int y = 0; y < 15; ++y) {
        unsigned char* row = Row(h, y, 0);
        for (int x = 0; x < 20; ++x) {
            const unsigned i = static_cast<unsigned>(x + 20 * y);
            // Both multipliers are odd, so different indices stay different after the cut to 24
            // bits. Stepping by 7 reaches every index for the counts used here, as none is a
            // multiple of 7. With 3 colours the values are 000000, 0A1B2B and 143656.
            const unsigned c = colours ? (i * 7 % colours) * 0x0A1B2Bu & 0xFFFFFF : i * 0x02F1E3u & 0xFFFFFF;
            // 24-bit DIB pixels are stored blue, green, red, so the lowest byte goes first.
            row[3 * x] = static_cast<unsigned char>(c), row[3 * x + 1] = static_cast<unsigned char>(c >> 8),
                    row[3 * x + 2] = static_cast<unsigned char>(c >> 16);
        }
    }
    return CKivObjImage(h, 0);
}

class ConvertCommand : public testing::Test {
protected:
    // Returns the full path so that the call can stand directly in a command line. A failed save
    // is only recorded here, and shows again when the command cannot read its input.
    std::string Save(const CKivObjImage& image, const std::string& name) {
        std::string error;
        EXPECT_TRUE(kivimg::SaveImageFile(dir / name, image, error)) << error;
        return dir / name;
    }
    ScratchDir dir;
};

TEST_F(ConvertCommand, ReachesEveryDepthKeepingColoursThatFit) {
    struct Case {
        int colours;  // in the picture; 0: more than 256
        int depth;
        bool exact;  // the colours survive
    };
    // The pairs lie on both sides of each limit: 2 colours fit 1 bit and 3 do not, 16 fit 4 bits
    // and 17 do not. At 16 bits even 16 colours are inexact, because the channels themselves lose
    // bits.
    const Case cases[] = {{2, 1, true},   {2, 4, true},  {16, 4, true},  {16, 8, true},
                          {200, 8, true}, {3, 1, false}, {17, 4, false}, {0, 8, false},
                          {0, 16, false}, {0, 24, true}, {0, 32, true},  {16, 16, false}};
    for (const Case& c : cases) {
        const CKivObjImage picture = Picture(c.colours);
        const std::string in = Save(picture, "in.bmp");
        for (const char* ext : {".png", ".bmp"}) {
            SCOPED_TRACE(std::to_string(c.colours) + " colours to " + std::to_string(c.depth) + ext);
            const std::string out = dir / (std::string("out") + ext);
            const ToolRun run = RunTool({"convert", "--depth", std::to_string(c.depth), in, out});
            ASSERT_EQ(run.status, 0) << run.err;
            // Joining the two streams checks in one step that a good run prints nothing at all.
            EXPECT_EQ(run.out + run.err, "");
            const CKivObjImage result = LoadPicture(out);
            // A PNG keeps palette depths; 16 bits are written to PNG as 24.
            EXPECT_EQ(result.ColorBits(), c.depth == 16 && ext[1] == 'p' ? 24 : c.depth);
            const std::vector<unsigned> want = Colours(picture), got = Colours(result);
            if (c.exact) {
                EXPECT_EQ(got, want);
            } else if (c.depth <= 8) {
                // Each pixel takes the nearest colour of the fixed palette.
                const kivimg::PaletteColours palette = kivimg::PickPalette(picture, c.depth);
                for (std::size_t i = 0; i < want.size(); ++i) {
                    // Squared distance over the three channels. The casts to int come before the
                    // subtraction so that a negative difference is not wrapped: 0A against 10
                    // gives -6 and adds 36.
                    auto distance = [&](unsigned p) {
                        int d = 0;
                        for (int s = 0; s < 24; s += 8) {
                            const int k =
                                static_cast<int>((p >> s) & 255) - static_cast<int>((want[i] >> s) & 255);
                            d += k * k;
                        }
                        return d;
                    };
                    int best = distance(palette[0]);
                    for (const unsigned p : palette) best = std::min(best, distance(p));
                    // Distances are compared rather than colours, since two palette entries can be
                    // equally near and either is a right answer. ASSERT stops at the first wrong
                    // pixel instead of reporting up to 300.
                    ASSERT_EQ(distance(got[i]), best) << i;
                }
            } else {
                // Only the 16-bit cases get here. The mask keeps the top five bits of each
                // channel, so 2B and 28 count as equal and the lost low bits do not matter.
                for (std::size_t i = 0; i < want.size(); ++i)
                    ASSERT_EQ(got[i] & 0xF8F8F8, want[i] & 0xF8F8F8);
            }
        }
    }
}

// --colors takes the octree's palette of the picture; without --dither each pixel is
// its nearest entry, with it the pixels only use the palette's colours.
TEST_F(ConvertCommand, ColoursComeFromTheOctree) {
    // All 300 pixels differ in colour, so every case has to reduce the picture.
    const CKivObjImage picture = Picture(0);
    const std::string in = Save(picture, "in.png");
    // Each count fits its depth; 5 colours at 4 bits also covers a palette that leaves room
    // unused.
    struct Case {
        int colours, depth;
        const char* dither;
    } cases[] = {{16, 8, "none"}, {16, 4, "none"}, {2, 1, "none"}, {200, 8, "floyd"}, {5, 4, "jarvis"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colours) + " colours at " + std::to_string(c.depth) + " " + c.dither);
        const std::string out = dir / "out.png";
        const ToolRun run = RunTool({"convert", "--depth", std::to_string(c.depth), "--colors",
                                     std::to_string(c.colours), "--dither", c.dither, in, out});
        ASSERT_EQ(run.status, 0) << run.err;
        const CKivObjImage result = LoadPicture(out);
        EXPECT_EQ(result.ColorBits(), c.depth);
        kivimg::PaletteColours palette;
        // The expected palette is computed from the picture in memory, while the command reads it
        // from the PNG; that format is lossless, so both start from the same pixels.
        ASSERT_TRUE(kivimg::OctreePalette(picture, c.colours, nullptr, palette));
        // The octree may give fewer colours than asked for, so the count is only an upper limit.
        ASSERT_LE(palette.size(), static_cast<std::size_t>(c.colours));
        const std::set<unsigned> allowed(palette.begin(), palette.end());
        const std::vector<unsigned> want = Colours(picture), got = Colours(result);
        for (std::size_t i = 0; i < got.size(); ++i) {
            // This holds with and without dithering: no pixel may have a colour from outside the
            // palette.
            ASSERT_EQ(allowed.count(got[i]), 1u) << i;
            // Dithering passes each pixel's error on to its neighbours, so a pixel may rightly end
            // on an entry that is not its nearest.
            if (std::string(c.dither) != "none") continue;
            auto distance = [&](unsigned p) {
                int d = 0;
                for (int s = 0; s < 24; s += 8) {
                    const int k = static_cast<int>((p >> s) & 255) - static_cast<int>((want[i] >> s) & 255);
                    d += k * k;
                }
                return d;
            };
            int best = distance(palette[0]);
            for (const unsigned p : palette) best = std::min(best, distance(p));
            ASSERT_EQ(distance(got[i]), best) << i;
        }
    }
}

TEST_F(ConvertCommand, GreyGivesGreyLevelsAtEveryDepth) {
    const std::string in = Save(PatternImage(9, 5, 32), "in.png");
    // The empty string stands for a run without --depth, which must give 8 bits.
    for (const char* depth : {"", "1", "4", "8", "24"}) {
        SCOPED_TRACE(depth);
        std::vector<std::string> args = {"convert", "--grey", in, dir / "out.png"};
        // Inserting at position 1 puts the option straight after the command name, before --grey
        // and the files.
        if (*depth) args.insert(args.begin() + 1, {"--depth", depth});
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const CKivObjImage result = LoadPicture(dir / "out.png");
        EXPECT_EQ(result.ColorBits(), *depth ? std::stoi(depth) : 8);
        std::set<unsigned> levels;
        for (const unsigned c : Colours(result)) {
            // A grey has three equal channels, so the lowest byte repeated must give the whole
            // colour: 5A * 010101 = 5A5A5A.
            ASSERT_EQ(c, (c & 255) * 0x010101u) << std::hex << c;
            levels.insert(c & 255);
        }
        if (std::string(depth) == "1") {
            // Comparing whole sets requires both black and white to occur, so a picture turned
            // entirely to one of them fails.
            EXPECT_EQ(levels, (std::set<unsigned>{0, 255}));
        }
        if (std::string(depth) == "4") {
            // Sixteen even steps from 0 to 255 are 17 apart (15 * 17 = 255), so each level must be
            // a multiple of 17.
            for (const unsigned v : levels) EXPECT_EQ(v % 17, 0u) << v;
        }
    }
}

TEST_F(ConvertCommand, InfoListsThePalette) {
    const std::string in = Save(Picture(3), "three.bmp");
    // The saved picture is 24-bit and has no palette, so it is converted first to give info
    // something to list.
    ASSERT_EQ(RunTool({"convert", "--depth", "4", in, dir / "four.bmp"}).status, 0);
    const ToolRun run = RunTool({"info", dir / "four.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The palette must hold just the three colours, not be filled up to the 16 entries that 4 bits
    // allow.
    EXPECT_TRUE(Has(run.out, "palette:       3 of 3 entries used\n")) << run.out;
    // These are 0, 1 and 2 times 0A1B2B, the values Picture(3) produces, in the order its first
    // pixels use them.
    EXPECT_TRUE(Has(run.out, "    0: #000000 #0A1B2B #143656\n")) << run.out;
}

TEST_F(ConvertCommand, ApplyConvertsToGreyAndBlackAndWhite) {
    const std::string in = Save(Picture(0), "in.png");
    ASSERT_EQ(RunTool({"apply", "to-grey", in, dir / "grey.png"}).status, 0);
    EXPECT_EQ(LoadPicture(dir / "grey.png").ColorBits(), 8);
    // The two ends show how the threshold is compared. The picture's first pixel is black, yet at
    // 0 it must turn white, so a level equal to the threshold counts as white. No level reaches
    // 256, so there everything turns black.
    for (const auto& [threshold, white] : {std::pair{"0", true}, {"256", false}}) {
        const ToolRun run =
            RunTool({"apply", "to-black-white", "--threshold", threshold, in, dir / "bw.bmp"});
        ASSERT_EQ(run.status, 0) << run.err;
        const CKivObjImage bw = LoadPicture(dir / "bw.bmp");
        EXPECT_EQ(bw.ColorBits(), 1);
        for (const unsigned c : Colours(bw)) ASSERT_EQ(c, white ? 0xFFFFFFu : 0u) << threshold;
    }
    // Without --threshold the command picks its own level; only the depth is checked, not which
    // pixels turn white.
    ASSERT_EQ(RunTool({"apply", "to-black-white", in, dir / "auto.png"}).status, 0);
    EXPECT_EQ(LoadPicture(dir / "auto.png").ColorBits(), 1);
}

TEST_F(ConvertCommand, RefusesBadOptions) {
    const std::string in = Save(Picture(2), "in.png");
    // The limits are tried from just outside, 0 and 257 colours, and as combinations: 17 colours
    // exceed the 16 of 4 bits, and a colour count makes no sense at 24 bits. The spelling --gray
    // must be answered with a message that contains --grey. Only the missing input gives status 1;
    // the other rows fail on the command line with 2.
    ExpectRefusals(
        {
            {{"convert", "--depth", "2", in, dir / "o.png"},
             2,
             "--depth must be 1, 4, 8, 16, 24 or 32, not '2'"},
            {{"convert", "--depth", "eight", in, dir / "o.png"}, 2, "not 'eight'"},
            {{"convert", "--colors", "0", in, dir / "o.png"}, 2, "--colors must be 1 ... 256, not '0'"},
            {{"convert", "--colors", "257", in, dir / "o.png"}, 2, "not '257'"},
            {{"convert", "--colors", "17", "--depth", "4", in, dir / "o.png"},
             2,
             "does not fit 4 bits (at most 16)"},
            {{"convert", "--colors", "8", "--depth", "24", in, dir / "o.png"}, 2, "need --depth 1, 4 or 8"},
            {{"convert", "--dither", "fs", in, dir / "o.png"}, 2, "--dither must be none, floyd"},
            {{"convert", "--grey", "--dither", "floyd", in, dir / "o.png"}, 2, "--grey does not take"},
            {{"convert", "--grey", in}, 2, "convert needs an input and an output file"},
            {{"convert", "--gray", in, dir / "o.png"}, 2, "--grey"},
            {{"convert", "--depth", "4", dir / "none.png", dir / "o.png"}, 1, "none.png: "},
        },
        dir);
}

}  // namespace
