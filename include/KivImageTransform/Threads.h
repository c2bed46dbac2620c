// How many threads the library's processes may use. Rows that do not depend on each
// other are split into bands and worked on a fixed pool of threads, started on first
// use; the bytes are those of a run on one thread at every count.
#pragma once

#include "Export.h"

namespace KivImageTransform {

// 0 (or less) means one thread per core, 1 runs everything on the calling thread.
// The start value comes from the environment variable KIV_THREADS, read once when
// the library is loaded; without it the library uses every core.
KIV_API void SetThreadCount(int n);
// The number of threads a run may use now (at least 1).
KIV_API int GetThreadCount();

}  // namespace KivImageTransform
