// kivimg transition, push, ripple and list-effects end to end: the frames they
// write, and the command lines they refuse.
#include "GifFile.h"
#include "KivimgSupport.h"
#include "Transitions.h"

namespace kivtest {
namespace {

// A solid 24-bit picture saved as PNG.
std::string SolidPicture(const ScratchDir& dir, const std::string& name, int w, int h, unsigned char b,
                         unsigned char g, unsigned char r) {
    // The picture is built in memory as a 24-bit DIB with no colour table, which is why Row gets 0
    // as its last argument below.
    BITMAPINFOHEADER* dib = NewDib(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = Row(dib, y, 0) + 3 * x;
            // DIB pixels are stored blue, green, red, so the parameters run b, g, r, and pixel x
            // starts at byte 3 * x of its row.
            p[0] = b, p[1] = g, p[2] = r;
        }
    const std::string path = dir / name;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function returning void
    // and this one returns the path.
    EXPECT_TRUE(kivimg::SaveImageFile(path, CKivObjImage(dib, 0), error)) << error;
    return path;
}

// Blue, green, red of the composed screen at (x, y) after frame `index`.
std::array<int, 3> ScreenColour(const std::string& gif, int index, int x, int y) {
    // The file is read and decoded afresh on each call, so a caller can probe frames in whatever
    // order it likes. DecodeGifPicture yields the screen as it stands after that frame, including
    // what earlier frames left there.
    const std::vector<unsigned char> bytes = ReadBytes(gif);
    CKivObjImage picture;
    std::string error;
    EXPECT_TRUE(kivimg::DecodeGifPicture(bytes.data(), bytes.size(), index, picture, error)) << error;
    const RGBQUAD c = picture.GetPixelColor(x, y);
    return {c.rgbBlue, c.rgbGreen, c.rgbRed};
}

TEST(TransitionCommands, SlideRunsFromTheOutgoingToTheIncomingPicture) {
    ScratchDir dir;
    const std::string from = SolidPicture(dir, "from.png", 24, 16, 10, 20, 30);
    const std::string to = SolidPicture(dir, "to.png", 24, 16, 200, 150, 100);
    const std::string gif = dir / "slide.gif";
    // The two pictures share a size, which transition demands, and their colours differ in all
    // three channels, so a single probed pixel tells which picture it came from.
    const ToolRun run =
        RunTool({"transition", "--effect", "slide", "--frames", "5", "--delay", "120", from, to, gif});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    kivimg::GifAnimation a;
    std::string error;
    const std::vector<unsigned char> bytes = ReadBytes(gif);
    ASSERT_TRUE(kivimg::DecodeGif(bytes.data(), bytes.size(), a, error)) << error;
    ASSERT_EQ(a.frames.size(), 5u);
    // GIF counts delays in hundredths of a second while --delay is given in milliseconds, so 120
    // becomes 12.
    EXPECT_EQ(a.frames[0].delay, 12);
    EXPECT_EQ(ScreenColour(gif, 0, 0, 0), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(ScreenColour(gif, 4, 23, 15), (std::array<int, 3>{200, 150, 100}));
    // Halfway the incoming picture covers the left half (it enters from the left).
    EXPECT_EQ(ScreenColour(gif, 2, 11, 8), (std::array<int, 3>{200, 150, 100}));
    // Five frames make four steps of 24 / 4 = 6 columns. Frame 2 therefore has 12 new columns, 0
    // to 11, and column 12 is the first that still shows FROM.
    EXPECT_EQ(ScreenColour(gif, 2, 12, 8), (std::array<int, 3>{10, 20, 30}));

    // Into a directory: numbered PNG frames.
    const std::string frames = dir / "frames/";
    // Here the effect is picked by number instead of by name. The later tests append file names to
    // the directory path, so it must keep its trailing slash.
    ASSERT_EQ(RunTool({"transition", "--effect", "12", "--a", "4", "--frames", "3", from, to, frames}).status,
              0);
    // Numbering starts at 000, so the last of three frames is 002, and it must show TO, whose blue
    // is 200.
    CKivObjImage last = LoadPicture(frames + "frame-002.png");
    EXPECT_EQ(last.GetPixelColor(0, 0).rgbBlue, 200);
    EXPECT_TRUE(fs::exists(frames + "frame-000.png"));
}

// The frames after the first are cut to what changed, and the colour options of
// kivimg gif choose one shared palette or one per frame.
TEST(TransitionCommands, GifFramesAreCutToWhatChangedInTheColoursAsked) {
    ScratchDir dir;
    const std::string from = SolidPicture(dir, "from.png", 24, 16, 10, 20, 30);
    const std::string to = SolidPicture(dir, "to.png", 24, 16, 200, 150, 100);
    // A row gives the extra options and whether the colours should land in one global table (true)
    // or in a table per frame (false).
    const struct {
        std::vector<std::string> options;
        bool global;
    } cases[] = {
        {{}, true},
        {{"--palette", "local", "--colors", "4"}, false},
        {{"--colors", "3", "--dither", "floyd"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.size());
        // The cases share one output name, so from the second case on the tool also has to replace
        // a file that exists already.
        const std::string gif = dir / "slide.gif";
        std::vector<std::string> args = {"transition", "--effect", "slide", "--frames", "5"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {from, to, gif});
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        kivimg::GifAnimation a;
        std::string error;
        const std::vector<unsigned char> bytes = ReadBytes(gif);
        ASSERT_TRUE(kivimg::DecodeGif(bytes.data(), bytes.size(), a, error)) << error;
        ASSERT_EQ(a.frames.size(), 5u);
        // The colours sit in exactly one place: with a global table the frames carry none, and
        // with local tables the screen carries none. The check on f.table inside the loop is the
        // other half of this rule.
        EXPECT_EQ(a.screen.globalTable.empty(), !c.global);
        for (std::size_t i = 0; i < a.frames.size(); ++i) {
            const kivimg::GifFrame& f = a.frames[i];
            EXPECT_EQ(f.table.empty(), c.global) << i;
            // The unused table has size 0, so max picks the one in use. A GIF table holds a power
            // of two of entries, so --colors 3 still gives a table of 4.
            EXPECT_LE(std::max(f.table.size(), a.screen.globalTable.size()), 4u) << i;
            // TO slides in from the left a quarter at a time: each later frame is the
            // quarter it newly covers.
            if (i > 0) {
                // Frame 1 starts at column 0 and frame 4 at 6 * 3 = 18, ending at 24, the
                // picture's width. Frame 0 is left out because it has to hold the whole screen.
                EXPECT_EQ((std::array<int, 4>{f.left, f.top, f.width, f.height}),
                          (std::array<int, 4>{6 * (static_cast<int>(i) - 1), 0, 6, 16}))
                    << i;
            }
        }
        EXPECT_EQ(ScreenColour(gif, 0, 12, 8), (std::array<int, 3>{10, 20, 30}));
        // Frame 4 stores just columns 18 to 23, so column 12 must still hold what frame 3 drew
        // there. This fails if a frame is disposed of before the next one.
        EXPECT_EQ(ScreenColour(gif, 4, 12, 8), (std::array<int, 3>{200, 150, 100}));
    }
}

TEST(TransitionCommands, EveryEffectWritesItsFrames) {
    ScratchDir dir;
    const std::string from = SolidPicture(dir, "from.png", 30, 20, 0, 0, 0);
    const std::string to = SolidPicture(dir, "to.png", 30, 20, 255, 255, 255);
    // The effects come from the program's own table, so one added there is tested here without a
    // change to this loop.
    for (const kivimg::TransitionEffect& e : kivimg::TransitionEffects()) {
        SCOPED_TRACE(e.name);
        // Each effect gets its own file, so a run that wrote nothing cannot pass on the output of
        // the effect before it.
        const std::string gif = dir / (e.name + ".gif");
        const ToolRun run = RunTool({"transition", "--effect", e.name, "--frames", "3", from, to, gif});
        ASSERT_EQ(run.status, 0) << run.err;
        kivimg::GifAnimation a;
        std::string error;
        const std::vector<unsigned char> bytes = ReadBytes(gif);
        ASSERT_TRUE(kivimg::DecodeGif(bytes.data(), bytes.size(), a, error)) << error;
        EXPECT_EQ(a.frames.size(), 3u);
    }
    // ripple works on a single picture, so it takes one input and the output. Four frames end at
    // number 003.
    const ToolRun ripple = RunTool({"ripple", "--frames", "4", to, dir / "ripple/"});
    EXPECT_EQ(ripple.status, 0) << ripple.err;
    EXPECT_TRUE(fs::exists(dir / "ripple/frame-003.png"));
    // 3 is the highest direction used here, and the refusals below show that 4 is already out of
    // range.
    const ToolRun push = RunTool({"push", "--direction", "3", "--frames", "4", from, to, dir / "push.gif"});
    EXPECT_EQ(push.status, 0) << push.err;
    const ToolRun list = RunTool({"list-effects"});
    EXPECT_EQ(list.status, 0);
    for (const kivimg::TransitionEffect& e : kivimg::TransitionEffects()) EXPECT_TRUE(Has(list.out, e.name));
}

TEST(TransitionCommands, BadCommandLinesAreRefused) {
    ScratchDir dir;
    const std::string from = SolidPicture(dir, "from.png", 30, 20, 0, 0, 0);
    const std::string to = SolidPicture(dir, "to.png", 30, 20, 255, 255, 255);
    // One column wider than the other two, which is enough to break the rule that both pictures
    // share a size.
    const std::string other = SolidPicture(dir, "other.png", 31, 20, 1, 2, 3);
    const std::string out = dir / "out.gif";
    // A row holds the arguments, the exit status and a piece of the message. Status 2 stands for a
    // command line that is wrong in itself, 1 for pictures that are missing or do not match.
    // Numbers are tried as non-finite values, as text, and just past a limit, such as 1001 frames.
    const std::vector<Refusal> cases = {
        {{"transition", from, to, out}, 2, "--effect"},
        {{"transition", "--effect", "wobble", from, to, out}, 2, "no effect 'wobble'"},
        {{"transition", "--effect", "18", from, to, out}, 2, "no effect '18'"},
        {{"transition", "--effect", "door", "--a", "nan", from, to, out}, 2, "--a must be"},
        {{"transition", "--effect", "door", "--a", "inf", from, to, out}, 2, "--a must be"},
        {{"transition", "--effect", "door", "--a", "99999999999999999999", from, to, out}, 2, "--a must be"},
        {{"transition", "--effect", "door", "--b", "45", from, to, out}, 2, "swept"},
        {{"transition", "--effect", "star", "--b", "1", from, to, out}, 2, "takes no --b"},
        {{"transition", "--effect", "slide", "--a", "8", from, to, out}, 2, "--a must be"},
        {{"transition", "--effect", "slide", "--frames", "0", from, to, out}, 2, "--frames must be"},
        {{"transition", "--effect", "slide", "--frames", "-3", from, to, out}, 2, "--frames must be"},
        {{"transition", "--effect", "slide", "--frames", "1e9", from, to, out}, 2, "--frames must be"},
        {{"transition", "--effect", "slide", "--delay", "-1", from, to, out}, 2, "--delay must be"},
        {{"transition", "--effect", "slide", from, to, dir / "out.png"}, 2, "OUT must be"},
        {{"transition", "--effect", "slide", from, other, out}, 1, "same size"},
        {{"transition", "--effect", "slide", from, dir / "missing.png", out}, 1, "missing.png"},
        {{"transition", "--effect", "slide", "--colors", "0", from, to, out}, 2, "--colors must be"},
        {{"push", "--palette", "shared", from, to, out}, 2, "--palette must be"},
        {{"ripple", "--dither", "wavy", to, out}, 2, "--dither must be"},
        {{"push", "--direction", "4", from, to, out}, 2, "--direction must be"},
        {{"push", from, to}, 2, "FROM, TO and OUT"},
        {{"ripple", "--frames", "1001", to, out}, 2, "--frames must be"},
        {{"ripple", "--drops", "x", to, out}, 2, "--drops must be"},
        {{"list-effects", "extra"}, 2, "no arguments"},
    };
    ExpectRefusals(cases, dir);
}

}  // namespace
}  // namespace kivtest
