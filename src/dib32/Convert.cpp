// Conversions between 32-bit layers and other formats, and the plain creators.
#include <cstring>

#include "KivImageTransform/BitmapCreator.h"
#include "KivImageTransform/DIB32.h"
#include "KivImageTransform/Frames.h"
#include "dib32/Placement.h"

namespace KivImageTransform {

using namespace dib32;

namespace {

// Bit x of row y (from the top) of a 1-bit mask whose rows are `stride` bytes.
bool MaskBit(const Layer& mask, int x, int y) {
    if (y >= mask.height) return false;
    return (mask.Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

Layer MaskLayer(BITMAPINFOHEADER* mask, int width) {
    Layer m = MakeLayer(mask);
    m.stride = RowStride(width, 1);
    return m;
}

unsigned long MaskAt(const BITMAPINFOHEADER* h, int i) {
    std::uint32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(h) + 40 + 4 * i, 4);
    return v;
}

}  // namespace

BITMAPINFOHEADER* CDIB32::Convert32To24BitsBitmap(BITMAPINFOHEADER* dib) {
    if (!dib) return nullptr;
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(dib->biWidth, dib->biHeight, 24, 0);
    if (!out) return nullptr;
    Layer s = MakeLayer(dib);
    s.bits = reinterpret_cast<unsigned char*>(dib) + 40;
    const Layer d = MakeLayer(out);
    for (int y = 0; y < d.height; ++y) {
        const unsigned char* sp = s.Row(y);
        unsigned char* dp = d.Row(y);
        for (int x = 0; x < d.width; ++x) std::memcpy(dp + 3 * x, sp + 4 * x, 3);
    }
    return out;
}

BITMAPINFOHEADER* CDIB32::ConvertBitField16BitsDIBTo32BitsDIB(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* mask) {
    if (!dib) return nullptr;
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(dib->biWidth, dib->biHeight, 32, 0);
    if (!out) return nullptr;
    const unsigned long rm = MaskAt(dib, 0), gm = MaskAt(dib, 1), bm = MaskAt(dib, 2);
    int shift = 0, r = 0, g = 0, b = 0;
    if (rm) CalcuMaskShift(rm, &shift, &r);
    if (gm) CalcuMaskShift(gm, &shift, &g);
    if (bm) CalcuMaskShift(bm, &shift, &b);
    const Layer s = MakeLayer(dib), d = MakeLayer(out);
    const Layer m = mask ? MaskLayer(mask, dib->biWidth) : Layer{};
    for (int y = 0; y < d.height; ++y) {
        const unsigned char* sp = s.Row(y);
        unsigned char* dp = d.Row(y);
        for (int x = 0; x < d.width; ++x, dp += 4) {
            const unsigned long v = sp[2 * x] | (sp[2 * x + 1] << 8);
            dp[0] = static_cast<unsigned char>(((v & bm) << (8 - b)) & 0xFF);
            dp[1] = static_cast<unsigned char>((((v & gm) >> b) << (8 - g)) & 0xFF);
            dp[2] = static_cast<unsigned char>((((v & rm) >> (g + b)) << (8 - r)) & 0xFF);
            dp[3] = mask && MaskBit(m, x, y) ? 0 : 255;
        }
    }
    return out;
}

BITMAPINFOHEADER* CDIB32::ConvertTo32BitsDIB(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* mask, unsigned char alpha0,
                                             unsigned char alpha1) {
    if (!dib) return nullptr;
    if (dib->biBitCount == 16 && dib->biCompression == 3) return ConvertBitField16BitsDIBTo32BitsDIB(dib, mask);
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(dib->biWidth, dib->biHeight, 32, 0);
    if (!out) return nullptr;
    const Layer s = MakeLayer(dib), d = MakeLayer(out);
    const Layer m = mask ? MaskLayer(mask, dib->biWidth) : Layer{};
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<unsigned char*>(dib) + 40);
    for (int y = 0; y < d.height; ++y) {
        unsigned char* sp = s.Row(y);
        unsigned char* dp = d.Row(y);
        for (int x = 0; x < d.width; ++x, dp += 4) {
            GetPixelRGB(sp, x, dib->biBitCount, table, dp + 2, dp + 1, dp);
            dp[3] = mask && MaskBit(m, x, y) ? alpha1 : alpha0;
        }
    }
    return out;
}

BITMAPINFOHEADER* CDIB32::CreateBlank32BitsDIB(int width, int height) {
    return CBitmapCreator::CreateDibImage(width, height, 32, 0);
}

BITMAPINFOHEADER* CDIB32::CreateSimple32BitsDIB(int width, int height, unsigned long colour, unsigned char alpha) {
    BITMAPINFOHEADER* out = CreateBlank32BitsDIB(width, height);
    if (!out) return nullptr;
    const Layer d = MakeLayer(out);
    unsigned char* top = d.Row(0);
    const unsigned char px[4] = {GetBValue(colour), GetGValue(colour), GetRValue(colour), alpha};
    for (int x = 0; x < width; ++x) std::memcpy(top + 4 * x, px, 4);
    for (int y = 1; y < height; ++y) std::memcpy(d.Row(y), top, static_cast<std::size_t>(d.stride));
    return out;
}

void CDIB32::Make32BitsSimpleColorDIB(BITMAPINFOHEADER* dib, unsigned long colour) {
    const unsigned char px[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    ForEachOwnRow(MakeLayer(dib), [&](unsigned char* row, int) {
        for (int x = 0; x < dib->biWidth; ++x) std::memcpy(row + 4 * x, px, 3);
    });
}

BITMAPINFOHEADER* CDIB32::CreateIconMaskFromAlphaChannel(BITMAPINFOHEADER* dib) {
    if (!dib) return nullptr;
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(dib->biWidth, dib->biHeight, 1, 0);
    if (!out) return nullptr;
    const Layer s = MakeLayer(dib), d = MakeLayer(out);
    for (int y = 0; y < s.height; ++y) {
        const unsigned char* sp = s.Row(y);
        unsigned char* dp = d.Row(y);
        for (int x = 0; x < s.width; ++x)
            if (sp[4 * x + 3] == 0) dp[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
    return out;
}

}  // namespace KivImageTransform
