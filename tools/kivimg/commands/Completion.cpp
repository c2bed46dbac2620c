// kivimg completion bash|zsh: a shell script completing commands, process names
// and each process's options, written from the registry.
#include <cstdio>
#include <string>

#include "Command.h"
#include "Registry.h"

namespace kivimg {

namespace {

std::string Words(bool processes) {
    std::string words;
    if (processes) {
        for (const auto& p : Processes()) {
            if (!words.empty()) words += ' ';
            words += p.name;
        }
    } else {
        for (const auto& c : Commands()) {
            if (!words.empty()) words += ' ';
            words += c.name;
        }
    }
    return words;
}

void PrintBash() {
    std::printf(
        "# kivimg completion for bash: eval \"$(kivimg completion bash)\"\n"
        "_kivimg() {\n"
        "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" cmd=\"${COMP_WORDS[1]}\" proc=\"${COMP_WORDS[2]}\"\n"
        "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
        "        COMPREPLY=($(compgen -W \"%s --help --version\" -- \"$cur\")); return\n"
        "    fi\n"
        "    case \"$cmd\" in\n"
        "    apply|help)\n"
        "        if [ \"$COMP_CWORD\" -eq 2 ]; then\n"
        "            COMPREPLY=($(compgen -W \"%s\" -- \"$cur\")); return\n"
        "        fi;;\n"
        "    esac\n"
        "    if [[ \"$cur\" == --* && \"$cmd\" == apply ]]; then\n"
        "        local opts\n"
        "        opts=\"$(kivimg help \"$proc\" 2>/dev/null | sed -n 's/^    \\(--[a-z0-9-]*\\).*/\\1/p')\"\n"
        "        COMPREPLY=($(compgen -W \"$opts --work-depth --frame\" -- \"$cur\")); return\n"
        "    fi\n"
        "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "}\n"
        "complete -o filenames -F _kivimg kivimg\n",
        Words(false).c_str(), Words(true).c_str());
}

int RunCompletion(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "bash" && args[0] != "zsh")) {
        return UsageError("completion needs the shell: bash or zsh");
    }
    if (args[0] == "zsh")
        std::puts(
            "# kivimg completion for zsh: eval \"$(kivimg completion zsh)\"\n"
            "autoload -U +X bashcompinit && bashcompinit");
    PrintBash();
    return kExitOk;
}

}  // namespace

KIVIMG_COMMAND(completion) {
    return CommandEntry{"completion",
                        "completion bash|zsh",
                        "Prints a shell script that completes kivimg's commands, processes and options",
                        "",
                        RunCompletion,
                        "eval \"$(kivimg completion bash)\""};
}

}  // namespace kivimg
