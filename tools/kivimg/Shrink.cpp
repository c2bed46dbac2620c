/*
 * Shrinks a picture with a separable filter. The weights for columns and rows are worked out once;
 * then, for each new row, the source rows it covers are decoded, narrowed by ShrinkRow and summed
 * with their vertical weights, and StoreRow turns the sums into bytes. Colours stay multiplied by
 * alpha from ShrinkRow until StoreRow divides it out. The result is built aside and handed over
 * only when complete.
 */
#include "Shrink.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "PixelRows.h"
#include "ProcessRun.h"

namespace kivimg {

using namespace KivImageTransform;

namespace {

// The source pixels one new pixel covers along an axis, with the part of each.
struct Span {
    // weights[i] belongs to source pixel first + i.
    int first = 0;
    std::vector<float> weights;  // sum to 1
};

// Shrinking 5 to 2 gives a step of 2.5: the first span covers pixels 0, 1 and half of 2, with
// weights 0.4, 0.4, 0.2; the second starts at pixel 2 with 0.2, 0.4, 0.4.
std::vector<Span> AreaSpans(int from, int to, double step) {
    std::vector<Span> spans(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i) {
        // The cap keeps a rounding error in the last product from reaching past the source.
        const double lo = i * step, hi = std::min<double>(from, (i + 1) * step);
        Span& s = spans[static_cast<std::size_t>(i)];
        s.first = static_cast<int>(std::floor(lo));
        double total = 0;
        for (int p = s.first; p < from && p < hi; ++p) {
            const double part = std::min<double>(hi, p + 1) - std::max<double>(lo, p);
            s.weights.push_back(static_cast<float>(part));
            total += part;
        }
        for (float& w : s.weights) w = static_cast<float>(w / total);
    }
    return spans;
}

// The product sinc(x) * sinc(x / 3), zero from 3 outward. Near 0 the formula would be 0 / 0, so
// its limit 1 is returned.
double Lanczos3(double x) {
    constexpr double kPi = 3.14159265358979323846;
    x = std::fabs(x);
    if (x < 1e-9) return 1;
    if (x >= 3) return 0;
    return 3 * std::sin(kPi * x) * std::sin(kPi * x / 3) / (kPi * kPi * x * x);
}

// Taps of the stretched Lanczos kernel around each new pixel's centre; taps past
// the edges fall on the edge pixel.
std::vector<Span> LanczosSpans(int from, int to, double step) {
    std::vector<Span> spans(static_cast<std::size_t>(to));
    const double reach = 3 * step;
    for (int i = 0; i < to; ++i) {
        // Pixel centres lie at half steps: going from 8 to 4, the first new pixel is centred at
        // 0.5, between source pixels 0 and 1.
        const double centre = (i + 0.5) * step - 0.5;
        const int lo = static_cast<int>(std::ceil(centre - reach)),
                  hi = static_cast<int>(std::floor(centre + reach));
        Span& s = spans[static_cast<std::size_t>(i)];
        s.first = std::max(0, lo);
        const int taps = std::min(hi, from - 1) - s.first + 1;
        s.weights.assign(static_cast<std::size_t>(taps), 0.0f);
        double total = 0;
        // In that 8 to 4 case the taps run from -5 to 6 but only pixels 0 to 6 are stored; taps -5
        // to -1 add their weights to pixel 0.
        for (int p = lo; p <= hi; ++p) {
            const double w = Lanczos3((p - centre) / step);
            const int at = std::clamp(p, 0, from - 1) - s.first;
            s.weights[static_cast<std::size_t>(at)] += static_cast<float>(w);
            total += w;
        }
        // Sampled taps do not sum exactly to 1, so without this division flat areas would change
        // brightness.
        for (float& w : s.weights) w = static_cast<float>(w / total);
    }
    return spans;
}

std::vector<Span> Spans(int from, int to, ShrinkFilter filter) {
    // ShrinkPicture refuses to enlarge, so the step is at least 1 and no area span is empty.
    const double step = static_cast<double>(from) / to;
    return filter == ShrinkFilter::Area ? AreaSpans(from, to, step) : LanczosSpans(from, to, step);
}

// One decoded source row averaged across: width x 4 values blue, green, red
// (each times alpha) and alpha.
void ShrinkRow(const unsigned char* bgra, const std::vector<Span>& spans, float* out) {
    for (const Span& s : spans) {
        float b = 0, g = 0, r = 0, a = 0;
        const unsigned char* p = bgra + 4 * static_cast<std::size_t>(s.first);
        for (const float w : s.weights) {
            // Weighting by alpha here lets a fully transparent pixel add nothing to any sum.
            const float wa = w * p[3];
            b += wa * p[0];
            g += wa * p[1];
            r += wa * p[2];
            a += wa;
            p += 4;
        }
        *out++ = b;
        *out++ = g;
        *out++ = r;
        *out++ = a;
    }
}

// Rounds to nearest. The clamp is needed because the negative lobes of Lanczos can push a value
// below 0 or above 255.
unsigned char Byte(float v) { return static_cast<unsigned char>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

void StoreRow(const float* sums, int width, int bits, unsigned char* dst) {
    for (int x = 0; x < width; ++x, sums += 4) {
        const float a = sums[3];
        // Undoes the alpha weighting: an opaque 100 arrives as 25500 with alpha 255 and gives 100
        // again. At alpha 0.5 or below the colour becomes black, which avoids dividing by zero or
        // a negative sum.
        const float k = a > 0.5f ? 1.0f / a : 0.0f;
        // The blue sum stands for all three, since 8 bits are chosen only for grey pictures.
        if (bits == 8) {
            *dst++ = Byte(sums[0] * k);
            continue;
        }
        *dst++ = Byte(sums[0] * k);
        *dst++ = Byte(sums[1] * k);
        *dst++ = Byte(sums[2] * k);
        if (bits == 32) *dst++ = Byte(a);
    }
}

// A coloured palette picture becomes 24-bit, because averaged colours need not be in its palette.
int ResultBits(const CKivObjImage& source) {
    if (source.ColorBits() == 32) return 32;
    if (source.ColorBits() <= 8 && IsGreyPicture(source, false)) return 8;
    return 24;
}

}  // namespace

bool ShrinkPicture(const CKivObjImage& source, int width, int height, ShrinkFilter filter,
                   CKivCommonProgress* progress, CKivObjImage& out) {
    if (!source.IsValidImage() || width < 1 || height < 1 || width > source.Width() ||
        height > source.Height()) {
        return false;
    }
    const int bits = ResultBits(source);
    CKivObjImage result;
    if (!NewImage(result, width, height, bits, bits == 8 ? 256 : 0)) return false;
    // With a grey ramp as palette, the levels StoreRow writes serve directly as palette indexes.
    if (bits == 8) WriteGreyRamp(result, 256);
    const std::vector<Span> across = Spans(source.Width(), width, filter);
    const std::vector<Span> down = Spans(source.Height(), height, filter);
    std::vector<unsigned char> bgra(static_cast<std::size_t>(source.Width()) * 4);
    std::vector<float> row(static_cast<std::size_t>(width) * 4), sums(row.size());
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        const Span& s = down[static_cast<std::size_t>(y)];
        // Only one decoded row is held, so a source row shared by two new rows is decoded twice.
        for (std::size_t i = 0; i < s.weights.size(); ++i) {
            DecodeRowBgra(source, s.first + static_cast<int>(i), bgra.data());
            ShrinkRow(bgra.data(), across, row.data());
            for (std::size_t k = 0; k < row.size(); ++k) sums[k] += s.weights[i] * row[k];
        }
        StoreRow(sums.data(), width, bits, result.GetBits(y));
        if (progress) {
            progress->SetProgress(static_cast<float>(y + 1) / static_cast<float>(height));
            // Cancelling, even after the last row, returns before the transfer and leaves `out`
            // untouched.
            if (progress->IsCancelled()) return false;
        }
    }
    out.Transfer(result);
    return true;
}

}  // namespace kivimg
