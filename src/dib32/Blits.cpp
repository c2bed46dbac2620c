// Blits and block blends of CDIB32 on the placement plane.
#include <cstring>

#include "KivImageTransform/DIB32.h"
#include "dib32/OverRule.h"
#include "dib32/Placement.h"
#include "dib32/RowKernels.h"

namespace KivImageTransform {

using namespace dib32;

namespace {

// Copies, blends and erases pixels where a destination and a source overlap once each is placed by
// its origin on a common plane. The methods wrap their bitmaps as layers and hand a function to a
// row walker, which calls it with matching row pointers and a pixel count. Some pass whole rows to
// a kernel fetched once per call from ActiveRowKernels; others work pixel by pixel through the two
// helpers here. The parameter t weakens the source, in some methods by subtraction from its alpha
// and in others by scaling.
template <class PixelFn>
void ForEachPixel(BITMAPINFOHEADER* dst, const POINT& dOrg, BITMAPINFOHEADER* src, const POINT& sOrg,
                  PixelFn fn) {
    ForEachRow(MakeLayer(dst, k32Bits, dOrg), MakeLayer(src, k32Bits, sOrg),
               [&](unsigned char* d, unsigned char* s, int n) {
                   for (int i = 0; i < n; ++i) fn(d + 4 * i, s + 4 * i);
               });
}

// The mask is a third layer with its own origin and one byte per pixel, so it is indexed by i
// where the colour rows use 4 * i.
template <class PixelFn>
void ForEachMaskedPixel(BITMAPINFOHEADER* dst, const POINT& dOrg, BITMAPINFOHEADER* src, const POINT& sOrg,
                        BITMAPINFOHEADER* mask, const POINT& mOrg, PixelFn fn) {
    ForEachRow(MakeLayer(dst, k32Bits, dOrg), MakeLayer(src, k32Bits, sOrg), MakeLayer(mask, k8Bits, mOrg),
               [&](unsigned char* d, unsigned char* s, unsigned char* m, int n) {
                   for (int i = 0; i < n; ++i) fn(d + 4 * i, s + 4 * i, m[i]);
               });
}

// Lowers the destination alpha by the shape's alpha scaled by g and keeps the colours. With As =
// 128 and g = 128, e is 64, so an alpha of 200 becomes 136; the comparison stops it at 0 instead
// of wrapping round.
void EraseAlpha(unsigned char* d, const unsigned char* s, unsigned g) {
    const unsigned e = s[3] * g / 255;  // 0 for g = 0, As for g = 255
    d[3] = static_cast<unsigned char>(e < d[3] ? d[3] - e : 0);
}

}  // namespace

CDIB32::~CDIB32() = default;

// Differs from BitBlt32DIB only in the last kernel argument, true here and false there.
void CDIB32::BitBlt32DIBMMX(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                            unsigned char t) {
    const auto blit = ActiveRowKernels().blit;
    ForEachRow(MakeLayer(dst, k32Bits, dstOrg), MakeLayer(src, k32Bits, srcOrg),
               [=](unsigned char* d, unsigned char* s, int n) { blit(d, s, n, t, true); });
}

void CDIB32::BitBlt32DIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                         unsigned char t) {
    const auto blit = ActiveRowKernels().blit;
    ForEachRow(MakeLayer(dst, k32Bits, dstOrg), MakeLayer(src, k32Bits, srcOrg),
               [=](unsigned char* d, unsigned char* s, int n) { blit(d, s, n, t, false); });
}

void CDIB32::BitBlt32DIBPlain(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                              unsigned char t) {
    ForEachPixel(dst, dstOrg, src, srcOrg, [t](unsigned char* d, const unsigned char* s) {
        // Leaving here keeps e at 1 or more, so the divisor w below is at least 256 even over a
        // fully transparent destination.
        if (s[3] <= t) return;
        const int e = s[3] - t;
        const int ad = d[3];
        // This is the resulting alpha times 256, and colours are weighted by their share of it.
        // With e = 128 and ad = 128, w is 49152: the alpha becomes 192, and colours 100 under 200
        // give 166. With ad = 0 the source colour comes through unchanged. The largest w is 65535,
        // so the alpha fits a byte.
        const int w = e * 256 + (256 - e) * ad;
        for (int c = 0; c < 3; ++c) {
            const int p = d[c] * ad;
            d[c] = static_cast<unsigned char>((p * 256 + (s[c] * 256 - p) * e) / w);
        }
        d[3] = static_cast<unsigned char>(w >> 8);
    });
}

void CDIB32::BitBltDIBAlphaChannelPlain(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                                        POINT& srcOrg, unsigned char t) {
    const Layer d = MakeLayer(dst, kBytePixels, dstOrg);
    // Only the last byte of each destination pixel is changed: the alpha of a four-byte pixel, or
    // the whole of a one-byte pixel.
    const int last = d.bytesPerPixel - 1;
    // A layer with no bytes per pixel would give index -1.
    if (last < 0) return;
    ForEachRow(d, MakeLayer(src, k32Bits, srcOrg), [&](unsigned char* dp, unsigned char* s, int n) {
        for (int i = 0; i < n; ++i, dp += d.bytesPerPixel) {
            const unsigned as = s[4 * i + 3];
            if (as <= t) continue;
            const unsigned e = as - t;
            // Blends towards 256 rather than 255 so that full strength arrives at 255: with e =
            // 255 a byte of 0 becomes 65280 >> 8 = 255, and 255 stays 255. With e = 128, 0 becomes
            // 128.
            dp[last] = static_cast<unsigned char>((dp[last] * (256 - e) + e * 256) >> 8);
        }
    });
}

void CDIB32::BitBlt8BitsDIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                            BITMAPINFOHEADER* mask, POINT& srcOrg) {
    const Layer d = MakeLayer(dst, k32Bits, dstOrg), s = MakeLayer(src, k8Bits, srcOrg);
    const Area a = Intersect(d, s);
    if (a.Empty()) return;
    const Palette table(src);
    const Layer m = MakeRowMask(mask, s.width);
    // Both the source and the mask must be apart from the destination for the rows to count as
    // independent, because writing one row could otherwise change what another still has to read.
    EachAreaRow(a, PlanRows(a, Disjoint(d, s) && Disjoint(d, m)), [&](int y, int) {
        const int sy = y - s.oy;
        unsigned char* dp = d.At(a.left, y);
        const unsigned char* sp = s.At(a.left, y);
        for (int x = a.left; x < a.right; ++x, dp += 4, ++sp) {
            // The mask is addressed in source coordinates, so it moves with the source. A set bit
            // leaves the destination pixel as it was.
            if (MaskBitSet(m, x - s.ox, sy)) continue;
            // Three bytes only: the table supplies colour, and the destination keeps its alpha.
            std::memcpy(dp, table.Bgr(*sp), 3);
        }
    });
}

void CDIB32::CombineBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                          unsigned char t) {
    const auto over = ActiveRowKernels().over;
    ForEachRow(MakeLayer(dst, k32Bits, dstOrg), MakeLayer(src, k32Bits, srcOrg),
               [=](unsigned char* d, unsigned char* s, int n) { over(d, s, n, t); });
}

void CDIB32::CopyBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg) {
    ForEachRow(MakeLayer(dst, k32Bits, dstOrg), MakeLayer(src, k32Bits, srcOrg),
               [](unsigned char* d, unsigned char* s, int n) {
                   // A block may be copied within one bitmap, where the two rows can overlap;
                   // memcpy would not allow that.
                   std::memmove(d, s, 4 * static_cast<std::size_t>(n));
               });
}

void CDIB32::CopyBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                       unsigned char t) {
    ForEachPixel(dst, dstOrg, src, srcOrg, [t](unsigned char* d, const unsigned char* s) {
        std::memcpy(d, s, 3);
        // Clamped at 0: alpha 100 with t = 30 gives 70, and with t = 120 gives 0. The colours are
        // copied even where the pixel ends up transparent.
        d[3] = static_cast<unsigned char>(s[3] > t ? s[3] - t : 0);
    });
}

void CDIB32::TransformBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg) {
    CopyBlock(dst, dstOrg, src, srcOrg);
}

void CDIB32::TransformAlphaChannelBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                                        POINT& srcOrg) {
    ForEachPixel(dst, dstOrg, src, srcOrg, [](unsigned char* d, const unsigned char* s) { d[3] = s[3]; });
}

void CDIB32::Erase32BitsBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* shape, POINT& shapeOrg,
                              unsigned char strength) {
    // A strength of 0 would subtract 0 from every pixel, so the pass is skipped.
    if (strength == 0) return;
    ForEachPixel(dst, dstOrg, shape, shapeOrg,
                 [strength](unsigned char* d, const unsigned char* s) { EraseAlpha(d, s, strength); });
}

void CDIB32::Erase32BitsBlock(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* shape, POINT& shapeOrg,
                              unsigned char strength, BITMAPINFOHEADER* mask, CPoint& maskOrg) {
    if (strength == 0) return;
    ForEachMaskedPixel(dst, dstOrg, shape, shapeOrg, mask, maskOrg,
                       [strength](unsigned char* d, const unsigned char* s, unsigned char m) {
                           // The mask is a plain switch: a value of 1 erases as strongly as 255.
                           if (m) EraseAlpha(d, s, strength);
                       });
}

void CDIB32::Mix32BitsDIBMMX(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                             unsigned char t) {
    if (t == 255) return;
    const auto mix = ActiveRowKernels().mixScaled;
    // Here t scales the source alpha instead of being subtracted from it: t = 0 gives k = 255 and
    // full effect, while t = 55 gives k = 200, which turns an alpha of 100 into 78. At t = 255
    // nothing of the source would remain, hence the early return.
    const unsigned k = 255u - t;
    ForEachRow(MakeLayer(dst, k32Bits, dstOrg), MakeLayer(src, k32Bits, srcOrg),
               [=](unsigned char* d, unsigned char* s, int n) { mix(d, s, nullptr, n, k); });
}

void CDIB32::Mix32BitsDIBMMX_Mask(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                                  unsigned char t, BITMAPINFOHEADER* mask, CPoint& maskOrg) {
    if (t == 255) return;
    const auto mix = ActiveRowKernels().mixScaled;
    const unsigned k = 255u - t;
    // Unlike the masked erase, the mask bytes go to the kernel as they are, so they can grade the
    // blend.
    ForEachRow(MakeLayer(dst, k32Bits, dstOrg), MakeLayer(src, k32Bits, srcOrg),
               MakeLayer(mask, k8Bits, maskOrg),
               [=](unsigned char* d, unsigned char* s, unsigned char* m, int n) { mix(d, s, m, n, k); });
}

void CDIB32::Reduce32BitsDIBOpacity(BITMAPINFOHEADER* dib, unsigned char t) {
    const unsigned k = 255u - t;
    // Scaling keeps the relation between pixels: with t = 55, alpha 128 becomes 100 and 0 stays 0.
    // The division truncates, so repeated calls lose a little more each time.
    ForEachOwnPixel(MakeLayer(dib, k32Bits),
                    [k](unsigned char* p, int, int) { p[3] = static_cast<unsigned char>(p[3] * k / 255); });
}

void CDIB32::MakeAllPixelsSameOpacity(BITMAPINFOHEADER* dib, unsigned char alpha) {
    ForEachOwnPixel(MakeLayer(dib, k32Bits), [alpha](unsigned char* p, int, int) { p[3] = alpha; });
}

unsigned char CDIB32::CalcuOpacity(unsigned char a, unsigned char b) {
    return static_cast<unsigned char>(OverAlpha(a, b));
}

unsigned char CDIB32::CalcuRGBValue(unsigned char ad, unsigned char as, unsigned char cd, unsigned char cs,
                                    unsigned char ao) {
    return OverValue(ad, as, cd, cs, ao);
}

// Finds the position and length of the lowest run of set bits: 0x7C00 gives shift 10 and count 5.
// Higher separate runs are ignored, so 0xF0F gives 0 and 4. Either output pointer may be null.
void CDIB32::CalcuMaskShift(unsigned long mask, int* shift, int* count) {
    int s = 0, c = 0;
    // With a mask of 0 the first loop would never find a set bit and never end; both results stay
    // 0 instead.
    if (mask != 0) {
        while (!(mask & 1)) mask >>= 1, ++s;
        while (mask & 1) mask >>= 1, ++c;
    }
    if (shift) *shift = s;
    if (count) *count = c;
}

// Ordering function of the kind qsort takes, darker colours first, for items that start with blue,
// green, red bytes. The weights add up to 1024, so the shift returns a luma of 0 to 255 and the
// difference cannot overflow. Different colours of equal luma compare as equal, so their order is
// not fixed.
int CDIB32::CompareColors(const void* p, const void* q) {
    const auto luma = [](const void* v) {
        const auto* b = static_cast<const unsigned char*>(v);
        return (b[2] * 306 + b[1] * 601 + b[0] * 117) >> 10;
    };
    return luma(p) - luma(q);
}

}  // namespace KivImageTransform
