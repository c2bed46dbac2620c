// Conversions to 16-bit 5-5-5 and to 8-bit grey levels, and greying in place.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KivImageTransform/FiltersGeometry.h"
#include "filters/PixelSize.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

namespace {

// Luminance with weights 30, 59, 11 (red, green, blue) of a blue, green, red pixel.
inline unsigned char Luminance(const unsigned char* p) {
    return static_cast<unsigned char>((11 * p[0] + 30 * p[2] + 59 * p[1]) / 100);
}

// Keeps the image as it is in `backup` and re-creates it zero-filled at `bits` per pixel;
// a backup of `widenUpTo` bits or fewer is turned 24-bit for reading. False, with the
// image as it was, when the memory for either is not there.
bool RecreateAtDepth(CKivObjImage& image, CKivObjImage& backup, int bits, int widenUpTo) {
    if (!blocks::TakeOver(image, backup)) return false;
    if (!image.Create(backup.Width(), backup.Height(), bits, 0)) {
        blocks::GiveBack(image, backup);
        return false;
    }
    if (backup.ColorBits() > widenUpTo) return true;
    backup.ConvertTo24Bit();
    if (backup.ColorBits() == 24) return true;
    image.Destroy();  // the widened copy could not be made
    blocks::GiveBack(image, backup);
    return false;
}

#if defined(__SSE2__)
// The weighted sums 11 b + 59 g + 30 r of four 32-bit pixels, one per 32-bit lane.
inline __m128i WeightedSums(__m128i pixels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_setr_epi16(11, 59, 30, 0, 11, 59, 30, 0);
    // Per pixel two lanes: 11 b + 59 g and 30 r (at most 17850, so packing keeps them).
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), weights);
    return _mm_madd_epi16(_mm_packs_epi32(lo, hi), _mm_set1_epi16(1));
}

// Greys eight 32-bit pixels in place, alpha kept. The sums are below 2^15, where
// (n * 41944) >> 22 is exactly n / 100.
inline void GreyEight(unsigned char* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i sums = _mm_packs_epi32(WeightedSums(a), WeightedSums(b));
    const __m128i level = _mm_srli_epi16(_mm_mulhi_epu16(sums, _mm_set1_epi16(static_cast<short>(41944))), 6);
    // level * 257 beside level gives the 32-bit lanes level, level, level, 0.
    const __m128i doubled = _mm_mullo_epi16(level, _mm_set1_epi16(257));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_or_si128(_mm_and_si128(a, alpha), _mm_unpacklo_epi16(doubled, level)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16),
                     _mm_or_si128(_mm_and_si128(b, alpha), _mm_unpackhi_epi16(doubled, level)));
}
#endif

// Greys `width` pixels of N bytes in place.
template <int N>
void GreyRow(unsigned char* row, int width) {
    int x = 0;
#if defined(__SSE2__)
    if constexpr (N == 4) {
        for (; x + 8 <= width; x += 8, row += 32) GreyEight(row);
    }
#endif
    for (; x < width; ++x, row += N) row[0] = row[1] = row[2] = Luminance(row);
}

}  // namespace

bool CKivPixelConvertTo16Bit::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() != 16;
}

void CKivPixelConvertTo16Bit::OnEnterProcess(CKivObjImage* image) {
    if (image) m_bEnterFailed = !RecreateAtDepth(*image, m_backup, 16, 8);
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
    if (image) m_bEnterFailed = !RecreateAtDepth(*image, m_backup, 8, 16);
}

void CKivPixelConvertTo8BitGray::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    if (!m_backup.IsValidImage() || m_backup.ColorBits() < 24) return;
    pixel[0] = Luminance(m_backup.GetBits(x, y));
}

void CKivPixelGrayscale::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    pixel[0] = pixel[1] = pixel[2] = Luminance(pixel);
}

void CKivPixelGrayscale::ProcessRow(CKivObjImage* image, int, unsigned char* row, int width) {
    pixels::WithPixelSize(image->ColorBits() / 8, [&](auto n) { GreyRow<n()>(row, width); });
}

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

void CKivPixelConvertTo8BitGray::ProcessRow(CKivObjImage*, int y, unsigned char* row, int width) {
    if (!m_backup.IsValidImage() || m_backup.ColorBits() < 24) return;
    const unsigned char* src = m_backup.GetBits(y);
    pixels::WithPixelSize(m_backup.ColorBits() / 8, [&](auto n) {
        for (int x = 0; x < width; ++x, src += n()) row[x] = Luminance(src);
    });
}

}  // namespace KivImageTransform
