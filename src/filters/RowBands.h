// Whole-image passes whose lines do not depend on each other, shared out over the
// thread pool with progress from the calling thread.
#pragma once

#include "KivImageTransform/PixelProcess.h"
#include "common/WorkPool.h"

namespace KivImageTransform::filters {

// `lines` lines of `length` pixels that do not depend on each other, line(i, slot) each,
// reported line by line (see KivCommon::RunLines): 1, or 0 when the host cancelled.
inline int RunRows(int lines, int length, KivCommon::FunctionRef<void(int, int)> line,
                   CKivCommonProgress* progress) {
    return KivCommon::RunLines(lines, KivCommon::ThreadsFor(static_cast<long long>(lines) * length), line,
                               [&](int done) { return !ReportRowProgress(progress, done, lines); })
               ? 1
               : 0;
}

}  // namespace KivImageTransform::filters
