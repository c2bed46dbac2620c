// CKivObjImage: the alpha byte of 32-bit images and blending one image onto another.
#include <algorithm>
#include <cstring>
#include <vector>

#include "KivImageTransform/ObjImage.h"
#include "image/BlockOps.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

// d + (s - d) * a / 255 for blue, green and red, truncating toward zero.
inline void BlendColour(unsigned char* d, const unsigned char* s, int a) {
    // The formula below would give the same result for 255; this just skips the arithmetic.
    if (a == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        return;
    }
    // With d = 200, s = 100 and a = 128 the change is -12800 / 255 = -50, giving 150. The result
    // lies between d and s, so the cast cannot wrap.
    for (int c = 0; c < 3; ++c) d[c] = static_cast<unsigned char>(d[c] + (s[c] - d[c]) * a / 255);
}

}  // namespace

void CKivObjImage::SetAlphaChannelValue(int value) {
    if (!IsValidImage() || ColorBits() != 32) return;
    // Only the low 8 bits count: 256 becomes 0 and -1 becomes 255.
    const auto a = static_cast<unsigned char>(value);
    for (int y = 0; y < Height(); ++y) {
        // Pixels are stored blue, green, red, alpha, so the alpha byte is at offset 3.
        unsigned char* p = GetBits(y) + 3;
        for (int x = 0; x < Width(); ++x) p[4 * x] = a;
    }
}

// The 8-bit pixel values themselves become the alpha; the mask's colour table is not consulted.
// Sizes must match exactly, as nothing is scaled or clipped.
void CKivObjImage::AppendAlphaChannel(const CKivObjImage& alpha) {
    if (!IsValidImage() || !alpha.IsValidImage() || ColorBits() != 32 || alpha.ColorBits() != 8 ||
        alpha.Width() != Width() || alpha.Height() != Height()) {
        return;
    }
    for (int y = 0; y < Height(); ++y) {
        unsigned char* p = GetBits(y) + 3;
        const unsigned char* a = alpha.GetBits(y);
        for (int x = 0; x < Width(); ++x) p[4 * x] = a[x];
    }
}

// The result is built in a local image, so `out` keeps its content if the allocation fails. Its
// pixels are the raw alpha bytes, in the form AppendAlphaChannel takes.
void CKivObjImage::GetAlphaChannel(CKivObjImage* out) const {
    if (!out || out == this || !IsValidImage() || ColorBits() != 32) return;
    CKivObjImage alpha;
    if (!alpha.Create(Width(), Height(), 8, 0)) return;
    for (int y = 0; y < Height(); ++y) {
        const unsigned char* p = GetBits(y) + 3;
        unsigned char* a = alpha.GetBits(y);
        for (int x = 0; x < Width(); ++x) a[x] = p[4 * x];
    }
    // Hands over the block without copying and releases what `out` owned before.
    out->Transfer(alpha);
}

void CKivObjImage::AlphaBlend(const CKivObjImage& src, const RECT& dstRect, const RECT& srcRect,
                              int opacity) {
    if (opacity == 0 || !IsValidImage() || ColorBits() < 24 || !src.IsValidImage() || src.ColorBits() != 32) {
        return;
    }
    // An empty or inverted source rectangle has no pixel to take.
    if (srcRect.left < 0 || srcRect.top < 0 || srcRect.right > src.Width() || srcRect.bottom > src.Height() ||
        srcRect.left >= srcRect.right || srcRect.top >= srcRect.bottom) {
        return;
    }
    RECT clip = dstRect;
    BoundRect(clip);
    if (IsRectEmpty(&clip)) return;
    const int o = std::clamp(opacity, 0, 100);
    CKivObjImage holder;
    const CKivObjImage& from = blocks::Unaliased(src, *this, holder);
    if (!from.IsValidImage()) return;

    // Source column and row of every clipped destination column and row.
    const std::int64_t dw = std::int64_t{dstRect.right} - dstRect.left;
    const std::int64_t dh = std::int64_t{dstRect.bottom} - dstRect.top;
    const std::int64_t sw = std::int64_t{srcRect.right} - srcRect.left;
    const std::int64_t sh = std::int64_t{srcRect.bottom} - srcRect.top;
    const bool same = dw == sw && dh == sh;
    std::vector<int> cols;
    if (!KivCommon::TryResize(cols, static_cast<std::size_t>(clip.right - clip.left)))
        return;  // nothing is painted
    for (int x = clip.left; x < clip.right; ++x) {
        const std::int64_t dx = x - std::int64_t{dstRect.left};
        cols[x - clip.left] = static_cast<int>(srcRect.left + (same ? dx : dx * sw / dw));
    }
    const int step = ColorBits() / 8;
    for (int y = clip.top; y < clip.bottom; ++y) {
        const std::int64_t dy = y - std::int64_t{dstRect.top};
        const int sy = static_cast<int>(srcRect.top + (same ? dy : sh * dy / dh));
        const unsigned char* srow = from.GetBits(sy);
        unsigned char* d = GetBits(y) + std::int64_t{clip.left} * step;
        for (int x = clip.left; x < clip.right; ++x, d += step) {
            const unsigned char* s = srow + 4 * std::int64_t{cols[x - clip.left]};
            const int a = blocks::ScaledAlpha(s[3], o);
            if (a != 0) BlendColour(d, s, a);
        }
    }
}

// Places the source unscaled with its top-left corner at (x, y) and also updates the destination's
// alpha.
void CKivObjImage::CombineImage(const CKivObjImage& src, int x, int y, int opacity) {
    if (!IsValidImage() || !src.IsValidImage() || ColorBits() != 32 || src.ColorBits() != 32) return;
    blocks::Overlap ov;
    // A negative position skips source pixels: x = -3 starts at source column 3 and destination
    // column 0.
    if (!blocks::PlaceBlock(Width(), Height(), src.Width(), src.Height(), x, y, ov)) return;
    // Opacity 0 does not end the call: CompositeOver still sets destination pixels of alpha 0 to
    // white with alpha 0.
    const int o = std::clamp(opacity, 0, 100);
    CKivObjImage holder;
    const CKivObjImage& from = blocks::Unaliased(src, *this, holder);
    if (!from.IsValidImage()) return;
    for (int j = 0; j < ov.height; ++j) {
        unsigned char* d = GetBits(ov.dstX, ov.dstY + j);
        const unsigned char* s = from.GetBits(ov.srcX, ov.srcY + j);
        for (int i = 0; i < ov.width; ++i, d += 4, s += 4) {
            // When source and destination alpha are both 128, the weights are 32640 and 16256, and
            // the new alpha is 48896 / 255 = 191.
            blocks::CompositeOver(d, s[0], s[1], s[2], blocks::ScaledAlpha(s[3], o));
        }
    }
}

void CKivObjImage::LogicalBlend(const CKivObjImage& src, LOGICAL_OP op, int x, int y) {
    if (!IsValidImage() || !src.IsValidImage() || ColorBits() != src.ColorBits() || &src == this ||
        ColorBits() < 8) {
        return;
    }
    if (op != LOGICAL_AND && op != LOGICAL_OR && op != LOGICAL_XOR && op != LOGICAL_SET &&
        op != LOGICAL_CLEAR) {
        return;
    }
    blocks::Overlap ov;
    if (!blocks::PlaceBlock(Width(), Height(), src.Width(), src.Height(), x, y, ov)) return;
    CKivObjImage holder;
    const CKivObjImage& from = blocks::Unaliased(src, *this, holder);
    if (!from.IsValidImage()) return;
    const int step = ColorBits() / 8;
    for (int j = 0; j < ov.height; ++j) {
        unsigned char* d = GetBits(ov.dstY + j) + std::int64_t{ov.dstX} * step;
        const unsigned char* s = from.GetBits(ov.srcY + j) + std::int64_t{ov.srcX} * step;
        for (int i = 0; i < ov.width; ++i, d += step, s += step) {
            switch (op) {
                case LOGICAL_AND:
                    *d &= *s;
                    break;
                case LOGICAL_OR:
                    *d |= *s;
                    break;
                case LOGICAL_XOR:
                    *d ^= *s;
                    break;
                case LOGICAL_SET:
                    if (*s == 255) *d = 255;
                    break;
                case LOGICAL_CLEAR:
                    if (*s == 255) *d = 0;
                    break;
            }
        }
    }
}

}  // namespace KivImageTransform
