// CPaletteFuns: the automatic black-and-white threshold of a grey image, by the
// largest between-class variance of its smoothed histogram.
#include <cstdint>

#include "KivImageTransform/PaletteFuns.h"
#include "convert/ConvertSupport.h"

namespace KivImageTransform {

namespace {

// Each value becomes the rounded mean of the five around it (indices clamped), in
// place: the window of value i already sees the smoothed values below i.
void Smooth(std::int64_t (&h)[256]) {
    for (int i = 0; i < 256; ++i) {
        std::int64_t sum = 0;
        for (int k = i - 2; k <= i + 2; ++k) sum += h[k < 0 ? 0 : (k > 255 ? 255 : k)];
        h[i] = static_cast<std::int64_t>(static_cast<double>(sum) / 5 + 0.5);
    }
}

}  // namespace

int CPaletteFuns::GetThreshValueForm8BitsGrayDib(const BITMAPINFOHEADER* dib) {
    convert::Source s;
    if (!convert::Open(dib, convert::DepthSet({8}), s)) return 0;
    std::int64_t h[256] = {};
    for (int y = 0; y < s.height; ++y) {
        const unsigned char* row = s.Row(y);
        for (int x = 0; x < s.width; ++x) ++h[row[x]];
    }
    Smooth(h);
    std::int64_t total = 0;
    double weighted = 0;
    for (int k = 0; k < 256; ++k) {
        total += h[k];
        weighted += static_cast<double>(k) * static_cast<double>(h[k]);
    }
    int best = 1;
    double bestVariance = -1;
    std::int64_t below = 0;
    double belowWeighted = 0;
    for (int k = 0; k < 255; ++k) {
        below += h[k];
        if (below == 0) continue;
        if (below == total) return best;
        belowWeighted += static_cast<double>(k) * static_cast<double>(h[k]);
        const double g = static_cast<double>(below), rest = static_cast<double>(total - below);
        const double gap = belowWeighted / g - (weighted - belowWeighted) / rest;
        const double variance = rest * g * (gap * gap);
        if (variance > bestVariance) {
            best = k;
            bestVariance = variance;
        }
    }
    return best;
}

}  // namespace KivImageTransform
