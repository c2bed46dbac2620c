// The shared inverse-mapping step of the distortions: the view of the source copy
// with the clamp that keeps the 2 x 2 neighbourhood inside it, and the row loop that
// each member instantiates with its own mapping. The sampler is common/Bilinear.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "KivImageTransform/FiltersDistort.h"
#include "common/Bilinear.h"
#include "common/Rounding.h"

namespace KivImageTransform::distort {

using KivCommon::kOnPixel;
using KivCommon::RoundAway;
using KivCommon::Sample;
using KivCommon::SampleHalves;
using KivCommon::SampleHalvesAt;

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
