#include <csignal>

#include "ImageFile.h"
#include "KivimgSupport.h"

namespace {

using namespace kivtest;

class Cli : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(kivimg::SaveImageFile(in24, PatternImage(6, 4, 24), error)) << error;
        ASSERT_TRUE(kivimg::SaveImageFile(in8, PatternImage(6, 4, 8), error)) << error;
    }
    std::string Copy(const CKivObjImage& image) {
        std::string error, path = dir / "copy.png";
        EXPECT_TRUE(kivimg::SaveImageFile(path, image, error)) << error;
        return path;
    }
    static CKivObjImage Load(const std::string& path) { return LoadPicture(path); }
    ScratchDir dir;
    const std::string in24 = dir / "in24.bmp";
    const std::string in8 = dir / "in8.png";
    const std::string out = dir / "out.png";
};

TEST_F(Cli, ApplyRunsTheProcessAndSavesTheResult) {
    const ToolRun run = RunTool({"apply", "test-invert", "--mask", "15", in24, out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const CKivObjImage before = Load(in24), after = Load(out);
    ASSERT_EQ(after.ColorBits(), 24);
    EXPECT_EQ(after.GetBits(2)[4], before.GetBits(2)[4] ^ 15);
}

TEST_F(Cli, ThreadsOptionSetsTheLibrarysCountWhereverItStands) {
    const struct {
        std::vector<std::string> args;
        int threads;
    } cases[] = {
        {{"--threads", "3", "apply", "test-invert", in24, out}, 3},
        {{"apply", "test-invert", "--threads", "1", in24, out}, 1},
        {{"apply", "test-invert", in24, out, "--threads", "0"}, GetThreadCount()},
    };
    for (const auto& c : cases) {
        SetThreadCount(0);
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(GetThreadCount(), c.threads);
    }
    SetThreadCount(0);
}

TEST_F(Cli, ApplyConvertsOnlyWhenAskedTo) {
    ToolRun run = RunTool({"apply", "test-invert", in8, out});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err,
                    "does not accept 8-bit pictures; it accepts 24 or 32 bits (convert with "
                    "--depth 24 or --depth 32)"))
        << run.err;
    EXPECT_FALSE(fs::exists(out));
    run = RunTool({"apply", "test-invert", "--depth", "32", in8, out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Load(out).ColorBits(), 32);
    run = RunTool({"apply", "test-grey-only", "--depth=8", in24, dir / "grey.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Load(dir / "grey.bmp").ColorBits(), 8);
}

TEST_F(Cli, ImageParametersAreLoadedAndChecked) {
    EXPECT_TRUE(Has(RunTool({"apply", "test-same-size", in24, out}).err, "needs --other FILE"));
    EXPECT_EQ(RunTool({"apply", "test-same-size", "--other", in8, "--depth", "32", in24, out}).status, 0);
    const ToolRun other = RunTool({"apply", "test-same-size", "--other", dir / "in24.bmp", "--depth", "32",
                                   Copy(PatternImage(3, 3, 32)), out});
    EXPECT_EQ(other.status, 1);
    EXPECT_TRUE(Has(other.err, "does not accept this picture with these parameters")) << other.err;
    const ToolRun missing = RunTool({"apply", "test-same-size", "--other", dir / "no.png", in24, out});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("kivimg: " + (dir / "no.png") + ": ", 0), 0u) << missing.err;
}

struct UsageCase {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(Cli, UsageErrorsExitWithTwoAndNameTheClosestName) {
    const UsageCase cases[] = {
        {{"aply"}, "unknown command 'aply' (did you mean 'apply'?)"},
        {{"apply", "test-invrt", "a.png", "b.png"},
         "unknown process 'test-invrt' (did you mean 'test-invert'?)"},
        {{"apply", "test-invert", "--mask", "300", in24, out}, "--mask: 300 is out of range 0..255"},
        {{"apply", "test-invert", "--msak", "3", in24, out}, "(did you mean '--mask'?)"},
        {{"apply", "test-invert", "--dept", "24", in24, out}, "(did you mean '--depth'?)"},
        {{"apply", "test-invert", "--depth", "16", in24, out}, "--depth must be 8, 24 or 32"},
        {{"apply", "test-invert", "--mask"}, "'--mask' needs a value"},
        {{"apply", "test-invert", in24}, "needs an input and an output file"},
        {{"apply", "test-invert", in24, dir / "out.jpg"}, "unsupported output format"},
        {{"apply"}, "needs a process name"},
        {{"demo", "--output", "x"}, "(did you mean '--out'?)"},
        {{"info"}, "info needs one file"},
        {{"help", "tset-invert"}, "(did you mean 'test-invert'?)"},
        {{}, "usage: kivimg COMMAND"},
        {{"--threads", "x", "info", in24}, "--threads must be a number of threads from 0"},
        {{"info", in24, "--threads", "257"}, "--threads must be a number of threads from 0"},
        {{"info", in24, "--threads"}, "'--threads' needs a value"},
    };
    for (const UsageCase& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_TRUE(Has(run.err, c.message)) << run.err;
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Cli, HelpAndListDescribeCommandsAndProcesses) {
    ToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* c : {"apply", "convert", "demo", "help", "info", "list"})
        EXPECT_TRUE(Has(run.out, c)) << c;
    EXPECT_TRUE(Has(RunTool({"help", "demo"}).out, "--out DIR"));
    EXPECT_TRUE(Has(RunTool({"apply", "test-invert", "--help"}).out, "--mask"));
    run = RunTool({"list"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Has(run.out, "test-invert - Inverts the colour channels\n    accepts 24 or 32-bit pictures"));
    EXPECT_TRUE(Has(run.out, "--mask")) << run.out;
    EXPECT_TRUE(Has(run.out, "int 0..255"));
    EXPECT_TRUE(Has(run.out, "default 255"));
    EXPECT_TRUE(Has(RunTool({"list", "--names"}).out, "test-grey-only\n"));
}

TEST_F(Cli, InfoReportsSizeDepthColoursAndAlpha) {
    BITMAPINFOHEADER* h = NewDib(3, 2, 32);
    unsigned char* p = Row(h, 0, 0);
    const unsigned char pixels[] = {1, 2, 3, 255, 1, 2, 3, 0, 9, 9, 9, 128};
    std::memcpy(p, pixels, sizeof pixels);
    std::memset(Row(h, 1, 0), 0xFF, 12);
    std::string error;
    ASSERT_TRUE(kivimg::SaveImageFile(dir / "a.png", CKivObjImage(h, 0), error));
    const ToolRun run = RunTool({"info", dir / "a.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "size:          3 x 2\n"));
    EXPECT_TRUE(Has(run.out, "depth:         32 bits\n"));
    EXPECT_TRUE(Has(run.out, "colour table:  0 entries\n"));
    EXPECT_TRUE(Has(run.out, "colours:       3\n"));
    EXPECT_TRUE(Has(run.out, "alpha:         1 transparent and 1 partly transparent pixels\n"));
    EXPECT_TRUE(Has(RunTool({"info", in8}).out, "colour table:  256 entries\n"));
}

TEST_F(Cli, DemoWritesAGalleryOfEveryProcess) {
    const std::string gallery = dir / "gallery";
    const ToolRun run = RunTool({"demo", "--out", gallery, in24});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "index.html\n"));
    std::ifstream file(gallery + "/index.html");
    const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const char* part : {"test-invert.png", "mask=255", "test-same-size.png", "test-grey-only.png",
                             "run on a 8-bit copy", "original.png", "<img src=\"animation.gif\""}) {
        EXPECT_TRUE(Has(html, part)) << part;
    }
    EXPECT_FALSE(Has(html, "test-interrupt"));  // not a demo entry
    EXPECT_EQ(Load(gallery + "/test-invert.png").Width(), 6);
    EXPECT_TRUE(Has(RunTool({"info", gallery + "/animation.gif"}).out, "frames:        12\n"));
    // The transitions page shows every effect as an animation.
    std::ifstream page(gallery + "/transitions.html");
    const std::string transitions((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    for (const char* part : {"transition-door.gif", "transition-side-roll.gif", "transition-ripple.gif"}) {
        EXPECT_TRUE(Has(transitions, part)) << part;
        EXPECT_TRUE(fs::exists(gallery + "/" + part)) << part;
    }
}

TEST_F(Cli, CtrlCStopsTheRunAndLeavesNoOutput) {
    const ToolRun run = RunTool({"apply", "test-interrupt", in24, out});
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err, "kivimg: interrupted\n");
    EXPECT_EQ(dir.Files().size(), 2u);  // the two inputs only
}

// Ctrl-C pressed before the command gets to write: every command that writes a
// file stops with 130, says so once and leaves the directory as it was.
TEST_F(Cli, CtrlCBeforeTheWriteLeavesNoOutputInEveryCommand) {
    const std::string in32 = Copy(PatternImage(6, 4, 32));
    const std::vector<std::vector<std::string>> cases = {
        {"apply", "test-invert", in24, out},
        {"convert", in24, out},
        {"resize", "3x2", in24, out},
        {"resize", "--mode", "bilinear", "3x2", in24, out},
        {"threshold", in24, out},
        {"threshold", "--box", "8", in24, out},
        {"fill", in32, out},
        {"shadow", in32, out},
        {"composite", in32, in32, out},
        {"gradient", "linear", "--size", "4x4", out},
        {"ascii", in24, dir / "out.txt"},
        {"gif", in24, in24, dir / "out.gif"},
        {"transition", "--effect", "slide", in32, in32, dir / "out.gif"},
        {"push", in32, in32, dir / "out.gif"},
        {"ripple", in32, dir / "frames/"},
    };
    // Outputs that exist already stay as they were.
    const std::string text = dir / "out.txt";
    for (const std::string& path : {out, text}) std::ofstream(path, std::ios::binary) << "old";
    const auto contents = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const std::size_t files = dir.Files().size();
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        kivimg::InstallInterruptHandler();
        std::raise(SIGINT);
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 130);
        EXPECT_EQ(run.err, "kivimg: interrupted\n");
        EXPECT_EQ(dir.Files().size(), files);
        EXPECT_EQ(contents(out), "old");
        EXPECT_EQ(contents(text), "old");
    }
}

TEST_F(Cli, PhotographsRunThroughApply) {
    const std::string photos = PhotoDir();
    if (photos.empty() || !fs::exists(photos + "/camera.png")) GTEST_SKIP() << "no sample photographs";
    const ToolRun run =
        RunTool({"apply", "test-invert", "--depth", "24", photos + "/camera.png", dir / "c.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Load(dir / "c.bmp").Width(), Load(photos + "/camera.png").Width());
}

}  // namespace
