// Inner bevel: a light map lightens the top and left border and darkens the bottom
// and right one; it is blurred so the bevel fades into the flat middle.
#include <algorithm>

#include "EffectSteps.h"
#include "KivImageTransform/FiltersBlur.h"
#include "KivImageTransform/FiltersEffects.h"

namespace KivImageTransform {

namespace {

constexpr int kLit = 160;
constexpr int kShaded = 40;
constexpr int kFlat = 100;

// Light level, in percent, of pixel (x, y) of a w x h image with bevel width b.
int LightLevel(int x, int y, int w, int h, int b) {
    if ((x < b && y < h - x && x < y) || (y < b && x < w - y && y < x)) return kLit;
    if ((w - b < x && w - x < y && y < h + x - w) || h - b < y) return kShaded;
    return kFlat;
}

}  // namespace

using FillBevel = CKivPixelInnerBevel::__CKivPixelFillInnerBevel;

FillBevel::__CKivPixelFillInnerBevel(const CKivObjImage* lightMap) : m_pLightMap(lightMap) {
    m_rowOwner = &typeid(FillBevel);
    m_rowsAnyOrder = true;
}

namespace {

inline void Light(unsigned char* pixel, int m) {
    for (int i = 0; i < 3; ++i) pixel[i] = static_cast<unsigned char>(std::min(pixel[i] * m / 100, 255));
}

}  // namespace

// Pixels outside the light map are left alone.
void FillBevel::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    if (m_pLightMap && m_pLightMap->IsInside(x, y)) Light(pixel, m_pLightMap->GetBits(x, y)[3]);
}

void FillBevel::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    if (!m_pLightMap || !m_pLightMap->IsInside(0, y)) return;
    const int step = image->ColorBits() / 8;
    const int n = std::min(width, m_pLightMap->Width());
    const unsigned char* light = m_pLightMap->GetBits(y) + 3;
    for (int x = 0; x < n; ++x, row += step, light += 4) Light(row, *light);
}

CKivPixelInnerBevel::CKivPixelInnerBevel(int width, int blur) : m_nWidth(std::max(width, 1)), m_nBlur(blur) {}

int CKivPixelInnerBevel::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!ValidateColorBits(image)) return 0;
    const int w = image->Width(), h = image->Height();
    CKivObjImage light;
    if (!light.Create(w, h, 32, 0)) return 0;
    {
        effects::ProgressStep step(progress, 0.2f);
        for (int y = 0; y < h; ++y) {
            unsigned char* p = light.GetBits(y) + 3;
            for (int x = 0; x < w; ++x, p += 4)
                *p = static_cast<unsigned char>(LightLevel(x, y, w, h, m_nWidth));
            if (ReportRowProgress(progress, y + 1, h)) return 0;
        }
    }
    {
        effects::ProgressStep step(progress, 0.5f);
        CKivPixelBlurBox box(std::max(m_nBlur, 2), true);
        if (light.SinglePixelProcessProc(box, progress) == 0) return 0;
    }
    effects::ProgressStep step(progress, 0.3f);
    __CKivPixelFillInnerBevel fill(&light);
    return image->SinglePixelProcessProc(fill, progress) == 0 ? 0 : 1;
}

}  // namespace KivImageTransform
