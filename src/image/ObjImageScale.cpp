// CKivObjImage: nearest-neighbour and smooth stretching, and resampling.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "KivImageTransform/PixelProcess.h"
#include "filters/ExactDivide.h"
#include "common/Bilinear.h"
#include "common/NoThrow.h"
#include "common/WorkPool.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

namespace {

int BytesPerPixel(const CKivObjImage& image) { return image.ColorBits() / 8; }

// The threads the rows of a new image of `dst`'s size are shared out over.
int ThreadsFor(const CKivObjImage& dst) {
    return KivCommon::ThreadsFor(static_cast<long long>(dst.Width()) * dst.Height());
}

// row(j, slot) for every row j of `dst`, each written on its own, in bands on
// `threads` threads (slots below it).
void EachRow(const CKivObjImage& dst, int threads, KivCommon::FunctionRef<void(int, int)> row) {
    KivCommon::RunLines(dst.Height(), threads, row, [](int) { return true; });
}

// For each new position 0 ... to - 1 the old position i * from / to and the remainder
// i * from mod to, in 64 bits. False when the tables cannot be held.
bool ScaleTable(int from, int to, std::vector<int>& index, std::vector<int>* rest) {
    if (!KivCommon::TryResize(index, static_cast<std::size_t>(to)) ||
        (rest && !KivCommon::TryResize(*rest, static_cast<std::size_t>(to)))) {
        return false;
    }
    for (int i = 0; i < to; ++i) {
        const std::int64_t p = std::int64_t{i} * from;
        index[i] = static_cast<int>(p / to);
        if (rest) (*rest)[i] = static_cast<int>(p % to);
    }
    return true;
}

// One new row of the smooth stretch from old rows `top` and `below`. Fractions of
// exactly 0 or one half (doubling, for one) take the exact integer blend.
template <int Bpp>
void SmoothRow(const unsigned char* top, const unsigned char* below, unsigned char* dst, const int* ix,
               const int* fxn, const double* fx, int fyn, double fy, int width) {
    const bool halfY = 2.0 * fy == 1.0, exactY = fyn == 0 || halfY;
    for (int i = 0; i < width; ++i, dst += Bpp) {
        const std::int64_t at = std::int64_t{ix[i]} * Bpp;
        const unsigned char *a = top + at, *b = a + Bpp, *c = below + at, *d = c + Bpp;
        unsigned char out[4];
        if (fxn[i] == 0 && fyn == 0) {
            std::memcpy(dst, a, Bpp);
            continue;
        }
        const bool halfX = 2.0 * fx[i] == 1.0;
        if (exactY && (fxn[i] == 0 || halfX)) {
            KivCommon::SampleHalves(halfX, halfY, a, b, c, d, Bpp == 4, out);
        } else {
            KivCommon::Sample(fx[i], fy, a, b, c, d, Bpp == 4, out);
        }
        std::memcpy(dst, out, Bpp);
    }
}

// A new width x height image of the depth of `like`, with its colour table (or its
// 16-bit masks).
bool CreateResized(CKivObjImage& out, const CKivObjImage& like, long width, long height) {
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
    const BITMAPINFOHEADER* h = like.GetImageBits();
    if (h->biBitCount > 8)
        return blocks::CreateLike(out, like, static_cast<int>(width), static_cast<int>(height));
    if (!out.Create(static_cast<int>(width), static_cast<int>(height), h->biBitCount,
                    static_cast<int>(h->biClrUsed))) {
        return false;
    }
    out.SetPalette(like.GetPalette(), static_cast<unsigned long>(like.GetPaletteEntryCount()));
    return true;
}

RGBQUAD ReadColour(CKivObjImage& image, long x, long y) { return image.GetPixelColor(x, y); }

// Writes a colour into the new image: palette images take the nearest entry and
// 16-bit images are encoded; other images get blue, green and red with the alpha byte
// left as it is. A grey colour on an identity grey table is its own nearest entry.
class ColourWriter {
public:
    explicit ColourWriter(CKivObjImage& dst)
        : m_dst(dst),
          m_bits(dst.ColorBits()),
          m_greyIndex(m_bits == 8 && dst.GetImageBits()->biClrImportant == 0 && dst.IsGrayScale()) {}

    void operator()(int x, int y, const RGBQUAD& c) {
        if (m_bits > 16) {
            unsigned char* p = m_dst.GetBits(x, y);
            p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed;
        } else if (m_greyIndex && c.rgbBlue == c.rgbGreen && c.rgbGreen == c.rgbRed) {
            m_dst.GetBits(y)[x] = c.rgbBlue;
        } else {
            m_dst.SetPixelColor(x, y, c);
        }
    }

private:
    CKivObjImage& m_dst;
    int m_bits;
    bool m_greyIndex;
};

RGBQUAD Colour(int blue, int green, int red) {
    return RGBQUAD{static_cast<BYTE>(blue), static_cast<BYTE>(green), static_cast<BYTE>(red), 0};
}

// Mode 1: the pixel at the truncated scaled position.
void Nearest(CKivObjImage& src, CKivObjImage& dst, float xs, float ys) {
    ColourWriter write(dst);
    EachRow(dst, ThreadsFor(dst), [&](int j, int) {
        const long sy = static_cast<long>(static_cast<float>(j) * ys);
        for (int i = 0; i < dst.Width(); ++i) {
            write(i, j, ReadColour(src, static_cast<long>(static_cast<float>(i) * xs), sy));
        }
    });
}

// The cubic B-spline kernel.
float Spline(float t) {
    if (t > 2) return 0;
    auto p3 = [](float u) { return u > 0 ? u * u * u : 0.0f; };
    return (p3(t + 2) - 4 * p3(t + 1) + 6 * p3(t) - 4 * p3(t - 1)) * 0.16666667f;
}

// columns[i] = entry(i) for each new column i; false when the table cannot be held.
template <class T, class Entry>
bool TableColumns(std::vector<T>& columns, int width, Entry entry) {
    if (!KivCommon::TryResize(columns, static_cast<std::size_t>(width))) return false;
    for (int i = 0; i < width; ++i) columns[i] = entry(i);
    return true;
}

// The four source positions (clamped) and kernel weights of one new position of the
// B-spline, shared by every row or column that has it.
struct SplineTaps {
    long at[4];
    float weight[4];
};

SplineTaps SplineTapsAt(int i, float scale, long size) {
    SplineTaps taps;
    const float f = static_cast<float>(i) * scale - 0.5f;
    const float fi = std::floor(f), d = f - fi;
    for (int n = -1; n <= 2; ++n) {
        taps.at[n + 1] = std::clamp(static_cast<long>(fi) + n, 0L, size - 1);
        taps.weight[n + 1] = Spline(d - static_cast<float>(n));
    }
    return taps;
}

typedef float Float4 __attribute__((vector_size(16)));

// Source rows as floats, blue, green and red in the first three lanes of one vector
// per pixel, converted once for all the new rows that read them. The four rows a new
// row reads are consecutive (or repeat at the edges), so slot row mod 4 never holds
// two of them.
class FloatRows {
public:
    bool Open(const CKivObjImage& src) {
        m_src = &src;
        m_width = static_cast<std::size_t>(src.Width());
        return KivCommon::TryResize(m_values, 4 * m_width);
    }
    const Float4* Row(int y) {
        const int slot = y & 3;
        Float4* values = m_values.data() + slot * m_width;
        if (m_rows[slot] != y) {
            const unsigned char* p = m_src->GetBits(y);
            const int bpp = BytesPerPixel(*m_src);
            for (std::size_t x = 0; x < m_width; ++x, p += bpp) {
                values[x] = Float4{static_cast<float>(p[0]), static_cast<float>(p[1]),
                                   static_cast<float>(p[2]), 0.0f};
            }
            m_rows[slot] = y;
        }
        return values;
    }

private:
    const CKivObjImage* m_src = nullptr;
    std::size_t m_width = 0;
    std::vector<Float4> m_values;
    int m_rows[4] = {-1, -1, -1, -1};
};

// Mode 2 on pixels of 24 or 32 bits: the column taps are tabled once and the source
// rows converted to floats once. Blue, green and red go side by side in the lanes of
// one vector (the fourth lane is unused), and every lane does the float steps of its
// channel: each weight is the same product wy * wx of the same floats, summed in the
// same order, as the pixel-by-pixel rule.
bool BSplineRows(const CKivObjImage& src, CKivObjImage& dst, float xs, float ys) {
    const long w = src.Width(), h = src.Height();
    const int outBpp = BytesPerPixel(dst);
    std::vector<SplineTaps> columns;
    // Each thread converts source rows into rows of its own.
    const int threads = ThreadsFor(dst);
    std::vector<FloatRows> sources;
    if (!TableColumns(columns, dst.Width(), [&](int i) { return SplineTapsAt(i, xs, w); }) ||
        !KivCommon::TryResize(sources, static_cast<std::size_t>(threads))) {
        return false;
    }
    for (FloatRows& source : sources)
        if (!source.Open(src)) return false;
    auto level = [](float v) { return static_cast<unsigned char>(std::clamp(static_cast<int>(v), 0, 255)); };
    EachRow(dst, threads, [&](int j, int slot) {
        FloatRows& source = sources[static_cast<std::size_t>(slot)];
        const float fy = static_cast<float>(j) * ys - 0.5f;
        const float yi = std::floor(fy), dy = fy - yi;
        const Float4* rows[4];
        float wy[4];
        for (int m = -1; m <= 2; ++m) {
            wy[m + 1] = Spline(static_cast<float>(m) - dy);
            rows[m + 1] = source.Row(static_cast<int>(std::clamp(static_cast<long>(yi) + m, 0L, h - 1)));
        }
        unsigned char* out = dst.GetBits(j);
        for (const SplineTaps& taps : columns) {
            const Float4 wx = {taps.weight[0], taps.weight[1], taps.weight[2], taps.weight[3]};
            Float4 sum = {0, 0, 0, 0};
            for (int m = 0; m < 4; ++m) {
                const Float4 weights = wy[m] * wx;
                for (int n = 0; n < 4; ++n) sum += weights[n] * rows[m][taps.at[n]];
            }
            out[0] = level(sum[0]), out[1] = level(sum[1]), out[2] = level(sum[2]);
            out += outBpp;
        }
    });
    return true;
}

// Mode 2: sixteen source pixels weighted by the B-spline kernel.
void BSpline(CKivObjImage& src, CKivObjImage& dst, float xs, float ys) {
    if (src.ColorBits() > 16 && BSplineRows(src, dst, xs, ys)) return;
    ColourWriter write(dst);
    const long w = src.Width(), h = src.Height();
    EachRow(dst, ThreadsFor(dst), [&](int j, int) {
        const float fy = static_cast<float>(j) * ys - 0.5f;
        const float yi = std::floor(fy), dy = fy - yi;
        for (int i = 0; i < dst.Width(); ++i) {
            const float fx = static_cast<float>(i) * xs - 0.5f;
            const float xi = std::floor(fx), dx = fx - xi;
            float sum[3] = {0, 0, 0};
            for (int m = -1; m <= 2; ++m) {
                const float wy = Spline(static_cast<float>(m) - dy);
                const long y = std::clamp(static_cast<long>(yi) + m, 0L, h - 1);
                for (int n = -1; n <= 2; ++n) {
                    const float weight = wy * Spline(dx - static_cast<float>(n));
                    const RGBQUAD c = ReadColour(src, std::clamp(static_cast<long>(xi) + n, 0L, w - 1), y);
                    sum[0] += weight * c.rgbBlue;
                    sum[1] += weight * c.rgbGreen;
                    sum[2] += weight * c.rgbRed;
                }
            }
            auto level = [](float v) { return std::clamp(static_cast<int>(v), 0, 255); };
            write(i, j, Colour(level(sum[0]), level(sum[1]), level(sum[2])));
        }
    });
}

// The source column, its right neighbour (as byte offsets) and the fraction of one new
// column of the bilinear mode.
struct BilinearColumn {
    long left, right;
    float fx;
};

// The default mode on pixels of 24 or 32 bits (three channels), or on grey levels
// between identity grey tables (one channel: each level is its own colour and its
// own nearest entry): the column positions are tabled once and each row reads its two
// source rows directly, with the same float expressions as the pixel-by-pixel rule.
bool BilinearRows(const CKivObjImage& src, CKivObjImage& dst, float xs, float ys, int channels) {
    const long w = src.Width(), h = src.Height();
    const int bpp = BytesPerPixel(src), outBpp = BytesPerPixel(dst);
    std::vector<BilinearColumn> columns;
    if (!TableColumns(columns, dst.Width(), [&](int i) {
            const float px = static_cast<float>(i) * xs;
            const long b = static_cast<long>(px), x1 = std::min(w - 1, b + 1);
            return BilinearColumn{b * bpp, x1 * bpp, px - static_cast<float>(b)};
        })) {
        return false;
    }
    EachRow(dst, ThreadsFor(dst), [&](int j, int) {
        const float py = static_cast<float>(j) * ys;
        const long a = static_cast<long>(py), y1 = std::min(h - 1, a + 1);
        const float fy = py - static_cast<float>(a);
        const unsigned char* top = src.GetBits(static_cast<int>(a));
        const unsigned char* below = src.GetBits(static_cast<int>(y1));
        unsigned char* out = dst.GetBits(j);
        for (const BilinearColumn& c : columns) {
            const unsigned char *p00 = top + c.left, *p01 = below + c.left;
            const unsigned char *p10 = top + c.right, *p11 = below + c.right;
            for (int k = 0; k < channels; ++k) {
                const float left = p00[k] + (p01[k] - p00[k]) * fy, right = p10[k] + (p11[k] - p10[k]) * fy;
                out[k] = static_cast<unsigned char>(static_cast<int>(left + (right - left) * c.fx));
            }
            out += outBpp;
        }
    });
    return true;
}

// The default mode outside the fast path: two-by-two interpolation.
// Grey levels on both sides: a full identity grey table on the source, so that every
// index is its colour, and one on the result that the writer fills with levels.
bool GreyLevels(CKivObjImage& src, CKivObjImage& dst) {
    return src.ColorBits() == 8 && src.GetPaletteEntryCount() == 256 && src.IsGrayScale() &&
           dst.ColorBits() == 8 && dst.GetImageBits()->biClrImportant == 0 && dst.IsGrayScale();
}

void Bilinear(CKivObjImage& src, CKivObjImage& dst, float xs, float ys) {
    if (src.ColorBits() > 16 && BilinearRows(src, dst, xs, ys, 3)) return;
    if (GreyLevels(src, dst) && BilinearRows(src, dst, xs, ys, 1)) return;
    ColourWriter write(dst);
    const long w = src.Width(), h = src.Height();
    EachRow(dst, ThreadsFor(dst), [&](int j, int) {
        const float py = static_cast<float>(j) * ys;
        const long a = static_cast<long>(py), y1 = std::min(h - 1, a + 1);
        const float fy = py - static_cast<float>(a);
        for (int i = 0; i < dst.Width(); ++i) {
            const float px = static_cast<float>(i) * xs;
            const long b = static_cast<long>(px), x1 = std::min(w - 1, b + 1);
            const float fx = px - static_cast<float>(b);
            const RGBQUAD c00 = ReadColour(src, b, a), c01 = ReadColour(src, b, y1);
            const RGBQUAD c10 = ReadColour(src, x1, a), c11 = ReadColour(src, x1, y1);
            auto blend = [&](BYTE p00, BYTE p01, BYTE p10, BYTE p11) {
                const float left = p00 + (p01 - p00) * fy, right = p10 + (p11 - p10) * fy;
                return static_cast<int>(left + (right - left) * fx);
            };
            write(i, j,
                  Colour(blend(c00.rgbBlue, c01.rgbBlue, c10.rgbBlue, c11.rgbBlue),
                         blend(c00.rgbGreen, c01.rgbGreen, c10.rgbGreen, c11.rgbGreen),
                         blend(c00.rgbRed, c01.rgbRed, c10.rgbRed, c11.rgbRed)));
        }
    });
}

// Shrinking a 24-bit image in both directions: every source pixel is spread over the
// one or two new columns and rows it covers, in thousandths, and each new pixel is
// its sum divided by the covered area D.
//
// The column boundaries are the same in every row, so they are tabled once as runs:
// new column c takes the source columns [begin, end) whole and, when f >= 0, the
// share 1000 - f of column `end`, whose share f goes to column c + 1. Within a run
// every pixel has the same weight, so a run is summed first and weighted once. Rows
// that lie inside one new row are only summed per column; the sums are weighted
// before the next row that straddles a boundary. With integer sums all of this is
// exactly the pixel-by-pixel accumulation.
class AreaAverager {
    // Rows summed per column in 16 bits before they are folded in: 257 * 255 < 2^16.
    static constexpr int kRowsPerFold = 257;

public:
    AreaAverager(const CKivObjImage& src, CKivObjImage& dst, float xs, float ys)
        : m_src(src),
          m_dst(dst),
          m_ys(ys),
          m_outW(dst.Width()),
          m_outH(dst.Height()),
          m_divisor(static_cast<std::int64_t>(xs * 1000 * ys)) {
        const int w = src.Width();
        if (m_divisor > 0) m_inverse = 1.0 / static_cast<double>(m_divisor);
        if (m_divisor > 0 && m_divisor <= INT32_MAX)
            m_divide = filters::ExactDivider(static_cast<int>(m_divisor));
        float xb = xs - 1;
        int begin = 0;
        for (int x = 0; x < w; ++x) {
            // Rounding in the running boundary must not cross more columns than the
            // new image has (the accumulators have one spare entry).
            if (xb > static_cast<float>(x) || static_cast<int>(m_runs.size()) >= m_outW) continue;
            m_runs.push_back(Run{begin, x, static_cast<int>((static_cast<float>(x) - xb) * 1000)});
            begin = x + 1;
            xb += xs;
        }
        m_runs.push_back(Run{begin, w, -1});
        for (std::size_t i = 0; i + 1 < m_runs.size(); ++i)
            m_sharesInRange &= m_runs[i].f >= 0 && m_runs[i].f <= 1000;
        // The source rows that straddle a boundary between new rows, with the running
        // boundary before each: new row r is finished at source row m_straddles[r], so a
        // band of new rows can start from the row that finished the one before it.
        float yb = m_ys - 1;
        for (int y = 0; y < src.Height(); ++y) {
            if (yb > static_cast<float>(y)) continue;
            m_straddles.push_back(Straddle{y, yb});
            yb += m_ys;
        }
        m_lastBoundary = yb;
        m_threads = ThreadsFor(dst);
        m_scratch.resize(static_cast<std::size_t>(m_threads));
        for (Scratch& s : m_scratch) {
            s.cur.assign(3 * (static_cast<std::size_t>(m_outW) + 2), 0);
            s.next = s.cur;
            s.columnSums.assign(3 * static_cast<std::size_t>(w), 0);
        }
    }

    // New rows in bands, each from its own scratch: the sums are exact integers, so a
    // band that starts at the source row straddling its first new row gives the bytes
    // of one pass over every row.
    void Average() {
        if (m_divisor <= 0) return;
        KivCommon::RunBands(m_outH, m_threads, [&](int first, int last, int slot) {
            AverageRows(first, last, m_scratch[static_cast<std::size_t>(slot)]);
        });
    }

private:
    struct Run {
        int begin, end;  // source columns taken whole
        int f;           // share of column `end` that goes to the next new column, or -1
    };
    struct Straddle {
        int y;     // the source row
        float yb;  // the running boundary when it is reached
    };
    // The accumulators of one band: the sums of the current and the next new row, and
    // the column sums of rows that lie inside the current one.
    struct Scratch {
        std::vector<std::int64_t> cur, next;
        std::vector<std::uint16_t> columnSums;
    };

    // New rows first ... last - 1.
    void AverageRows(int first, int last, Scratch& s) {
        const int straddles = static_cast<int>(m_straddles.size());
        int y = 0, r = first, summed = 0;
        float yb = m_ys - 1;
        std::fill(s.cur.begin(), s.cur.end(), 0);
        std::fill(s.columnSums.begin(), s.columnSums.end(), 0);
        if (first > 0) {
            // Only new rows below the last straddle exist past it: they stay 0 but for
            // the one the end of the source finishes.
            if (first > straddles) return;
            // The share of the straddling row that falls into new row `first`.
            const Straddle& at = m_straddles[static_cast<std::size_t>(first - 1)];
            const int g = static_cast<int>((static_cast<float>(at.y) - at.yb) * 1000);
            s.next[0] = s.next[1] = s.next[2] = 0;
            StraddlingRow(s, m_src.GetBits(at.y), -1, g, 1000 - g);
            std::swap(s.cur, s.next);
            y = at.y + 1;
            yb = first < straddles ? m_straddles[static_cast<std::size_t>(first)].yb : m_lastBoundary;
        }
        for (; y < m_src.Height() && r < last; ++y) {
            const unsigned char* row = m_src.GetBits(y);
            if (yb > static_cast<float>(y)) {
                std::uint16_t* sums = s.columnSums.data();
                for (std::size_t i = 0; i < s.columnSums.size(); ++i)
                    sums[i] = static_cast<std::uint16_t>(sums[i] + row[i]);
                if (++summed == kRowsPerFold) FoldColumnSums(s), summed = 0;
                continue;
            }
            FoldColumnSums(s);
            summed = 0;
            const int g = static_cast<int>((static_cast<float>(y) - yb) * 1000);
            s.next[0] = s.next[1] = s.next[2] = 0;
            const int c = StraddlingRow(s, row, r, g, 1000 - g);
            if (c < m_outW) Emit(c, r, s.cur.data() + 3 * c);
            std::swap(s.cur, s.next);
            ++r;
            yb += m_ys;
        }
        if (r < m_outH && r < last && y >= m_src.Height()) {
            FoldColumnSums(s);
            for (int c = 0; c < m_outW; ++c) Emit(c, r, s.cur.data() + 3 * c);
        }
    }

    template <class T>
    static void SumRun(const T* values, const Run& run, std::int64_t* out) {
        std::int64_t b = 0, g = 0, r = 0;
        for (const T* p = values + 3 * run.begin; p != values + 3 * run.end; p += 3)
            b += p[0], g += p[1], r += p[2];
        out[0] = b, out[1] = g, out[2] = r;
    }

    // sum / D (sums are never negative), limited to 255: through the exact divider
    // while D fits it, else through a reciprocal that is at most one off and corrected.
    // Either is cheaper than a 64-bit division.
    void Store(unsigned char* p, const std::int64_t* sum) const {
        if (m_divisor <= INT32_MAX) {
            const std::int64_t full = 255 * m_divisor;
            for (int k = 0; k < 3; ++k)
                p[k] = sum[k] >= full ? 255 : static_cast<unsigned char>(m_divide(sum[k]));
            return;
        }
        for (int k = 0; k < 3; ++k) {
            std::int64_t q = static_cast<std::int64_t>(static_cast<double>(sum[k]) * m_inverse);
            while (q > 0 && q * m_divisor > sum[k]) --q;
            while ((q + 1) * m_divisor <= sum[k]) ++q;
            p[k] = static_cast<unsigned char>(std::min<std::int64_t>(q, 255));
        }
    }

    void Emit(int c, int r, const std::int64_t* sum) {
        if (c < m_outW && r >= 0 && r < m_outH)
            Store(m_dst.GetBits(r) + 3 * static_cast<std::int64_t>(c), sum);
    }

    // Adds the rows summed since the last fold with weight 1000, or 1000 - f and f.
    void FoldColumnSums(Scratch& s) const {
        std::int64_t* cur = s.cur.data();
        const std::uint16_t* sums = s.columnSums.data();
        for (const Run& run : m_runs) {
            std::int64_t whole[3];
            SumRun(sums, run, whole);
            for (int k = 0; k < 3; ++k) cur[k] += 1000 * whole[k];
            if (run.f >= 0) {
                const std::uint16_t* v = sums + 3 * run.end;
                for (int k = 0; k < 3; ++k)
                    cur[k] += (1000 - run.f) * std::int64_t{v[k]}, cur[k + 3] += run.f * std::int64_t{v[k]};
            }
            cur += 3;
        }
        std::fill(s.columnSums.begin(), s.columnSums.end(), 0);
    }

    // A row with share h in the current new row r (none written when r < 0) and g in
    // the next. Returns the number of columns crossed.
    int StraddlingRow(Scratch& s, const unsigned char* row, int r, int g, int h) {
        // With every share within 0 ... 1000 no product below is negative or beyond
        // 31 bits, and unsigned arithmetic gives the same quotients more cheaply.
        if (m_sharesInRange && g >= 0 && g <= 1000) return StraddlingRowAs<unsigned>(s, row, r, g, h);
        return StraddlingRowAs<int>(s, row, r, g, h);
    }

    template <typename Int>
    int StraddlingRowAs(Scratch& s, const unsigned char* row, int r, int gShare, int hShare) {
        constexpr bool kInRange = std::is_unsigned_v<Int>;
        const Int g = static_cast<Int>(gShare), h = static_cast<Int>(hShare);
        std::int64_t* cur = s.cur.data();
        std::int64_t* next = s.next.data();
        unsigned char* out = r >= 0 && r < m_outH ? m_dst.GetBits(r) : nullptr;
        int c = 0;
        for (const Run& run : m_runs) {
            std::int64_t whole[3];
            SumRun(row, run, whole);
            for (int k = 0; k < 3; ++k) cur[k] += hShare * whole[k], next[k] += gShare * whole[k];
            if (run.f < 0) break;
            const Int f = static_cast<Int>(run.f);
            const unsigned char* v = row + 3 * static_cast<std::int64_t>(run.end);
            if (kInRange && f == 0) {
                // Column `end` lies wholly in the current new column: the products
                // below reduce exactly to these.
                for (int k = 0; k < 3; ++k) cur[k] += v[k] * h;
                if (out && c < m_outW) Store(out + 3 * static_cast<std::int64_t>(c), cur);
                for (int k = 0; k < 3; ++k) next[k] += v[k] * g, next[k + 3] = 0;
            } else {
                for (int k = 0; k < 3; ++k) cur[k] += v[k] * h * (1000 - f) / 1000;
                if (out && c < m_outW) Store(out + 3 * static_cast<std::int64_t>(c), cur);
                for (int k = 0; k < 3; ++k) {
                    next[k] += v[k] * (1000 - f) * g / 1000;
                    cur[k + 3] += v[k] * h * f / 1000;
                    next[k + 3] = v[k] * g * f / 1000;
                }
            }
            ++c;
            cur += 3;
            next += 3;
        }
        return c;
    }

    const CKivObjImage& m_src;
    CKivObjImage& m_dst;
    float m_ys;
    int m_outW, m_outH;
    std::int64_t m_divisor;
    double m_inverse = 0;
    filters::ExactDivider m_divide{1};
    bool m_sharesInRange = true;        // every share f within 0 ... 1000
    std::vector<Run> m_runs;            // one per new column, plus the rest
    std::vector<Straddle> m_straddles;  // one per new row finished inside the source
    float m_lastBoundary = 0;           // the running boundary after the last of them
    int m_threads = 1;
    std::vector<Scratch> m_scratch;  // one per thread
};

// False, before anything is written, when the averager's tables cannot be held.
bool AreaAverage(const CKivObjImage& src, CKivObjImage& dst, float xs, float ys) {
    return KivCommon::NoThrow(false, [&] {
        AreaAverager averager(src, dst, xs, ys);
        averager.Average();
        return true;
    });
}

}  // namespace

void CKivObjImage::Stretch(int width, int height) {
    if (!IsValidImage() || width <= 0 || height <= 0 || ColorBits() < 8) return;
    if (width == Width() && height == Height()) return;
    CKivObjImage fresh;
    if (!blocks::CreateLike(fresh, *this, width, height)) return;
    if (ColorBits() == 8) fresh.CopyPalette(*this);
    std::vector<int> columns, rows;
    if (!ScaleTable(Width(), width, columns, nullptr) || !ScaleTable(Height(), height, rows, nullptr)) return;
    const int bpp = BytesPerPixel(*this);
    EachRow(fresh, ThreadsFor(fresh), [&](int j, int) {
        const unsigned char* src = GetBits(rows[j]);
        unsigned char* dst = fresh.GetBits(j);
        for (int i = 0; i < width; ++i, dst += bpp) {
            std::memcpy(dst, src + std::int64_t{columns[i]} * bpp, static_cast<std::size_t>(bpp));
        }
    });
    Transfer(fresh);
}

int CKivObjImage::Stretch_Smooth(int width, int height, CKivCommonProgress* progress) {
    if (!IsValidImage() || width <= 0 || height <= 0 || ColorBits() < 24) return 0;
    if (width == Width() && height == Height()) return 1;
    // A single column or row is first doubled by replication. The tables and the new
    // image are taken before that, so a run without memory keeps the image.
    const int w = std::max(Width(), 2), h = std::max(Height(), 2), bpp = BytesPerPixel(*this);
    std::vector<int> ix, fxn, iy, fyn;
    std::vector<double> fx;
    if (!ScaleTable(w, width, ix, &fxn) || !ScaleTable(h, height, iy, &fyn) ||
        !KivCommon::TryResize(fx, static_cast<std::size_t>(width))) {
        return 0;
    }
    CKivObjImage fresh;
    if (!blocks::CreateLike(fresh, *this, width, height)) return 0;
    if (Width() == 1 || Height() == 1) {
        ExpandFrame(true, 0, 0, Width() == 1 ? 1 : 0, Height() == 1 ? 1 : 0);
        if (Width() != w || Height() != h) return 0;
    }
    CKivObjImage old;
    old.Transfer(*this);
    Transfer(fresh);

    const bool alphaMode = bpp == 4;
    for (int i = 0; i < width; ++i) {
        if (ix[i] >= w - 1) ix[i] = w - 2, fxn[i] = width - 1;
    }
    for (int i = 0; i < width; ++i) fx[i] = static_cast<double>(fxn[i]) / width;
    auto line = [&](int j, int) {
        int row = iy[j], rest = fyn[j];
        if (row >= h - 1) row = h - 2, rest = height - 1;
        const double fy = static_cast<double>(rest) / height;
        const unsigned char* top = old.GetBits(row);
        const unsigned char* below = old.GetBits(row + 1);
        unsigned char* dst = GetBits(j);
        if (alphaMode) {
            SmoothRow<4>(top, below, dst, ix.data(), fxn.data(), fx.data(), rest, fy, width);
        } else {
            SmoothRow<3>(top, below, dst, ix.data(), fxn.data(), fx.data(), rest, fy, width);
        }
    };
    // Reported row by row on one thread, band by band on several.
    return KivCommon::RunLines(height, ThreadsFor(*this), line,
                               [&](int done) { return !ReportRowProgress(progress, done, height); })
               ? 1
               : 0;
}

bool CKivObjImage::Resample(long width, long height, int mode, CKivObjImage* out) {
    if (width == 0 || height == 0 || !IsValidImage()) return false;
    if (width == Width() && height == Height()) {
        if (out && out != this) {
            // The output is replaced only by a whole copy.
            CKivObjImage copy;
            return copy.Create(GetImageBits()) && out->Transfer(copy);
        }
        return true;
    }
    const float xs = static_cast<float>(Width()) / static_cast<float>(width);
    const float ys = static_cast<float>(Height()) / static_cast<float>(height);
    CKivObjImage fresh;
    if (!CreateResized(fresh, *this, width, height)) return false;
    if (mode == 1) {
        Nearest(*this, fresh, xs, ys);
    } else if (mode == 2) {
        BSpline(*this, fresh, xs, ys);
    } else if (ColorBits() == 24 && width < Width() && height < Height()) {
        if (!AreaAverage(*this, fresh, xs, ys)) return false;
    } else {
        Bilinear(*this, fresh, xs, ys);
    }
    (out ? out : this)->Transfer(fresh);
    return true;
}

}  // namespace KivImageTransform
