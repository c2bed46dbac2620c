// CKivObjImage: enlarging with a frame, conversion to true colour and to grey.
#include <algorithm>
#include <climits>
#include <cstring>

#include "KivImageTransform/ObjImage.h"
#include "common/WorkPool.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

namespace {

// Grey level with weights 306, 601, 117 (red, green, blue; sum 1024).
inline unsigned char GreyLevel(unsigned blue, unsigned green, unsigned red) {
    return static_cast<unsigned char>((green * 601 + blue * 117 + red * 306) >> 10);
}

// Grey levels of one row of `width` pixels of `step` bytes (blue, green, red first).
void GreyRow(const unsigned char* s, unsigned char* d, int width, int step) {
    for (int x = 0; x < width; ++x, s += step) d[x] = GreyLevel(s[0], s[1], s[2]);
}

}  // namespace

void CKivObjImage::ExpandFrame(bool replicate, int left, int top, int right, int bottom) {
    if (!IsValidImage() || ColorBits() < 8 || left < 0 || top < 0 || right < 0 || bottom < 0) {
        return;
    }
    if (left == 0 && top == 0 && right == 0 && bottom == 0) return;
    const std::int64_t newW = std::int64_t{Width()} + left + right;
    const std::int64_t newH = std::int64_t{Height()} + top + bottom;
    if (newW > INT_MAX || newH > INT_MAX) return;

    CKivObjImage old;
    old.Transfer(*this);
    if (!blocks::CreateLike(*this, old, static_cast<int>(newW), static_cast<int>(newH))) {
        Transfer(old);  // no memory for the larger image: it stays as it was
        return;
    }
    if (ColorBits() == 8) CopyPalette(old);
    blocks::DrawFramed(*this, old, left, top, replicate);
}

namespace blocks {

void DrawFramed(CKivObjImage& out, const CKivObjImage& old, int left, int top, bool replicate) {
    if (!out.IsValidImage() || !old.IsValidImage() || out.ColorBits() != old.ColorBits() ||
        out.ColorBits() < 8)
        return;
    // Row y of `out` shows old row y - top; with `replicate` the rows above and below
    // show the nearest old row and every row repeats its first pixel to the left and its
    // last to the right, which fills the corners with the nearest corner pixel. Each row
    // is written on its own, so the rows are worked in bands.
    const int w = old.Width(), h = old.Height(), bpp = out.ColorBits() / 8;
    const int right = out.Width() - left - w;
    if (left < 0 || top < 0 || right < 0 || out.Height() - top < h) return;
    const auto oldBytes = static_cast<std::size_t>(w) * bpp;
    auto repeat = [bpp](unsigned char* to, const unsigned char* pixel, int count) {
        for (int i = 0; i < count; ++i, to += bpp) std::memcpy(to, pixel, bpp);
    };
    auto rows = [&](int first, int last, int) {
        for (int y = first; y < last; ++y) {
            const int j = y - top;
            if (!replicate && (j < 0 || j >= h)) continue;
            unsigned char* row = out.GetBits(y);
            unsigned char* inner = row + std::int64_t{left} * bpp;
            std::memcpy(inner, old.GetBits(std::clamp(j, 0, h - 1)), oldBytes);
            if (!replicate) continue;
            repeat(row, inner, left);
            repeat(inner + oldBytes, inner + oldBytes - bpp, right);
        }
    };
    KivCommon::RunBands(out.Height(),
                        KivCommon::ThreadsFor(static_cast<long long>(out.Width()) * out.Height()), rows);
}

}  // namespace blocks

void CKivObjImage::ConvertTo24Bit() { __ConvertToTrueColor(24); }
void CKivObjImage::ConvertTo32Bit() { __ConvertToTrueColor(32); }

void CKivObjImage::__ConvertToTrueColor(int bits) {
    if (!IsValidImage() || (bits != 24 && bits != 32) || bits == ColorBits()) return;
    CKivObjImage old;
    old.Transfer(*this);
    if (!Create(old.Width(), old.Height(), bits, 0)) {
        Transfer(old);  // no memory for the new depth: the image stays as it was
        return;
    }
    const int oldBits = old.ColorBits(), step = bits / 8;
    const int entries = old.GetPaletteEntryCount();
    const RGBQUAD* table = old.GetPalette();
    const bool is565 = old.GetBitField() == 0x07E0;
    for (int y = 0; y < Height(); ++y) {
        const unsigned char* s = old.GetBits(y);
        unsigned char* d = GetBits(y);
        for (int x = 0; x < Width(); ++x, d += step) {
            RGBQUAD c{0, 0, 0, 0};
            if (oldBits <= 8) {
                // An index past a short colour table reads as black.
                const unsigned char i = old.BlindGetPixelIndex(x, y);
                if (i < entries) c = table[i];
            } else if (oldBits == 16) {
                const auto word = static_cast<unsigned short>(s[2 * x] | (s[2 * x + 1] << 8));
                c = is565 ? __Split16Bit_565(word) : __Split16Bit_555(word);
            } else {
                const unsigned char* p = s + std::int64_t{x} * (oldBits / 8);
                c = RGBQUAD{p[0], p[1], p[2], 0};
            }
            d[0] = c.rgbBlue, d[1] = c.rgbGreen, d[2] = c.rgbRed;
        }
    }
    if (bits == 32) SetAlphaChannelValue(255);
}

bool CKivObjImage::GrayScale() {
    if (!IsValidImage()) return false;
    const int bits = ColorBits();
    const int entries = GetPaletteEntryCount();
    if (bits == 8 && entries == 256) {
        // Every index has an entry: map the pixels in place onto the identity ramp.
        unsigned char grey[256];
        const RGBQUAD* table = GetPalette();
        for (int i = 0; i < 256; ++i) {
            grey[i] = GreyLevel(table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed);
        }
        bool identity = true;
        for (int i = 0; i < 256; ++i) identity = identity && grey[i] == i;
        // Already grey levels on the identity ramp: the pixels stay as they are.
        const int width = identity ? 0 : Width();
        for (int y = 0; width > 0 && y < Height(); ++y) {
            unsigned char* p = GetBits(y);
            for (int x = 0; x < width; ++x) p[x] = grey[p[x]];
        }
        SetGrayPalette();
        return true;
    }
    CKivObjImage out;
    if (!out.Create(Width(), Height(), 8, 0)) return false;
    out.SetGrayPalette();
    unsigned char grey[256] = {};
    if (bits <= 8) {
        const RGBQUAD* table = GetPalette();
        for (int i = 0; i < entries && i < 256; ++i) {
            grey[i] = GreyLevel(table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed);
        }
    }
    const bool is565 = GetBitField() == 0x07E0;
    const int width = Width(), height = Height();
    // Each grey row depends on its own source row only: the rows are shared out over the pool.
    auto rows = [&](int firstRow, int endRow, int) {
        for (int y = firstRow; y < endRow; ++y) {
            const unsigned char* s = GetBits(y);
            unsigned char* d = out.GetBits(y);
            if (bits > 16) {
                GreyRow(s, d, width, bits / 8);
                continue;
            }
            for (int x = 0; x < width; ++x) {
                if (bits <= 8) {
                    d[x] = grey[BlindGetPixelIndex(x, y)];
                } else if (bits == 16) {
                    const auto word = static_cast<unsigned short>(s[2 * x] | (s[2 * x + 1] << 8));
                    const RGBQUAD c = is565 ? __Split16Bit_565(word) : __Split16Bit_555(word);
                    d[x] = GreyLevel(c.rgbBlue, c.rgbGreen, c.rgbRed);
                } else {
                    const unsigned char* p = s + std::int64_t{x} * (bits / 8);
                    d[x] = GreyLevel(p[0], p[1], p[2]);
                }
            }
        }
    };
    KivCommon::RunBands(height, KivCommon::ThreadsFor(static_cast<long long>(width) * height), rows);
    Transfer(out);
    return true;
}

}  // namespace KivImageTransform
