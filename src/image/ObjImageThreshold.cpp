// CKivObjImage: binarisation by a threshold image, the optimal threshold of a grey
// histogram by four criteria, and locally adaptive thresholding.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "KivImageTransform/ObjImage.h"
#include "common/NoThrow.h"
#include "common/WorkPool.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

namespace {

constexpr int kNoResult = -1;

bool MatchesSize(const CKivObjImage& a, const CKivObjImage& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}

// A mask is usable when it is absent, or a grey image of the image's size.
bool UsableMask(const CKivObjImage& image, CKivObjImage* mask) {
    return !mask || (mask->IsValidImage() && mask->IsGrayScale() && MatchesSize(*mask, image));
}

// The histogram of a grey image and the best threshold of each criterion.
class ThresholdSearch {
public:
    explicit ThresholdSearch(const double (&histogram)[256]) : m_h(histogram) {}

    // Returns false when nothing was counted; `single` is set when one level only was.
    bool Bounds() {
        while (m_lo < 255 && m_h[m_lo] == 0) ++m_lo;
        m_hi = 255;
        while (m_hi > 0 && m_h[m_hi] == 0) --m_hi;
        return m_hi >= m_lo && m_h[m_lo] != 0;
    }
    int Lo() const { return m_lo; }
    int Hi() const { return m_hi; }

    // The best candidate of criteria 1 ... 4 (index 0 ... 3), or -1 when never evaluated.
    void Evaluate(int best[4]) {
        for (int k = m_lo; k <= m_hi; ++k) {
            if (m_h[k] > 0) m_levels[m_count++] = k;
        }
        double total = 0, moment = 0, square = 0;
        for (int k : Levels()) total += m_h[k], moment += k * m_h[k], square += double(k) * k * m_h[k];
        double value[4] = {};
        for (int i = 0; i < 4; ++i) best[i] = kNoResult;
        EntropyEstimates entropy(*this);
        double n1 = 0, m1 = 0, s1 = 0;
        Moments below, all = WholeMoments();
        int at = 0;  // index of the next counted level in m_levels
        for (int t = m_lo; t < m_hi; ++t) {
            // Between counted levels the class sums do not change, so neither do the
            // first three criteria: a later equal value never replaces the best.
            const bool counted = m_h[t] > 0;
            if (counted) {
                n1 += m_h[t], m1 += t * m_h[t], s1 += double(t) * t * m_h[t];
                const double n2 = total - n1;
                const double var1 = s1 / n1 - (m1 / n1) * (m1 / n1);
                const double var2 = (square - s1) / n2 - ((moment - m1) / n2) * ((moment - m1) / n2);
                Offer(0, t, -(n1 * var1 + n2 * var2), best, value);
                if (var1 > 0 && var2 > 0) {
                    Offer(1, t, n1 * std::log(n1 / std::sqrt(var1)) + n2 * std::log(n2 / std::sqrt(var2)),
                          best, value);
                }
                entropy.Note(at, t, n1, n2);
                below.Add(t, static_cast<std::int64_t>(m_h[t]));
                ++at;
            }
            Offer(3, t, Balance(t, below, all), best, value);
        }
        best[2] = entropy.Best();
    }

private:
    static void Offer(int criterion, int t, double v, int best[4], double value[4]) {
        if (best[criterion] == kNoResult || v > value[criterion]) best[criterion] = t, value[criterion] = v;
    }

    std::span<const int> Levels() const { return {m_levels, static_cast<std::size_t>(m_count)}; }

    // The entropy of the two classes at t, term by term: the value the criterion compares.
    double Entropy(int t, double n1, double n2) const {
        double below = 0, above = 0;
        for (int k : Levels()) {
            if (k <= t)
                below += (m_h[k] / n1) * std::log(m_h[k] / n1);
            else
                above += (m_h[k] / n2) * std::log(m_h[k] / n2);
        }
        return -below - above;
    }

    // The entropy criterion costs a pass over the levels per candidate. Summed tables
    // of h ln h give each candidate's value to within a tiny rounding error at once;
    // only candidates within a margin of the largest estimate can be the best, and
    // only those are evaluated term by term, in order, so the choice is the same.
    class EntropyEstimates {
    public:
        explicit EntropyEstimates(const ThresholdSearch& search) : m_search(search) {
            // Suffix sums from the top, so that each class sum is rounded on its own.
            double above = 0;
            for (int i = search.m_count; i-- > 0;) {
                m_above[i] = above;
                const double h = search.m_h[search.m_levels[i]];
                above += h * std::log(h);
            }
        }
        // Counted level number `index`, candidate t with class counts n1 and n2.
        void Note(int index, int t, double n1, double n2) {
            const double h = m_search.m_h[t];
            m_below += h * std::log(h);
            const double estimate = -(m_below / n1 - std::log(n1)) - (m_above[index] / n2 - std::log(n2));
            m_t[m_noted] = t, m_n1[m_noted] = n1, m_n2[m_noted] = n2, m_estimate[m_noted] = estimate;
            ++m_noted;
            if (estimate > m_top) m_top = estimate;
        }
        int Best() const {
            int best = kNoResult;
            double value = 0;
            // The estimates and the term sums each differ from the exact entropy by far
            // less than the margin (both are below 1e-11 for any image size).
            const double margin = 1e-7 * (1 + std::fabs(m_top));
            for (int i = 0; i < m_noted; ++i) {
                if (m_estimate[i] < m_top - margin) continue;
                const double v = m_search.Entropy(m_t[i], m_n1[i], m_n2[i]);
                if (best == kNoResult || v > value) best = m_t[i], value = v;
            }
            return best;
        }

    private:
        const ThresholdSearch& m_search;
        double m_above[256] = {}, m_below = 0, m_top = -HUGE_VAL;
        int m_t[256] = {}, m_noted = 0;
        double m_n1[256] = {}, m_n2[256] = {}, m_estimate[256] = {};
    };

    // Whole-count sums of h, k h and k^2 h: exact in 64 bits for any image size.
    struct Moments {
        std::int64_t n = 0, m = 0, s = 0;
        void Add(int k, std::int64_t h) { n += h, m += k * h, s += std::int64_t{k} * k * h; }
    };
    Moments WholeMoments() const {
        Moments all;
        for (int k : Levels()) all.Add(k, static_cast<std::int64_t>(m_h[k]));
        return all;
    }

    // A = sum over k <= t of h (t - k)^2 and B = sum over k > t of h (k - t)^2, from the
    // moments of the classes. Every term is a whole number, so the sums term by term are
    // exact in doubles and these are the same values.
    static double Balance(int t, const Moments& below, const Moments& all) {
        const std::int64_t tt = std::int64_t{t} * t;
        const std::int64_t a = tt * below.n - 2 * t * below.m + below.s;
        const Moments above{all.n - below.n, all.m - below.m, all.s - below.s};
        const std::int64_t b = above.s - 2 * t * above.m + tt * above.n;
        const double da = static_cast<double>(a), db = static_cast<double>(b);
        return da + db > 0 ? -std::fabs((da - db) / (da + db)) : 0;
    }

    const double (&m_h)[256];
    int m_lo = 0, m_hi = 255;
    int m_levels[256] = {};  // levels lo ... hi with a non-zero count
    int m_count = 0;
};

// One row of bits, the first pixel in the top bit: 1 where grey > level.
void ThresholdRow(const unsigned char* grey, const unsigned char* level, unsigned char* out, int width) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        unsigned bits = 0;
        for (int k = 0; k < 8; ++k) bits |= static_cast<unsigned>(grey[x + k] > level[x + k]) << (7 - k);
        out[x >> 3] = static_cast<unsigned char>(bits);
    }
    for (; x < width; ++x) {
        if (grey[x] > level[x]) out[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
}

}  // namespace

bool CKivObjImage::Threshold(CKivObjImage* thresholds) {
    if (!IsValidImage()) return false;
    if (ColorBits() == 1) return true;
    if (!thresholds || !thresholds->IsValidImage() || !thresholds->IsGrayScale() ||
        !MatchesSize(*thresholds, *this)) {
        return false;
    }
    // The new image comes before the grey levels, so that a failure keeps the image.
    CKivObjImage binary;
    if (!binary.Create(Width(), Height(), 1, 0) || !GrayScale()) return false;
    binary.SetPaletteColor(0, 0, 0, 0, 0);
    binary.SetPaletteColor(1, 255, 255, 255, 0);
    const int width = Width(), height = Height();
    const bool bytes = thresholds->ColorBits() == 8;
    // Each row of bits is written on its own: the rows are shared out over the pool.
    auto rows = [&](int first, int last, int) {
        for (int y = first; y < last; ++y) {
            const unsigned char* grey = GetBits(y);
            const unsigned char* level = bytes ? thresholds->GetBits(y) : nullptr;
            unsigned char* out = binary.GetBits(y);
            if (level) {
                ThresholdRow(grey, level, out, width);
                continue;
            }
            for (int x = 0; x < width; ++x) {
                if (grey[x] > thresholds->GetPixelIndex(x, y))
                    out[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            }
        }
    };
    KivCommon::RunBands(height, KivCommon::ThreadsFor(static_cast<long long>(width) * height), rows);
    Transfer(binary);
    return true;
}

namespace {

// The grey levels of rows [first, end) and columns [left, right) of an 8-bit image,
// counted where the mask (if any) is not 0, on `threads` threads: each band counts
// into counts of its own slot, added up afterwards, so the totals are those of one pass.
void CountLevels(CKivObjImage& image, long left, long right, long first, long end, CKivObjImage* mask,
                 int threads, std::uint64_t (&counts)[256]) {
    std::vector<std::uint64_t> slots;
    // Without room for the counts of every slot the rows are counted on one thread.
    if (threads > 1 &&
        !KivCommon::TryAssign(slots, 256 * static_cast<std::size_t>(threads), std::uint64_t{0}))
        threads = 1;
    std::uint64_t one[256] = {};
    KivCommon::RunBands(static_cast<int>(end - first), threads, [&](int from, int to, int slot) {
        std::uint64_t* own = threads > 1 ? slots.data() + 256 * static_cast<std::size_t>(slot) : one;
        for (long y = first + from; y < first + to; ++y) {
            const unsigned char* row = image.GetBits(static_cast<int>(y));
            if (!mask) {
                for (long x = left; x < right; ++x) ++own[row[x]];
                continue;
            }
            for (long x = left; x < right; ++x) {
                if (mask->GetPixelIndex(x, y) != 0) ++own[row[x]];
            }
        }
    });
    for (int k = 0; k < 256; ++k) counts[k] = one[k];
    for (std::size_t at = 0; at < slots.size(); ++at) counts[at % 256] += slots[at];
}

// The optimal threshold of the levels inside `box` (rows from `bottom`, the first, to
// `top`, the end), counted on `threads` threads.
int FindThreshold(CKivObjImage& image, long method, const RECT* box, CKivObjImage* mask, int threads) {
    long left = 0, right = image.Width(), first = 0, end = image.Height();
    if (box) {
        left = std::max<long>(box->left, 0), right = std::min<long>(box->right, image.Width());
        first = std::max<long>(box->bottom, 0), end = std::min<long>(box->top, image.Height());
    }
    if (left >= right || first >= end) return kNoResult;
    // Whole counts first: below 2^53 each is exactly the sum of its ones in a double.
    std::uint64_t counts[256];
    CountLevels(image, left, right, first, end, mask, threads, counts);
    double histogram[256];
    for (int k = 0; k < 256; ++k) histogram[k] = static_cast<double>(counts[k]);
    ThresholdSearch search(histogram);
    if (!search.Bounds()) return kNoResult;
    const int lo = search.Lo(), hi = search.Hi();
    if (lo == hi) return lo == 0 ? 0 : lo - 1;
    int best[4];
    search.Evaluate(best);
    int result;
    if (method >= 1 && method <= 4) {
        result = best[method - 1];
    } else {
        int sum = 0, count = 0;
        for (int r : best) {
            if (r >= 0) sum += r, ++count;
        }
        result = count ? sum / count : (lo + hi) / 2;
    }
    return lo < result && result < hi ? result : (lo + hi) / 2;
}

}  // namespace

int CKivObjImage::OptimalThreshold(long method, RECT* box, CKivObjImage* mask) {
    if (!IsValidImage()) return 0;
    if (ColorBits() != 8 || !UsableMask(*this, mask)) return kNoResult;
    return FindThreshold(*this, method, box, mask,
                         KivCommon::ThreadsFor(static_cast<long long>(Width()) * Height()));
}

bool CKivObjImage::AdaptiveThreshold(long method, long boxSize, CKivObjImage* mask, long offset,
                                     float globalWeight) {
    if (!IsValidImage() || !UsableMask(*this, mask)) return false;
    globalWeight = std::clamp(globalWeight, 0.0f, 1.0f);
    const long box = std::max(boxSize, 8L);
    const long nx = (Width() + box - 1) / box, ny = (Height() + box - 1) / box;
    // The thresholds are found on a grey copy that replaces the image only when every
    // step succeeded, so a failure keeps the image.
    CKivObjImage grey, map;
    if (!blocks::CopyInBands(grey, *this) || !grey.GrayScale() ||
        !map.Create(static_cast<int>(nx), static_cast<int>(ny), 8, 0) || !map.GrayScale()) {
        return false;
    }
    const int global = grey.OptimalThreshold(method, nullptr, mask);
    if (global < 0) return false;
    // Rows of tiles are shared out over the pool, each tile counted on the thread that
    // takes it; a tile without a threshold fails the run.
    std::atomic<bool> failed{false};
    KivCommon::RunBands(
        static_cast<int>(ny), KivCommon::ThreadsFor(static_cast<long long>(Width()) * Height()),
        [&](int firstTileRow, int endTileRow, int) {
            for (long i = firstTileRow; i < endTileRow; ++i) {
                for (long j = 0; j < nx; ++j) {
                    const RECT tile{static_cast<LONG>(j * box), static_cast<LONG>((i + 1) * box),
                                    static_cast<LONG>((j + 1) * box), static_cast<LONG>(i * box)};
                    const int t = FindThreshold(grey, method, &tile, mask, 1);
                    if (t < 0) failed.store(true, std::memory_order_relaxed);
                    float v = (1 - globalWeight) * static_cast<float>(t) +
                              globalWeight * static_cast<float>(global) + static_cast<float>(offset);
                    v = std::clamp(v, 0.0f, 255.0f);
                    map.GetBits(static_cast<int>(i))[j] = static_cast<unsigned char>(v);
                }
            }
        });
    if (failed.load()) return false;
    if (!map.Resample(box * nx, box * ny, 0, nullptr)) return false;
    // The tiles start at the top-left corner, so the map keeps its top rows; Crop
    // counts rows from the bottom edge.
    const long mapHeight = map.Height();
    if (!map.Crop(0, mapHeight, Width(), mapHeight - Height(), nullptr) || !grey.Threshold(&map))
        return false;
    return Transfer(grey);
}

}  // namespace KivImageTransform
