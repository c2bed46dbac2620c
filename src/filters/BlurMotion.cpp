// Horizontal motion blur: a window of L pixels slides along each row in the
// direction of travel; beyond the far edge the edge pixel is repeated.
#include <algorithm>
#include <cstring>

#include "KivImageTransform/FiltersBlur.h"
#include "filters/BlurSupport.h"
#include "filters/RowBands.h"

namespace KivImageTransform {

CPixelBlurMotion::CPixelBlurMotion(int length, DIRECT_SYS direction)
    : m_direction(direction), m_length(length) {}

void CPixelBlurMotion::OnEnterProcess(CKivObjImage*) {}

int CPixelBlurMotion::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!image || !image->IsValidImage()) return 0;
    const int width = image->Width(), height = image->Height(), bpp = image->ColorBits() / 8;
    if (width < 5) return 0;
    m_length = std::max(std::min(m_length, width - 2), 2);
    const int length = m_length;
    const int channels = bpp == 4 ? 4 : 3;
    // Directions other than right to left travel left to right.
    const bool leftward = m_direction == DIRECT_TO_LEFT;
    const int start = leftward ? width - 1 : 0, step = leftward ? -1 : 1;
    auto line = [&](int y, int) {
        unsigned char* row = image->GetBits(y);
        auto at = [&](int x) { return row + static_cast<std::size_t>(x) * bpp; };
        unsigned char farEdge[4];
        std::memcpy(farEdge, at(leftward ? 0 : width - 1), bpp);
        // 64-bit: a window of more than 2^31 / 255 pixels overflows an int.
        long long sums[4] = {0, 0, 0, 0};
        for (int i = 0; i < length; ++i) {
            for (int c = 0; c < channels; ++c) sums[c] += at(start + i * step)[c];
        }
        for (int e = 0; e <= width - 3; ++e) {
            const int x = start + e * step;
            unsigned char out[4];
            for (int c = 0; c < channels; ++c) out[c] = static_cast<unsigned char>(sums[c] / length);
            const unsigned char* entering = e < width - length ? at(x + length * step) : farEdge;
            for (int c = 0; c < channels; ++c) sums[c] += entering[c] - at(x)[c];
            std::memcpy(at(x), out, channels);
        }
    };
    return filters::RunRows(height, width, line, progress);
}

}  // namespace KivImageTransform
