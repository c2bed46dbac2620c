// Batches: "--out-dir DIR [-j N] IN..." runs the command once per input, a failed
// file reported and the rest carried on.
#include "ImageFile.h"
#include "KivimgSupport.h"

namespace {

using namespace kivtest;

class Batch : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        for (int i = 0; i < 3; ++i) {
            const std::string path = dir / ("in" + std::to_string(i) + ".bmp");
            ASSERT_TRUE(kivimg::SaveImageFile(path, PatternImage(5, 3, 24), error)) << error;
            inputs.push_back(path);
        }
        WriteBytes(dir / "broken.png", {0x89, 'P', 'N', 'G'});
        fs::create_directory(out);
    }
    ScratchDir dir;
    std::vector<std::string> inputs;
    const std::string out = dir / "out";
};

TEST_F(Batch, EveryInputIsWrittenAndAFailureIsReportedAndCarriedOn) {
    std::vector<std::string> args{"apply", "test-invert", "--mask", "15", "--out-dir", out, "-j", "2"};
    args.insert(args.end(), {inputs[0], dir / "broken.png", inputs[1], inputs[2]});
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("kivimg: " + (dir / "broken.png") + ": ", 0), 0u) << run.err;
    EXPECT_EQ(run.ErrLines(), 1);
    const CKivObjImage before = LoadPicture(inputs[0]);
    for (const char* name : {"in0.bmp", "in1.bmp", "in2.bmp"}) {
        const CKivObjImage after = LoadPicture(out + "/" + name);
        EXPECT_EQ(after.GetBits(1)[2], before.GetBits(1)[2] ^ 15) << name;
    }
    EXPECT_FALSE(fs::exists(out + "/broken.png"));

    // --format gives the outputs' format; resize keeps its geometry first.
    const ToolRun resized =
        RunTool({"resize", "--format", "png", "--out-dir", out, "60%", inputs[0], inputs[1]});
    ASSERT_EQ(resized.status, 0) << resized.err;
    EXPECT_EQ(LoadPicture(out + "/in1.png").Width(), 3);
}

// Each command that reads one picture and writes one writes in a batch what it writes
// for each file alone: a picture in the input's format, or text or an animation for
// the commands that write those.
TEST_F(Batch, EachCommandWritesWhatItsSingleRunWrites) {
    const struct {
        std::vector<std::string> command;
        const char* extension;
    } cases[] = {
        {{"threshold", "--method", "otsu"}, ".bmp"},
        {{"denoise"}, ".bmp"},
        {{"select-wand", "--seed", "2,1"}, ".bmp"},
        {{"fill", "--seed", "1,1", "--colour", "00FF00"}, ".bmp"},
        {{"bucket", "--everywhere", "--colour", "0000FF"}, ".bmp"},
        {{"shadow", "--blur", "3"}, ".bmp"},
        {{"gradient", "line", "--first", "000000"}, ".bmp"},
        {{"draw", "line", "--points", "0,0,4,2"}, ".bmp"},
        {{"ascii"}, ".txt"},
        {{"outline", "--frames", "2"}, ".gif"},
        {{"ripple", "--frames", "2"}, ".gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0]);
        std::vector<std::string> batch = c.command;
        batch.insert(batch.end(), {"--out-dir", out, inputs[0], inputs[1]});
        const ToolRun run = RunTool(batch);
        ASSERT_EQ(run.status, 0) << run.err;
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> single = c.command;
            const std::string alone = dir / ("single" + std::string(c.extension));
            single.insert(single.end(), {inputs[i], alone});
            ASSERT_EQ(RunTool(single).status, 0);
            const std::string written = out + "/in" + std::to_string(i) + c.extension;
            EXPECT_TRUE(fs::exists(written)) << written;
            EXPECT_EQ(ReadBytes(written), ReadBytes(alone));
        }
    }
    // run takes its inputs before the chain.
    const ToolRun chain = RunTool({"run", "--out-dir", out, inputs[0], inputs[2], "test-invert", "--mask",
                                   "15", ":", "test-invert", "--mask", "3"});
    ASSERT_EQ(chain.status, 0) << chain.err;
    EXPECT_EQ(LoadPicture(out + "/in2.bmp").GetBits(0)[0], LoadPicture(inputs[2]).GetBits(0)[0] ^ 12);
}

TEST_F(Batch, BadBatchesAreRefused) {
    ExpectRefusals(
        {{{"convert", "--out-dir", dir / "none", inputs[0]}, 1, "none: is not a directory"},
         {{"convert", "--out-dir", out, "-j", "0", inputs[0]}, 2, "-j must be a number of jobs"},
         {{"convert", "--out-dir", out}, 2, "a batch needs input files"},
         // A usage error is said once, not for each file.
         {{"threshold", "--box", "1", "--out-dir", out, inputs[0], inputs[1], inputs[2]}, 2, "--box must be"},
         {{"info", "--out-dir", out, inputs[0]}, 2, "--out-dir is for apply, ascii, bucket, convert"},
         {{"run", "--out-dir", out, inputs[0]}, 2, "a batch of run needs a process"},
         {{"run", "--out-dir", out, "--x", inputs[0], "invert"}, 2, "run takes options only in its steps"},
         {{"convert", "--out-dir", dir / "", inputs[0]}, 2, "would write over its own input"}},
        dir);
}

}  // namespace
