// Whether a process keeps the size of the image it runs on; internal, for the tests
// and sweeps that compare sizes before and after a run.
#pragma once

#include "KivImageTransform/FiltersDistort.h"

namespace KivImageTransform {

// True unless `process` is a distortion that changes the size of the image it runs on.
bool ProcessKeepsImageSize(CKivInterfacePixelProcess& process);

}  // namespace KivImageTransform
