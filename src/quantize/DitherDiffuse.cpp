// CDitherMaskedBitmap's five error-diffusion methods. Accumulators hold channel
// values times the kernel's divisor D, so shares of an error are added without
// division; a pixel reads its value back rounded (remainder above D / 2 rounds up).
// Each kernel is a type, so its weights and divisor are constants of its loop.
#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/NoThrow.h"
#include "quantize/DitherSupport.h"
#include "quantize/QuantizeInput.h"

namespace KivImageTransform {

namespace {

// Weights of the current row (x+1, x+2), the next row and the row after (x-2 ... x+2).
struct FloydSteinberg {
    static constexpr int D = 16, Rows = 2;
    static constexpr int Right[2] = {7, 0};
    static constexpr int Below[5] = {0, 3, 5, 1, 0};
    static constexpr int Below2[5] = {0, 0, 0, 0, 0};
};
struct Burkes {
    static constexpr int D = 32, Rows = 2;
    static constexpr int Right[2] = {8, 4};
    static constexpr int Below[5] = {2, 4, 8, 4, 2};
    static constexpr int Below2[5] = {0, 0, 0, 0, 0};
};
struct Stucki {
    static constexpr int D = 42, Rows = 3;
    static constexpr int Right[2] = {8, 4};
    static constexpr int Below[5] = {2, 4, 8, 4, 2};
    static constexpr int Below2[5] = {1, 2, 4, 2, 1};
};
struct Sierra {
    static constexpr int D = 32, Rows = 3;
    static constexpr int Right[2] = {5, 3};
    static constexpr int Below[5] = {2, 4, 5, 4, 2};
    static constexpr int Below2[5] = {0, 2, 3, 2, 0};
};
struct Jarvis {
    static constexpr int D = 48, Rows = 3;
    static constexpr int Right[2] = {7, 5};
    static constexpr int Below[5] = {3, 5, 7, 5, 3};
    static constexpr int Below2[5] = {1, 3, 5, 3, 1};
};

template <class K>
inline int ReadAccumulator(int a) {
    if (a < 0) return 0;
    const int q = a / K::D;
    const int v = q + (a - q * K::D > K::D / 2 ? 1 : 0);
    return v > 255 ? 255 : v;
}

// Accumulators keep four lanes per pixel (red, green, blue and an unused 0), so that
// a share is added with one load and one store of the whole pixel and the next read
// of it is always served from that store.
constexpr int kLanes = 4;

#if defined(__SSE2__)
// An error's channels (each within -255 ... 255) in the low halves of 32-bit lanes.
struct Error {
    __m128i v;
};
inline Error MakeError(int red, int green, int blue) { return Error{_mm_set_epi32(0, blue, green, red)}; }
// The signed 16-bit products of the low halves with the weight are the exact shares.
inline void Add(int* a, const Error& e, int weight) {
    __m128i* p = reinterpret_cast<__m128i*>(a);
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), _mm_madd_epi16(e.v, _mm_set1_epi32(weight))));
}
#else
struct Error {
    int red, green, blue;
};
inline Error MakeError(int red, int green, int blue) { return Error{red, green, blue}; }
inline void Add(int* a, const Error& e, int weight) {
    a[0] += e.red * weight;
    a[1] += e.green * weight;
    a[2] += e.blue * weight;
}
#endif

// One diffusion run over a 24-bit source; the rows of accumulators rotate.
template <class K, bool HasMask>
class Diffusion {
public:
    Diffusion(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& out,
              KivCommon::NearestColourSearch& search, int ratio)
        : m_source(source),
          m_mask(mask),
          m_out(out),
          m_search(search),
          m_ratio(ratio),
          m_width(source.Width()),
          m_height(source.Height()) {
        // The share of a difference d (-255 ... 255) the ratio passes on, truncated
        // toward zero as the division does.
        for (int d = -255; d <= 255; ++d) m_share[d + 255] = m_ratio * d / 100;
    }

    // 1 done, 0 cancelled, -1 without memory.
    //
    // Each pixel's error goes only to its right and to the rows below, so a row can run
    // a few pixels behind the row above it: by the time it reads a pixel, every share
    // that pixel receives has been added (additions in another order give the same
    // sums). A band of kBand rows is walked that way at once, which gives the processor
    // kBand independent chains of read, search and spread instead of one.
    int Run(CKivCommonProgress* progress) {
        if (!KivCommon::TryResize(
                m_acc, static_cast<std::size_t>(kRing) * kLanes * static_cast<std::size_t>(m_width)))
            return -1;
        for (int k = 0; k < kRing && k < m_height; ++k) Load(k);
        for (int y0 = 0; y0 < m_height; y0 += kBand) {
            const int rows = std::min(kBand, m_height - y0);
            DoBand(y0, rows);
            for (int y = y0; y < y0 + rows; ++y) {
                if (y + kRing < m_height) Load(y + kRing);
                if (ReportRowProgress(progress, y + 1, m_height)) return 0;
            }
        }
        return 1;
    }

private:
    // Rows of a band, and the lag of each row behind the one above: the kernels reach
    // two pixels to the right of x on the rows below.
    static constexpr int kBand = 8, kLag = 3, kRing = kBand + K::Rows - 1;

    int* Acc(int y) { return m_acc.data() + static_cast<std::size_t>(y % kRing) * kLanes * m_width; }

    void Load(int y) {
        const unsigned char* row = m_source.GetBits(y);
        int* a = Acc(y);
        for (int x = 0; x < m_width; ++x, row += 3, a += kLanes) {
            a[0] = row[2] * K::D;
            a[1] = row[1] * K::D;
            a[2] = row[0] * K::D;
            a[3] = 0;
        }
    }

    const unsigned char* MaskOf(int y) const { return HasMask ? quantize::MaskRow(m_mask, y) : nullptr; }
    bool Open(const unsigned char* maskRow, int x) const { return !HasMask || !quantize::Masked(maskRow, x); }

    // Adds e times the five weights to row `a` around x (x-2 ... x+2), inside the row
    // and on unmasked pixels only.
    void Spread5(int* a, const unsigned char* maskRow, int x, const Error& e, const int (&w)[5]) {
        for (int k = 0; k < 5; ++k) {
            const int nx = x + k - 2;
            if (w[k] == 0 || nx < 0 || nx >= m_width || !Open(maskRow, nx)) continue;
            Add(a + kLanes * nx, e, w[k]);
        }
    }

    struct RowState {
        int* cur;
        int* below;
        int* below2;
        const unsigned char* m0;
        const unsigned char* m1;
        const unsigned char* m2;
        unsigned char* dst;
    };

    RowState StateOf(int y) {
        RowState r{};
        r.cur = Acc(y);
        r.below = y + 1 < m_height ? Acc(y + 1) : nullptr;
        r.below2 = K::Rows > 2 && y + 2 < m_height ? Acc(y + 2) : nullptr;
        r.m0 = MaskOf(y);
        r.m1 = r.below ? MaskOf(y + 1) : nullptr;
        r.m2 = r.below2 ? MaskOf(y + 2) : nullptr;
        r.dst = m_out.GetBits(y);
        return r;
    }

    void DoBand(int y0, int rows) {
        RowState state[kBand];
        for (int k = 0; k < rows; ++k) state[k] = StateOf(y0 + k);
        KivCommon::NearestColourSearch::View view = m_search.Tables();
        const int steps = m_width + (rows - 1) * kLag;
        for (int t = 0; t < steps; ++t)
            for (int k = 0; k < rows; ++k) {
                const int x = t - k * kLag;
                if (!HasMask && x >= 2 && x + 2 < m_width)
                    DoPixel<true>(state[k], x, view);
                else if (x >= 0 && x < m_width)
                    DoPixel<false>(state[k], x, view);
            }
    }

    // Interior: no mask and x two or more pixels inside both ends, so every share lands.
    template <bool Interior>
    void DoPixel(const RowState& s, int x, KivCommon::NearestColourSearch::View& view) {
        if (!Interior && !Open(s.m0, x)) return;
        const int* a = s.cur + kLanes * x;
        const int r = ReadAccumulator<K>(a[0]), g = ReadAccumulator<K>(a[1]), b = ReadAccumulator<K>(a[2]);
        const int index = m_search.Find(view, r, g, b);
        s.dst[x] = static_cast<unsigned char>(index);
        const KivCommon::PaletteColour& c = view.colours[index];
        const int* share = m_share + 255;
        const Error e = MakeError(share[r - c.red], share[g - c.green], share[b - c.blue]);
        if (Interior) {
            Add(s.cur + kLanes * (x + 1), e, K::Right[0]);
            if (K::Right[1] != 0) Add(s.cur + kLanes * (x + 2), e, K::Right[1]);
            if (s.below) Spread5Inside(s.below, x, e, K::Below);
            if (K::Rows > 2 && s.below2) Spread5Inside(s.below2, x, e, K::Below2);
            return;
        }
        if (x + 1 < m_width && Open(s.m0, x + 1)) Add(s.cur + kLanes * (x + 1), e, K::Right[0]);
        if (K::Right[1] != 0 && x + 2 < m_width && Open(s.m0, x + 2))
            Add(s.cur + kLanes * (x + 2), e, K::Right[1]);
        if (s.below) Spread5(s.below, s.m1, x, e, K::Below);
        if (s.below2) Spread5(s.below2, s.m2, x, e, K::Below2);
    }

    static void Spread5Inside(int* a, int x, const Error& e, const int (&w)[5]) {
        for (int k = 0; k < 5; ++k)
            if (w[k] != 0) Add(a + kLanes * (x + k - 2), e, w[k]);
    }

    const CKivObjImage& m_source;
    const CKivObjImage& m_mask;
    CKivObjImage& m_out;
    KivCommon::NearestColourSearch& m_search;
    int m_ratio;
    int m_width, m_height;
    int m_share[511];
    std::vector<int> m_acc;
};

template <class K>
int RunKernel(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& out,
              KivCommon::NearestColourSearch& search, int ratio, CKivCommonProgress* progress) {
    if (mask.GetImageBits()) return Diffusion<K, true>(source, mask, out, search, ratio).Run(progress);
    return Diffusion<K, false>(source, mask, out, search, ratio).Run(progress);
}

}  // namespace

// Ratios are percentages: they are limited to 0 ... 100, which also keeps every
// accumulator far inside an int.
int CDitherMaskedBitmap::__Diffuse(int method, const CKivObjImage& source, const CKivObjImage& mask,
                                   CKivObjImage& output, int errorRatio, CKivCommonProgress* progress) {
    if (!quantize::UsableImage(source) || source.ColorBits() != 24 || !quantize::UsableMask(mask, source))
        return 0;
    quantize::PaletteTarget target;
    CKivObjImage out;
    if (!quantize::Prepare(*this, source, target, out)) return 0;
    const int ratio = std::clamp(errorRatio, 0, 100);
    using Runner = int (*)(const CKivObjImage&, const CKivObjImage&, CKivObjImage&,
                           KivCommon::NearestColourSearch&, int, CKivCommonProgress*);
    static constexpr Runner kRunners[5] = {RunKernel<FloydSteinberg>, RunKernel<Burkes>, RunKernel<Stucki>,
                                           RunKernel<Sierra>, RunKernel<Jarvis>};
    const int done = kRunners[method](source, mask, out, target.search, ratio, progress);
    if (done == 0) output.Destroy();  // cancelled: the partial output is dropped
    if (done != 1) return 0;
    output.Transfer(out);
    return 1;
}

int CDitherMaskedBitmap::FloydSteinbergDither(const CKivObjImage& source, const CKivObjImage& mask,
                                              CKivObjImage& output, int errorRatio,
                                              CKivCommonProgress* progress) {
    return __Diffuse(0, source, mask, output, errorRatio, progress);
}
int CDitherMaskedBitmap::BurkesErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask,
                                              CKivObjImage& output, int errorRatio,
                                              CKivCommonProgress* progress) {
    return __Diffuse(1, source, mask, output, errorRatio, progress);
}
int CDitherMaskedBitmap::StuckiErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask,
                                              CKivObjImage& output, int errorRatio,
                                              CKivCommonProgress* progress) {
    return __Diffuse(2, source, mask, output, errorRatio, progress);
}
int CDitherMaskedBitmap::SierraErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask,
                                              CKivObjImage& output, int errorRatio,
                                              CKivCommonProgress* progress) {
    return __Diffuse(3, source, mask, output, errorRatio, progress);
}
int CDitherMaskedBitmap::JarvisErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask,
                                              CKivObjImage& output, int errorRatio,
                                              CKivCommonProgress* progress) {
    return __Diffuse(4, source, mask, output, errorRatio, progress);
}

}  // namespace KivImageTransform
