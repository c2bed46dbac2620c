// A seam for tests of the out-of-memory paths: lets a given number of packed-bitmap
// allocations succeed and fails every one after them.
#pragma once

#include "KivImageTransform/Export.h"

namespace KivImageTransform::testing {

// `allowed` < 0 (the default) lets every allocation through.
KIV_API void SetBitmapAllocationBudget(long long allowed);

}  // namespace KivImageTransform::testing
