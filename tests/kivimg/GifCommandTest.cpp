// kivimg gif: whole frames in, an animation out whose frames, composed as a viewer
// shows them, are the input frames on the palette.
#include <set>

#include "KivimgSupport.h"

namespace {

using namespace kivtest;

constexpr std::uint32_t kClear = 0x1000000;             // a transparent pixel in a Frame
using Frame = std::vector<std::vector<std::uint32_t>>;  // 0xRRGGBB (or kClear), rows from the top

// A 24-bit picture of the colours, or a 32-bit one with alpha 0 at kClear pixels.
CKivObjImage Picture(const Frame& f) {
    const bool clear = std::any_of(f.begin(), f.end(), [](const auto& row) {
        return std::find(row.begin(), row.end(), kClear) != row.end();
    });
    const int w = static_cast<int>(f[0].size()), h = static_cast<int>(f.size()), bytes = clear ? 4 : 3;
    BITMAPINFOHEADER* dib = NewDib(w, h, 8 * bytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = f[y][x] == kClear ? 0 : f[y][x] | 0xFF000000u;
            for (int k = 0; k < bytes; ++k)
                Row(dib, y, 0)[bytes * x + k] = static_cast<unsigned char>(c >> (8 * k));
        }
    return CKivObjImage(dib, 0);
}

// A 32-bit frame written by `kivimg frames` read back as colours.
Frame Shown(const std::string& path) {
    const CKivObjImage p = LoadPicture(path);
    Frame f(static_cast<std::size_t>(p.Height()),
            std::vector<std::uint32_t>(static_cast<std::size_t>(p.Width())));
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const unsigned char* px = p.GetBits(y) + 4 * x;
            f[y][x] = px[3] == 0 ? kClear : std::uint32_t{px[2]} << 16 | px[1] << 8 | px[0];
        }
    return f;
}

// Frames that move a block over a background, repeat one frame, change one pixel,
// and cut a hole where the frame before is opaque.
std::vector<Frame> Sequence() {
    const std::uint32_t bg = 0x204060, block = 0xE0A020, dot = 0x00C080;
    Frame base(8, std::vector<std::uint32_t>(12, bg));
    std::vector<Frame> frames;
    for (int step = 0; step < 3; ++step) {
        Frame f = base;
        for (int y = 2; y < 5; ++y)
            for (int x = 2 + 2 * step; x < 5 + 2 * step; ++x) f[y][x] = block;
        frames.push_back(f);
    }
    frames.push_back(frames.back());
    Frame one = frames.back();
    one[7][11] = dot;
    frames.push_back(one);
    Frame holed = one;
    holed[0][0] = holed[0][1] = kClear;
    frames.push_back(holed);
    frames.push_back(one);  // the hole filled again
    return frames;
}

std::vector<std::string> WriteFrames(const ScratchDir& dir, const std::vector<Frame>& frames) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        paths.push_back(dir / ("in-" + std::to_string(i) + (i % 2 ? ".bmp" : ".png")));
        std::string error;
        EXPECT_TRUE(kivimg::SaveImageFile(paths.back(), Picture(frames[i]), error)) << error;
    }
    return paths;
}

std::vector<Frame> Decoded(const ScratchDir& dir, const std::string& gif, const std::string& sub) {
    const ToolRun run = RunTool({"frames", gif, dir / sub});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Frame> frames;
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%03d.png", n);
        const std::string path = dir / sub + name;
        if (!fs::exists(path)) return frames;
        frames.push_back(Shown(path));
    }
}

TEST(GifCommand, FramesComeBackExactlyWithEitherPalette) {
    ScratchDir dir;
    const std::vector<Frame> frames = Sequence();
    std::vector<std::string> args = WriteFrames(dir, frames);
    for (const char* palette : {"global", "local"}) {
        SCOPED_TRACE(palette);
        std::vector<std::string> cmd = {"gif", "--palette", palette, "--delay", "50", "--loop", "3"};
        cmd.insert(cmd.end(), args.begin(), args.end());
        const std::string out = dir / (std::string(palette) + ".gif");
        cmd.push_back(out);
        const ToolRun made = RunTool(cmd);
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.out + made.err, "");
        EXPECT_EQ(Decoded(dir, out, palette), frames);

        const ToolRun info = RunTool({"info", out});
        EXPECT_TRUE(Has(info.out, "loop count:    3\n")) << info.out;
        // The block moved by two columns: the columns it left and entered change.
        EXPECT_TRUE(Has(info.out, "frame 1:       5 x 3 at 2,2; delay 50 ms; disposal keep")) << info.out;
        // The repeated frame draws one transparent pixel, the changed one one pixel;
        // the frame before the hole is spread over the screen and then cleared, and the
        // frame with the hole is drawn whole; filling it again draws two pixels.
        for (const char* line :
             {"frame 3:       1 x 1 at 0,0", "frame 4:       12 x 8 at 0,0; delay 50 ms; disposal background",
              "frame 5:       12 x 8 at 0,0; delay 50 ms; disposal keep", "frame 6:       2 x 1 at 0,0"})
            EXPECT_TRUE(Has(info.out, line)) << line << "\n" << info.out;
    }
    // A GIF is read frame by frame: the animation made again from it is the same.
    const ToolRun again = RunTool({"gif", dir / "global.gif", dir / "again.gif"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Decoded(dir, dir / "again.gif", "again"), frames);
}

TEST(GifCommand, ColourLimitAndDitheringHold) {
    ScratchDir dir;
    std::string error;
    std::vector<std::string> cmd = {"gif", "--colors", "16", "--dither", "floyd"};
    for (const char* name : {"p0.png", "p1.png", "p2.png"}) {
        const int i = name[1] - '0';
        cmd.push_back(dir / name);
        CKivObjImage noise = PatternImage(24, 16, 24);
        for (int x = 0; x < 24; ++x) noise.GetBits(i)[3 * x] ^= 0x80;  // a row changes each frame
        ASSERT_TRUE(kivimg::SaveImageFile(cmd.back(), noise, error)) << error;
    }
    cmd.push_back(dir / "out.gif");
    ASSERT_EQ(RunTool(cmd).status, 0);
    const std::vector<Frame> frames = Decoded(dir, dir / "out.gif", "out");
    ASSERT_EQ(frames.size(), 3u);
    std::set<std::uint32_t> colours;
    for (const Frame& f : frames)
        for (const auto& row : f) colours.insert(row.begin(), row.end());
    EXPECT_FALSE(colours.count(kClear));
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GT(colours.size(), 8u);
}

TEST(GifCommand, RefusalsLeaveNoOutput) {
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(kivimg::SaveImageFile(dir / "a.png",
                                      Picture(Frame(2, std::vector<std::uint32_t>(3, 0x102030))), error));
    ASSERT_TRUE(kivimg::SaveImageFile(dir / "b.png",
                                      Picture(Frame(3, std::vector<std::uint32_t>(3, 0x102030))), error));
    WriteBytes(dir / "bad.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    ASSERT_EQ(RunTool({"gif", dir / "a.png", dir / "a.png", dir / "whole.gif"}).status, 0);
    std::vector<unsigned char> cut = ReadBytes(dir / "whole.gif");
    cut.resize(cut.size() - 4);
    WriteBytes(dir / "cut.gif", cut);
    const std::string a = dir / "a.png", out = dir / "o.gif";
    ExpectRefusals(
        {
            {{"gif", a, dir / "b.png", out}, 1, "b.png: 3 x 3, not the first frame's 3 x 2"},
            {{"gif", a, dir / "bad.png", out}, 1, "bad.png"},
            {{"gif", a, dir / "missing.png", out}, 1, "missing.png"},
            {{"gif", a, dir / "cut.gif", out}, 1, "cut.gif: truncated GIF data"},
            {{"gif", "--colors", "0", a, out}, 2, "--colors must be 1 ... 256"},
            {{"gif", "--delay", "-5", a, out}, 2, "--delay must be"},
            {{"gif", "--loop", "x", a, out}, 2, "--loop must be"},
            {{"gif", "--dither", "dots", a, out}, 2, "--dither must be none, floyd"},
            {{"gif", "--palette", "shared", a, out}, 2, "--palette must be global or local"},
            {{"gif", a, dir / "o.png"}, 2, "gif writes a .gif file"},
            {{"gif", out}, 2, "gif needs at least one frame"},
        },
        dir);
}

}  // namespace
