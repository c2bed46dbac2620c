// The commands of kivimg. Each command lives in its own file in commands/ and
// registers itself like the processes do:
//
//   KIVIMG_COMMAND(info) {
//       return CommandEntry{"info", "info FILE", "Shows size, depth and colours of a picture",
//                           "", RunInfo};
//   }
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "NamedTable.h"

namespace KivImageTransform {
class CKivObjImage;
}

namespace kivimg {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct CommandEntry {
    std::string name;
    std::string usage;    // arguments after "kivimg", e.g. "info FILE"
    std::string summary;  // one line
    std::string details;  // further help text, may be empty
    std::function<int(const std::vector<std::string>& args)> run;  // args after the name
    std::string example = {};  // a whole command line shown at the end of its help, may be empty
};

void RegisterCommand(CommandEntry entry);
// Every command, sorted by name.
const std::vector<CommandEntry>& Commands();
const CommandEntry* FindCommand(const std::string& name);

#define KIVIMG_COMMAND(id) KIVIMG_TABLE_ENTRY(CommandEntry, id)

// Runs kivimg with the arguments after the program name; returns the exit status.
// "--threads N" anywhere among the arguments sets how many threads the library uses.
int RunCommandLine(std::vector<std::string> args);

// "kivimg: MESSAGE" on stderr; returns kExitUsage.
int UsageError(const std::string& message);
// "kivimg: FILE: MESSAGE" on stderr; returns kExitFailure.
int FileError(const std::string& file, const std::string& message);
// 0 when `out` names a format the tool writes, else the usage error for it.
int OutputFormatError(const std::string& out);
// "kivimg: interrupted" on stderr; returns kExitInterrupted.
int InterruptedExit();
// Saves the result picture: kExitOk, or the status of the failure it reported
// (kExitInterrupted when Ctrl-C stopped the write).
int SaveOutput(const std::string& path, const KivImageTransform::CKivObjImage& image);

// "kivimg help PROCESS" for the process itself, even where a command has its name;
// kExitUsage when no process has it.
int PrintProcessHelp(const std::string& name);

// Usage, summary, details, `note` (when not empty) and the example last.
void PrintCommandHelp(const CommandEntry& command, std::FILE* out, const std::string& note = "");

// Command arguments split into options and positional arguments.
struct ParsedArgs {
    std::map<std::string, std::string> options;  // name without "--" -> value
    std::vector<std::string> positional;
};

// Splits `args`: "--name value" or "--name=value" for the names in `valueOptions`,
// "--name" alone for `flags` (value "1"), everything else positional. An unknown
// option is a usage error naming the closest known one; returns kExitOk or the
// exit status of the error.
int SplitArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
              const std::vector<std::string>& flags, ParsedArgs& out, const std::string& context = "");

// Reads "--frame N" (a frame of an animated input, from 0) into `frame`, 0 when
// absent; returns kExitOk or the usage error's status.
int ParseFrameOption(const ParsedArgs& parsed, int& frame);
// Reads "--NAME N" with N a whole number in [low, high] into `value`, which stays as
// it is when the option is absent; returns kExitOk or the usage error's status.
int ParseNumberOption(const ParsedArgs& parsed, const std::string& name, int low, int high, int& value);

}  // namespace kivimg
