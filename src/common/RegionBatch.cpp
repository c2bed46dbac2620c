// Rectangle lists of at most 100 merged rectangles united into one region.
#include "common/RegionBatch.h"

#include <algorithm>

#include "KivImageTransform/DIB32.h"
#include "common/Memory.h"

namespace KivImageTransform {

namespace {
constexpr int kBatchRects = 100;
constexpr DWORD kBatchBytes = sizeof(RGNDATAHEADER) + kBatchRects * sizeof(RECT);  // 1632
}  // namespace

RegionBatch::RegionBatch() { m_data = static_cast<RGNDATA*>(KivCommon::TryAllocateZeroed(kBatchBytes)); }

RegionBatch::~RegionBatch() {
    if (m_region) DeleteObject(m_region);
    KivCommon::Release(m_data);
}

HRGN RegionBatch::Finish() {
    Commit();
    Flush();
    if (!Ok()) return nullptr;
    HRGN r = m_region;
    m_region = nullptr;
    return r;
}

void RegionBatch::Commit() {
    if (!m_pending || !Ok()) return;
    m_pending = false;
    // The list's bounding rectangle holds everything added so far, so it always
    // encloses the rectangles of the list.
    m_bound = m_any ? RECT{std::min(m_bound.left, m_run.left), std::min(m_bound.top, m_run.top),
                           std::max(m_bound.right, m_run.right), std::max(m_bound.bottom, m_run.bottom)}
                    : m_run;
    m_any = true;
    if (m_count == kBatchRects) Flush();
    m_count = CDIB32::AddRect(Rects(), m_count, m_run);
}

void RegionBatch::Flush() {
    if (m_count == 0 || !Ok()) return;
    m_data->rdh =
        RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(m_count), 0, m_bound};
    HRGN batch = ExtCreateRegion(nullptr, kBatchBytes, m_data);
    m_count = 0;
    if (!batch) {
        m_ok = false;
        return;
    }
    if (!m_region) {
        m_region = batch;
        return;
    }
    if (CombineRgn(m_region, m_region, batch, RGN_OR) == ERROR) m_ok = false;
    DeleteObject(batch);
}

}  // namespace KivImageTransform
