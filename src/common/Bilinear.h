// The bilinear sampler of 24- and 32-bit pixels shared by the distortions and the
// image's smooth scaling. 32-bit sampling blends premultiplied colours (alpha mode);
// 24-bit sampling writes an opaque fourth byte.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/Reciprocals.h"

namespace KivCommon {

// 2^-23: fractions below it count as lying on the pixel.
inline constexpr double kOnPixel = 1.1920928955078125e-7;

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

}  // namespace KivCommon
