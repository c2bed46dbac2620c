// The error-diffusion run shared by the builds for each instruction set: the five
// kernels as types (weights and divisor are constants of the loop) and the walk over a
// 24-bit source in skewed bands of rows. Accumulators hold channel values times the
// kernel's divisor D, so shares of an error are added without division; a pixel reads
// its value back rounded (remainder above D / 2 rounds up). The nearest-colour search
// is a parameter: Search(v, rgb) gives the palette index for channel values v, also
// packed as red | green << 8 | blue << 16; one is made from the run's search for each
// band.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "KivImageTransform/Quantize.h"
#include "common/NearestColour.h"
#include "common/WorkPool.h"
#include "quantize/DitherLanes.h"
#include "quantize/DitherSupport.h"
#include "quantize/QuantizeInput.h"

namespace KivImageTransform::quantize {
inline namespace KIV_LANES_ISA {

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

// Answers from the answer tables of `shared`, kept in registers for a band; a colour
// whose cell is not listed there is answered by `own` (which may be the same search).
// The tables are read here rather than through the search's inline lookup, so that no
// inline code of the search is shared between builds for different instruction sets.
class TableSearch {
public:
    using Search = KivCommon::NearestColourSearch;
    TableSearch(Search& shared, Search& own) : m_shared(shared), m_own(own), m_view(shared.Tables()) {}
    KIV_PIXEL_STEP int operator()(Px, std::uint32_t rgb) {
        if (!m_view.cellStart) return 0;  // no palette
        const std::uint32_t key = KivCommon::kNearestKeys[0][rgb & 0xFF] +
                                  KivCommon::kNearestKeys[1][(rgb >> 8) & 0xFF] +
                                  KivCommon::kNearestKeys[2][rgb >> 16];
        const std::uint32_t start = m_view.cellStart[key >> 9];
        if (start != Search::kUnlisted) return m_view.answers[start + (key & 511)];
        const int found = m_own.FindAnywhere(
            static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb >> 16));
        m_view = m_shared.Tables();
        return found;
    }

private:
    Search& m_shared;
    Search& m_own;
    Search::View m_view;
};

// One diffusion run over a 24-bit source; the rows of accumulators rotate.
template <class K, bool HasMask, class Search>
class Diffusion {
public:
    static_assert(K::D <= kMaxDivisor);

    Diffusion(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& out,
              KivCommon::NearestColourSearch& search, int ratio)
        : m_source(source),
          m_mask(mask),
          m_out(out),
          m_search(search),
          m_ratio(ratio),
          m_width(source.Width()),
          m_height(source.Height()) {
        for (int i = 0; i < m_search.Count(); ++i) {
            const KivCommon::PaletteColour& c = m_search.Colour(i);
            m_palette[i][0] = c.red;
            m_palette[i][1] = c.green;
            m_palette[i][2] = c.blue;
        }
    }

    // 1 done, 0 cancelled; `acc` holds AccumulatorCount(width) values.
    //
    // Each pixel's error goes only to its right and to the rows below, so a row can run
    // a few pixels behind the row above it: by the time it reads a pixel, every share
    // that pixel receives has been added (additions in another order give the same
    // sums). A band of kBand rows is walked that way at once, which gives the processor
    // kBand independent chains of read, search and spread instead of one.
    int Run(std::int16_t* acc, CKivCommonProgress* progress) {
        m_acc = acc;
        m_ringRows = kRing;
        for (int k = 0; k < kRing && k < m_height; ++k) Load(k);
        for (int y0 = 0; y0 < m_height; y0 += kBand) {
            const int rows = std::min(kBand, m_height - y0);
            DoBand(y0, rows, m_search, nullptr, 0);
            for (int y = y0; y < y0 + rows; ++y) {
                if (y + kRing < m_height) Load(y + kRing);
                if (ReportRowProgress(progress, y + 1, m_height)) return 0;
            }
        }
        return 1;
    }

    // The same on threads.threads threads, band after band as a wavefront: a band
    // starts on a stretch of its rows once the last row of the band above is kReach
    // pixels past it, so that every share a pixel receives is in when it is read and no
    // two threads add to the same accumulator at once. The bytes are those of Run.
    // Progress comes from the calling thread in the order of the bands; a cancel stops
    // before the next band. `acc` holds AccumulatorCount(width, threads.threads) values,
    // threads.done one counter per band, all 0.
    int RunThreaded(std::int16_t* acc, const DiffusionThreads& threads, CKivCommonProgress* progress) {
        m_acc = acc;
        m_ringRows = RingRows(threads.threads);
        const int bands = (m_height + kBand - 1) / kBand;
        for (int b0 = 0; b0 < bands; b0 += KivCommon::kMostBands) {
            const int n = std::min(KivCommon::kMostBands, bands - b0);
            const bool going = KivCommon::RunBands(
                n, threads.threads,
                [&](int first, int last, int slot) {
                    for (int b = b0 + first; b < b0 + last; ++b)
                        DoThreadedBand(b, (*threads.searches)[slot], threads);
                },
                [&](int done) {
                    const long long rows =
                        std::min<long long>(static_cast<long long>(b0 + done) * kBand, m_height);
                    return !ReportRowProgress(progress, rows, m_height);
                },
                n);
            if (!going) return 0;
        }
        return 1;
    }

    static std::size_t AccumulatorCount(int width, int threads = 1) {
        return static_cast<std::size_t>(threads > 1 ? RingRows(threads) : kRing) * kLanes *
               static_cast<std::size_t>(width);
    }

private:
    // Rows of a band, and the lag of each row behind the one above: the kernels reach
    // two pixels to the right of x on the rows below.
    static constexpr int kBand = kDiffusionBand, kLag = 3, kRing = kBand + K::Rows - 1;
    // Rows below a band that it adds to.
    static constexpr int kSpill = K::Rows - 1;
    // On threads: how far the last row of the band above must be ahead of a band's
    // first row (it reads up to x + 2 and adds up to x + 2 on the rows the band above
    // still adds to from x - 2 of its last row on), and the steps between two looks.
    static constexpr int kReach = 5, kChunk = 256;

    // The rows of `threads` bands under way and what they spill into.
    static int RingRows(int threads) { return kBand * threads + 2; }

    std::int16_t* Acc(int y) {
        return m_acc + static_cast<std::size_t>(y % m_ringRows) * kLanes * static_cast<std::size_t>(m_width);
    }

    // Band b of a threaded run: it loads the rows no band above has loaded (its own and
    // those it spills into), once the band whose ring rows they take is finished.
    void DoThreadedBand(int b, KivCommon::NearestColourSearch& search, const DiffusionThreads& threads) {
        const int y0 = b * kBand;
        if (b >= threads.threads) threads.done[b - threads.threads].WaitFor(m_width, m_width);
        const int end = std::min(m_height, y0 + kBand + kSpill);
        for (int y = b == 0 ? 0 : y0 + kSpill; y < end; ++y) Load(y);
        DoBand(y0, std::min(kBand, m_height - y0), search, threads.done, b);
    }

    void Load(int y) {
        const unsigned char* row = m_source.GetBits(y);
        std::int16_t* a = Acc(y);
        for (int x = 0; x < m_width; ++x, row += 3, a += kLanes) {
            a[0] = static_cast<std::int16_t>(row[2] * K::D);
            a[1] = static_cast<std::int16_t>(row[1] * K::D);
            a[2] = static_cast<std::int16_t>(row[0] * K::D);
            a[3] = 0;
        }
    }

    const unsigned char* MaskOf(int y) const {
        if constexpr (HasMask) return MaskRow(m_mask, y);
        return nullptr;
    }
    bool Open(const unsigned char* maskRow, int x) const {
        if constexpr (HasMask) return !Masked(maskRow, x);
        return true;
    }

    // Adds e times the five weights to row `a` around x (x-2 ... x+2), inside the row
    // and on unmasked pixels only.
    void Spread5(std::int16_t* a, const unsigned char* maskRow, int x, Px e, const int (&w)[5]) {
        for (int k = 0; k < 5; ++k) {
            const int nx = x + k - 2;
            if (w[k] == 0 || nx < 0 || nx >= m_width || !Open(maskRow, nx)) continue;
            AddTo(a + kLanes * nx, MulPx(e, w[k]));
        }
    }

    struct RowState {
        std::int16_t* cur;
        std::int16_t* below;
        std::int16_t* below2;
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

    // Rows y0 ... y0 + rows - 1, with `search` listing the cells the run's search lacks. On threads (done not null)
    // the band waits for the band above before each stretch of steps and publishes
    // how far its last row has got after it.
    void DoBand(int y0, int rows, KivCommon::NearestColourSearch& search, BandProgress* done, int band) {
        RowState state[kBand];
        for (int k = 0; k < rows; ++k) state[k] = StateOf(y0 + k);
        Search find(m_search, search);
        const int steps = m_width + (rows - 1) * kLag;
        const auto step = [&](int t) KIV_PIXEL_STEP_LAMBDA {
            for (int k = 0; k < rows; ++k) {
                const int x = t - k * kLag;
                if (!HasMask && x >= 2 && x + 2 < m_width)
                    DoPixel<true>(find, state[k], x);
                else if (x >= 0 && x < m_width)
                    DoPixel<false>(find, state[k], x);
            }
        };
        // Steps at which every row of the band is inside run as one straight run of rows.
        const bool straight = !HasMask && rows == kBand;
        const int first = 2 + (kBand - 1) * kLag, last = m_width - 3;
        const auto run = [&](int t0, int t1) KIV_PIXEL_STEP_LAMBDA {
            int t = t0;
            if (straight) {
                for (; t < std::min(t1, first); ++t) step(t);
                for (; t < std::min(t1, last + 1); ++t)
                    InteriorStep(find, state, t, std::make_integer_sequence<int, kBand>{});
            }
            for (; t < t1; ++t) step(t);
        };
        // One call of run, so that the straight run is built once.
        const int chunk = done ? kChunk : steps;
        for (int t0 = 0; t0 < steps; t0 += chunk) {
            const int t1 = std::min(steps, t0 + chunk);
            if (done && band > 0) done[band - 1].WaitFor(std::min(m_width, t1 + kReach), m_width);
            run(t0, t1);
            if (done) done[band].Publish(std::clamp(t1 - (rows - 1) * kLag, 0, m_width));
        }
    }

    template <int... k>
    KIV_PIXEL_STEP void InteriorStep(Search& find, const RowState (&state)[kBand], int t,
                                     std::integer_sequence<int, k...>) {
        (DoPixel<true>(find, state[k], t - k * kLag), ...);
    }

    // Reads pixel x, gives it its palette entry and returns the error it passes on.
    KIV_PIXEL_STEP Px ErrorAt(Search& find, const RowState& s, int x) {
        const Px v = ValueOf<K::D>(LoadPx(s.cur + kLanes * x));
        const int index = find(v, PackedRgb(v));
        s.dst[x] = static_cast<unsigned char>(index);
        const Px d = SubPx(v, LoadPx(m_palette[index]));
        return m_ratio == 100 ? d : PercentOf(d, m_ratio);
    }

    // Interior: no mask and x two or more pixels inside both ends, so every share lands.
    template <bool Interior>
    KIV_PIXEL_STEP void DoPixel(Search& find, const RowState& s, int x) {
        if (!Interior && !Open(s.m0, x)) return;
        const Px e = ErrorAt(find, s, x);
        if (Interior) {
            AddTo(s.cur + kLanes * (x + 1), MulPx(e, K::Right[0]));
            if (K::Right[1] != 0) AddTo(s.cur + kLanes * (x + 2), MulPx(e, K::Right[1]));
            if (s.below) Spread5Inside(s.below, x, e, K::Below);
            if (K::Rows > 2 && s.below2) Spread5Inside(s.below2, x, e, K::Below2);
            return;
        }
        if (x + 1 < m_width && Open(s.m0, x + 1)) AddTo(s.cur + kLanes * (x + 1), MulPx(e, K::Right[0]));
        if (K::Right[1] != 0 && x + 2 < m_width && Open(s.m0, x + 2))
            AddTo(s.cur + kLanes * (x + 2), MulPx(e, K::Right[1]));
        if (s.below) Spread5(s.below, s.m1, x, e, K::Below);
        if (s.below2) Spread5(s.below2, s.m2, x, e, K::Below2);
    }

    KIV_PIXEL_STEP static void Spread5Inside(std::int16_t* a, int x, Px e, const int (&w)[5]) {
        for (int k = 0; k < 5; ++k)
            if (w[k] != 0) AddTo(a + kLanes * (x + k - 2), MulPx(e, w[k]));
    }

    const CKivObjImage& m_source;
    const CKivObjImage& m_mask;
    CKivObjImage& m_out;
    KivCommon::NearestColourSearch& m_search;
    int m_ratio;
    int m_width, m_height;
    int m_ringRows = kRing;
    alignas(16) std::int16_t m_palette[256][kLanes] = {};
    std::int16_t* m_acc = nullptr;
};

}  // namespace KIV_LANES_ISA
}  // namespace KivImageTransform::quantize
