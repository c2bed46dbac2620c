// Drop shadow: the image is enlarged to hold a blurred copy of its alpha in the
// shadow colour, offset under it, and the picture is composited back on top.
#include <algorithm>
#include <climits>

#include "EffectSteps.h"
#include "KivImageTransform/FiltersBlur.h"
#include "KivImageTransform/FiltersEffects.h"

namespace KivImageTransform {

CKivPixelAddShadow::CKivPixelAddShadow(SHADOWDATA data) : m_shadow(data) {
    m_shadow.nBlurSize = std::max(m_shadow.nBlurSize, 2);
    m_shadow.nOpacity = std::clamp(m_shadow.nOpacity, 1, 100);
}

bool CKivPixelAddShadow::ValidateColorBits(const CKivObjImage* image) { return effects::Is32Bit(image); }

int CKivPixelAddShadow::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!ValidateColorBits(image) || !effects::Is32Bit(&m_backup)) return 0;
    const CKivObjImage& source = m_backup;
    const long long w = source.Width(), h = source.Height();
    const long long ox = m_shadow.nOffsetX, oy = m_shadow.nOffsetY, blur = m_shadow.nBlurSize;
    // The union of the picture and the shadow enlarged by the blur, in 64 bits.
    const long long left = std::min(0LL, ox - blur), top = std::min(0LL, oy - blur);
    const long long right = std::max(w, w + ox + blur), bottom = std::max(h, h + oy + blur);
    if (right - left > INT_MAX || bottom - top > INT_MAX) return 0;
    // Built beside the picture and put in its place when complete, so a run that fails
    // (for want of memory, or cancelled) leaves the picture as it was.
    CKivObjImage enlarged;
    if (!enlarged.Create(static_cast<int>(right - left), static_cast<int>(bottom - top), 32, 0)) return 0;
    {
        effects::ProgressStep step(progress, 0.2f);
        const DWORD c = m_shadow.crShadow;
        const unsigned char blue = c & 0xFF, green = (c >> 8) & 0xFF, red = (c >> 16) & 0xFF;
        for (int y = 0; y < h; ++y) {
            const unsigned char* s = source.GetBits(y);
            unsigned char* d = enlarged.GetBits(static_cast<int>(y + oy - top)) + (ox - left) * 4;
            for (int x = 0; x < w; ++x, s += 4, d += 4) {
                d[0] = blue, d[1] = green, d[2] = red;
                d[3] = static_cast<unsigned char>(s[3] * m_shadow.nOpacity / 100);
            }
            if (effects::Cancelled(progress)) return 0;
        }
    }
    {
        effects::ProgressStep step(progress, 0.5f);
        CKivPixelBlurBox box(m_shadow.nBlurSize, false);
        if (enlarged.SinglePixelProcessProc(box, progress) == 0) return 0;
    }
    effects::ProgressStep step(progress, 0.3f);
    enlarged.CombineImage(source, static_cast<int>(-left), static_cast<int>(-top), 100);
    image->Transfer(enlarged);
    return 1;
}

}  // namespace KivImageTransform
