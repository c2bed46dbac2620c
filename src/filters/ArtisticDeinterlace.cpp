// Deinterlacing: the rows of one field are rebuilt from the rows around them.
#include "ArtisticRows.h"
#include "KivImageTransform/FiltersArtistic.h"

namespace KivImageTransform {

CPixelDeinterlace::CPixelDeinterlace(SCAN_FIELDS field) : m_field(field) {
    m_rowOwner = &typeid(CPixelDeinterlace);
    m_rowsAnyOrder = true;
}

bool CPixelDeinterlace::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() == 32;
}

void CPixelDeinterlace::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    // The neighbouring rows belong to the other field, which is never written, so
    // they can be read from the image itself.
    if (y <= 0 || y >= image->Height() - 1 || (y & 1) != (m_field & 1)) return;
    const unsigned char* a = image->GetBits(x, y - 1);
    const unsigned char* b = image->GetBits(x, y + 1);
    const int s = a[3] + b[3];
    pixel[3] = static_cast<unsigned char>(s / 2);
    if (s < 2) return;
    for (int i = 0; i < 3; ++i) pixel[i] = static_cast<unsigned char>((b[i] * b[3] + a[i] * a[3]) / s);
}

KIV_ARTISTIC_ROW_PATH(CPixelDeinterlace)

}  // namespace KivImageTransform
