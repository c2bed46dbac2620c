// 'kivimg ascii' and the export-ascii process: the text file holds exactly the bytes
// of the export, and a run that is refused or fails leaves no text behind.
#include "ImageFile.h"
#include "KivimgSupport.h"

namespace {

using namespace kivtest;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AsciiCommand : public testing::Test {
protected:
    void SetUp() override {
        // Two 8 x 16 cells, white then black, and one row below them that is ignored.
        BITMAPINFOHEADER* h = NewDib(16, 17, 24);
        for (int y = 0; y < 17; ++y) std::memset(Row(h, y, 0), 0xFF, 24);
        std::string error;
        ASSERT_TRUE(kivimg::SaveImageFile(picture, CKivObjImage(h, 0), error)) << error;
        ASSERT_TRUE(kivimg::SaveImageFile(grey, PatternImage(16, 16, 8), error)) << error;
    }
    ScratchDir dir;
    const std::string picture = dir / "cells.bmp", grey = dir / "grey.png";
    const std::string text = dir / "out.txt", out = dir / "out.png";
};

TEST_F(AsciiCommand, BothWaysWriteTheExactText) {
    const std::vector<std::vector<std::string>> runs = {
        {"ascii", picture, text},
        {"apply", "export-ascii", "--text", text, picture, out},
    };
    for (const auto& args : runs) {
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.status, 0) << args[0] << ": " << run.err;
        EXPECT_EQ(ReadFile(text), " g\r\n") << args[0];
        fs::remove(text);
    }
    EXPECT_TRUE(fs::exists(out));  // apply also saves the picture, unchanged
}

TEST_F(AsciiCommand, RefusedAndFailedRunsLeaveNoText) {
    const std::string missing = (fs::path(dir / "no-such-dir") / "out.txt").string();
    ExpectRefusals(
        {
            {{"ascii", picture}, 2, "ascii needs an input picture and an output text file"},
            {{"ascii", dir / "none.png", text}, 1, "none.png: "},
            {{"ascii", picture, missing}, 1, "cannot open for writing"},
            {{"apply", "export-ascii", "--work-depth", "8", "--text", text, grey, out},
             2,
             "does not work at 8 bits"},
            {{"apply", "export-ascii", "--text", missing, picture, out},
             1,
             "out.txt: 'export-ascii' could not write it"},
        },
        dir);
}

}  // namespace
