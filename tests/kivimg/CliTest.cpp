/*
 * Runs the kivimg command line through RunTool and checks its exit status, its output and the
 * files it leaves in a scratch folder. Status 0 is success, 1 a picture that cannot be read or
 * processed, 2 a wrong command line and 130 an interrupted run. The tool runs inside the test
 * process, so the library's thread count, the interrupt handler and the current directory are
 * shared with the tests, and a test that changes one has to mind the next run. The cases go from
 * single processes and chains through usage errors and help texts to the demo gallery and Ctrl-C.
 */
#include <csignal>
#include <sstream>

#include <KivImageTransform/Version.h>

#include "Formats.h"
#include "ImageFile.h"
#include "KivimgSupport.h"
#include "Registry.h"

namespace {

using namespace kivtest;

// Gives each test its own folder with a 24-bit and an 8-bit picture of the same 6 x 4 size, and a
// path for the result, which does not exist yet.
class Cli : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(kivimg::SaveImageFile(in24, PatternImage(6, 4, 24), error)) << error;
        ASSERT_TRUE(kivimg::SaveImageFile(in8, PatternImage(6, 4, 8), error)) << error;
    }
    // The file name is fixed, so a second call in one test replaces the first picture.
    std::string Copy(const CKivObjImage& image) {
        std::string error, path = dir / "copy.png";
        EXPECT_TRUE(kivimg::SaveImageFile(path, image, error)) << error;
        return path;
    }
    static CKivObjImage Load(const std::string& path) { return LoadPicture(path); }
    // `dir` must stay above the paths: members are initialised in the order of declaration, and
    // the paths are built from it.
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
    // Byte 4 of a 24-bit row is the green of the second pixel. Mask 15 flips its low four bits and
    // leaves the high ones.
    EXPECT_EQ(after.GetBits(2)[4], before.GetBits(2)[4] ^ 15);
}

TEST_F(Cli, ThreadsOptionSetsTheLibrarysCountWhereverItStands) {
    // The table is built before the loop touches the count, so the last row holds the default that
    // `--threads 0` has to bring back.
    const struct {
        std::vector<std::string> args;
        int threads;
    } cases[] = {
        {{"--threads", "3", "apply", "test-invert", in24, out}, 3},
        {{"apply", "test-invert", "--threads", "1", in24, out}, 1},
        {{"apply", "test-invert", in24, out, "--threads", "0"}, GetThreadCount()},
    };
    for (const auto& c : cases) {
        // Back to the default before each run; otherwise a case could pass on the count left by
        // the one before.
        SetThreadCount(0);
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(GetThreadCount(), c.threads);
    }
    // The count outlives the test, so it is reset for the tests that follow. The loop uses EXPECT
    // and not ASSERT, so a failure does not skip this line.
    SetThreadCount(0);
}

// An 8-bit picture with a grey ramp table (or a 24-bit one) whose pixels are the
// grey levels 10, 20, 30, ...
std::string GreyPicture(const ScratchDir& dir, int bits) {
    BITMAPINFOHEADER* h = NewDib(4, 2, bits);
    const int table = bits == 8 ? 1024 : 0;
    // Three of an entry's four bytes are set to i, which makes it grey i; at 24 bits there is no
    // table and the loop does not run.
    for (int i = 0; bits == 8 && i < 256; ++i) std::memset(Bytes(h) + 40 + 4 * i, i, 3);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The levels run from 10 at (0, 0) to 80 at (3, 1). At 24 bits the same value goes
            // into all three channels, so both depths show the same picture.
            const auto level = static_cast<unsigned char>(10 * (1 + x + 4 * y));
            std::memset(Row(h, y, table) + x * (bits / 8), level, bits / 8);
        }
    }
    std::string error, path = dir / ("grey" + std::to_string(bits) + ".png");
    EXPECT_TRUE(kivimg::SaveImageFile(path, CKivObjImage(h, 0), error)) << error;
    return path;
}

// One run of apply: `bits` is checked when the run succeeds, `message` when it does not.
struct DepthCase {
    std::vector<std::string> args;  // before IN OUT
    std::string in;
    int status, bits;     // bits of the result when status is 0
    std::string message;  // part of stderr otherwise
};

TEST_F(Cli, ApplyRunsAtADepthTheProcessTakes) {
    const std::string grey8 = GreyPicture(dir, 8), grey24 = GreyPicture(dir, 24);
    // The rows pair a process with pictures it takes directly, ones that must be converted first,
    // and ones it must refuse. A picture that does not suit the process ends with 1, a wrong
    // --work-depth with 2.
    const DepthCase cases[] = {
        {{"test-invert"}, in8, 0, 24, ""},                   // a palette picture comes back in true colour
        {{"test-invert", "--mask", "15"}, grey8, 0, 8, ""},  // grey stays grey
        {{"test-invert", "--work-depth", "32"}, in8, 0, 32, ""},
        {{"test-grey-only"}, grey24, 0, 8, ""},
        {{"test-grey-only", "--work-depth=8"}, in24, 0, 8, ""},
        {{"test-grey-only"}, in24, 1, 0, "works on grey pictures only and this picture is in colour"},
        {{"test-grey-only", "--work-depth", "24"},
         grey8,
         2,
         0,
         "does not work at 24 bits; it accepts 8 bits"},
        {{"test-invert", "--work-depth", "16"}, in24, 2, 0, "--work-depth must be 8, 24 or 32"},
        {{"emboss", "--depth", "5"}, in24, 0, 24, ""},  // the process's own --depth
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.in);
        // The result of the previous row has to go, or a refused run would seem to have written a
        // file.
        fs::remove(out);
        std::vector<std::string> args{"apply"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {c.in, out});
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.status, c.status) << run.err;
        if (c.status != 0) {
            EXPECT_TRUE(Has(run.err, c.message)) << run.err;
            EXPECT_FALSE(Has(run.err, "--work-depth 8")) << run.err;  // never suggests making it grey
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        EXPECT_EQ(Load(out).ColorBits(), c.bits);
    }
    // The grey picture came back grey with each level's low four bits flipped.
    ASSERT_EQ(RunTool({"apply", "test-invert", "--mask", "15", grey8, out}).status, 0);
    const CKivObjImage result = Load(out);
    // Pixel (1, 0) has level 20, and 20 ^ 15 is 27. Entry 200 still being grey 200 shows that the
    // pixels changed and the table did not.
    EXPECT_EQ(result.GetBits(0)[1], 20 ^ 15);
    EXPECT_EQ(result.GetPalette()[200].rgbRed, 200);
}

TEST_F(Cli, AResultWithAnAllZeroColourTableIsSavedAsGrey) {
    const std::string grey24 = GreyPicture(dir, 24);
    const ToolRun run = RunTool({"apply", "convert-to-8bit-gray", grey24, out});
    ASSERT_EQ(run.status, 0) << run.err;
    const CKivObjImage result = Load(out);
    ASSERT_EQ(result.ColorBits(), 8);
    const RGBQUAD* table = result.GetPalette();
    // A grey entry i has three channels of i, so entry 30 must add up to 90. Entries 30 and 255
    // would expose a table saved as zeros; entry 0 could not.
    for (int i : {0, 30, 255}) EXPECT_EQ(table[i].rgbRed + table[i].rgbGreen + table[i].rgbBlue, 3 * i) << i;
    EXPECT_EQ(result.GetBits(1)[3], 80);  // the level of the pixel, shown as that grey
}

TEST_F(Cli, MeasuringProcessesRunOnTheInputAlone) {
    // 3 x 2 at 32 bits: two greys and a red, the pixel at (2, 1) transparent.
    BITMAPINFOHEADER* h = NewDib(3, 2, 32);
    // The transparent pixel has the same colour as the 9, 9, 9 greys, so the count of 3 shows that
    // alpha does not make a colour of its own. The opaque pixels still span all 3 columns and 2
    // rows.
    const unsigned char pixels[2][12] = {{9, 9, 9, 255, 9, 9, 9, 255, 0, 0, 200, 255},
                                         {7, 7, 7, 255, 9, 9, 9, 255, 9, 9, 9, 0}};
    for (int y = 0; y < 2; ++y) std::memcpy(Row(h, y, 0), pixels[y], 12);
    const std::string in = Copy(CKivObjImage(h, 0));
    // Counted after the input is written, so an equal count later means that measuring created no
    // file.
    const std::size_t files = dir.Files().size();
    const struct {
        const char* process;
        const char* printed;
    } cases[] = {{"colors-count", "colours: 3\n"}, {"optimized-rect", "opaque box: 0,0 - 3,2\n"}};
    for (const auto& c : cases) {
        const ToolRun run = RunTool({"apply", c.process, in});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.printed);
        EXPECT_EQ(dir.Files().size(), files);
    }
    EXPECT_TRUE(Has(RunTool({"apply", "colors-count"}).err, "needs an input file"));
    EXPECT_EQ(RunTool({"apply", "test-invert", in}).status, 2);  // other processes still need OUT
}

TEST_F(Cli, RunChainsProcessesBetweenOneLoadAndOneSave) {
    const ToolRun run = RunTool({"run", in8, out, "test-invert", "--mask", "15", ":", "test-invert",
                                 "--mask=3", "--work-depth", "32"});
    ASSERT_EQ(run.status, 0) << run.err;
    const CKivObjImage before = Load(in8), after = Load(out);
    ASSERT_EQ(after.ColorBits(), 32);
    // The input has a palette, so the colour to compare with is looked up through the index of
    // pixel (2, 1). The result has 32 bits and holds the colour itself, four bytes a pixel.
    const RGBQUAD c = before.GetPalette()[before.GetBits(1)[2]];
    // Both masks act one after the other: 15 ^ 3 = 12. A lost step would leave 15 or 3 here.
    EXPECT_EQ(after.GetBits(1)[4 * 2], c.rgbBlue ^ 12);
    EXPECT_EQ(after.GetBits(1)[4 * 2 + 2], c.rgbRed ^ 12);
    // The file does not exist on purpose. Mistakes in the steps still end with 2, which shows that
    // the whole chain is checked before the input is loaded; only the faultless chain gets as far
    // as the file error and ends with 1.
    const std::string missing = dir / "missing.png";
    ExpectRefusals(
        {{{"run", in24, out}, 2, "run needs IN, OUT and at least one process"},
         {{"run", missing, out, "test-invert", ":", ":", "test-invert"}, 2, "an empty step"},
         {{"run", missing, out, "test-invert", ":", "test-invrt"}, 2, "(did you mean 'test-invert'?)"},
         {{"run", missing, out, "test-invert", "15"}, 2, "steps are separated by ' : '"},
         {{"run", missing, out, "colors-count"}, 2, "only measures"},
         {{"run", missing, out, "test-invert"}, 1, "missing.png: "},
         {{"run", in24, out, "test-invert", ":", "test-grey-only"}, 1, "works on grey pictures only"}},
        dir);
}

TEST_F(Cli, ImageParametersAreLoadedAndChecked) {
    EXPECT_TRUE(Has(RunTool({"apply", "test-same-size", in24, out}).err, "needs --other FILE"));
    // The pictures differ in depth but not in size; --work-depth 32 applies to the second picture
    // as well, and the process accepts the pair.
    EXPECT_EQ(RunTool({"apply", "test-same-size", "--other", in8, "--work-depth", "32", in24, out}).status,
              0);
    // A 3 x 3 input against a 6 x 4 second picture: the command line is correct, so the refusal is
    // a 1 and not a 2.
    const ToolRun other = RunTool({"apply", "test-same-size", "--other", dir / "in24.bmp", "--work-depth",
                                   "32", Copy(PatternImage(3, 3, 32)), out});
    EXPECT_EQ(other.status, 1);
    EXPECT_TRUE(Has(other.err, "does not accept this picture with these parameters")) << other.err;
    const ToolRun missing = RunTool({"apply", "test-same-size", "--other", dir / "no.png", in24, out});
    EXPECT_EQ(missing.status, 1);
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // message begins with the missing file's name.
    EXPECT_EQ(missing.err.rfind("kivimg: " + (dir / "no.png") + ": ", 0), 0u) << missing.err;
}

struct UsageCase {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(Cli, UsageErrorsExitWithTwoAndNameTheClosestName) {
    // Numbers are tried just outside their range, such as 7 and 32769 for a box of 8 ... 32768.
    // Names that are close to a known one must bring a suggestion. The files of the mistyped
    // process do not exist, so the name has to be refused before any file is opened.
    const UsageCase cases[] = {
        {{"aply"}, "unknown command 'aply' (did you mean 'apply'?)"},
        {{"test-invert", in24, out},
         "'test-invert' is a process, not a command; run it with 'kivimg apply test-invert"},
        {{"apply", "test-invrt", "a.png", "b.png"},
         "unknown process 'test-invrt' (did you mean 'test-invert'?)"},
        {{"apply", "test-invert", "--mask", "300", in24, out}, "--mask: 300 is out of range 0..255"},
        {{"apply", "test-invert", "--msak", "3", in24, out}, "(did you mean '--mask'?)"},
        {{"apply", "test-invert", "--work-dept", "24", in24, out}, "(did you mean '--work-depth'?)"},
        {{"apply", "test-invert", "--mask"}, "'--mask' needs a value"},
        {{"threshold", "--box", "7", in24, out}, "--box must be 8 ... 32768 pixels, not '7'"},
        {{"apply", "convolve", "--kernel", "1,2,3,4,5", in24, out},
         "--kernel has 5 weights; a square kernel"},
        {{"apply", "convolve", "--kernel", "1,x", in24, out}, "--kernel must be whole numbers"},
        {{"apply", "export-ascii", in24, out}, "'export-ascii' needs --text FILE"},
        {{"threshold", "--box", "32769", in24, out}, "--box must be 8 ... 32768"},
        {{"apply", "test-invert", in24}, "needs an input and an output file"},
        {{"apply", "test-invert", in24, dir / "out.pcx"}, "unsupported output format"},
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
    // Checked once after the loop, since none of the refused runs may have written the output.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Cli, HelpAndListDescribeCommandsAndProcesses) {
    ToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* c : {"apply", "convert", "demo", "help", "info", "list"})
        EXPECT_TRUE(Has(run.out, c)) << c;
    // `{formats}` is the placeholder in the help texts that is replaced by the format names; it
    // must not reach the user.
    EXPECT_FALSE(Has(run.out, "{formats}"));
    EXPECT_TRUE(Has(RunTool({"help", "demo"}).out, "--out DIR"));
    // The formats a command reads are the registered ones, whatever the text was written with.
    for (const char* c : {"apply", "ascii", "convert", "demo", "gif"}) {
        // Compared with the list the program builds itself, so the test stays right when a format
        // is added.
        const std::string help = RunTool({"help", c}).out;
        EXPECT_TRUE(Has(help, kivimg::ReadFormatNames())) << c << "\n" << help;
        EXPECT_FALSE(Has(help, "{formats}")) << c;
    }
    EXPECT_TRUE(Has(RunTool({"help", "denoise"}).out, "--out-dir DIR IN..."));  // the batch options
    // info writes no picture, so its help must not offer the batch options.
    EXPECT_FALSE(Has(RunTool({"help", "info"}).out, "--out-dir"));
    EXPECT_TRUE(Has(RunTool({"apply", "test-invert", "--help"}).out, "--mask"));
    run = RunTool({"list"});
    EXPECT_EQ(run.status, 0);
    // The text runs across a line break, which fixes the layout of an entry as well: name and
    // summary first, the accepted depths indented below.
    EXPECT_TRUE(Has(run.out, "test-invert - Inverts the colour channels\n    accepts 24 or 32-bit pictures"));
    EXPECT_TRUE(Has(run.out, "--mask")) << run.out;
    EXPECT_TRUE(Has(run.out, "int 0..255"));
    EXPECT_TRUE(Has(run.out, "default 255"));
    // With --names a process stands on a line of its own, with no description after the name.
    EXPECT_TRUE(Has(RunTool({"list", "--names"}).out, "test-grey-only\n"));
}

TEST_F(Cli, VersionExamplesAndCompletion) {
    const ToolRun version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kivimg ") + KIV_VERSION_STRING + "\n");
    // Help ends with an example the tool runs as it stands.
    EXPECT_TRUE(Has(RunTool({"help", "test-invert"}).out,
                    "\nexample:\n  kivimg apply test-invert --mask 255 photo.png out.png\n"));
    EXPECT_TRUE(Has(RunTool({"help", "resize"}).out, "\nexample:\n  kivimg resize 50% photo.png half.png\n"));
    // Both shells are given the same checks. The pairs of neighbouring names also fix the order in
    // which processes and commands are listed.
    for (const char* shell : {"bash", "zsh"}) {
        const ToolRun run = RunTool({"completion", shell});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(Has(run.out, "complete -o filenames -F _kivimg kivimg")) << shell;
        EXPECT_TRUE(Has(run.out, "test-grey-only test-interrupt")) << shell;  // the process names
        EXPECT_TRUE(Has(run.out, "apply ascii")) << shell;                    // the commands
    }
    // A shell without a completion script is a usage error.
    EXPECT_EQ(RunTool({"completion", "fish"}).status, 2);
}

// Every process's help ends with an example, and the example runs on a picture as
// it stands (a grey one, so that grey-only processes take it too).
TEST_F(Cli, EveryProcessHelpEndsWithAnExampleThatRuns) {
    CKivObjImage grey = PatternImage(24, 16, 24);
    for (int y = 0; y < grey.Height(); ++y) {
        unsigned char* row = grey.GetBits(y);
        // The assignments run from right to left, so blue is copied to red and then to green,
        // which makes the pixel grey.
        for (int x = 0; x < grey.Width(); ++x) row[3 * x + 1] = row[3 * x + 2] = row[3 * x];
    }
    const std::string photo = Copy(grey);
    for (const kivimg::ProcessEntry& p : kivimg::Processes()) {
        if (p.name.rfind("test-", 0) == 0) continue;  // this program's own processes
        SCOPED_TRACE(p.name);
        const ToolRun help = RunTool({"apply", p.name, "--help"});
        // Searched from the end, because the example has to be the last part of the help.
        const std::size_t at = help.out.rfind("\nexample:\n  kivimg ");
        ASSERT_NE(at, std::string::npos) << help.out;
        std::vector<std::string> args;
        // 19 is the length of the marker searched for above, so the words start after "kivimg ".
        // They are split at white space alone; an example with a quoted argument would need the
        // splitter of the command test below.
        std::istringstream words(help.out.substr(at + 19));
        for (std::string w; words >> w;) {
            // Both input names lead to the same picture, so a process that takes a second image
            // gets one of equal size. Outputs are moved into the scratch folder.
            if (w == "photo.png" || w == "other.png") w = photo;
            if (w == "out.png" || w == "photo.txt") w = dir / w;
            args.push_back(w);
        }
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

// Every command's help ends with an example, which runs as it stands in a folder
// holding the pictures it names (the demo's and the shell's aside).
TEST_F(Cli, EveryCommandHelpEndsWithAnExampleThatRuns) {
    std::string error;
    for (const char* name : {"photo.png", "other.png", "logo.png", "page.png"})
        ASSERT_TRUE(kivimg::SaveImageFile(dir / name, PatternImage(80, 60, 24), error)) << error;
    ASSERT_TRUE(kivimg::SaveImageFile(dir / "anim.gif", PatternImage(80, 60, 8, 16), error)) << error;
    // The destructor runs even when an ASSERT returns early, and before the fixture and its
    // scratch folder are destroyed, so later tests do not start in a folder of this one.
    struct WorkIn {  // the folder is the current one until the test ends, however it ends
        explicit WorkIn(const fs::path& d) : before(fs::current_path()) { fs::current_path(d); }
        ~WorkIn() { fs::current_path(before); }
        fs::path before;
    } workIn(dir / "");
    for (const kivimg::CommandEntry& c : kivimg::Commands()) {
        SCOPED_TRACE(c.name);
        const std::string help = RunTool({"help", c.name}).out;
        const std::size_t at = help.rfind("\nexample:\n  ");
        ASSERT_NE(at, std::string::npos) << help;
        // 12 is the length of the marker. The first line break after it must be the last character
        // of the help, so the example is a single line.
        EXPECT_EQ(help.find('\n', at + 12), help.size() - 1) << "the example is not the last line";
        // These two were still checked for having an example; they are just not run.
        if (c.name == "demo" || c.name == "completion") continue;
        std::vector<std::string> args;
        std::string word;
        bool quoted = false;
        // A quote toggles the state and is dropped, and a space inside quotes is kept: `a "b c"`
        // becomes two words. The line break at the end of the help completes the last word.
        for (const char ch : help.substr(at + 12)) {  // words, "..." kept whole
            if (ch == '"') {
                quoted = !quoted;
            } else if ((ch == ' ' || ch == '\n') && !quoted) {
                if (!word.empty()) args.push_back(word);
                word.clear();
            } else {
                word += ch;
            }
        }
        ASSERT_EQ(args.front(), "kivimg");
        // The first word is the program's name, which RunTool does not take.
        const ToolRun run = RunTool({args.begin() + 1, args.end()});
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

TEST_F(Cli, InfoReportsSizeDepthColoursAndAlpha) {
    BITMAPINFOHEADER* h = NewDib(3, 2, 32);
    unsigned char* p = Row(h, 0, 0);
    // The first two pixels share a colour and differ in alpha. With the third pixel and the white
    // second row that makes 3 colours, 1 transparent pixel (alpha 0) and 1 partly transparent one
    // (alpha 128).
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
    // The 24 drawn pixels cannot use 256 colours, so this is the size of the table and not a count
    // of the colours in use.
    EXPECT_TRUE(Has(RunTool({"info", in8}).out, "colour table:  256 entries\n"));
}

TEST_F(Cli, DemoWritesAGalleryOfEveryProcess) {
    const std::string gallery = dir / "gallery";
    const ToolRun run = RunTool({"demo", "--out", gallery, in24});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "index.html\n"));
    std::ifstream file(gallery + "/index.html");
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Each process under its family, with the command that makes it; a process that
    // needs another depth names it.
    for (const char* part :
         {"href=\"#family-TestProcesses\"", "<section id=\"family-TestProcesses\">",
          "href=\"test-invert.png\"", "mask=255", "kivimg apply test-invert original.png test-invert.png",
          "kivimg apply test-same-size --other original.png original.png test-same-size.png",
          "kivimg apply test-grey-only --work-depth 8 original.png test-grey-only.png",
          "<img src=\"original.png\"", "<img src=\"animation.gif\""}) {
        EXPECT_TRUE(Has(html, part)) << part;
    }
    // Left out of the demo, and said why.
    EXPECT_TRUE(
        Has(html, "<b>test-interrupt</b></td><td>TestProcesses</td><td>it stops the run as Ctrl-C would"));
    // Running this process would have ended the whole demo with 130, so it may be named on the
    // page but must have no picture.
    EXPECT_FALSE(fs::exists(gallery + "/test-interrupt.png"));
    // The gallery's pictures are made from the given input, which is 6 pixels wide.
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

// The gallery is built beside its folder and put in place whole: Ctrl-C leaves
// neither a partial gallery nor the folder it was built in, an old one stays as it
// was, and files of the user's in the folder are never removed.
TEST_F(Cli, AnInterruptedDemoLeavesNoPartialGallery) {
    const std::string gallery = dir / "gallery";
    const std::size_t files = dir.Files().size();
    // The handler must be in place before the signal is raised, since SIGINT would otherwise end
    // the test program itself.
    kivimg::InstallInterruptHandler();
    // The signal arrives before the tool starts. It is remembered, and the next run finds it and
    // stops.
    std::raise(SIGINT);
    EXPECT_EQ(RunTool({"demo", "--out", gallery, in24}).status, 130);
    EXPECT_EQ(dir.Files().size(), files);
    // The same command now succeeds, so an interrupt stops one run and does not linger into the
    // next.
    ASSERT_EQ(RunTool({"demo", "--out", gallery, in24}).status, 0);
    // The stream is a temporary and is closed at the end of the statement, so the file is complete
    // before the next demo runs.
    std::ofstream(gallery + "/mine.txt") << "kept until a new gallery is in place";
    std::raise(SIGINT);
    EXPECT_EQ(RunTool({"demo", "--out", gallery, in24}).status, 130);
    // The gallery counts as one entry, however many files it holds. A second extra entry would be
    // the folder the interrupted run was building in.
    EXPECT_EQ(dir.Files().size(), files + 1);
    ASSERT_EQ(RunTool({"demo", "--out", gallery, in24}).status, 0);
    // The new gallery replaces the old one, and the user's file has to be carried over into it.
    EXPECT_TRUE(fs::exists(gallery + "/mine.txt"));
    EXPECT_TRUE(fs::exists(gallery + "/index.html"));
    EXPECT_EQ(dir.Files().size(), files + 1);
}

TEST_F(Cli, CtrlCStopsTheRunAndLeavesNoOutput) {
    // Here the signal comes while the process is at work, unlike in the next test, where it is
    // raised before the run.
    const ToolRun run = RunTool({"apply", "test-interrupt", in24, out});
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err, "kivimg: interrupted\n");
    EXPECT_EQ(dir.Files().size(), 2u);  // the two inputs only
}

// Ctrl-C pressed before the command gets to write: every command that writes a
// file stops with 130, says so once and leaves the directory as it was.
TEST_F(Cli, CtrlCBeforeTheWriteLeavesNoOutputInEveryCommand) {
    // Some of the commands below are given a picture with an alpha channel, for which the two
    // fixture inputs have no room.
    const std::string in32 = Copy(PatternImage(6, 4, 32));
    // The outputs are of three kinds: a single file that exists already, a new file, and a folder
    // of frames. Comparing contents guards the first kind, counting the files guards the others.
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
    // Known contents show up an output that was truncated or replaced, which a count of the files
    // would miss.
    for (const std::string& path : {out, text}) std::ofstream(path, std::ios::binary) << "old";
    const auto contents = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    // Counted after the old outputs are written, as they belong to the state that must be kept.
    const std::size_t files = dir.Files().size();
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // Each command needs its own signal, because the run before has used up the last one.
        kivimg::InstallInterruptHandler();
        std::raise(SIGINT);
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 130);
        // The whole of stderr is compared, so a second message, or an error about the unfinished
        // file, fails the test.
        EXPECT_EQ(run.err, "kivimg: interrupted\n");
        EXPECT_EQ(dir.Files().size(), files);
        EXPECT_EQ(contents(out), "old");
        EXPECT_EQ(contents(text), "old");
    }
}

TEST_F(Cli, PhotographsRunThroughApply) {
    const std::string photos = PhotoDir();
    // The photographs are optional, so without them the test is skipped and does not fail.
    if (photos.empty() || !fs::exists(photos + "/camera.png")) GTEST_SKIP() << "no sample photographs";
    const ToolRun run = RunTool({"apply", "test-invert", photos + "/camera.png", dir / "c.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The size alone is compared; the pixel values of the process are checked on the small
    // pictures above.
    EXPECT_EQ(Load(dir / "c.bmp").Width(), Load(photos + "/camera.png").Width());
}

}  // namespace
