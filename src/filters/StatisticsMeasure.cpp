// Measuring processes: distinct colours, the first unused colour, the opaque box.
#include <algorithm>
#include <new>

#include "KivImageTransform/FiltersStatistics.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {
constexpr std::size_t kColourFlags = (std::size_t{1} << 24) + 1;

// Zeroed flags for every colour; false (flags empty) when they cannot be held.
bool ResetFlags(std::vector<unsigned char>& flags) {
    if (KivCommon::TryAssign(flags, kColourFlags, 0)) return true;
    flags.clear();
    return false;
}
}  // namespace

void CKivPixelColorsCount::OnEnterProcess(CKivObjImage*) { m_bEnterFailed = !ResetFlags(m_flags); }

void CKivPixelColorsCount::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    const unsigned key = pixel[2] * 65536u + pixel[1] * 256u + pixel[0];
    if (m_flags.size() < kColourFlags && !ResetFlags(m_flags)) return;
    if (!m_flags[key]) {
        m_flags[key] = 1;
        ++m_count;
    }
}

void CKivPixelGetKeyColor::OnLeaveProcess(CKivObjImage*) {
    m_bFind = false;
    // Without flags (a run whose flags could not be held) no colour is known to be free.
    if (m_flags.size() < kColourFlags) return;
    const auto unused = std::find(m_flags.begin(), m_flags.begin() + 0x1000000, 0);
    if (unused == m_flags.begin() + 0x1000000) return;
    const unsigned key = static_cast<unsigned>(unused - m_flags.begin());
    m_keyColor = RGBQUAD{static_cast<BYTE>(key & 0xFF), static_cast<BYTE>((key >> 8) & 0xFF),
                         static_cast<BYTE>(key >> 16), 0};
    m_bFind = true;
}

bool CKivPixelGetOptimizedRect::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() == 32;
}

void CKivPixelGetOptimizedRect::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    if (pixel[3] == 0) return;
    if (m_bFirst) {
        m_left = x;
        m_right = x + 1;
        m_top = y;
        m_bottom = y + 1;
        m_bFirst = 0;
        return;
    }
    m_left = std::min(m_left, x);
    m_right = std::max(m_right, x + 1);
    m_top = std::min(m_top, y);
    m_bottom = std::max(m_bottom, y + 1);
}

RECT CKivPixelGetOptimizedRect::GetRect() const { return RECT{m_left, m_top, m_right, m_bottom}; }

}  // namespace KivImageTransform
