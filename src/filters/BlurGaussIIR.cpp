// Recursive Gaussian blur: a fourth-order causal and anti-causal filter pair along
// rows, applied to the columns by turning the image a quarter and back.
#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "KivImageTransform/FiltersBlur.h"
#include "KivImageTransform/FiltersGeometry.h"
#include "filters/BlurIirKernel.h"
#include "common/Cpu.h"
#include "common/NoThrow.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

namespace iir {

int RowPassPortable(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress) {
    return FilterRowGroups<2, 2>(image, k, progress);
}

RowPass SelectedRowPass() {
#ifdef KIV_AVX2
    if (KivCommon::RunsAvx2()) return RowPassAvx2;
#endif
    return RowPassPortable;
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

int CKivPixelBlurGaussIIR::GaussIIRBlurImage(CKivObjImage* image, int radius, CKivCommonProgress* progress) {
    if (!image || !image->IsValidImage()) return 0;
    // 64-bit: the largest radius plus one does not fit an int.
    const double r = static_cast<double>(std::max<long long>(radius + 1LL, 2));
    const double deviation = std::sqrt(-(r * r) / (2 * std::log(1.0 / 255)));
    iir::Coefficients k;
    find_constants(k.nP, k.nM, k.dP, k.dM, k.bdP, k.bdM, deviation);
    // Each row is read completely before it is written, so the image itself serves as
    // the source.
    static const iir::RowPass pass = iir::SelectedRowPass();
    // No memory for the row buffers, taken before any row is written: the run fails.
    return KivCommon::NoThrow(0, [&] { return pass(image, k, progress); });
}

int CKivPixelBlurGaussIIR::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!image || !image->IsValidImage()) return 0;
    CKivPixelRotate90 clockwise;
    CKivPixelRotate270 back;
    // The quarter turn re-creates the image in the block it is offered: made before the
    // rows are blurred in place, it lets a run without the memory for it fail with the
    // image as it was.
    if (!blocks::CreateLike(clockwise.m_backup, *image, image->Height(), image->Width())) return 0;
    struct Phase {
        float share;
        int step;
    };
    // Rows, a quarter turn clockwise, the former columns, and back.
    const Phase phases[] = {{0.3f, 0}, {0.2f, 1}, {0.3f, 2}, {0.2f, 3}};
    for (const Phase& phase : phases) {
        if (progress) progress->BeginStep(phase.share);
        int ok = 0;
        switch (phase.step) {
            case 0:
                ok = GaussIIRBlurImage(image, m_horizontalRadius, progress);
                break;
            case 1:
                ok = image->SinglePixelProcessProc(clockwise, progress);
                break;
            case 2:
                ok = GaussIIRBlurImage(image, m_verticalRadius, progress);
                break;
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
