// Frames enlarged by margins with their transparency flattened into a colour.
#include <climits>

#include "frames/FrameLayout.h"

namespace KivImageTransform {

using namespace frames;

namespace {

// The depth and colour table of the flattened frame and the stored value of the fill.
struct FlatFormat {
    int bits = 0;
    int entries = 0;  // colour-table entries of the result
    RGBQUAD table[257] = {};
    std::uint32_t fill = 0;     // fill index, or fill pixel value above 8 bits
    bool throughTable = false;  // 8-bit source written as 24-bit colours
};

FlatFormat FormatFor(const Picture& p, unsigned long fill) {
    const unsigned char red = static_cast<unsigned char>(fill), green = static_cast<unsigned char>(fill >> 8),
                        blue = static_cast<unsigned char>(fill >> 16);
    FlatFormat f;
    f.bits = p.bitCount;
    if (p.bitCount > 8) {
        f.fill = p.bitCount == 16 ? ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3)
                                  : blue | (green << 8) | (std::uint32_t{red} << 16);
        return f;
    }
    f.entries = p.entries;
    std::memcpy(f.table, p.table, 4 * static_cast<std::size_t>(p.entries));
    for (int i = 0; i < p.entries; ++i) {
        const RGBQUAD& e = p.table[i];
        if (e.rgbRed == red && e.rgbGreen == green && e.rgbBlue == blue) {
            f.fill = static_cast<std::uint32_t>(i);
            return f;
        }
    }
    if (p.entries >= (1 << p.bitCount)) {
        if (p.bitCount == 8) {
            f.bits = 24;
            f.entries = 0;
            f.throughTable = true;
            f.fill = blue | (green << 8) | (std::uint32_t{red} << 16);
            return f;
        }
        f.bits = p.bitCount == 1 ? 4 : 8;
    }
    f.table[f.entries] = RGBQUAD{blue, green, red, 0};
    f.fill = static_cast<std::uint32_t>(f.entries++);
    return f;
}

// Source pixels [sx, sx + count) written at column dx of the result row.
void CopyFlat(const Picture& p, const FlatFormat& f, const unsigned char* src, int sx, unsigned char* dst,
              int dx, int count) {
    if (f.throughTable) {
        for (int i = 0; i < count; ++i) std::memcpy(dst + 3 * std::size_t(dx + i), p.Bgr(src[sx + i]), 3);
    } else if (f.bits <= 8 && f.bits != p.bitCount) {
        for (int i = 0; i < count; ++i)
            PutPixelValue(dst, dx + i, f.bits, PixelValue(src, sx + i, p.bitCount));
    } else if (f.bits == 16) {
        for (int i = 0; i < count; ++i) PutPixelValue(dst, dx + i, 16, PixelValue(src, sx + i, 16) & 0x7FFF);
    } else if (f.bits == 32) {
        for (int i = 0; i < count; ++i)
            PutPixelValue(dst, dx + i, 32, PixelValue(src, sx + i, 32) & 0xFFFFFF);
    } else {
        CopyPixels(src, sx, dst, dx, count, f.bits);
    }
}

}  // namespace

BITMAPINFOHEADER* InflateDib(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, unsigned long fill, int left,
                             int top, int right, int bottom) {
    Picture p;
    MaskRows m;
    if (!OpenPicture(image, p) || !OpenMask(mask, p.width, p.height, m)) return nullptr;
    const std::int64_t nw = std::int64_t{p.width} + left + right, nh = std::int64_t{p.height} + top + bottom;
    if (nw <= 0 || nh <= 0 || nw > INT_MAX || nh > INT_MAX) return nullptr;
    const int width = static_cast<int>(nw), height = static_cast<int>(nh);
    const FlatFormat f = FormatFor(p, fill);
    BITMAPINFOHEADER* result = CBitmapCreator::CreateDibImage(width, height, f.bits, f.entries);
    if (!result) return nullptr;
    std::memcpy(dib::Bytes(result) + 40, f.table, 4 * static_cast<std::size_t>(f.entries));
    const Rows dst = RowsOf(result);
    // Result columns [from, to) show source columns [from - left, to - left).
    const int from = static_cast<int>(std::max<std::int64_t>(left, 0));
    const int to = static_cast<int>(std::min<std::int64_t>(nw, std::int64_t{left} + p.width));
    for (int y = 0; y < height; ++y) {
        unsigned char* row = dst.Row(y);
        const std::int64_t sy = std::int64_t{y} - top;
        if (sy < 0 || sy >= p.height || from >= to) {
            FillPixels(row, 0, width, f.bits, f.fill);
            continue;
        }
        const int srcY = static_cast<int>(sy);
        FillPixels(row, 0, from, f.bits, f.fill);
        CopyFlat(p, f, p.Row(srcY), from - left, row, from, to - from);
        FillPixels(row, to, width, f.bits, f.fill);
        ForEachMaskRun(m.RowOrNull(srcY), from - left, to - left, [&](int start, int end, bool transparent) {
            if (transparent) FillPixels(row, start + left, end + left, f.bits, f.fill);
        });
    }
    return result;
}

}  // namespace KivImageTransform
