// The command-line side of running a registered process, shared by apply and run:
// the working depth, the parameter values and the messages for what cannot run.
#pragma once

#include <string>

#include "Command.h"
#include "Registry.h"

namespace kivimg {

// Reads "--work-depth 8|24|32" into `depth` (0 when absent); kExitOk or the usage
// error's status.
int ParseWorkDepth(const ParsedArgs& parsed, int& depth);

// The usage error for a process name that is not registered, naming the closest.
int UnknownProcess(const std::string& name);

// Fills `values` from the options other than --work-depth and --frame, and checks
// that every picture parameter is given; kExitOk or the usage error's status.
int TakeValues(const ProcessEntry& entry, const ParsedArgs& parsed, ParamValues& values);

// Why the run cannot start: with `depth` named, the picture was converted to it;
// otherwise every automatic depth was tried. Returns the status of the error.
int RefusedDepth(const ProcessEntry& entry, const CKivObjImage& image, const std::string& in, int depth);

// The error for a run that failed on `in`: said about the file the process writes
// itself when it has one (it could not be written), else about the picture.
int FailedRun(const ProcessEntry& entry, const ParamValues& values, const std::string& in);

}  // namespace kivimg
