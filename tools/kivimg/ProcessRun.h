// Running a registered process on an image, shared by apply and demo.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Registry.h"

namespace kivimg {

enum class RunResult { Done, Failed, Interrupted };

struct RunReport {
    RunResult result = RunResult::Failed;
    double seconds = 0;
};

// Runs `process` over `image` through SinglePixelProcessProc with a progress bar
// labelled `label`. Ctrl-C during the run gives RunResult::Interrupted.
RunReport RunProcess(CKivInterfacePixelProcess& process, CKivObjImage& image, const std::string& label);

// Runs `process` over `image` (at canvas point 0, 0) only inside `selection`.
RunReport RunProcessInSelection(CKivInterfacePixelProcess& process, CKivObjImage& image,
                                const CKivObjSelection& selection, const std::string& label);

// True when the process, made from `values`, re-creates a picture at another size
// (tried on a small 32-bit picture): it cannot run inside a selection.
bool ChangesPictureSize(const ProcessEntry& entry, const ParamValues& values);

// Finds the first of `depths` (0 = the image as it is) at which the process accepts
// the image, converting a copy into `image` as needed; the depth used, or -1.
int PrepareDepth(const ProcessEntry& entry, const ParamValues& values, CKivInterfacePixelProcess& process,
                 CKivObjImage& image, const std::vector<int>& depths);

// True when every pixel has red = green = blue (and, with `opaque`, alpha 255).
bool IsGreyPicture(const CKivObjImage& image, bool opaque);

// The depths to try when the user names none: the picture as it is, then true
// colour, and 8-bit grey only for a picture that is grey already.
std::vector<int> AutomaticDepths(const CKivObjImage& image);

// Settles the depth of a run's result: a colour table that is all zero is a map of
// grey levels and gets the grey ramp; a picture that was grey at a palette depth
// (`grey`, `originalBits`) and is still grey and opaque after running at true colour
// goes back to 8-bit grey. False when out of memory.
bool SettleResultDepth(CKivObjImage& result, int originalBits, bool grey);

// "name=value ..." of every parameter, as used on the command line.
std::string DescribeValues(const ProcessEntry& entry, const ParamValues& values);

// The process's summary, accepted depths and parameters.
void PrintProcess(const ProcessEntry& entry, std::FILE* out);

}  // namespace kivimg
