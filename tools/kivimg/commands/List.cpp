// kivimg list [--names]
#include "Command.h"
#include "ProcessRun.h"

namespace kivimg {

namespace {

// An empty registry is not an error: the status stays kExitOk, and the notice is left out under
// --names so that a script reading the names gets no line that is not a name.
int RunList(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {}, {"names"}, parsed); status != kExitOk) return status;
    if (!parsed.positional.empty()) return UsageError("list takes no arguments");
    if (Processes().empty()) {
        if (!parsed.options.count("names")) std::puts("no processes are registered");
        return kExitOk;
    }
    for (const ProcessEntry& e : Processes()) {
        // PrintProcess takes the stream as an argument; stdout keeps its text on the same stream
        // as the names and the notice.
        if (parsed.options.count("names"))
            std::puts(e.name.c_str());
        else
            PrintProcess(e, stdout);
    }
    return kExitOk;
}

}  // namespace

KIVIMG_COMMAND(list) {
    return CommandEntry{"list",
                        "list [--names]",
                        "Lists every process with its parameters, defaults and accepted depths",
                        "  --names   only the process names, one a line\n",
                        RunList,
                        "kivimg list --names"};
}

}  // namespace kivimg
