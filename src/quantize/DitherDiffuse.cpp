// CDitherMaskedBitmap's five error-diffusion methods. Accumulators hold channel
// values times the kernel's divisor D, so shares of an error are added without
// division; a pixel reads its value back rounded (remainder above D / 2 rounds up).
// Each kernel is a type, so its weights and divisor are constants of its loop.
#include <algorithm>
#include <vector>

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

struct Error {
    int red, green, blue;
};

inline void Add(int* a, const Error& e, int weight) {
    a[0] += e.red * weight;
    a[1] += e.green * weight;
    a[2] += e.blue * weight;
}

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
          m_height(source.Height()) {}

    // 1 done, 0 cancelled, -1 without memory.
    int Run(CKivCommonProgress* progress) {
        if (!KivCommon::TryResize(m_acc,
                                  static_cast<std::size_t>(K::Rows) * 3 * static_cast<std::size_t>(m_width)))
            return -1;
        for (int k = 0; k < K::Rows && k < m_height; ++k) Load(k);
        for (int y = 0; y < m_height; ++y) {
            DoRow(y);
            if (y + K::Rows < m_height) Load(y + K::Rows);
            if (ReportRowProgress(progress, y + 1, m_height)) return 0;
        }
        return 1;
    }

private:
    int* Acc(int y) { return m_acc.data() + static_cast<std::size_t>(y % K::Rows) * 3 * m_width; }

    void Load(int y) {
        const unsigned char* row = m_source.GetBits(y);
        int* a = Acc(y);
        for (int i = 0; i < 3 * m_width; i += 3) {
            a[i] = row[i + 2] * K::D;
            a[i + 1] = row[i + 1] * K::D;
            a[i + 2] = row[i] * K::D;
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
            Add(a + 3 * nx, e, w[k]);
        }
    }

    void DoRow(int y) {
        int* cur = Acc(y);
        int* below = y + 1 < m_height ? Acc(y + 1) : nullptr;
        int* below2 = K::Rows > 2 && y + 2 < m_height ? Acc(y + 2) : nullptr;
        const unsigned char* m0 = MaskOf(y);
        const unsigned char* m1 = below ? MaskOf(y + 1) : nullptr;
        const unsigned char* m2 = below2 ? MaskOf(y + 2) : nullptr;
        unsigned char* dst = m_out.GetBits(y);
        for (int x = 0; x < m_width; ++x) {
            if (!Open(m0, x)) continue;
            const int* a = cur + 3 * x;
            const int r = ReadAccumulator<K>(a[0]), g = ReadAccumulator<K>(a[1]),
                      b = ReadAccumulator<K>(a[2]);
            const int index = m_search.Find(r, g, b);
            dst[x] = static_cast<unsigned char>(index);
            const KivCommon::PaletteColour& c = m_search.Colour(index);
            const Error e{m_ratio * (r - c.red) / 100, m_ratio * (g - c.green) / 100,
                          m_ratio * (b - c.blue) / 100};
            if (e.red == 0 && e.green == 0 && e.blue == 0) continue;
            if (x + 1 < m_width && Open(m0, x + 1)) Add(cur + 3 * (x + 1), e, K::Right[0]);
            if (K::Right[1] != 0 && x + 2 < m_width && Open(m0, x + 2))
                Add(cur + 3 * (x + 2), e, K::Right[1]);
            if (below) Spread5(below, m1, x, e, K::Below);
            if (below2) Spread5(below2, m2, x, e, K::Below2);
        }
    }

    const CKivObjImage& m_source;
    const CKivObjImage& m_mask;
    CKivObjImage& m_out;
    KivCommon::NearestColourSearch& m_search;
    int m_ratio;
    int m_width, m_height;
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
