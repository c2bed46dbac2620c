// Recursive Gaussian blur: a fourth-order causal and anti-causal filter pair along the
// rows, then along the columns.
#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "KivImageTransform/FiltersBlur.h"
#include "filters/BlurIirKernel.h"
#include "common/Cpu.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace iir {

int RowPassPortable(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress) {
    return FilterRowGroups<2, 2>(image, k, progress);
}

int ColumnPassPortable(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress) {
    return FilterColumnGroups<2, 2>(image, k, progress);
}

RowPass SelectedRowPass() {
#ifdef KIV_AVX2
    if (KivCommon::RunsAvx2()) return RowPassAvx2;
#endif
    return RowPassPortable;
}

RowPass SelectedColumnPass() {
#ifdef KIV_AVX2
    if (KivCommon::RunsAvx2()) return ColumnPassAvx2;
#endif
    return ColumnPassPortable;
}

}  // namespace iir

CKivPixelBlurGaussIIR::CKivPixelBlurGaussIIR(int horizontalRadius, int verticalRadius)
    : m_horizontalRadius(std::max(horizontalRadius, 1)), m_verticalRadius(std::max(verticalRadius, 1)) {}

void CKivPixelBlurGaussIIR::OnEnterProcess(CKivObjImage*) {}

void CKivPixelBlurGaussIIR::find_constants(double* nP, double* nM, double* dP, double* dM, double* bdP,
                                           double* bdM, double deviation) {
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

int CKivPixelBlurGaussIIR::GaussIIRBlurImage(CKivObjImage* image, int radius, bool columns,
                                             CKivCommonProgress* progress) {
    if (!image || !image->IsValidImage()) return 0;
    // 64-bit: the largest radius plus one does not fit an int.
    const double r = static_cast<double>(std::max<long long>(radius + 1LL, 2));
    const double deviation = std::sqrt(-(r * r) / (2 * std::log(1.0 / 255)));
    iir::Coefficients k;
    find_constants(k.nP, k.nM, k.dP, k.dM, k.bdP, k.bdM, deviation);
    // Each line is read completely before it is written, so the image itself serves as
    // the source.
    static const iir::RowPass rowPass = iir::SelectedRowPass();
    static const iir::RowPass columnPass = iir::SelectedColumnPass();
    const iir::RowPass pass = columns ? columnPass : rowPass;
    // No memory for the line buffers, taken before any line is written: the pass fails.
    return KivCommon::NoThrow(0, [&] { return pass(image, k, progress); });
}

int CKivPixelBlurGaussIIR::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!image || !image->IsValidImage()) return 0;
    // Rows, then columns, each in place; a cancel during the columns leaves the columns
    // before it blurred both ways and the rest along the rows only.
    const bool passes[] = {false, true};
    for (const bool columns : passes) {
        if (progress) progress->BeginStep(0.5f);
        const int ok =
            GaussIIRBlurImage(image, columns ? m_verticalRadius : m_horizontalRadius, columns, progress);
        if (progress) progress->EndStep();
        if (!ok) return 0;
    }
    return 1;
}

}  // namespace KivImageTransform
