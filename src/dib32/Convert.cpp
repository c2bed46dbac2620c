// Conversions between 32-bit layers and other formats, and the plain creators.
#include <cstring>

#include "KivImageTransform/BitmapCreator.h"
#include "KivImageTransform/DIB32.h"
#include "KivImageTransform/Frames.h"
#include "dib32/Placement.h"

namespace KivImageTransform {

using namespace dib32;

namespace {

// Reads the i-th 32-bit word after the 40-byte header, where a bit-field bitmap keeps its red,
// green and blue masks in that order. memcpy avoids any alignment demand.
unsigned long MaskAt(const BITMAPINFOHEADER* h, int i) {
    std::uint32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(h) + 40 + 4 * i, 4);
    return v;
}

}  // namespace

BITMAPINFOHEADER* CDIB32::Convert32To24BitsBitmap(BITMAPINFOHEADER* dib) {
    Layer s = MakeLayer(dib, k32Bits);
    if (s.Empty()) return nullptr;
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(s.width, s.height, 24, 0);
    if (!out) return nullptr;
    // Replaces the pixel start set by MakeLayer: rows are read from byte 40, straight after the
    // header, while size and stride stay as they were.
    s.bits = reinterpret_cast<unsigned char*>(dib) + 40;
    const Layer d = MakeLayer(out, Format{Depth(24)});
    for (int y = 0; y < d.height; ++y) {
        const unsigned char* sp = s.Row(y);
        unsigned char* dp = d.Row(y);
        // Both formats store blue, green, red in that order, so copying three of the four bytes
        // drops just the alpha.
        for (int x = 0; x < d.width; ++x) std::memcpy(dp + 3 * x, sp + 4 * x, 3);
    }
    return out;
}

BITMAPINFOHEADER* CDIB32::ConvertBitField16BitsDIBTo32BitsDIB(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* mask) {
    const Layer s = MakeLayer(dib, kBitField16);
    if (s.Empty()) return nullptr;
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(s.width, s.height, 32, 0);
    if (!out) return nullptr;
    const unsigned long rm = MaskAt(dib, 0), gm = MaskAt(dib, 1), bm = MaskAt(dib, 2);
    // The shifts below use r, g and b as the bit widths of the channels. A zero mask leaves its
    // width at 0, and its channel comes out as 0.
    int shift = 0, r = 0, g = 0, b = 0;
    if (rm) CalcuMaskShift(rm, &shift, &r);
    if (gm) CalcuMaskShift(gm, &shift, &g);
    if (bm) CalcuMaskShift(bm, &shift, &b);
    const Layer d = MakeLayer(out, k32Bits), m = MakeRowMask(mask, s.width);
    for (int y = 0; y < d.height; ++y) {
        const unsigned char* sp = s.Row(y);
        unsigned char* dp = d.Row(y);
        for (int x = 0; x < d.width; ++x, dp += 4) {
            const unsigned long v = sp[2 * x] | (sp[2 * x + 1] << 8);
            // Assumes blue in the lowest bits, then green, then red. Each channel is moved to the
            // top of its byte without filling the low bits: with widths 5, 6 and 5, the value
            // 0xFFFF gives blue 248, green 252 and red 248.
            dp[0] = static_cast<unsigned char>(((v & bm) << (8 - b)) & 0xFF);
            dp[1] = static_cast<unsigned char>((((v & gm) >> b) << (8 - g)) & 0xFF);
            dp[2] = static_cast<unsigned char>((((v & rm) >> (g + b)) << (8 - r)) & 0xFF);
            dp[3] = MaskBitSet(m, x, y) ? 0 : 255;
        }
    }
    return out;
}

BITMAPINFOHEADER* CDIB32::ConvertTo32BitsDIB(BITMAPINFOHEADER* dib, BITMAPINFOHEADER* mask,
                                             unsigned char alpha0, unsigned char alpha1) {
    const Layer s = MakeLayer(dib, kAnyDepth);
    if (s.Empty()) return nullptr;
    // On this path alpha0 and alpha1 play no part: a set mask bit gives alpha 0 and a clear one
    // 255.
    if (dib->biBitCount == 16 && dib->biCompression == 3)
        return ConvertBitField16BitsDIBTo32BitsDIB(dib, mask);
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(s.width, s.height, 32, 0);
    if (!out) return nullptr;
    const Layer d = MakeLayer(out, k32Bits), m = MakeRowMask(mask, s.width);
    Palette table(dib);
    for (int y = 0; y < d.height; ++y) {
        unsigned char* sp = s.Row(y);
        unsigned char* dp = d.Row(y);
        for (int x = 0; x < d.width; ++x, dp += 4) {
            // The destinations are passed as red, green, blue, which sit at bytes 2, 1 and 0 of
            // the output pixel.
            GetPixelRGB(sp, x, dib->biBitCount, table.entries, dp + 2, dp + 1, dp);
            dp[3] = MaskBitSet(m, x, y) ? alpha1 : alpha0;
        }
    }
    return out;
}

BITMAPINFOHEADER* CDIB32::CreateBlank32BitsDIB(int width, int height) {
    return CBitmapCreator::CreateDibImage(width, height, 32, 0);
}

BITMAPINFOHEADER* CDIB32::CreateSimple32BitsDIB(int width, int height, unsigned long colour,
                                                unsigned char alpha) {
    BITMAPINFOHEADER* out = CreateBlank32BitsDIB(width, height);
    if (!out) return nullptr;
    const Layer d = MakeLayer(out, k32Bits);
    // Only the top row is built pixel by pixel; the other rows are copies of it, whole strides at
    // a time.
    unsigned char* top = d.Row(0);
    // colour has red in its low byte while pixels start with blue, so 0x0000FF becomes the bytes
    // 0, 0, 255, alpha.
    const unsigned char px[4] = {GetBValue(colour), GetGValue(colour), GetRValue(colour), alpha};
    for (int x = 0; x < d.width; ++x) std::memcpy(top + 4 * x, px, 4);
    for (int y = 1; y < d.height; ++y) std::memcpy(d.Row(y), top, static_cast<std::size_t>(d.stride));
    return out;
}

void CDIB32::Make32BitsSimpleColorDIB(BITMAPINFOHEADER* dib, unsigned long colour) {
    const unsigned char px[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    // Three bytes are written per pixel, so the existing alpha survives.
    ForEachOwnPixel(MakeLayer(dib, k32Bits), [&](unsigned char* p, int, int) { std::memcpy(p, px, 3); });
}

// Builds a 1-bit mask in which a set bit marks a pixel of alpha 0; partly transparent pixels stay
// clear.
BITMAPINFOHEADER* CDIB32::CreateIconMaskFromAlphaChannel(BITMAPINFOHEADER* dib) {
    const Layer s = MakeLayer(dib, k32Bits);
    if (s.Empty()) return nullptr;
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(s.width, s.height, 1, 0);
    if (!out) return nullptr;
    const Layer d = MakeLayer(out, k1Bit);
    for (int y = 0; y < s.height; ++y) {
        const unsigned char* sp = s.Row(y);
        unsigned char* dp = d.Row(y);
        // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in byte 1. Bits are only
        // ORed in, so the new bitmap has to start out zeroed.
        for (int x = 0; x < s.width; ++x)
            if (sp[4 * x + 3] == 0) dp[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
    return out;
}

}  // namespace KivImageTransform
