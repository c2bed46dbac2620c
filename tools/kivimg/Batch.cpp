/*
 * Runs one command over many input files and writes each result under the input's name into one
 * directory. RunBatch looks the command up in a table of argument shapes, and Plan uses that shape
 * to sort the arguments into shared ones, inputs and, for a chain, the steps. Once no output would
 * fall on its own input, the first file is run alone; then the calling thread and its helpers draw
 * further inputs from an atomic counter, each rebuilding a full argument line for the command. The
 * worst status of all files, kept in another atomic, decides the exit code.
 */
#include "Batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "FileDetails.h"
#include "Formats.h"
#include "Interrupt.h"
#include "Progress.h"
#include "Registry.h"

namespace kivimg {

namespace {

namespace fs = std::filesystem;

// How a command's arguments read: how many positionals come before the inputs,
// which options take no value, and whether a chain of processes follows the inputs
// (run: IN OUT NAME ... per file, the chain starting at the first process name),
// and the extension its outputs take when --format names none (null: the input's).
struct BatchShape {
    const char* command;
    std::size_t leading;
    std::vector<std::string> flags;
    bool chain = false;
    const char* extension = nullptr;
};

// An option that takes no value must be listed in its command's third field, or Plan would swallow
// the argument after it: without "erase", the a.png in --erase a.png would be lost as an input.
const BatchShape kShapes[] = {{"apply", 1, {}},
                              {"ascii", 0, {}, false, ".txt"},
                              {"bucket", 0, {"everywhere"}},
                              {"convert", 0, {"grey"}},
                              {"denoise", 0, {}},
                              {"draw", 1, {}},
                              {"fill", 0, {"erase"}},
                              {"gradient", 1, {}},
                              {"outline", 0, {}, false, ".gif"},
                              {"resize", 1, {}},
                              {"ripple", 0, {}, false, ".gif"},
                              {"run", 0, {}, true},
                              {"select-wand", 0, {}},
                              {"shadow", 0, {}},
                              {"threshold", 0, {}}};

// "apply, bucket, ... or threshold": the commands that take a batch.
std::string BatchCommands() {
    std::string list;
    const std::size_t count = std::size(kShapes);
    for (std::size_t i = 0; i < count; ++i) {
        // The last name is joined with "and", the others with commas, so three entries read "a, b
        // and c".
        list += i == 0 ? "" : i + 1 == count ? " and " : ", ";
        list += kShapes[i].command;
    }
    return list;
}

// The pointer leads into the static table and stays valid for the whole run; null means the
// command takes no batch.
const BatchShape* ShapeOf(const std::string& command) {
    for (const BatchShape& s : kShapes) {
        if (command == s.command) return &s;
    }
    return nullptr;
}

// Plan fills this before any thread starts and the workers only read it, so it needs no lock.
struct BatchPlan {
    const BatchShape* shape = nullptr;
    std::vector<std::string> common;  // the command's arguments before the input and output
    std::vector<std::string> tail;    // and after them (a chain's steps)
    std::vector<std::string> inputs;
    std::string outDir;
    // 0 means that -j was not given; Plan then puts in the number of cores.
    unsigned jobs = 0;
};

// A bare "-" or "--" is too short to count as an option and is treated as a positional.
bool IsOption(const std::string& a) { return a.size() > 2 && a.compare(0, 2, "--") == 0; }

// Splits off --out-dir and -j, then the inputs: the positionals after the leading ones.
int Plan(const BatchShape& shape, const std::vector<std::string>& args, BatchPlan& plan) {
    plan.shape = &shape;
    std::size_t positionals = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tested before anything else, so --out-dir and -j are recognised even among the steps of
        // a chain and do not end up in the tail.
        const bool needsValue = a == "--out-dir" || a == "-j";
        if (needsValue || a.rfind("--out-dir=", 0) == 0) {
            if (needsValue && i + 1 >= args.size()) return UsageError("option '" + a + "' needs a value");
            const std::string value = needsValue ? args[++i] : a.substr(10);
            if (a == "-j") {
                // At most three digits are let through, so std::stoi can neither throw nor
                // overflow; 0 passes this test and is refused by the next.
                const bool digits = !value.empty() && value.size() <= 3 &&
                                    value.find_first_not_of("0123456789") == std::string::npos;
                if (!digits || std::stoi(value) < 1)
                    return UsageError("-j must be a number of jobs from 1, not '" + value + "'");
                plan.jobs = static_cast<unsigned>(std::stoi(value));
            } else {
                plan.outDir = value;
            }
            continue;
        }
        // The first argument that names a process starts the tail, and from then on everything
        // goes there unread, options of the steps included. Inputs must therefore come before the
        // steps.
        if (shape.chain && (!plan.tail.empty() || FindProcess(a))) {
            plan.tail.push_back(a);
            continue;
        }
        if (IsOption(a)) {
            if (shape.chain) return UsageError("'" + a + "': run takes options only in its steps");
            plan.common.push_back(a);
            const std::string name = a.substr(2);
            const bool flag = std::find(shape.flags.begin(), shape.flags.end(), name) != shape.flags.end();
            // An option that is no flag and has no "=" takes the next argument with it, so its
            // value is not mistaken for an input. With --name=value, or as the last argument, it
            // goes alone.
            if (!flag && a.find('=') == std::string::npos && i + 1 < args.size())
                plan.common.push_back(args[++i]);
            continue;
        }
        // With leading 1, the arguments X a.png b.png put X among the common ones and leave two
        // inputs.
        if (positionals++ < shape.leading)
            plan.common.push_back(a);
        else
            plan.inputs.push_back(a);
    }
    if (plan.outDir.empty()) return UsageError("--out-dir needs a directory");
    if (plan.inputs.empty()) return UsageError("a batch needs input files after the options");
    if (shape.chain && plan.tail.empty())
        return UsageError("a batch of run needs a process after the inputs");
    std::error_code ec;
    if (!fs::is_directory(plan.outDir, ec)) return FileError(plan.outDir, "is not a directory");
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    if (plan.jobs == 0) plan.jobs = std::max(1u, std::thread::hardware_concurrency());
    return kExitOk;
}

// DIR/<name of IN> with the stream format's extension when --format gave one, else
// with the command's own output extension when it has one.
std::string OutputFor(const BatchPlan& plan, const std::string& in) {
    // Only the file name is kept, without its directories. Replacing the extension changes just
    // the last one: for ascii, in/scan.01.png becomes DIR/scan.01.txt.
    fs::path name = fs::path(in).filename();
    if (const FormatEntry* f = FormatForWriting(kStandardStream))
        name.replace_extension(f->extensions.front());
    else if (plan.shape->extension)
        name.replace_extension(plan.shape->extension);
    return (fs::path(plan.outDir) / name).string();
}

}  // namespace

bool TakesBatch(const std::string& command) { return ShapeOf(command) != nullptr; }

std::string BatchHelp(const std::string& command) {
    const BatchShape* shape = ShapeOf(command);
    if (!shape) return "";
    return std::string(
               "  --out-dir DIR IN...  a batch: each IN goes to DIR/<its name>; a failure is\n"
               "                       reported and the rest carried on; --format EXT gives\n"
               "                       the outputs' format\n") +
           (shape->chain ? "                       (the inputs come before the steps)\n" : "") +
           (shape->extension
                ? "                       (by default as <its name>" + std::string(shape->extension) + ")\n"
                : "") +
           "  -j N                 files worked on at once (default: every core)\n";
}

// Only --out-dir makes a batch, in either spelling and at any position; -j alone does not.
bool IsBatch(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return a == "--out-dir" || a.rfind("--out-dir=", 0) == 0;
    });
}

int RunBatch(const CommandEntry& command, const std::vector<std::string>& args) {
    const BatchShape* shape = ShapeOf(command.name);
    if (!shape) return UsageError("--out-dir is for " + BatchCommands() + ", not " + command.name);
    BatchPlan plan;
    if (const int status = Plan(*shape, args, plan); status != kExitOk) return status;
    // All inputs are checked before the first one is run, so a clash ends the batch with nothing
    // written.
    for (const std::string& in : plan.inputs) {
        std::error_code ec;
        // equivalent compares the files themselves, so a.png and ./a.png count as the same. An
        // output that does not exist yet gives an error in ec and false, which is no clash.
        if (fs::equivalent(in, OutputFor(plan, in), ec)) {
            return UsageError(in + ": the batch would write over its own input");
        }
    }
    // The running count is drawn only when stderr is a terminal, so redirected output gets no
    // control codes.
    const bool bar = isatty(fileno(stderr));
    HideProgressBars(true);
    ShowBatchLine(bar);
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<int> worst{kExitOk};
    std::mutex drawing;
    // Called from several threads at once: the argument line is local, and what is shared is
    // atomic, only read, or guarded by the drawing mutex.
    const auto runOne = [&](std::size_t i) {
        std::vector<std::string> line = plan.common;
        line.push_back(plan.inputs[i]);
        line.push_back(OutputFor(plan, plan.inputs[i]));
        line.insert(line.end(), plan.tail.begin(), plan.tail.end());
        const DetailsScope details;  // each file keeps its own profile and resolution
        const int status = command.run(line);
        // Raises worst to status but does not lower it. A failed exchange reloads w, and the loop
        // ends once status is no longer greater, so two threads bringing 1 and 2 leave 2 in either
        // order.
        for (int w = worst; status > w && !worst.compare_exchange_weak(w, status);) {}
        const std::size_t finished = ++done;
        if (bar) {
            // The lock keeps lines of different threads apart. The carriage return overwrites the
            // previous count and the escape code clears what is left of it.
            const std::lock_guard<std::mutex> lock(drawing);
            std::fprintf(stderr, "\r%s: %zu of %zu files\033[K", command.name.c_str(), finished,
                         plan.inputs.size());
        }
        return status;
    };
    const auto work = [&] {
        // The increment hands each index to one thread only. After an interrupt no further file is
        // started, while those already running come to their end.
        for (std::size_t i; (i = next++) < plan.inputs.size() && !Interrupted();) runOne(i);
    };
    // The first file goes alone: a usage error (the same for every file) is said once
    // and ends the batch.
    next = 1;
    // Moving the counter to the end leaves the workers nothing to take. Any other failure of the
    // first file lets the rest go on.
    if (runOne(0) == kExitUsage) next = plan.inputs.size();
    std::vector<std::thread> threads;
    const unsigned count = std::min<unsigned>(plan.jobs, static_cast<unsigned>(plan.inputs.size()));
    // Starts at 1 because the calling thread works too: with 4 jobs and 3 inputs, count is 3 and
    // two threads are added.
    for (unsigned t = 1; t < count; ++t) threads.emplace_back(work);
    work();
    // The workers use this function's locals by reference, so all must be joined before worst is
    // read or the function returns.
    for (std::thread& t : threads) t.join();
    HideProgressBars(false);
    ShowBatchLine(false);
    if (bar) std::fputs("\r\033[K", stderr);
    if (Interrupted()) return InterruptedExit();
    // An interrupted status is passed on as it is; any other is capped at kExitUsage.
    return worst == kExitInterrupted ? kExitInterrupted : std::min<int>(worst, kExitUsage);
}

}  // namespace kivimg
