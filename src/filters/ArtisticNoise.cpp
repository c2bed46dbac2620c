// Gaussian and uniform noise, drawn from the library's one random generator.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "ArtisticRows.h"
#include "KivImageTransform/FiltersArtistic.h"
#include "KivImageTransform/Random.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

inline unsigned char Clamp255(int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }

void SeedWithTime() { KivSrand(static_cast<unsigned>(std::time(nullptr))); }

}  // namespace

CKivPixelNoisify::CKivPixelNoisify(int amount) : m_nAmount(std::clamp(amount, 0, 100)) {
    m_rowOwner = &typeid(CKivPixelNoisify);
    SeedWithTime();
}

double CKivPixelNoisify::GenGauss() {
    // Four uniform draws 0 ... 32767 summed and centred: mean 0, variance about 1.
    const int sum = KivRand() + KivRand() + KivRand() + KivRand();
    return sum * 5.28596089837e-5 - 3.46410161514;
}

void CKivPixelNoisify::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    const int n = static_cast<int>(m_nAmount * GenGauss() * 127 / 100);
    for (int i = 0; i < 3; ++i) pixel[i] = Clamp255(pixel[i] + n);
}

KIV_ARTISTIC_ROW_PATH(CKivPixelNoisify)

CKivPixelAddRandomNoise::CKivPixelAddRandomNoise(int amount) : m_nAmount(amount) {
    m_rowOwner = &typeid(CKivPixelAddRandomNoise);
    SeedWithTime();
}

CKivPixelAddRandomNoise::CKivPixelAddRandomNoise(int amount, int seed) : m_nAmount(amount) {
    m_rowOwner = &typeid(CKivPixelAddRandomNoise);
    KivSrand(static_cast<unsigned>(seed));
}

void CKivPixelAddRandomNoise::OnEnterProcess(CKivObjImage*) {
    m_bEnterFailed = !KivCommon::TryResize(m_offsets, 32768);
    if (m_bEnterFailed) return;
    for (int d = 0; d < 32768; ++d) {
        const double offset = (d / 32767.0 - 0.5) * m_nAmount;
        // std::lround rounds halves away from zero. Offsets beyond +-1024 give the same
        // limited channel values, so an absurd amount is limited first.
        m_offsets[static_cast<std::size_t>(d)] =
            static_cast<short>(std::lround(std::clamp(offset, -1024.0, 1024.0)));
    }
}

void CKivPixelAddRandomNoise::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    // The table is built at the start of every run; a call outside a run builds it.
    if (m_offsets.size() != 32768) OnEnterProcess(nullptr);
    if (m_offsets.size() != 32768) return;  // no table: the pixel is kept
    for (int i = 0; i < 3; ++i)
        pixel[i] = Clamp255(pixel[i] + m_offsets[static_cast<std::size_t>(KivRand())]);
}

KIV_ARTISTIC_ROW_PATH(CKivPixelAddRandomNoise)

}  // namespace KivImageTransform
