// Separable Gaussian blur of 8-bit grey images; taps beyond the edge are dropped.
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "KivImageTransform/FiltersBlur.h"
#include "filters/BlurSupport.h"
#include "filters/RowBands.h"
#include "image/BlockOps.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

CKivGaussianBlurGrayImg::CKivGaussianBlurGrayImg(int radius) : m_radius(radius) {}

bool CKivGaussianBlurGrayImg::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() == 8;
}

std::vector<int> CKivGaussianBlurGrayImg::GaussianCurve() { return GaussianCurve(INT_MAX); }

// The taps of the radius's curve up to `reach` from the centre: taps farther out than
// any line is long are never read, so a huge radius costs no more than the image.
std::vector<int> CKivGaussianBlurGrayImg::GaussianCurve(int reach) {
    const int r = std::max(m_radius, 0);
    const std::size_t h = static_cast<std::size_t>(std::min(r, std::max(reach, 0)));
    std::vector<int> w(2 * h + 1);
    w[h] = 255;
    for (std::size_t i = 1; i <= h; ++i) {
        const double e = std::exp(-(double(i) * double(i)) * std::log(255.0) / (2.0 * r * r));
        w[h + i] = w[h - i] = static_cast<int>(std::floor(255 * e + 0.5));
    }
    return w;
}

namespace {

// One pass along lines: `read(i, j)` and `write(i, j)` address position j of line i.
template <typename Read, typename Write>
bool BlurPass(int lines, int length, const std::vector<int>& w, Read read, Write write,
              CKivCommonProgress* progress) {
    const int r = static_cast<int>(w.size()) / 2;
    if (progress) progress->BeginStep(0.5f);
    // The lines are independent: they are shared out over the pool.
    auto line = [&](int i, int) {
        for (int j = 0; j < length; ++j) {
            long long sum = 0, weight = 0;
            for (int t = std::max(-r, -j); t <= r && j + t < length; ++t) {
                sum += static_cast<long long>(w[r + t]) * read(i, j + t);
                weight += w[r + t];
            }
            write(i, j, static_cast<unsigned char>(std::clamp<long long>(sum / weight, 0, 255)));
        }
    };
    const bool done = filters::RunRows(lines, length, line, progress) != 0;
    if (progress) progress->EndStep();
    return done;
}

}  // namespace

int CKivGaussianBlurGrayImg::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!image || !image->IsValidImage()) return 0;
    std::vector<int> w;
    // A radius too large to hold its kernel fails the run.
    const int reach = std::max(image->Width(), image->Height());
    if (!KivCommon::Completed([&] { w = GaussianCurve(reach); })) return 0;
    CKivObjImage copy;
    if (!blocks::CopyInBands(copy, *image)) return 0;
    const int width = image->Width(), height = image->Height();
    // Rows of the image into the copy, then columns of the copy back into the image.
    const bool rows = BlurPass(
        height, width, w, [&](int y, int x) { return image->GetBits(y)[x]; },
        [&](int y, int x, unsigned char v) { copy.GetBits(y)[x] = v; }, progress);
    if (!rows) return 0;
    const bool columns = BlurPass(
        width, height, w, [&](int x, int y) { return copy.GetBits(y)[x]; },
        [&](int x, int y, unsigned char v) { image->GetBits(y)[x] = v; }, progress);
    return columns ? 1 : 0;
}

}  // namespace KivImageTransform
