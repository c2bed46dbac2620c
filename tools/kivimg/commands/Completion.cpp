// kivimg completion bash|zsh: a shell script completing commands, process names,
// each command's options and each process's parameters, written from the registries.
#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "Batch.h"
#include "Command.h"
#include "Registry.h"

namespace kivimg {

namespace {

// Prints a bash completion script built from the command and process registries. The word lists
// and the option cases are made as strings and then set into one script template. Options are
// picked out of each command's help text, so an option documented there is completed without a
// change here. Process parameters are not written into the script, which asks kivimg for them
// while the user types. For zsh, the lines that load its bash emulation come first and the same
// script follows.
std::string Words(bool processes) {
    std::string words;
    if (processes) {
        for (const auto& p : Processes()) words += (words.empty() ? "" : " ") + p.name;
    } else {
        for (const auto& c : Commands()) words += (words.empty() ? "" : " ") + c.name;
    }
    return words;
}

// The options a command's help names, with the batch options where it takes them.
std::string CommandOptions(const CommandEntry& c) {
    // Takes two dashes, a lowercase letter and then lowercase letters, digits or dashes, so
    // "--opacity N" yields "--opacity" without its value. It is static so that the pattern is
    // compiled once, not for each command.
    static const std::regex option("--[a-z][a-z0-9-]*");
    const std::string text = c.usage + "\n" + c.details;
    // The set keeps one copy of an option named in both usage and details, and puts the names in
    // order.
    std::set<std::string> names;
    // The iterators point into text, so it has to be a named string that outlives the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    // The pattern above needs two dashes and would miss -j, so the batch options are added by
    // hand.
    if (TakesBatch(c.name)) names.insert({"--out-dir", "-j"});
    names.erase("--param");
    std::string words;
    for (const std::string& n : names) words += (words.empty() ? "" : " ") + n;
    return words;
}

// One "name) opts=\"...\";;" line per command.
std::string OptionCases() {
    std::string cases;
    for (const CommandEntry& c : Commands()) {
        // The script template has its own cases for these two ahead of the generated ones. A shell
        // case runs the first match, so entries made here would never be reached.
        if (c.name == "apply" || c.name == "run") continue;  // the process's parameters, below
        cases += "    " + c.name + ") opts=\"" + CommandOptions(c) + "\";;\n";
    }
    return cases;
}

void PrintBash() {
    // A null result is allowed for: the apply case then gets no fixed options, only the process's
    // parameters.
    const CommandEntry* apply = FindCommand("apply");
    // The template is a printf format, so a literal percent sign in it must be doubled. Its four
    // %s take, in order, the process names, the command names, apply's options and the option
    // cases. The sed line keeps only help lines with exactly four spaces before the option, so
    // apply's help must hold to that layout. For run, the loop keeps the last process name before
    // the cursor: in "run A : B --" the step is B.
    std::printf(
        "# kivimg completion for bash: eval \"$(kivimg completion bash)\"\n"
        "_kivimg_params() {  # the parameters of process $1\n"
        "    kivimg apply \"$1\" --help 2>/dev/null | sed -n 's/^    \\(--[a-z0-9-]*\\).*/\\1/p'\n"
        "}\n"
        "_kivimg() {\n"
        "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "    local cmd=\"${COMP_WORDS[1]}\" processes=\"%s\" opts i step\n"
        "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
        "        COMPREPLY=($(compgen -W \"%s --help --version --threads\" -- \"$cur\")); return\n"
        "    fi\n"
        "    if { [[ \"$cmd\" == apply || \"$cmd\" == help ]] && [ \"$COMP_CWORD\" -eq 2 ]; } ||\n"
        "       { [ \"$cmd\" = run ] && [ \"$prev\" = : ]; }; then\n"
        "        COMPREPLY=($(compgen -W \"$processes\" -- \"$cur\")); return\n"
        "    fi\n"
        "    if [[ \"$cur\" != -* ]]; then COMPREPLY=($(compgen -f -- \"$cur\")); return; fi\n"
        "    case \"$cmd\" in\n"
        "    apply) opts=\"$(_kivimg_params \"${COMP_WORDS[2]}\") %s\";;\n"
        "    run)  # the parameters of the process that starts the current step\n"
        "        for ((i = 2; i < COMP_CWORD; i++)); do\n"
        "            [[ \" $processes \" == *\" ${COMP_WORDS[i]} \"* ]] && step=\"${COMP_WORDS[i]}\"\n"
        "        done\n"
        "        opts=\"$([ -n \"$step\" ] && _kivimg_params \"$step\") --work-depth --out-dir -j\";;\n"
        "%s"
        "    esac\n"
        "    COMPREPLY=($(compgen -W \"$opts --threads --format --help\" -- \"$cur\"))\n"
        "}\n"
        "complete -o filenames -F _kivimg kivimg\n",
        Words(true).c_str(), Words(false).c_str(), apply ? CommandOptions(*apply).c_str() : "",
        OptionCases().c_str());
}

int RunCompletion(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {}, {}, parsed); status != kExitOk) return status;
    const std::vector<std::string>& shell = parsed.positional;
    // The count is tested first, so that shell[0] is read only when there is one.
    if (shell.size() != 1 || (shell[0] != "bash" && shell[0] != "zsh")) {
        return UsageError("completion needs the shell: bash or zsh");
    }
    // Goes ahead of the script, because the "complete" command on the script's last line needs
    // bashcompinit in zsh.
    if (shell[0] == "zsh")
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
