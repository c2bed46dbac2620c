// Emboss against the right-hand neighbour, and the alpha edge filter.
#include <algorithm>

#include "KivImageTransform/FiltersConvolve.h"

namespace KivImageTransform {

CKivPixelEmboss::CKivPixelEmboss(int depth) : m_depth(depth) {}

void CKivPixelEmboss::ProcessPixel(CKivObjImage* image, int x, int, unsigned char* pixel) {
    int v = 128;
    if (x < image->Width() - 1) {
        // The driver walks each row left to right, so the neighbour is still unprocessed.
        const unsigned char* q = pixel + image->ColorBits() / 8;
        const long long diff = (pixel[0] + pixel[1] + pixel[2]) - (q[0] + q[1] + q[2]);
        v = static_cast<int>(std::clamp<long long>(diff * m_depth / 3 + 128, 0, 255));
    }
    pixel[0] = pixel[1] = pixel[2] = static_cast<unsigned char>(v);
}

CKivPixelFindEdge::CKivPixelFindEdge(bool soft) : m_bSoft(soft) {}

bool CKivPixelFindEdge::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() == 32;
}

void CKivPixelFindEdge::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    pixel[3] = static_cast<unsigned char>(m_bSoft && pixel[3] < 24 ? pixel[3] * 10 : 255);
}

}  // namespace KivImageTransform
