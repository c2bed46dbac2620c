/*
 * Turns the parsed options of a process command into checked values, and turns each reason for not
 * running into a message with an exit status. The functions share no state: the caller passes the
 * parsed options and the process entry, and gets back kExitOk or the status of an error. Mistakes
 * in the command line end in UsageError, while trouble with a picture or an output file ends in
 * FileError, which names the file.
 */
#include "commands/ProcessArgs.h"

#include <algorithm>

#include "ProcessRun.h"
#include "Suggest.h"

namespace kivimg {

int ParseWorkDepth(const ParsedArgs& parsed, int& depth) {
    depth = 0;
    const auto it = parsed.options.find("work-depth");
    if (it == parsed.options.end()) return kExitOk;
    // Compared as text, so "08" or "8 " is refused and stoi only ever sees one of three plain
    // numbers.
    if (it->second == "8" || it->second == "24" || it->second == "32") {
        depth = std::stoi(it->second);
        return kExitOk;
    }
    return UsageError("--work-depth must be 8, 24 or 32, not '" + it->second + "'");
}

int UnknownProcess(const std::string& name) {
    std::vector<std::string> names;
    for (const auto& e : Processes()) names.push_back(e.name);
    if (names.empty()) return UsageError("unknown process '" + name + "': no processes are registered");
    return UsageError("unknown process '" + name + "'" + DidYouMean(name, names) + "; run 'kivimg list'");
}

int TakeValues(const ProcessEntry& entry, const ParsedArgs& parsed, ParamValues& values) {
    for (const auto& [name, value] : parsed.options) {
        if (name == "work-depth" || name == "frame") continue;
        // at() throws for a name that is not a parameter, so the options must have been split
        // against the parameters of this same process.
        const std::string why = CheckParamValue(*values.m_params.at(name), value);
        if (!why.empty()) return UsageError("--" + name + ": " + why);
        values.m_raw[name] = value;
    }
    // Only picture parameters are compulsory.
    for (const Param& p : entry.params) {
        if (p.type == ParamType::Image && !values.m_raw.count(p.name)) {
            return UsageError("'" + entry.name + "' needs --" + p.name + " FILE (" + p.help + ")");
        }
    }
    // The process's own check comes last, when each given value has passed its single check and
    // the pictures are known to be named.
    if (entry.refuses) {
        if (const std::string why = entry.refuses(values); !why.empty()) return UsageError(why);
    }
    return kExitOk;
}

int RefusedDepth(const ProcessEntry& entry, const CKivObjImage& image, const std::string& in, int depth) {
    const std::vector<int> accepted = AcceptedDepths(entry);
    if (depth && std::find(accepted.begin(), accepted.end(), depth) == accepted.end()) {
        return UsageError("'" + entry.name + "' does not work at " + std::to_string(depth) +
                          " bits; it accepts " + DepthList(accepted) + " bits");
    }
    if (accepted.empty()) return FileError(in, "'" + entry.name + "' accepts no picture depth");
    // Reached only with no depth named. A process that takes nothing but 8 bits gets a message of
    // its own for a colour picture, since the cause is then known.
    if (!depth && accepted == std::vector<int>{8} && !IsGreyPicture(image, false)) {
        // A colour picture is not turned grey unasked.
        return FileError(in,
                         "'" + entry.name + "' works on grey pictures only and this picture is in colour");
    }
    // The depth is fine: the parameters or a second picture do not fit this one.
    return FileError(in, "'" + entry.name + "' does not accept this picture with these parameters");
}

int FailedRun(const ProcessEntry& entry, const ParamValues& values, const std::string& in) {
    // writesFile holds the name of a parameter, not a path; the path is that parameter's value.
    if (!entry.writesFile.empty())
        return FileError(values.Text(entry.writesFile), "'" + entry.name + "' could not write it");
    return FileError(in, "'" + entry.name + "' failed");
}

}  // namespace kivimg
