/*
 * Takes a command line from raw arguments to an exit status, and holds the parsing and error
 * helpers that commands share. RunCommandLine first strips the options that hold for every
 * command, then looks up the command, answers help requests, and at last runs a batch or a single
 * command. Helpers that can fail print their own message and return the status, so a caller just
 * passes it on. The thread count and stream format are process-wide settings, made before any
 * command runs.
 */
#include <algorithm>

#include <KivImageTransform/Threads.h>
#include <KivImageTransform/Version.h>

#include "Batch.h"
#include "Command.h"
#include "FileDetails.h"
#include "Formats.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "Progress.h"
#include "Registry.h"
#include "Suggest.h"

namespace kivimg {

namespace {

void PrintOverview(std::FILE* out) {
    std::fputs("usage: kivimg COMMAND [ARGS]\n\ncommands:\n", out);
    for (const auto& c : Commands()) {
        std::fprintf(out, "  kivimg %s\n      %s\n", c.usage.c_str(), WithFormatNames(c.summary).c_str());
    }
    std::fputs(
        "\nEvery command takes --threads N: the threads to work on (default 0, every core).\n"
        "Those that read one picture and write one also take a batch: --out-dir DIR [-j N] IN...\n"
        "Those that write take --quality N (JPEG and lossy WebP: 1 ... 100, default 90) and\n"
        "--lossless (WebP).\n"
        "Run 'kivimg help COMMAND' for a command, 'kivimg help PROCESS' for a process.\n",
        out);
}

// Looks at every argument, so a help flag counts wherever it stands.
bool WantsHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// "png|bmp|gif": the extensions written, without their dots.
std::string StreamFormatChoices() {
    // Formats that cannot encode are left out, and the first extension stands for each of the
    // others: ".png" gives "png".
    std::string list;
    for (const auto& f : Formats()) {
        if (!f.encode) continue;
        if (!list.empty()) list += '|';
        list += f.extensions.front().substr(1);
    }
    return list;
}

// Takes "--format EXT" (for "-" as OUT) out of `args` into `rest`; kExitOk or the
// usage error's status.
int TakeStreamFormat(const std::vector<std::string>& args, std::vector<std::string>& rest) {
    SetStreamFormat("");
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value;
        if (args[i] == "--format") {
            if (i + 1 >= args.size()) return UsageError("option '--format' needs a value");
            value = args[++i];
        } else if (args[i].rfind("--format=", 0) == 0) {
            // "--format=" is 9 characters long, so "--format=png" leaves "png".
            value = args[i].substr(9);
        } else {
            rest.push_back(args[i]);
            continue;
        }
        // The setting comes before the test because FormatForWriting is asked about the standard
        // stream, whose format is what has just been set.
        SetStreamFormat(value);
        if (!FormatForWriting(kStandardStream)) {
            return UsageError("--format must be " + StreamFormatChoices() + ", not '" + value + "'");
        }
    }
    return kExitOk;
}

}  // namespace

void RegisterCommand(CommandEntry entry) { NamedTable<CommandEntry>::Add(std::move(entry)); }

const std::vector<CommandEntry>& Commands() { return NamedTable<CommandEntry>::Entries(); }

const CommandEntry* FindCommand(const std::string& name) { return NamedTable<CommandEntry>::Find(name); }

int UsageError(const std::string& message) {
    std::fprintf(stderr, "%skivimg: %s\n", LineClear(), message.c_str());
    return kExitUsage;
}

int FileError(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "%skivimg: %s: %s\n", LineClear(), file.c_str(), message.c_str());
    return kExitFailure;
}

// Checks an output name and returns 0 when it can be written. Standard output without a usable
// format and an unknown extension are usage errors; a problem with the target itself is a file
// error and is reported ahead of the extension.
int OutputFormatError(const std::string& out) {
    if (out == kStandardStream && !IsWritableImagePath(out)) {
        return UsageError("writing to standard output ('-') needs --format " + StreamFormatChoices());
    }
    if (const std::string problem = OutputTargetProblem(out); !problem.empty())
        return FileError(out, problem);
    if (IsWritableImagePath(out)) return 0;
    return UsageError(out + ": " + UnsupportedOutputMessage());
}

int InterruptedExit() {
    std::fprintf(stderr, "%skivimg: interrupted\n", LineClear());
    return kExitInterrupted;
}

int SaveOutput(const std::string& path, const KivImageTransform::CKivObjImage& image) {
    std::string error;
    if (SaveImageFile(path, image, error)) return kExitOk;
    // A save cut short by an interrupt also comes back as false, so this is asked first, or the
    // user would see it as a fault of the file.
    return Interrupted() ? InterruptedExit() : FileError(path, error);
}

void PrintCommandHelp(const CommandEntry& command, std::FILE* out, const std::string& note) {
    std::fprintf(out, "usage: kivimg %s\n\n%s\n", command.usage.c_str(),
                 WithFormatNames(command.summary).c_str());
    const std::string details = WithFormatNames(command.details + BatchHelp(command.name));
    // No newline is added after the details, so their text has to end with its own; the note and
    // the example get one here.
    if (!details.empty()) std::fprintf(out, "\n%s", details.c_str());
    if (!note.empty()) std::fprintf(out, "\n%s\n", note.c_str());
    if (!command.example.empty()) std::fprintf(out, "\nexample:\n  %s\n", command.example.c_str());
}

// Sorts arguments into positionals and options, appending to what out already holds. A repeated
// option keeps its last value. On an error, out may be part filled. The context is added to the
// unknown-option message right after the name.
int SplitArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
              const std::vector<std::string>& flags, ParsedArgs& out, const std::string& context) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "-", "--" and single-dash words such as "-5" are positional; the shortest option is two
        // dashes and one letter.
        if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
            out.positional.push_back(a);
            continue;
        }
        std::string name = a.substr(2), value;
        // The first '=' splits, so "--name=a=b" gives the value "a=b".
        const auto eq = name.find('=');
        const bool inlineValue = eq != std::string::npos;
        if (inlineValue) {
            value = name.substr(eq + 1);
            name.erase(eq);
        }
        if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
            out.options.insert_or_assign(name, std::string(1, '1'));
            continue;
        }
        if (std::find(valueOptions.begin(), valueOptions.end(), name) == valueOptions.end()) {
            std::vector<std::string> known = valueOptions;
            known.insert(known.end(), flags.begin(), flags.end());
            std::string message = "unknown option '--";
            message += name;
            message += "'" + context + DidYouMean(name, known, "--");
            return UsageError(message);
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) return UsageError("option '--" + name + "' needs a value");
            // The next argument is taken as it is, even when it starts with dashes, and the loop
            // skips it.
            value = args[++i];
        }
        out.options[name] = value;
    }
    return kExitOk;
}

int ParseFrameOption(const ParsedArgs& parsed, int& frame) {
    frame = 0;
    const auto it = parsed.options.find("frame");
    if (it == parsed.options.end()) return kExitOk;
    const std::string& v = it->second;
    // Nine digits give at most 999999999, which fits an int, so stoi below cannot throw. Whether
    // the picture has such a frame is not checked here.
    const bool digits = !v.empty() && v.size() <= 9 &&
                        std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return UsageError("--frame must be a frame number from 0, not '" + v + "'");
    frame = std::stoi(v);
    return kExitOk;
}

// Leaves value alone when the option is absent, so the caller sets the default beforehand. Text
// that is not a number becomes -1 and is refused by the range test, which needs low to be 0 or
// more: with 1 ... 100, both "abc" and "101" fail.
int ParseNumberOption(const ParsedArgs& parsed, const std::string& name, int low, int high, int& value) {
    const auto it = parsed.options.find(name);
    if (it == parsed.options.end()) return kExitOk;
    const std::string& v = it->second;
    const bool digits = !v.empty() && v.size() <= 9 &&
                        std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    const long long n = digits ? std::stoll(v) : -1;
    if (n < low || n > high)
        return UsageError("--" + name + " must be " + std::to_string(low) + " ... " + std::to_string(high) +
                          ", not '" + v + "'");
    value = static_cast<int>(n);
    return kExitOk;
}

namespace {

// Takes "--threads N" out of the arguments, wherever it stands, and sets the library's
// thread count (0 for every core, the default). A usage error for a bad value.
int TakeThreadsOption(std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--threads") continue;
        if (i + 1 >= args.size()) return UsageError("option '--threads' needs a value");
        const std::string& v = args[i + 1];
        // Three digits at most keep stoi in range; the test after it then refuses 257 to 999.
        const bool digits = !v.empty() && v.size() <= 3 &&
                            std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || std::stoi(v) > 256)
            return UsageError("--threads must be a number of threads from 0 (every core) to 256, not '" + v +
                              "'");
        KivImageTransform::SetThreadCount(std::stoi(v));
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        // Starts again on the shortened list, so a repeated option is removed too and the last one
        // sets the count. Each round drops two arguments, which ends the recursion.
        return TakeThreadsOption(args);
    }
    return kExitOk;
}

}  // namespace

int RunCommandLine(std::vector<std::string> given) {
    // Global options go first, so they may stand before the command name as well as after it.
    // These tests rely on kExitOk being 0.
    if (const int bad = TakeThreadsOption(given)) return bad;
    if (const int bad = TakeWriteSettings(given)) return bad;
    std::vector<std::string> args;
    if (const int status = TakeStreamFormat(given, args); status != kExitOk) return status;
    if (args.empty()) {
        // A bare call is a usage error and prints to stderr, while a request for help prints the
        // same text to stdout and succeeds.
        PrintOverview(stderr);
        return kExitUsage;
    }
    const std::string& name = args[0];
    if (name == "--help" || name == "-h") {
        PrintOverview(stdout);
        return kExitOk;
    }
    if (name == "--version") {
        std::printf("kivimg %s\n", KIV_VERSION_STRING);
        return kExitOk;
    }
    const CommandEntry* command = FindCommand(name);
    // Asked only when no command has the name, so a command wins over a process of the same name.
    if (!command && FindProcess(name)) {
        // A process name where a command stands, as other tools take it.
        return UsageError("'" + name + "' is a process, not a command; run it with 'kivimg apply " + name +
                          " ...' (see 'kivimg help " + name + "')");
    }
    if (!command) {
        std::vector<std::string> names;
        for (const auto& c : Commands()) names.push_back(c.name);
        return UsageError("unknown command '" + name + "'" + DidYouMean(name, names) +
                          "; run 'kivimg --help'");
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is answered before the batch test and the run, so a line with a help flag processes no
    // pictures.
    if (WantsHelp(rest)) {
        // "apply NAME --help" describes the process, other commands themselves.
        if (name == "apply" && !rest.empty() && FindProcess(rest[0])) {
            return PrintProcessHelp(rest[0]);
        }
        PrintCommandHelp(*command, stdout);
        return kExitOk;
    }
    // Both ways of running below come after this, so an interrupt during either one meets the
    // handler.
    InstallInterruptHandler();
    if (IsBatch(rest)) return RunBatch(*command, rest);
    // A named local, so it lasts until the command has returned; a batch has already left by the
    // line above.
    const DetailsScope details;
    return command->run(rest);
}

}  // namespace kivimg
