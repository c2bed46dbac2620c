// Progress helpers of the whole-image effects: nested steps that always close, and
// the cancel test.
#pragma once

#include "KivImageTransform/PixelProcess.h"

namespace KivImageTransform::effects {

// Opens a progress step of the given share for its lifetime; nothing without progress.
class ProgressStep {
public:
    ProgressStep(CKivCommonProgress* progress, float share) : m_progress(progress) {
        if (m_progress) m_progress->BeginStep(share);
    }
    ~ProgressStep() {
        if (m_progress) m_progress->EndStep();
    }
    ProgressStep(const ProgressStep&) = delete;
    ProgressStep& operator=(const ProgressStep&) = delete;

private:
    CKivCommonProgress* m_progress;
};

inline bool Cancelled(const CKivCommonProgress* progress) { return progress && progress->IsCancelled(); }

inline bool Is32Bit(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() == 32;
}

}  // namespace KivImageTransform::effects
