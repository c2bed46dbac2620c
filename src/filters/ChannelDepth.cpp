// Conversions to 16-bit 5-5-5 and to 8-bit grey levels, and greying in place.
#include "KivImageTransform/FiltersGeometry.h"
#include "filters/PixelSize.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

namespace {

// Luminance with weights 30, 59, 11 (red, green, blue) of a blue, green, red pixel.
inline unsigned char Luminance(const unsigned char* p) {
    return static_cast<unsigned char>((11 * p[0] + 30 * p[2] + 59 * p[1]) / 100);
}

}  // namespace

bool CKivPixelConvertTo16Bit::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() != 16;
}

void CKivPixelConvertTo16Bit::OnEnterProcess(CKivObjImage* image) {
    if (!image || !blocks::TakeOver(*image, m_backup)) return;  // the image stays as it is
    if (m_backup.ColorBits() <= 8) m_backup.ConvertTo24Bit();
    image->Create(m_backup.Width(), m_backup.Height(), 16, 0);
}

unsigned short CKivPixelConvertTo16Bit::Combine16Bit_555(const void* pixel) {
    const auto* p = static_cast<const unsigned char*>(pixel);
    return static_cast<unsigned short>(((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3));
}

void CKivPixelConvertTo16Bit::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    if (!m_backup.IsValidImage() || m_backup.ColorBits() < 24) return;
    const unsigned short word = Combine16Bit_555(m_backup.GetBits(x, y));
    pixel[0] = static_cast<unsigned char>(word);
    pixel[1] = static_cast<unsigned char>(word >> 8);
}

bool CKivPixelConvertTo8BitGray::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage();
}

void CKivPixelConvertTo8BitGray::OnEnterProcess(CKivObjImage* image) {
    if (!image || !blocks::TakeOver(*image, m_backup)) return;
    if (m_backup.ColorBits() <= 16) m_backup.ConvertTo24Bit();
    image->Create(m_backup.Width(), m_backup.Height(), 8, 0);
}

void CKivPixelConvertTo8BitGray::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    if (!m_backup.IsValidImage() || m_backup.ColorBits() < 24) return;
    pixel[0] = Luminance(m_backup.GetBits(x, y));
}

void CKivPixelGrayscale::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    pixel[0] = pixel[1] = pixel[2] = Luminance(pixel);
}

void CKivPixelGrayscale::ProcessRow(CKivObjImage* image, int, unsigned char* row, int width) {
    pixels::WithPixelSize(image->ColorBits() / 8, [&](auto n) {
        for (int x = 0; x < width; ++x, row += n()) row[0] = row[1] = row[2] = Luminance(row);
    });
}

const std::type_info& CKivPixelGrayscale::RowPathOwner() const { return typeid(CKivPixelGrayscale); }

void CKivPixelConvertTo16Bit::ProcessRow(CKivObjImage*, int y, unsigned char* row, int width) {
    if (!m_backup.IsValidImage() || m_backup.ColorBits() < 24) return;
    const unsigned char* src = m_backup.GetBits(y);
    pixels::WithPixelSize(m_backup.ColorBits() / 8, [&](auto n) {
        for (int x = 0; x < width; ++x, src += n(), row += 2) {
            const unsigned short word = Combine16Bit_555(src);
            row[0] = static_cast<unsigned char>(word);
            row[1] = static_cast<unsigned char>(word >> 8);
        }
    });
}

const std::type_info& CKivPixelConvertTo16Bit::RowPathOwner() const { return typeid(CKivPixelConvertTo16Bit); }

void CKivPixelConvertTo8BitGray::ProcessRow(CKivObjImage*, int y, unsigned char* row, int width) {
    if (!m_backup.IsValidImage() || m_backup.ColorBits() < 24) return;
    const unsigned char* src = m_backup.GetBits(y);
    pixels::WithPixelSize(m_backup.ColorBits() / 8, [&](auto n) {
        for (int x = 0; x < width; ++x, src += n()) row[x] = Luminance(src);
    });
}

const std::type_info& CKivPixelConvertTo8BitGray::RowPathOwner() const { return typeid(CKivPixelConvertTo8BitGray); }

}  // namespace KivImageTransform
