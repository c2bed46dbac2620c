// Many files in one run: "--out-dir DIR [-j N] IN..." after the own arguments of a
// command that reads one picture and writes one (apply, convert, resize, threshold,
// fill, ...) runs the command once per input, N at a time, writing DIR/<input's
// name> (with the extension --format names, else the input's). For run the inputs
// come before the chain: "run --out-dir DIR IN... NAME ... [: NAME ...]".
#pragma once

#include <string>
#include <vector>

#include "Command.h"

namespace kivimg {

// True when the command takes a batch (--out-dir, -j).
bool TakesBatch(const std::string& command);

// The help lines of the batch options for `command` ("" when it takes none).
std::string BatchHelp(const std::string& command);

// True when `args` (after the command name) ask for a batch.
bool IsBatch(const std::vector<std::string>& args);

// Runs the batch; 0 when every file went through, 1 when any failed (each reported
// on its own line, the rest carried on), 2 for a usage error, 130 when interrupted.
int RunBatch(const CommandEntry& command, const std::vector<std::string>& args);

}  // namespace kivimg
