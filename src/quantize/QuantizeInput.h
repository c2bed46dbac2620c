// What the quantizer and the dithering accept and how they read it: bottom-up,
// uncompressed (or bit-field) images of 1 ... 32 bits with a 40-byte header or more,
// 1-bit masks at least as large as the image (bit 1, most significant first, marks a
// skipped pixel), and colour tables that hold every index the unmasked pixels use.
#pragma once

#include <cstdint>

#include "KivImageTransform/ObjImage.h"
#include "common/DibLayout.h"

namespace KivImageTransform::quantize {

inline bool UsableImage(const CKivObjImage& image) {
    const BITMAPINFOHEADER* h = image.GetImageBits();
    return h && h->biSize >= 40 && h->biWidth > 0 && h->biHeight > 0 &&
           KivCommon::IsSupportedDepth(h->biBitCount) &&
           (h->biCompression == BI_RGB || h->biCompression == BI_BITFIELDS);
}

// An empty mask means none; otherwise 1 bit per pixel and covering the image.
inline bool UsableMask(const CKivObjImage& mask, const CKivObjImage& image) {
    if (!mask.GetImageBits()) return true;
    return UsableImage(mask) && mask.ColorBits() == 1 && mask.Width() >= image.Width() &&
           mask.Height() >= image.Height();
}

// Top-down row y of the mask, or null for no mask.
inline const unsigned char* MaskRow(const CKivObjImage& mask, int y) {
    return mask.GetImageBits() ? mask.GetBits(y) : nullptr;
}

inline bool Masked(const unsigned char* maskRow, int x) {
    return maskRow && ((maskRow[x >> 3] >> (7 - (x & 7))) & 1);
}

// Index of pixel x of a 1-, 4- or 8-bit row.
inline unsigned IndexAt(const unsigned char* row, int x, int bits) {
    if (bits == 8) return row[x];
    if (bits == 4) return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// For a palette image: every unmasked pixel's index lies inside the colour table.
inline bool IndicesInTable(const CKivObjImage& image, const CKivObjImage& mask) {
    const int bits = image.ColorBits();
    if (bits > 8) return true;
    const int entries = image.GetPaletteEntryCount();
    if (entries >= (1 << bits)) return true;
    if (entries <= 0) return false;
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* row = image.GetBits(y);
        const unsigned char* m = MaskRow(mask, y);
        for (int x = 0; x < image.Width(); ++x)
            if (!Masked(m, x) && IndexAt(row, x, bits) >= static_cast<unsigned>(entries)) return false;
    }
    return true;
}

// The image is readable, with its mask, by the members that decode pixels.
inline bool Readable(const CKivObjImage& image, const CKivObjImage& mask) {
    return UsableImage(image) && UsableMask(mask, image) && IndicesInTable(image, mask);
}

struct Rgb {
    unsigned char red, green, blue;
};

inline bool Is565(const CKivObjImage& image) {
    return image.GetImageBits()->biCompression == BI_BITFIELDS && image.GetBitField() == 0x07E0;
}

// 16-bit pixel v as red, green, blue with the low bits clear: 5-5-5, or 5-6-5 for an
// image whose green mask says so.
inline Rgb Split16(unsigned v, bool rgb565) {
    if (rgb565)
        return Rgb{static_cast<unsigned char>((v >> 8) & 0xF8), static_cast<unsigned char>((v >> 3) & 0xFC),
                   static_cast<unsigned char>((v & 0x1F) << 3)};
    return Rgb{static_cast<unsigned char>((v >> 7) & 0xF8), static_cast<unsigned char>((v >> 2) & 0xF8),
               static_cast<unsigned char>((v & 0x1F) << 3)};
}

// Calls fn(x, Rgb) for every unmasked pixel of top-down row y, left to right, with the
// colour the pixel stands for (table colour, split 16-bit value, or bytes 2, 1, 0).
template <class Fn>
void ForEachPixel(const CKivObjImage& image, const unsigned char* maskRow, int y, Fn&& fn) {
    const unsigned char* row = image.GetBits(y);
    const int width = image.Width();
    const int bits = image.ColorBits();
    if (bits <= 8) {
        const RGBQUAD* table = image.GetPalette();
        for (int x = 0; x < width; ++x) {
            if (Masked(maskRow, x)) continue;
            const RGBQUAD& c = table[IndexAt(row, x, bits)];
            fn(x, Rgb{c.rgbRed, c.rgbGreen, c.rgbBlue});
        }
    } else if (bits == 16) {
        const bool rgb565 = Is565(image);
        for (int x = 0; x < width; ++x)
            if (!Masked(maskRow, x)) fn(x, Split16(row[2 * x] | (unsigned{row[2 * x + 1]} << 8), rgb565));
    } else {
        const int step = bits / 8;
        for (int x = 0; x < width; ++x, row += step)
            if (!Masked(maskRow, x)) fn(x, Rgb{row[2], row[1], row[0]});
    }
}

}  // namespace KivImageTransform::quantize
