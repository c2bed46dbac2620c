// Level counts per channel and of luminance.
#include <cstring>

#include "KivImageTransform/FiltersStatistics.h"
#include "filters/NeighbourCopies.h"

namespace KivImageTransform {

CKivHistogram::CKivHistogram() {
    std::memset(m_lum, 0, sizeof m_lum);
    std::memset(m_red, 0, sizeof m_red);
    std::memset(m_green, 0, sizeof m_green);
    std::memset(m_blue, 0, sizeof m_blue);
}

CKivHistogram::CKivHistogram(const CKivObjImage& image) : CKivHistogram() { Build(image); }

// Starts from a fresh object so that building twice does not add the counts of two images.
void CKivHistogram::Build(const CKivObjImage& image) {
    *this = CKivHistogram();
    if (!image.IsValidImage()) return;
    const int width = image.Width(), height = image.Height();
    m_count = static_cast<long long>(width) * height;
    const int bits = image.ColorBits();
    // Other depths leave all four tables at zero although m_count already holds the pixel count,
    // so a caller that needs shares has to sum a table, as AutoColorLevelChannel does.
    if (bits != 24 && bits != 32) return;
    const int step = bits / 8;
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = image.GetBits(y);
        for (int x = 0; x < width; ++x, p += step) {
            ++m_blue[p[0]];
            ++m_green[p[1]];
            ++m_red[p[2]];
            ++m_lum[filters::GreyLevel(p)];
        }
    }
}

// Any value that is not exactly one channel selects luminance. The pointer leads into this object
// and must not outlive it.
const int* CKivHistogram::GetTable(IMAGE_CHANNEL channel) const {
    switch (channel) {
        case CHANNEL_RED:
            return m_red;
        case CHANNEL_GREEN:
            return m_green;
        case CHANNEL_BLUE:
            return m_blue;
        default:
            return m_lum;
    }
}

}  // namespace KivImageTransform
