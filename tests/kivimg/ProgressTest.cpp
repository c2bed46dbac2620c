#include <csignal>

#include "KivimgSupport.h"
#include "Progress.h"

namespace {

using kivimg::TerminalProgress;

struct StepCase {
    const char* name;
    std::vector<float> steps;  // > 0: BeginStep(share); 0: EndStep()
    float fraction;
    // Expected Overall(fraction). In "second half" the closed step gives 0.5 and half of the open
    // 0.5 adds 0.25, hence 0.75.
    float overall;
};

TEST(Progress, NestedStepsAddUpToTheWhole) {
    const StepCase cases[] = {
        {"no step", {}, 0.5f, 0.5f},
        {"first half", {0.5f}, 0.5f, 0.25f},
        {"second half", {0.5f, 0, 0.5f}, 0.5f, 0.75f},
        {"nested quarter", {0.5f, 0.5f}, 1.0f, 0.25f},
        {"all closed", {0.5f, 0, 0.5f, 0}, 0.0f, 1.0f},
        // Closing a step adds its share on top of its closed inner steps; the figure
        // still never passes the whole.
        {"never past the whole", {0.5f, 0.5f, 0, 0.5f, 0, 0}, 0.5f, 1.0f},
    };
    for (const StepCase& c : cases) {
        TerminalProgress p("t", nullptr, 0);
        for (const float s : c.steps) {
            if (s > 0)
                p.BeginStep(s);
            else
                p.EndStep();
        }
        EXPECT_FLOAT_EQ(p.Overall(c.fraction), c.overall) << c.name;
    }
}

std::string Drawn(int draw, int reports) {
    std::FILE* f = std::tmpfile();
    {
        TerminalProgress p("blur", f, draw);
        for (int i = 0; i <= reports; ++i) p.SetProgress(static_cast<float>(i) / reports);
        EXPECT_LE(p.Draws(), 1);  // redraws are throttled
    }
    // The progress object is destroyed by now, so anything its destructor writes counts towards
    // this length.
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

TEST(Progress, DrawsABarOnlyWhenAsked) {
    const std::string drawn = Drawn(1, 1000);
    EXPECT_NE(drawn.find("blur"), std::string::npos);
    EXPECT_NE(drawn.find("  0%"), std::string::npos);
    EXPECT_NE(drawn.find("\033[K"), std::string::npos);  // and clears it at the end
    EXPECT_EQ(Drawn(0, 1000), "");
    EXPECT_EQ(Drawn(-1, 10), "");  // a file is not a terminal
}

TEST(Progress, CtrlCBecomesTheCancelFlagAtTheNextReport) {
    kivimg::InstallInterruptHandler();
    TerminalProgress p("t", nullptr, 0);
    p.SetProgress(0.1f);
    EXPECT_FALSE(p.IsCancelled());
    std::raise(SIGINT);
    EXPECT_FALSE(p.IsCancelled());
    p.SetProgress(0.2f);
    EXPECT_TRUE(p.IsCancelled());
    kivimg::ClearInterrupted();
}

}  // namespace

namespace {

// The line fits every width, one column short of it, and says the time left once
// there is enough to go by.
TEST(Progress, TheLineFitsTheTerminalAndEstimatesTheTimeLeft) {
    for (const int columns : {20, 40, 80, 200}) {
        SCOPED_TRACE(columns);
        const std::string line = kivimg::ProgressLine("convert-to-8bit-gray-and-more", 0.25f, 3.0, columns);
        EXPECT_LE(static_cast<int>(line.size()), columns - 1) << line;
        EXPECT_NE(line.find("25%"), std::string::npos) << line;
        if (columns >= 40) {
            EXPECT_NE(line.find("~9s left"), std::string::npos) << line;
        }
        if (columns >= 80) {
            EXPECT_NE(line.find("[#######"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(kivimg::ProgressLine("x", 0.0f, 0.0, 80).find("left"), std::string::npos);
}

// While a batch's line is on the terminal a message clears it first; otherwise the
// message is the line as it stands.
TEST(Progress, MessagesClearABatchLineFirst) {
    kivtest::ScratchDir dir;
    kivimg::ShowBatchLine(true);
    const kivtest::ToolRun shown = kivtest::RunTool({"info", dir / "missing.png"});
    kivimg::ShowBatchLine(false);
    EXPECT_EQ(shown.err.rfind("\r\033[Kkivimg: ", 0), 0u) << shown.err;
    EXPECT_EQ(kivtest::RunTool({"info", dir / "missing.png"}).err.rfind("kivimg: ", 0), 0u);
}

}  // namespace
