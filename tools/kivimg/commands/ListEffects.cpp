// kivimg list-effects: every transition with its parameters.
#include <cstdio>

#include "Command.h"
#include "Transitions.h"

namespace kivimg {

namespace {

// Prints one line for each table entry, and a second, indented line when the entry also has a
// parameter that stays fixed during the frames.
int RunListEffects(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {}, {}, parsed); status != kExitOk) return status;
    if (!parsed.positional.empty()) return UsageError("list-effects takes no arguments");
    for (const TransitionEffect& e : TransitionEffects()) {
        // A negative number marks an effect without one and is shown as a dash.
        const std::string number = e.number >= 0 ? std::to_string(e.number) : "-";
        // Just the numbered effects sweep a or b; for the other kinds the swept value is shown as
        // progress.
        const char* swept = e.kind != TransitionKind::Numbered ? "progress" : (e.sweepsA ? "a" : "b");
        std::printf("%-3s %-16s %s: %s\n", number.c_str(), e.name.c_str(), swept, e.swept.c_str());
        if (!e.fixed.empty()) {
            // The fixed parameter is the one not swept: an effect that sweeps a offers --b, and
            // the reverse. Push has --direction instead.
            const char* fixed = e.kind == TransitionKind::Push ? "--direction" : (e.sweepsA ? "--b" : "--a");
            std::printf("    %-16s %s: %s (default %ld)\n", "", fixed, e.fixed.c_str(), e.fixedDefault);
        }
    }
    // Ripple is printed by hand after the loop because it is a command of its own.
    std::printf("    %-16s (kivimg ripple) water ripples over one picture\n", "ripple");
    return kExitOk;
}

}  // namespace

KIVIMG_COMMAND(list_effects) {
    return CommandEntry{"list-effects",
                        "list-effects",
                        "Lists the transition effects with the parameter the frames sweep and the other one",
                        "",
                        RunListEffects,
                        "kivimg list-effects"};
}

}  // namespace kivimg
