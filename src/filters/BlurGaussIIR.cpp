// Recursive Gaussian blur: a fourth-order causal and anti-causal filter pair along
// rows, applied to the columns by turning the image a quarter and back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "KivImageTransform/FiltersBlur.h"
#include "KivImageTransform/FiltersGeometry.h"

namespace KivImageTransform {

namespace {

struct IirCoefficients {
    double nP[5], nM[5], dP[5], dM[5], bdP[5], bdM[5];
};

// Rows filtered side by side: lane l holds a value of row y + l. Every operation is
// the same per lane, so each lane computes exactly the doubles of a row filtered
// alone, and the recursions of the rows overlap instead of waiting on each other.
constexpr int kLanes = 2;
typedef double RowLanes __attribute__((vector_size(8 * kLanes)));
typedef int IntLanes __attribute__((vector_size(4 * kLanes)));

inline unsigned char ClampToByte(int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }

// trunc(v) clamped to a byte, per lane: lane 0 into *first, lane l > 0 into
// rest[(l - 1) * laneStride].
inline void Put(RowLanes v, unsigned char* first, unsigned char* rest, std::size_t laneStride) {
    const IntLanes t = __builtin_convertvector(v, IntLanes);
    *first = ClampToByte(t[0]);
    for (int l = 1; l < kLanes; ++l) rest[(l - 1) * laneStride] = ClampToByte(t[l]);
}

// Columns 4 ... W - 1 forward and W - 5 ... 0 backward, where every term comes from
// inside the row (width > 4).
template <typename T>
void SteadyState(const IirCoefficients& k, const T* src, T* fwd, T* bwd, int width) {
    // The terms with a zero coefficient (dP0, nP4, nM0, dM0) add exact zeros, so
    // leaving them out gives the same doubles.
    const double n0 = k.nP[0], n1 = k.nP[1], n2 = k.nP[2], n3 = k.nP[3];
    const double m1 = k.nM[1], m2 = k.nM[2], m3 = k.nM[3], m4 = k.nM[4];
    const double d1 = k.dP[1], d2 = k.dP[2], d3 = k.dP[3], d4 = k.dP[4];
    const double e1 = k.dM[1], e2 = k.dM[2], e3 = k.dM[3], e4 = k.dM[4];
    // Both directions advance together (forward over columns 4 ... W - 1, backward
    // over W - 5 ... 0), each carrying its last four outputs in variables so that the
    // recursion does not wait on its own stores.
    T f1[3], f2[3], f3[3], f4[3], b1[3], b2[3], b3[3], b4[3];
    const int last = 3 * (width - 1);
    for (int c = 0; c < 3; ++c) {
        f1[c] = fwd[9 + c], f2[c] = fwd[6 + c], f3[c] = fwd[3 + c], f4[c] = fwd[c];
        b1[c] = bwd[last - 9 + c], b2[c] = bwd[last - 6 + c], b3[c] = bwd[last - 3 + c], b4[c] = bwd[last + c];
    }
    for (int col = 4; col < width; ++col) {
        const int m = width - 1 - col;
        const T* s = src + 3 * col;
        const T* r = src + 3 * m;
        for (int c = 0; c < 3; ++c) {
            T v = n0 * s[c];
            v += n1 * s[c - 3] - d1 * f1[c];
            v += n2 * s[c - 6] - d2 * f2[c];
            v += n3 * s[c - 9] - d3 * f3[c];
            v += -(d4 * f4[c]);
            fwd[3 * col + c] = v;
            f4[c] = f3[c], f3[c] = f2[c], f2[c] = f1[c], f1[c] = v;
            T w = m1 * r[c + 3] - e1 * b1[c];
            w += m2 * r[c + 6] - e2 * b2[c];
            w += m3 * r[c + 9] - e3 * b3[c];
            w += m4 * r[c + 12] - e4 * b4[c];
            bwd[3 * m + c] = w;
            b4[c] = b3[c], b3[c] = b2[c], b2[c] = b1[c], b1[c] = w;
        }
    }
}

// Runs the causal (fwd) and anti-causal (bwd) recursions over one row of `width`
// pixels, three channels each, from `src` (fwd and bwd hold 3 * width values), and
// writes trunc(fwd + bwd) of each channel: lane 0 into the pixels of `out` (`bpp`
// bytes apart), the other lanes into `packed` (3 bytes per pixel, 3 * width per lane).
template <typename T>
void FilterRow(const IirCoefficients& k, const T* src, T* fwd, T* bwd, int width,
               unsigned char* out, int bpp, unsigned char* packed) {
    const int edge = std::min(width, 4);
    std::fill(fwd, fwd + 3 * edge, T{});
    std::fill(bwd + 3 * (width - edge), bwd + 3 * width, T{});
    const std::size_t laneStride = 3 * static_cast<std::size_t>(width);
    auto emit = [&](int x, int c, T v) { Put(v, out + x * bpp + c, packed + 3 * x + c, laneStride); };
    for (int c = 0; c < 3; ++c) {
        const T first = src[c], last = src[3 * (width - 1) + c];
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
    if (width > 4) SteadyState(k, src, fwd, bwd, width);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) emit(x, c, fwd[3 * x + c] + bwd[3 * x + c]);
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
    // the source. Rows go through in pairs, one per vector lane; the second row of a
    // pair is written only after the first one's report, as a cancel there leaves it.
    const int width = image->Width(), height = image->Height(), bpp = image->ColorBits() / 8;
    std::vector<RowLanes> buffers(9 * static_cast<std::size_t>(width));
    std::vector<unsigned char> later(3 * static_cast<std::size_t>(width) * (kLanes - 1));
    RowLanes* src = buffers.data();
    RowLanes* fwd = src + 3 * width;
    RowLanes* bwd = fwd + 3 * width;
    for (int y = 0; y < height; y += kLanes) {
        // A short last group repeats its last row in the spare lanes.
        const int rows = std::min(kLanes, height - y);
        unsigned char* row[kLanes];
        for (int l = 0; l < kLanes; ++l) row[l] = image->GetBits(y + std::min(l, rows - 1));
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                RowLanes v;
                for (int l = 0; l < kLanes; ++l) v[l] = row[l][x * bpp + c];
                src[3 * x + c] = v;
            }
        }
        FilterRow(k, src, fwd, bwd, width, row[0], bpp, later.data());
        // The later rows of the group are written only after the report before them, as
        // a cancel there would have left them.
        for (int l = 0; l < rows; ++l) {
            if (l > 0) {
                const unsigned char* from = &later[(l - 1) * 3 * static_cast<std::size_t>(width)];
                for (int x = 0; x < width; ++x) std::memcpy(row[l] + x * bpp, from + 3 * x, 3);
            }
            if (ReportRowProgress(progress, y + l + 1, height)) return 0;
        }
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
        default:
            // The first turn's copy of the unturned image has the final size: offered to
            // the turn back as the block to reuse, it spares a fresh allocation.
            back.m_backup.Transfer(clockwise.m_backup);
            ok = image->SinglePixelProcessProc(back, nullptr);
            break;
        }
        if (progress) progress->EndStep();
        if (!ok) return 0;
    }
    return 1;
}

}  // namespace KivImageTransform
