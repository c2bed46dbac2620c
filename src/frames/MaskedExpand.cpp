// Masked frames enlarged, flattened and split out of 32-bit pictures.
#include <climits>

#include "KivImageTransform/MaskedBitmapTransform.h"
#include "frames/FrameLayout.h"

namespace KivImageTransform {

using namespace frames;

int CMaskedBitmapTransform::ExpandDIB(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask,
                                      BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, int left,
                                      int top, int right, int bottom) {
    if (!outImage || !outMask) return 0;
    Picture p;
    MaskRows m;
    if (!OpenPicture(image, p) || !OpenMask(mask, p.width, p.height, m)) return 0;
    const std::int64_t nw = std::int64_t{p.width} + left + right, nh = std::int64_t{p.height} + top + bottom;
    if (nw <= 0 || nh <= 0 || nw > INT_MAX || nh > INT_MAX) return 0;
    const int width = static_cast<int>(nw), height = static_cast<int>(nh);
    BlockGuard result(NewLike(p, width, height));
    if (!result.get()) return 0;
    BlockGuard resultMask(NewMask(width, height));
    if (!resultMask.get()) return 0;
    const Rows dst = RowsOf(result.get()), dstMask = RowsOf(resultMask.get());
    // Result columns [from, to) show source columns [from - left, to - left).
    const int from = static_cast<int>(std::max<std::int64_t>(left, 0));
    const int to = static_cast<int>(std::min<std::int64_t>(nw, std::int64_t{left} + p.width));
    for (int y = 0; y < height; ++y) {
        unsigned char* maskRow = dstMask.Row(y);
        FillBits(maskRow, 0, width, true);
        const std::int64_t sy = std::int64_t{y} - top;
        if (sy < 0 || sy >= p.height || from >= to) continue;
        const int srcY = static_cast<int>(sy);
        unsigned char* row = dst.Row(y);
        ForEachMaskRun(m.RowOrNull(srcY), from - left, to - left, [&](int start, int end, bool transparent) {
            if (transparent) return;
            CopyPixels(p.Row(srcY), start, row, start + left, end - start, p.bitCount);
            FillBits(maskRow, start + left, end + left, false);
        });
    }
    *outImage = result.release();
    *outMask = resultMask.release();
    return 1;
}

BITMAPINFOHEADER* CMaskedBitmapTransform::OutputDIBStream(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask,
                                                          unsigned long fill) {
    if (!mask) return nullptr;
    return InflateDib(image, mask, fill, 0, 0, 0, 0);
}

int CMaskedBitmapTransform::Spilt32BitsDIBForGIF(BITMAPINFOHEADER* image, unsigned long background,
                                                 unsigned long transparent, BITMAPINFOHEADER** outImage,
                                                 BITMAPINFOHEADER** outMask) {
    if (!outImage || !outMask || !image || image->biSize < 40 || image->biBitCount != 32 ||
        (image->biCompression != 0 && image->biCompression != 3) || image->biWidth <= 0 ||
        image->biHeight == 0 || dib::BlockSize(image) == 0)
        return 0;
    const int width = image->biWidth;
    const bool topDown = image->biHeight < 0;
    const int height = static_cast<int>(dib::AbsHeight(image));
    const unsigned char* src = dib::Bytes(image) + KivCommon::PixelOffsetAfterHeaderAndMasks(image);
    const std::int64_t srcStride = 4 * std::int64_t{width};
    BlockGuard result(CBitmapCreator::CreateDibImage(width, height, 24, 0));
    if (!result.get()) return 0;
    BlockGuard mask;
    const Rows dst = RowsOf(result.get());
    const unsigned char back[3] = {static_cast<unsigned char>(background >> 16),
                                   static_cast<unsigned char>(background >> 8),
                                   static_cast<unsigned char>(background)};
    const unsigned char clear[3] = {static_cast<unsigned char>(transparent >> 16),
                                    static_cast<unsigned char>(transparent >> 8),
                                    static_cast<unsigned char>(transparent)};
    for (int y = 0; y < height; ++y) {
        const unsigned char* s = src + srcStride * (topDown ? y : height - 1 - y);
        unsigned char* d = dst.Row(y);
        for (int x = 0; x < width; ++x, s += 4, d += 3) {
            const unsigned a = s[3];
            if (a == 255) {
                std::memcpy(d, s, 3);
            } else if (a != 0) {
                for (int i = 0; i < 3; ++i)
                    d[i] = static_cast<unsigned char>(std::min(255u, (s[i] * a + back[i] * (255 - a)) / 255));
            } else {
                std::memcpy(d, clear, 3);
                if (!mask.get()) {
                    mask.reset(NewMask(width, height));
                    if (!mask.get()) return 0;
                }
                SetBit(RowsOf(mask.get()).Row(y), x);
            }
        }
    }
    *outImage = result.release();
    *outMask = mask.release();
    return 1;
}

}  // namespace KivImageTransform
