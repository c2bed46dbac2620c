// Per-channel offsets, the alpha stretch and black-and-white thresholding.
#include <algorithm>

#include "KivImageTransform/FiltersTone.h"
#include "common/ChannelTables.h"
#include "common/RowByPixels.h"

namespace KivImageTransform {

CKivPixelAdjustRGB::CKivPixelAdjustRGB(int red, int green, int blue)
    : m_nRed(red), m_nGreen(green), m_nBlue(blue) {
    m_rowOwner = &typeid(CKivPixelAdjustRGB);
    m_rowsAnyOrder = true;
    // The arguments come as red, green, blue but the tables follow the byte order of a pixel, so
    // they are reordered here. The sum is taken in 64 bits because an offset near the int limits
    // would overflow; level 200 with offset 100 is held at 255.
    const int offsets[3] = {blue, green, red};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            m_table[c][i] =
                static_cast<unsigned char>(std::clamp(i + static_cast<long long>(offsets[c]), 0LL, 255LL));
        }
    }
}

void CKivPixelAdjustRGB::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    for (int c = 0; c < 3; ++c) pixel[c] = m_table[c][pixel[c]];
}

// Uses the same tables as ProcessPixel, so both paths have to keep the same channel order.
void CKivPixelAdjustRGB::ProcessRow(CKivObjImage* image, int, unsigned char* row, int width) {
    KivCommon::ChannelTables tables;
    for (int c = 0; c < 3; ++c) tables.table[c] = m_table[c];
    KivCommon::MapChannels(tables, row, width, image->ColorBits() / 8);
}

CKivPixelAdjustRange::CKivPixelAdjustRange(int percent) : m_nPercent(percent) {
    m_rowOwner = &typeid(CKivPixelAdjustRange);
    m_rowsAnyOrder = true;
}

bool CKivPixelAdjustRange::ValidateColorBits(const CKivObjImage* image) {
    // Only 1 to 99 percent is accepted: 0 would be a zero divisor, and 100 would map each alpha to
    // itself.
    return image && image->IsValidImage() && image->ColorBits() == 32 && m_nPercent > 0 && m_nPercent < 100;
}

void CKivPixelAdjustRange::OnEnterProcess(CKivObjImage*) {
    if (m_nPercent <= 0) return;  // refused by ValidateColorBits; never divide by it
    // Alpha reaches 255 at the given percentage of the range. At 50 percent, alpha 100 becomes
    // 200, and 128 gives 256, which is cut to 255.
    for (int a = 0; a < 256; ++a) m_table[a] = std::min(100 * a / m_nPercent, 255);
}

void CKivPixelAdjustRange::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    pixel[3] = static_cast<unsigned char>(m_table[pixel[3]]);
}

CKivPixelThreshold::CKivPixelThreshold(int level) : m_nLevel(std::clamp(level, 0, 255)) {
    m_rowOwner = &typeid(CKivPixelThreshold);
    m_rowsAnyOrder = true;
}

void CKivPixelThreshold::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    const int luminance = (59 * pixel[1] + 30 * pixel[2] + 11 * pixel[0]) / 100;
    // A luminance equal to the level turns black, so level 255 blackens the whole image. Alpha is
    // left alone.
    const unsigned char v = m_nLevel < luminance ? 255 : 0;
    pixel[0] = pixel[1] = pixel[2] = v;
}

void CKivPixelAdjustRange::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    KivCommon::RowByPixels(*this, image, y, row, width);
}

void CKivPixelThreshold::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    KivCommon::RowByPixels(*this, image, y, row, width);
}

}  // namespace KivImageTransform
