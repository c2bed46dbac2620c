// Recursive Gaussian blur: a fourth-order causal and anti-causal filter pair along
// rows, applied to the columns by turning the image a quarter and back.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "KivImageTransform/FiltersBlur.h"
#include "KivImageTransform/FiltersGeometry.h"

namespace KivImageTransform {

namespace {

struct IirCoefficients {
    double nP[5], nM[5], dP[5], dM[5], bdP[5], bdM[5];
};

unsigned char TruncateToByte(double v) {
    return static_cast<unsigned char>(std::clamp(static_cast<int>(v), 0, 255));
}

// Filters one row of `width` pixels, three channels each, from `src` (doubles) into
// `out`. `fwd` and `bwd` hold 3 * width doubles.
void FilterRow(const IirCoefficients& k, const double* src, double* fwd, double* bwd, int width,
               unsigned char* out, int bpp) {
    std::fill(fwd, fwd + 3 * width, 0.0);
    std::fill(bwd, bwd + 3 * width, 0.0);
    for (int c = 0; c < 3; ++c) {
        const double first = src[c], last = src[3 * (width - 1) + c];
        // The first four positions of each direction fold the missing samples beyond the
        // row's end into its end value.
        for (int col = 0; col < std::min(width, 4); ++col) {
            const int m = width - 1 - col;
            for (int t = 0; t <= col; ++t) {
                fwd[3 * col + c] += k.nP[t] * src[3 * (col - t) + c] - k.dP[t] * fwd[3 * (col - t) + c];
                bwd[3 * m + c] += k.nM[t] * src[3 * (m + t) + c] - k.dM[t] * bwd[3 * (m + t) + c];
            }
            for (int t = col + 1; t <= 4; ++t) {
                fwd[3 * col + c] += (k.nP[t] - k.bdP[t]) * first;
                bwd[3 * m + c] += (k.nM[t] - k.bdM[t]) * last;
            }
        }
    }
    // Steady state: the terms with a zero coefficient (dP0, nP4, nM0, dM0) add exact
    // zeros, so leaving them out gives the same doubles.
    const double n0 = k.nP[0], n1 = k.nP[1], n2 = k.nP[2], n3 = k.nP[3];
    const double m1 = k.nM[1], m2 = k.nM[2], m3 = k.nM[3], m4 = k.nM[4];
    const double d1 = k.dP[1], d2 = k.dP[2], d3 = k.dP[3], d4 = k.dP[4];
    const double e1 = k.dM[1], e2 = k.dM[2], e3 = k.dM[3], e4 = k.dM[4];
    for (int col = 4; col < width; ++col) {
        const int m = width - 1 - col;
        const double* s = src + 3 * col;
        const double* r = src + 3 * m;
        double* f = fwd + 3 * col;
        double* b = bwd + 3 * m;
        for (int c = 0; c < 3; ++c) {
            double v = n0 * s[c];
            v += n1 * s[c - 3] - d1 * f[c - 3];
            v += n2 * s[c - 6] - d2 * f[c - 6];
            v += n3 * s[c - 9] - d3 * f[c - 9];
            v += -(d4 * f[c - 12]);
            f[c] = v;
            double w = m1 * r[c + 3] - e1 * b[c + 3];
            w += m2 * r[c + 6] - e2 * b[c + 6];
            w += m3 * r[c + 9] - e3 * b[c + 9];
            w += m4 * r[c + 12] - e4 * b[c + 12];
            b[c] = w;
        }
    }
    for (int x = 0; x < width; ++x, out += bpp) {
        for (int c = 0; c < 3; ++c) out[c] = TruncateToByte(fwd[3 * x + c] + bwd[3 * x + c]);
    }
}

}  // namespace

CKivPixelBlurGaussIIR::CKivPixelBlurGaussIIR(int horizontalRadius, int verticalRadius)
    : m_horizontalRadius(std::max(horizontalRadius, 1)), m_verticalRadius(std::max(verticalRadius, 1)) {}

void CKivPixelBlurGaussIIR::OnEnterProcess(CKivObjImage*) {}

void CKivPixelBlurGaussIIR::find_constants(double* nP, double* nM, double* dP, double* dM,
                                           double* bdP, double* bdM, double deviation) {
    const double div = std::sqrt(2 * std::numbers::pi) * deviation;
    const double x0 = -1.783 / deviation, x1 = -1.723 / deviation;
    const double x2 = 0.6318 / deviation, x3 = 1.997 / deviation;
    const double x4 = 1.6803 / div, x5 = 3.735 / div, x6 = -0.6803 / div, x7 = -0.2598 / div;

    nP[0] = x4 + x6;
    nP[1] = std::exp(x1) * (x7 * std::sin(x3) - (x6 + 2 * x4) * std::cos(x3)) +
            std::exp(x0) * (x5 * std::sin(x2) - (2 * x6 + x4) * std::cos(x2));
    nP[2] = 2 * std::exp(x0 + x1) *
                ((x4 + x6) * std::cos(x3) * std::cos(x2) - x5 * std::cos(x3) * std::sin(x2) -
                 x7 * std::cos(x2) * std::sin(x3)) +
            x6 * std::exp(2 * x0) + x4 * std::exp(2 * x1);
    nP[3] = std::exp(x1 + 2 * x0) * (x7 * std::sin(x3) - x6 * std::cos(x3)) +
            std::exp(x0 + 2 * x1) * (x5 * std::sin(x2) - x4 * std::cos(x2));
    nP[4] = 0.0;

    dP[0] = 0.0;
    dP[1] = -2 * std::exp(x1) * std::cos(x3) - 2 * std::exp(x0) * std::cos(x2);
    dP[2] = 4 * std::cos(x3) * std::cos(x2) * std::exp(x0 + x1) + std::exp(2 * x1) + std::exp(2 * x0);
    dP[3] = -2 * std::cos(x2) * std::exp(x0 + 2 * x1) - 2 * std::cos(x3) * std::exp(x1 + 2 * x0);
    dP[4] = std::exp(2 * x0 + 2 * x1);

    for (int i = 0; i < 5; ++i) dM[i] = dP[i];
    nM[0] = 0.0;
    for (int i = 1; i < 5; ++i) nM[i] = nP[i] - dP[i] * nP[0];

    double sumNP = 0, sumNM = 0, sumD = 0;
    for (int i = 0; i < 5; ++i) {
        sumNP += nP[i];
        sumNM += nM[i];
        sumD += dP[i];
    }
    const double a = sumNP / (1 + sumD), b = sumNM / (1 + sumD);
    for (int i = 0; i < 5; ++i) {
        bdP[i] = dP[i] * a;
        bdM[i] = dM[i] * b;
    }
}

int CKivPixelBlurGaussIIR::GaussIIRBlurImage(CKivObjImage* image, int radius,
                                             CKivCommonProgress* progress) {
    if (!image || !image->IsValidImage()) return 0;
    const double r = std::max(radius + 1, 2);
    const double deviation = std::sqrt(-(r * r) / (2 * std::log(1.0 / 255)));
    IirCoefficients k;
    find_constants(k.nP, k.nM, k.dP, k.dM, k.bdP, k.bdM, deviation);

    // Each row is read completely before it is written, so the image itself serves as
    // the source.
    const int width = image->Width(), height = image->Height(), bpp = image->ColorBits() / 8;
    std::vector<double> buffers(9 * static_cast<std::size_t>(width));
    double* src = buffers.data();
    double* fwd = src + 3 * width;
    double* bwd = fwd + 3 * width;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = image->GetBits(y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) src[3 * x + c] = row[x * bpp + c];
        }
        FilterRow(k, src, fwd, bwd, width, row, bpp);
        if (ReportRowProgress(progress, y + 1, height)) return 0;
    }
    return 1;
}

int CKivPixelBlurGaussIIR::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!image || !image->IsValidImage()) return 0;
    CKivPixelRotate90 clockwise;
    CKivPixelRotate270 back;
    struct Phase { float share; int step; };
    // Rows, a quarter turn clockwise, the former columns, and back.
    const Phase phases[] = {{0.3f, 0}, {0.2f, 1}, {0.3f, 2}, {0.2f, 3}};
    for (const Phase& phase : phases) {
        if (progress) progress->BeginStep(phase.share);
        int ok = 0;
        switch (phase.step) {
        case 0: ok = GaussIIRBlurImage(image, m_horizontalRadius, progress); break;
        case 1: ok = image->SinglePixelProcessProc(clockwise, progress); break;
        case 2: ok = GaussIIRBlurImage(image, m_verticalRadius, progress); break;
        default: ok = image->SinglePixelProcessProc(back, nullptr); break;
        }
        if (progress) progress->EndStep();
        if (!ok) return 0;
    }
    return 1;
}

}  // namespace KivImageTransform
