// Gaussian blur of the alpha bytes, column pass then row pass. Each line is walked
// run by run over the kernel's prefix sums, so uniform stretches cost one step.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "KivImageTransform/FiltersBlur.h"
#include "common/NoThrow.h"
#include "common/WorkPool.h"

namespace KivImageTransform {

CKivGaussianBlurAlphaChannel::CKivGaussianBlurAlphaChannel(double deviation) : m_deviation(deviation) {}

bool CKivGaussianBlurAlphaChannel::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() == 32;
}

std::vector<int> CKivGaussianBlurAlphaChannel::MakeCurve(double deviation, int& halfWidth) {
    const double twoVariance = 2 * deviation * deviation;
    const double half = std::ceil(std::sqrt(-std::log(1.0 / 255) * twoVariance));
    // A kernel too wide to hold is refused (empty).
    if (!(half < (1 << 28))) {
        halfWidth = 0;
        return {};
    }
    halfWidth = static_cast<int>(half);
    std::vector<int> curve(2 * static_cast<std::size_t>(halfWidth) + 1);
    curve[halfWidth] = 255;
    for (int i = 1; i <= halfWidth; ++i) {
        curve[halfWidth + i] = curve[halfWidth - i] =
            static_cast<int>(255 * std::exp(-(double(i) * i) / twoVariance));
    }
    return curve;
}

void CKivGaussianBlurAlphaChannel::RunLengthEncode(const unsigned char* line, int* runs, int length) {
    for (int j = length - 1; j >= 0; --j) {
        runs[2 * j] = j + 1 < length && line[j + 1] == line[j] ? runs[2 * (j + 1)] + 1 : 1;
        runs[2 * j + 1] = line[j];
    }
}

// sums[q + h] is S[q]: the kernel weights from -h up to q - 1.
void CKivGaussianBlurAlphaChannel::BlurLine(unsigned char* line, int* runs, int length,
                                            const std::vector<long long>& sums, int h) {
    RunLengthEncode(line, runs, length);
    auto S = [&](int q) { return sums[q + h]; };
    const long long total = S(h) - S(-h), halfTotal = total / 2;
    // A kernel without width (a deviation so small that its square is 0) has no weights
    // in its sums: the line keeps its values instead of being divided by zero.
    if (total <= 0) return;
    const int firstValue = line[0], lastValue = line[length - 1];
    for (int p = 0; p < length; ++p) {
        const int start = p < h ? -p : -h;
        const int end = p + h >= length ? length - 1 - p : h;
        long long sum = 0;
        if (start != -h) sum += firstValue * (S(start) - S(-h));
        if (end != h) sum += lastValue * (S(h) - S(end));
        for (int q = start; q < end;) {
            const int* run = runs + 2 * (p + q);
            const int next = std::min(end, q + run[0]);
            sum += run[1] * (S(next) - S(q));
            q = next;
        }
        line[p] = static_cast<unsigned char>(std::clamp<long long>((sum + halfTotal) / total, 0, 255));
    }
}

int CKivGaussianBlurAlphaChannel::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (m_deviation <= 0 || !image || !image->IsValidImage()) return 0;
    const double scaled = 1.4 * std::fabs(m_deviation);
    const double deviation = std::sqrt(-(scaled * scaled) / (2 * std::log(1.0 / 255)));
    const int width = image->Width(), height = image->Height();
    int h = 0;
    std::vector<long long> sums;
    std::vector<unsigned char> line;
    std::vector<int> runs;
    // Each thread has a line and its runs of its own.
    const int threads = KivCommon::ThreadsFor(static_cast<long long>(width) * height);
    const auto longest = static_cast<std::size_t>(std::max(width, height));
    // Buffers too large to hold fail the run and keep the image.
    const bool ready = KivCommon::NoThrow(false, [&] {
        const std::vector<int> curve = MakeCurve(deviation, h);
        if (curve.empty()) return false;
        sums.assign(curve.size(), 0);
        for (int j = -h; j < h; ++j) sums[j + h + 1] = sums[j + h] + curve[j + h];
        line.resize(longest * static_cast<std::size_t>(threads));
        runs.resize(2 * line.size());
        return true;
    });
    if (!ready) return 0;
    // Columns top to bottom, then rows left to right over the columns' result.
    for (int pass = 0; pass < 2; ++pass) {
        const bool columns = pass == 0;
        const int lines = columns ? width : height, length = columns ? height : width;
        if (progress) progress->BeginStep(0.5f);
        auto blur = [&](int i, int slot) {
            auto alpha = [&](int j) -> unsigned char& {
                return columns ? image->GetBits(i, j)[3] : image->GetBits(j, i)[3];
            };
            unsigned char* own = line.data() + longest * static_cast<std::size_t>(slot);
            for (int j = 0; j < length; ++j) own[j] = alpha(j);
            BlurLine(own, runs.data() + 2 * longest * static_cast<std::size_t>(slot), length, sums, h);
            for (int j = 0; j < length; ++j) alpha(j) = own[j];
        };
        if (!KivCommon::RunLines(lines, threads, blur,
                                 [&](int done) { return !ReportRowProgress(progress, done, lines); })) {
            progress->EndStep();
            return 0;
        }
        if (progress) progress->EndStep();
    }
    return 1;
}

}  // namespace KivImageTransform
