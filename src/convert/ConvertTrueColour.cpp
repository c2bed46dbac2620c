// CBitmapConverter: conversions to and between the true-colour depths.
#include <cstring>

#include "KivImageTransform/BitmapConverter.h"
#include "convert/ConvertSupport.h"

namespace KivImageTransform {

using convert::Source;

namespace {

// Keeps the top five bits of each channel and leaves bit 15 clear. Blue 255, green 128 and red 8
// become 31, 16 and 1, packed as 0x061F.
inline unsigned Pack555(unsigned blue, unsigned green, unsigned red) {
    return (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3);
}

// Writing byte by byte fixes the stored order as low byte first whatever the host, so 0x061F is
// stored as 1F 06, and `p` needs no alignment.
inline void Put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// A palette image through a table of one output pixel per index: `Bytes` bytes each,
// little-endian from `value(entry)`.
template <int Bytes, class Value>
BITMAPINFOHEADER* FromPalette(const BITMAPINFOHEADER* dib, int bits, CKivCommonProgress* progress,
                              Value&& value) {
    Source s;
    // Open limits the source to the one depth that the index reading below assumes. IndicesFit
    // then ensures that each pixel names a real table entry, so the zeroed remainder of `lut`
    // never reaches the result.
    if (!convert::Open(dib, convert::DepthSet({bits}), s) || !convert::IndicesFit(s)) return nullptr;
    unsigned char lut[256][4] = {};
    for (int i = 0; i < s.entries && i < 256; ++i) {
        const unsigned v = value(s.table[i]);
        for (int k = 0; k < Bytes; ++k) lut[i][k] = static_cast<unsigned char>(v >> (8 * k));
    }
    // Rows may run on several threads at once. They share `lut` and `s` for reading only, while
    // the index buffer and both row pointers belong to each call.
    return convert::EachRow(s, convert::NewResult(s, 8 * Bytes, 0), progress,
                            [&](const unsigned char* from, unsigned char* to, int) {
                                unsigned char indices[256];
                                for (int x = 0; x < s.width; x += 256) {
                                    const int n = s.width - x < 256 ? s.width - x : 256;
                                    // Blocks of 256 pixels start on a whole byte at each palette
                                    // depth: x = 256 is byte 32 at 1 bit, 128 at 4 bits and 256 at
                                    // 8 bits. A block size that is not a multiple of 8 would break
                                    // this division at 1 bit. `to` is not recomputed, because it
                                    // runs on from one block to the next.
                                    convert::ReadIndices(from + (std::int64_t{x} * bits) / 8, n, bits,
                                                         indices);
                                    for (int k = 0; k < n; ++k, to += Bytes)
                                        std::memcpy(to, lut[indices[k]], Bytes);
                                }
                            });
}

// Colours are packed once per table entry rather than once per pixel, and the entry's reserved
// byte is dropped.
BITMAPINFOHEADER* PaletteTo16(const BITMAPINFOHEADER* dib, int bits, CKivCommonProgress* progress) {
    return FromPalette<2>(dib, bits, progress,
                          [](const RGBQUAD& c) { return Pack555(c.rgbBlue, c.rgbGreen, c.rgbRed); });
}

// Blue sits in the lowest byte because FromPalette writes the value low byte first, which gives
// the blue, green, red order of a 24-bit pixel.
BITMAPINFOHEADER* PaletteTo24(const BITMAPINFOHEADER* dib, int bits, CKivCommonProgress* progress) {
    return FromPalette<3>(dib, bits, progress, [](const RGBQUAD& c) {
        return unsigned{c.rgbBlue} | unsigned{c.rgbGreen} << 8 | unsigned{c.rgbRed} << 16;
    });
}

// A 24- or 32-bit source, pixel by pixel: pixel(sourcePixel, resultPixel).
template <class Pixel>
BITMAPINFOHEADER* FromTrueColour(const BITMAPINFOHEADER* dib, int bits, int outBits,
                                 CKivCommonProgress* progress, Pixel&& pixel) {
    Source s;
    if (!convert::Open(dib, convert::DepthSet({bits}), s)) return nullptr;
    // The steps cover pixels only. Padding at the end of a row is neither read nor written, since
    // EachRow finds the start of each row from its stride.
    const int step = bits / 8, outStep = outBits / 8;
    return convert::EachRow(s, convert::NewResult(s, outBits, 0), progress,
                            [&](const unsigned char* from, unsigned char* to, int) {
                                for (int x = 0; x < s.width; ++x, from += step, to += outStep)
                                    pixel(from, to);
                            });
}

// Serves 24 and 32 bits alike, because blue, green and red are the first three bytes in both; a
// fourth byte is skipped.
BITMAPINFOHEADER* TrueTo16(const BITMAPINFOHEADER* dib, int bits, CKivCommonProgress* progress) {
    return FromTrueColour(dib, bits, 16, progress, [](const unsigned char* p, unsigned char* q) {
        Put16(q, Pack555(p[0], p[1], p[2]));
    });
}

}  // namespace

// This and the five palette conversions after it take exactly the depth in their name; a bitmap of
// another depth fails in Open and gives null.
BITMAPINFOHEADER* CBitmapConverter::Convert1BitsTo16Bits(const BITMAPINFOHEADER* dib,
                                                         CKivCommonProgress* progress) {
    return PaletteTo16(dib, 1, progress);
}
BITMAPINFOHEADER* CBitmapConverter::Convert4BitsTo16Bits(const BITMAPINFOHEADER* dib,
                                                         CKivCommonProgress* progress) {
    return PaletteTo16(dib, 4, progress);
}
BITMAPINFOHEADER* CBitmapConverter::Convert8BitsTo16Bits(const BITMAPINFOHEADER* dib,
                                                         CKivCommonProgress* progress) {
    return PaletteTo16(dib, 8, progress);
}
BITMAPINFOHEADER* CBitmapConverter::Convert1BitsTo24Bits(const BITMAPINFOHEADER* dib,
                                                         CKivCommonProgress* progress) {
    return PaletteTo24(dib, 1, progress);
}
BITMAPINFOHEADER* CBitmapConverter::Convert4BitsTo24Bits(const BITMAPINFOHEADER* dib,
                                                         CKivCommonProgress* progress) {
    return PaletteTo24(dib, 4, progress);
}
BITMAPINFOHEADER* CBitmapConverter::Convert8BitsTo24Bits(const BITMAPINFOHEADER* dib,
                                                         CKivCommonProgress* progress) {
    return PaletteTo24(dib, 8, progress);
}

BITMAPINFOHEADER* CBitmapConverter::Convert16BitsTo24Bits(const BITMAPINFOHEADER* dib,
                                                          CKivCommonProgress* progress) {
    Source s;
    if (!convert::Open(dib, convert::DepthSet({16}), s)) return nullptr;
    // 5-5-5 unless the bit fields say 5-6-5; the low bits of each byte stay 0.
    const int greenShift = s.rgb565 ? 3 : 2, greenMask = s.rgb565 ? 0xFC : 0xF8, redShift = s.rgb565 ? 8 : 7;
    return convert::EachRow(s, convert::NewResult(s, 24, 0), progress,
                            [&](const unsigned char* from, unsigned char* to, int) {
                                for (int x = 0; x < s.width; ++x, from += 2, to += 3) {
                                    const unsigned v = from[0] | unsigned{from[1]} << 8;
                                    to[0] = static_cast<unsigned char>((v << 3) & 0xF8);
                                    to[1] = static_cast<unsigned char>((v >> greenShift) & greenMask);
                                    // Full red in 5-5-5 is 0x7C00, and shifted by 7 it gives 0xF8.
                                    // White therefore comes out as 248 per channel rather than
                                    // 255, yet packing a 5-5-5 pixel again with Pack555 restores
                                    // the same 15 bits.
                                    to[2] = static_cast<unsigned char>((v >> redShift) & 0xF8);
                                }
                            });
}

// The result is 5-5-5, the layout the 16-bit reader assumes when there are no bit fields. The low
// three bits of each channel are cut off without rounding or dithering.
BITMAPINFOHEADER* CBitmapConverter::Convert24BitsTo16Bits(const BITMAPINFOHEADER* dib,
                                                          CKivCommonProgress* progress) {
    return TrueTo16(dib, 24, progress);
}

BITMAPINFOHEADER* CBitmapConverter::Convert32BitsTo16Bits(const BITMAPINFOHEADER* dib,
                                                          CKivCommonProgress* progress) {
    return TrueTo16(dib, 32, progress);
}

// The fourth byte is discarded without blending, so a pixel's colour is the same whatever its
// alpha.
BITMAPINFOHEADER* CBitmapConverter::Convert32BitsTo24Bits(const BITMAPINFOHEADER* dib,
                                                          CKivCommonProgress* progress) {
    return FromTrueColour(dib, 32, 24, progress, [](const unsigned char* p, unsigned char* q) {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
    });
}

BITMAPINFOHEADER* CBitmapConverter::Convert24BitsTo32Bits(const BITMAPINFOHEADER* dib, int flip,
                                                          CKivCommonProgress* progress) {
    Source s;
    if (!convert::Open(dib, convert::DepthSet({24}), s)) return nullptr;
    // With `flip`, the source row is worked out from y alone, so bands can still run in any order.
    // In a picture 3 rows high, result row 0 takes source row 2, row 1 stays in place and row 2
    // takes row 0, which turns the picture upside down.
    return convert::EachRow(s, convert::NewResult(s, 32, 0), progress,
                            [&](const unsigned char* from, unsigned char* to, int y) {
                                // Flipped: the source rows in stored order, bottom row first.
                                if (flip) from = s.Row(s.height - 1 - y);
                                for (int x = 0; x < s.width; ++x, from += 3, to += 4) {
                                    to[0] = from[0];
                                    to[1] = from[1];
                                    to[2] = from[2];
                                }
                            });
}

}  // namespace KivImageTransform
