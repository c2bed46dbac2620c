// A seam for tests of the out-of-memory paths: lets a given number of packed-bitmap
// allocations succeed and fails every one after them. Not exported: the tests link
// the internal library.
#pragma once

namespace KivImageTransform::testing {

// `allowed` < 0 (the default) lets every allocation through.
void SetBitmapAllocationBudget(long long allowed);

}  // namespace KivImageTransform::testing
