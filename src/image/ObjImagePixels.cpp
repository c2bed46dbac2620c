// CKivObjImage: pixel access.
#include <algorithm>

#include "KivImageTransform/ObjImage.h"
#include "image/DibLayout.h"

namespace KivImageTransform {

namespace {

unsigned short ReadWord(const unsigned char* p) { return static_cast<unsigned short>(p[0] | (p[1] << 8)); }

unsigned char ReadIndex(const unsigned char* row, int x, int bits) {
    switch (bits) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        case 8:
            return row[x];
        default:
            return 0;
    }
}

void WriteIndex(unsigned char* row, int x, int bits, unsigned char v) {
    switch (bits) {
        case 1: {
            const unsigned char bit = static_cast<unsigned char>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<unsigned char>((v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
            break;
        }
        case 4: {
            unsigned char& b = row[x >> 1];
            b = (x & 1) ? static_cast<unsigned char>((b & 0xF0) | (v & 0x0F))
                        : static_cast<unsigned char>((b & 0x0F) | ((v & 0x0F) << 4));
            break;
        }
        case 8:
            row[x] = v;
            break;
        default:
            break;
    }
}

// The long coordinates of the index and colour accessors, checked before they are
// narrowed to int so that a value beyond 32 bits is outside rather than wrapped.
bool InsideLong(const CKivObjImage& image, long x, long y) {
    return x >= 0 && y >= 0 && x < image.Width() && y < image.Height();
}

}  // namespace

// Each 5-bit field moves to the top of its byte and the low three bits stay 0, so full intensity
// becomes 248, not 255.
RGBQUAD CKivObjImage::__Split16Bit_555(unsigned short w) {
    return RGBQUAD{static_cast<BYTE>((w << 3) & 0xF8), static_cast<BYTE>((w >> 2) & 0xF8),
                   static_cast<BYTE>((w >> 7) & 0xF8), 0};
}

// Green has six bits here and reaches 252: 0x07E0 gives green 0xFC with blue and red 0.
RGBQUAD CKivObjImage::__Split16Bit_565(unsigned short w) {
    return RGBQUAD{static_cast<BYTE>((w << 3) & 0xF8), static_cast<BYTE>((w >> 3) & 0xFC),
                   static_cast<BYTE>((w >> 8) & 0xF8), 0};
}

unsigned long CKivObjImage::GetPixelData(int x, int y) const {
    if (!IsInside(x, y)) return 0;
    const int bits = ColorBits();
    const unsigned char* row = GetBits(y);
    switch (bits) {
        case 1:
        case 4:
        case 8:
            return ReadIndex(row, x, bits);
        case 16:
            return ReadWord(row + 2 * std::int64_t{x});
        case 24: {
            const unsigned char* p = row + 3 * std::int64_t{x};
            return (static_cast<unsigned long>(p[2]) << 16) | (p[1] << 8) | p[0];
        }
        case 32: {
            const unsigned char* p = row + 4 * std::int64_t{x};
            return (static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[2]) << 16) |
                   (p[1] << 8) | p[0];
        }
        default:
            return 0;
    }
}

void CKivObjImage::SetPixelData(int x, int y, unsigned long v) {
    if (!IsInside(x, y)) return;
    const int bits = ColorBits();
    unsigned char* row = GetBits(y);
    if (bits <= 8) {
        WriteIndex(row, x, bits, static_cast<unsigned char>(v));
        return;
    }
    unsigned char* p = row + static_cast<std::int64_t>(x) * (bits / 8);
    // Low byte first, matching how GetPixelData assembles its result, so a value read there can be
    // written back unchanged.
    for (int i = 0; i < bits / 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

unsigned char CKivObjImage::GetPixelIndex(long x, long y) {
    if (GetPaletteEntryCount() == 0 || !InsideLong(*this, x, y)) return 0;
    return ReadIndex(GetBits(static_cast<int>(y)), static_cast<int>(x), ColorBits());
}

// Checks neither position nor palette, so the caller must keep x and y inside the image. Crop does
// so by clamping its edges first.
unsigned char CKivObjImage::BlindGetPixelIndex(long x, long y) {
    return ReadIndex(GetBits(static_cast<int>(y)), static_cast<int>(x), ColorBits());
}

void CKivObjImage::SetPixelIndex(long x, long y, unsigned char i) {
    if (GetPaletteEntryCount() == 0 || !InsideLong(*this, x, y)) return;
    WriteIndex(GetBits(static_cast<int>(y)), static_cast<int>(x), ColorBits(), i);
}

// Unlike the blind getter, this keeps all checks of SetPixelIndex and does nothing while the image
// has no palette entries.
void CKivObjImage::BlindSetPixelIndex(long x, long y, unsigned char i) { SetPixelIndex(x, y, i); }

RGBQUAD CKivObjImage::GetPixelColor(long x, long y, bool) {
    if (!m_pImageBits) return RGBQUAD{0, 0, 0, 0};
    // A position outside takes the nearest edge pixel: at width 100, x = -5 reads column 0 and x =
    // 100 reads column 99. Clamping comes before the narrowing to int, so large values cannot
    // wrap.
    const int cx = static_cast<int>(std::clamp<long>(x, 0, Width() - 1));
    const int cy = static_cast<int>(std::clamp<long>(y, 0, Height() - 1));
    const int bits = ColorBits();
    const unsigned char* row = GetBits(cy);
    if (bits <= 8) {
        const unsigned char index = ReadIndex(row, cx, bits);
        // An index past a short colour table reads as black rather than past the table.
        if (index >= GetPaletteEntryCount()) return RGBQUAD{0, 0, 0, 0};
        RGBQUAD c = GetPalette()[index];
        // Cleared so that the fourth byte is 0 at every depth; the alpha of a 32-bit pixel is
        // likewise not returned.
        c.rgbReserved = 0;
        return c;
    }
    if (bits == 16) {
        const unsigned short w = ReadWord(row + 2 * std::int64_t{cx});
        return GetBitField() == 0x07E0 ? __Split16Bit_565(w) : __Split16Bit_555(w);
    }
    const unsigned char* p = row + static_cast<std::int64_t>(cx) * (bits / 8);
    return RGBQUAD{p[0], p[1], p[2], 0};
}

// Positions outside are ignored here, whereas GetPixelColor clamps them to the edge.
void CKivObjImage::SetPixelColor(long x, long y, RGBQUAD c, bool) {
    if (!InsideLong(*this, x, y)) return;
    const int bits = ColorBits();
    if (bits <= 8) {
        SetPixelIndex(x, y, GetNearestIndex(c));
        return;
    }
    unsigned char* row = GetBits(static_cast<int>(y));
    if (bits == 16) {
        // Three bytes would spill into the next pixel: encode the word instead.
        unsigned w;
        if (GetBitField() == 0x07E0) {
            // Low bits are cut off to fit 5, 6 and 5 bits: red 255, green 128, blue 0 become
            // 0xF800 + 0x0400 = 0xFC00.
            w = ((c.rgbRed >> 3) << 11) | ((c.rgbGreen >> 2) << 5) | (c.rgbBlue >> 3);
        } else {
            w = ((c.rgbRed >> 3) << 10) | ((c.rgbGreen >> 3) << 5) | (c.rgbBlue >> 3);
        }
        row[2 * x] = static_cast<unsigned char>(w);
        row[2 * x + 1] = static_cast<unsigned char>(w >> 8);
        return;
    }
    unsigned char* p = row + x * (bits / 8);
    // Only three bytes are written, so a 32-bit pixel keeps its alpha and c.rgbReserved is not
    // used.
    p[0] = c.rgbBlue;
    p[1] = c.rgbGreen;
    p[2] = c.rgbRed;
}

void CKivObjImage::SetPixelColor(long x, long y, unsigned long colorref) {
    const RGBQUAD c{static_cast<BYTE>((colorref >> 16) & 0xFF), static_cast<BYTE>((colorref >> 8) & 0xFF),
                    static_cast<BYTE>(colorref & 0xFF), 0};
    SetPixelColor(x, y, c, false);
}

}  // namespace KivImageTransform
