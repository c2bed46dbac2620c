// Nested progress steps of the host's progress object.
#include "KivImageTransform/PixelProcess.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

CKivCommonProgress::~CKivCommonProgress() = default;

void CKivCommonProgress::BeginStep(float share) noexcept {
    if (m_mergedSteps == 0) {
        const float scale = StepScale() * share;
        if (KivCommon::Completed([&] { m_stepScales.push_back(scale); })) {
            if (KivCommon::Completed([&] { m_doneAtBegin.push_back(m_fDone); })) return;
            m_stepScales.pop_back();
        }
    }
    ++m_mergedSteps;
}

// The shares of steps nested in the one closing were already added when they closed;
// they are part of its share, so m_fDone is set from its value at BeginStep instead of
// adding to it, and stays the sum of the closed shares however deep the nesting.
void CKivCommonProgress::EndStep() noexcept {
    if (m_mergedSteps > 0) {
        --m_mergedSteps;
        return;
    }
    const float scale = StepScale();
    if (!m_stepScales.empty()) m_stepScales.pop_back();
    if (m_doneAtBegin.empty()) {
        m_fDone += scale;
    } else {
        m_fDone = m_doneAtBegin.back() + scale;
        m_doneAtBegin.pop_back();
    }
}

}  // namespace KivImageTransform
