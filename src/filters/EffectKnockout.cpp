// Knockout: the alpha of a second image cuts the alpha of the picture.
#include "EffectSteps.h"
#include "KivImageTransform/FiltersEffects.h"
#include "filters/RowBands.h"

namespace KivImageTransform {

CKivPixelKnockout::CKivPixelKnockout(const CKivObjImage& knock) : m_pKnock(&knock) {}

bool CKivPixelKnockout::ValidateColorBits(const CKivObjImage* image) {
    return effects::Is32Bit(image) && effects::Is32Bit(m_pKnock) && image->Width() == m_pKnock->Width() &&
           image->Height() == m_pKnock->Height();
}

int CKivPixelKnockout::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!ValidateColorBits(image)) return 0;
    const int w = image->Width(), h = image->Height();
    return filters::RunRows(
        h, w,
        [&](int y, int) {
            unsigned char* d = image->GetBits(y);
            const unsigned char* k = m_pKnock->GetBits(y);
            // A shift by 8, so a transparent knock pixel still takes 255 down to 254.
            for (int x = 0; x < w; ++x, d += 4, k += 4)
                d[3] = static_cast<unsigned char>(((255 - k[3]) * d[3]) >> 8);
        },
        progress);
}

}  // namespace KivImageTransform
