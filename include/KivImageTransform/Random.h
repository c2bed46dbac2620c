// The library's one process-wide pseudo-random generator, with the semantics of the
// C library's srand and rand: values 0 ... 32767, initial seed 1. Every process that
// draws random numbers draws from it, so one seed reproduces a whole run.
#pragma once

#include "Export.h"

namespace KivImageTransform {

// Restarts the sequence from `seed`.
KIV_API void KivSrand(unsigned seed);
// The next value, 0 ... 32767.
KIV_API int KivRand();

}  // namespace KivImageTransform
