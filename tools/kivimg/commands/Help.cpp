// kivimg help [COMMAND | PROCESS | --man]
#include "Command.h"
#include "ManPage.h"
#include "ProcessRun.h"
#include "Suggest.h"

namespace kivimg {

namespace {

// A command line running the process: its picture parameters and its first other
// parameter at the default.
std::string ProcessExample(const ProcessEntry& p) {
    std::string line = "kivimg apply " + p.name;
    bool shown = false;
    for (const Param& param : p.params) {
        if (param.type == ParamType::Image) {
            // Every picture parameter is shown, as the process needs a second picture to run; of
            // the others, one is enough to show the form.
            line += " --" + param.name + " other.png";
        } else if (!shown && !param.defaultValue.empty()) {
            // Parameters with an empty default are skipped, because an option with nothing after
            // it would make a poor example.
            line += " --" + param.name + " " + param.defaultValue;
            shown = true;
        }
    }
    if (!p.exampleOptions.empty()) line += " " + p.exampleOptions;
    // A process that measures writes no picture, so its example has no output file.
    return line + (p.measures ? " photo.png" : " photo.png out.png");
}

}  // namespace

int PrintProcessHelp(const std::string& name) {
    const ProcessEntry* p = FindProcess(name);
    if (!p) return UsageError("no process named '" + name + "'");
    std::printf("usage: kivimg apply %s [--param value ...] [--work-depth 8|24|32] IN OUT\n\n",
                p->name.c_str());
    PrintProcess(*p, stdout);
    std::printf("\nexample:\n  %s\n", ProcessExample(*p).c_str());
    return kExitOk;
}

namespace {

int RunHelp(const std::vector<std::string>& given) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(given, {}, {"man"}, parsed); status != kExitOk) return status;
    const std::vector<std::string>& args = parsed.positional;
    // Handled before the names, so that --man together with a name is refused instead of one of
    // them being ignored.
    if (parsed.options.count("man")) {
        if (!args.empty()) return UsageError("help --man takes no name");
        PrintManPage(stdout);
        return kExitOk;
    }
    // Plain "help" goes through the same path as "kivimg --help", so both print the same text.
    if (args.empty()) return RunCommandLine({"--help"});
    if (args.size() > 1) return UsageError("help takes one name");
    // Commands are looked up before processes. When a name is both, the command is described and
    // the note points to the process; otherwise the note is empty.
    if (const CommandEntry* c = FindCommand(args[0])) {
        // A process of the same name (threshold) is described by apply.
        const std::string note =
            FindProcess(args[0]) ? "the process '" + args[0] + "': kivimg apply " + args[0] + " --help" : "";
        PrintCommandHelp(*c, stdout, note);
        return kExitOk;
    }
    if (FindProcess(args[0])) return PrintProcessHelp(args[0]);
    // A mistyped name may have been meant as either, so the suggestions draw on both lists.
    std::vector<std::string> names;
    for (const auto& c : Commands()) names.push_back(c.name);
    for (const auto& e : Processes()) names.push_back(e.name);
    return UsageError("no command or process named '" + args[0] + "'" + DidYouMean(args[0], names));
}

}  // namespace

KIVIMG_COMMAND(help) {
    return CommandEntry{
        "help",
        "help [COMMAND | PROCESS | --man]",
        "Describes a command or a process",
        "  --man   the whole manual page in roff, as installed: man -l <(kivimg help --man)\n",
        RunHelp,
        "kivimg help resize"};
}

}  // namespace kivimg
