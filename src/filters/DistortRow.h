// The shared inverse-mapping step of the distortions: the bilinear sampler, the view
// of the source copy with the clamp that keeps the 2 x 2 neighbourhood inside it, and
// the row loop that each member instantiates with its own mapping.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "KivImageTransform/FiltersDistort.h"

namespace KivImageTransform::distort {

// 2^-23: fractions below it count as lying on the pixel.
inline constexpr double kOnPixel = 1.1920928955078125e-7;

// ceil(2^32 / d) for d = 1 ... 255: (v * table[d]) >> 32 is v / d exactly for every
// v below 2^16, which covers the premultiplied sums.
struct Reciprocals {
    std::uint64_t value[256] = {};
    constexpr Reciprocals() {
        for (std::uint64_t d = 1; d < 256; ++d) value[d] = ((std::uint64_t{1} << 32) + d - 1) / d;
    }
};
inline constexpr Reciprocals kReciprocals{};

inline int RoundAway(double v) { return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5); }

// The four pixels are equal as whole 4-byte words.
inline bool SameWords(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                      const unsigned char* d) {
    std::uint32_t wa, wb, wc, wd;
    std::memcpy(&wa, a, 4);
    std::memcpy(&wb, b, 4);
    std::memcpy(&wc, c, 4);
    std::memcpy(&wd, d, 4);
    return wa == wb && wa == wc && wa == wd;
}

inline bool AllOpaque(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                      const unsigned char* d) {
    return (a[3] & b[3] & c[3] & d[3]) == 255;
}

inline void TransparentWhite(unsigned char* out) {
    out[0] = out[1] = out[2] = 255;
    out[3] = 0;
}

// A blended premultiplied sum (below 2^16) over the blended alpha (1 ... 255).
// Truncating both the alpha and the sum can push the quotient past 255 at the edge of
// a nearly transparent area; it is limited there.
inline unsigned char Unpremultiply(std::uint64_t sum, int alpha) {
    const int value = static_cast<int>((sum * kReciprocals.value[alpha]) >> 32);
    return static_cast<unsigned char>(value > 255 ? 255 : value);
}

inline void Sample(double fx, double fy, const unsigned char* a, const unsigned char* b,
                   const unsigned char* c, const unsigned char* d, bool alphaMode, unsigned char* out) {
    if (alphaMode) {
        if (SameWords(a, b, c, d) || (fx < kOnPixel && fy < kOnPixel)) {
            std::memcpy(out, a, 4);
            return;
        }
        if (!AllOpaque(a, b, c, d)) {
            const double top = a[3] + fx * (b[3] - a[3]);
            const double bottom = c[3] + fx * (d[3] - c[3]);
            const int alpha = static_cast<unsigned char>(static_cast<int>(top + fy * (bottom - top)));
            if (alpha == 0) {
                TransparentWhite(out);
                return;
            }
            for (int i = 0; i < 3; ++i) {
                const double pa = a[i] * a[3], pb = b[i] * b[3], pc = c[i] * c[3], pd = d[i] * d[3];
                const double t = pa + fx * (pb - pa);
                const double u = pc + fx * (pd - pc);
                out[i] = Unpremultiply(
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(t + fy * (u - t))), alpha);
            }
            out[3] = static_cast<unsigned char>(alpha);
            return;
        }
    } else if ((a[0] == b[0] && a[0] == c[0] && a[0] == d[0] && a[1] == b[1] && a[1] == c[1] &&
                a[1] == d[1] && a[2] == b[2] && a[2] == c[2] && a[2] == d[2]) ||
               (fx < kOnPixel && fy < kOnPixel)) {
        out[0] = a[0];
        out[1] = a[1];
        out[2] = a[2];
        out[3] = 255;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const double t = a[i] + fx * (b[i] - a[i]);
        const double u = c[i] + fx * (d[i] - c[i]);
        out[i] = static_cast<unsigned char>(static_cast<int>(t + fy * (u - t)));
    }
    out[3] = 255;
}

// Sample() for fractions that are each exactly 0 or 0.5 (halfX, halfY). At those
// fractions every step of the double-precision blend is exact, so integer sums of
// the weighted pixels give the same bytes. The four pixels are the real neighbours:
// the uniformity and opacity tests look at all of them, as Sample() does.
template <bool halfX, bool halfY>
inline void SampleHalvesAt(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                           const unsigned char* d, bool alphaMode, unsigned char* out) {
    if constexpr (!halfX && !halfY) {
        std::memcpy(out, a, alphaMode ? 4 : 3);
        if (!alphaMode) out[3] = 255;
        return;
    }
    // With a fraction of 0 the far pair has weight 0: repeating the near pair makes
    // every blend a sum of four terms divided by 4.
    const unsigned char* q[4] = {a, halfX ? b : a, halfY ? c : a, halfX ? (halfY ? d : b) : (halfY ? c : a)};
    if (alphaMode) {
        if (SameWords(a, b, c, d)) {
            std::memcpy(out, a, 4);
            return;
        }
        if (!AllOpaque(a, b, c, d)) {
            const int alpha = (q[0][3] + q[1][3] + q[2][3] + q[3][3]) >> 2;
            if (alpha == 0) {
                TransparentWhite(out);
                return;
            }
            for (int i = 0; i < 3; ++i) {
                out[i] = Unpremultiply(
                    static_cast<std::uint64_t>(
                        (q[0][i] * q[0][3] + q[1][i] * q[1][3] + q[2][i] * q[2][3] + q[3][i] * q[3][3]) >> 2),
                    alpha);
            }
            out[3] = static_cast<unsigned char>(alpha);
            return;
        }
    }
    // Uniform colours average to themselves, so the 24-bit uniformity test needs no
    // separate branch here.
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<unsigned char>((q[0][i] + q[1][i] + q[2][i] + q[3][i]) >> 2);
    out[3] = 255;
}

inline void SampleHalves(bool halfX, bool halfY, const unsigned char* a, const unsigned char* b,
                         const unsigned char* c, const unsigned char* d, bool alphaMode, unsigned char* out) {
    if (halfX && halfY)
        SampleHalvesAt<true, true>(a, b, c, d, alphaMode, out);
    else if (halfX)
        SampleHalvesAt<true, false>(a, b, c, d, alphaMode, out);
    else if (halfY)
        SampleHalvesAt<false, true>(a, b, c, d, alphaMode, out);
    else
        SampleHalvesAt<false, false>(a, b, c, d, alphaMode, out);
}

// The source copy as the sampler reads it.
struct SourceView {
    const unsigned char* bottomRow = nullptr;  // first pixel byte of the block
    std::int64_t stride = 0;
    int width = 0, height = 0, step = 0;
    double maxX = 0, maxY = 0;  // upper clamps
    bool alphaMode = false;     // 32-bit sampling
    int outBytes = 0;           // bytes written per target pixel

    bool Open(const CKivObjImage& source, const CKivObjImage& target) {
        const int bits = source.ColorBits();
        if (!source.IsValidImage() || bits < 24 || !target.IsValidImage() || target.ColorBits() < 24) {
            return false;
        }
        bottomRow = source.GetMemStart();
        stride = source.GetPitch();
        width = source.Width();
        height = source.Height();
        step = bits / 8;
        maxX = width - 1.1;
        maxY = height - 1.1;
        alphaMode = bits == 32 && target.ColorBits() == 32;
        outBytes = target.ColorBits() / 8;
        return true;
    }

    const unsigned char* At(int x, int y) const {
        return bottomRow + (height - 1 - y) * stride + static_cast<std::int64_t>(x) * step;
    }

    // max(0, min(v, upper)); a coordinate that is not a number takes the upper bound,
    // while the infinities clamp like any other far value (minus infinity to 0).
    static double Clamp(double v, double upper) {
        if (std::isnan(v) || v > upper) v = upper;
        return v < 0 ? 0 : v;
    }

    void SampleInto(double sx, double sy, unsigned char* pixel) const {
        sx = Clamp(sx, maxX);
        sy = Clamp(sy, maxY);
        const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
        // A source of one column or row (possible only when the caller skipped the
        // size check) repeats its edge instead of reading past it.
        const int ix1 = ix + 1 < width ? ix + 1 : ix;
        const int iy1 = iy + 1 < height ? iy + 1 : iy;
        unsigned char out[4];
        Sample(sx - ix, sy - iy, At(ix, iy), At(ix1, iy), At(ix, iy1), At(ix1, iy1), alphaMode, out);
        std::memcpy(pixel, out, static_cast<std::size_t>(outBytes));
    }
};

// One target row through the mapping of T, called without virtual dispatch: the
// caller is the row path, which runs only when the dynamic type is exactly T.
template <class T>
void DistortRow(const T& process, const CKivObjImage* image, int y, unsigned char* row, int width) {
    SourceView view;
    if (!image || !view.Open(process.m_backup, *image)) return;
    for (int x = 0; x < width; ++x, row += view.outBytes) {
        double sx, sy;
        if (process.T::calc_undistorted_coord(x, y, sx, sy)) view.SampleInto(sx, sy, row);
    }
}

}  // namespace KivImageTransform::distort
