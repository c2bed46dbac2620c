// The row and column passes of the recursive Gaussian, written once and compiled once
// per instruction set. Everything here lives in an anonymous namespace (and the buffers
// hold types of that namespace), so each translation unit that includes this file
// keeps its own copy: the AVX2 build can never stand in for the portable one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "common/WorkPool.h"
#include "filters/BlurIirRows.h"

namespace KivImageTransform::iir {
namespace {

constexpr int Smaller(int a, int b) { return a < b ? a : b; }

// Vectors of n lanes, the lane-wise conversions between them, and the transpose of
// n vectors of n pixels (spelled out per lane count: the vector builtins do not take
// the types of a template parameter).
template <int n>
struct Lanes;

template <>
struct Lanes<2> {
    typedef double Vec __attribute__((vector_size(16)));
    typedef int Ints __attribute__((vector_size(8)));
    typedef unsigned Words __attribute__((vector_size(8)));
    static void ToDoubles(const Words& v, Vec& out) { out = __builtin_convertvector((Ints)v, Vec); }
    static void Truncate(const Vec& v, Ints& out) { out = __builtin_convertvector(v, Ints); }
    static void Transpose(Words* m) {
        const Words a = m[0], b = m[1];
        m[0] = __builtin_shufflevector(a, b, 0, 2);
        m[1] = __builtin_shufflevector(a, b, 1, 3);
    }
};

template <>
struct Lanes<4> {
    typedef double Vec __attribute__((vector_size(32)));
    typedef int Ints __attribute__((vector_size(16)));
    typedef unsigned Words __attribute__((vector_size(16)));
    static void ToDoubles(const Words& v, Vec& out) { out = __builtin_convertvector((Ints)v, Vec); }
    static void Truncate(const Vec& v, Ints& out) { out = __builtin_convertvector(v, Ints); }
    static void Transpose(Words* m) {
        const Words a = __builtin_shufflevector(m[0], m[1], 0, 4, 1, 5);
        const Words b = __builtin_shufflevector(m[0], m[1], 2, 6, 3, 7);
        const Words c = __builtin_shufflevector(m[2], m[3], 0, 4, 1, 5);
        const Words d = __builtin_shufflevector(m[2], m[3], 2, 6, 3, 7);
        m[0] = __builtin_shufflevector(a, c, 0, 1, 4, 5);
        m[1] = __builtin_shufflevector(a, c, 2, 3, 6, 7);
        m[2] = __builtin_shufflevector(b, d, 0, 1, 4, 5);
        m[3] = __builtin_shufflevector(b, d, 2, 3, 6, 7);
    }
};

// kSets vectors of kLanes lines each filtered side by side: lane l of set s holds a
// value of line s * kLanes + l. Every operation is the same per lane, so each lane
// computes exactly the doubles of a line filtered alone, and the recursions of the lines
// overlap instead of waiting on each other. The recursions run over "slots": channel c
// of set s is slot 3 * s + c. A line is `length` pixels `step` bytes apart: a row
// (step = bytes per pixel) or a column (step = the distance between rows).
template <int kLanes, int kSets>
class LineGroup {
public:
    using L = Lanes<kLanes>;
    using Vec = typename L::Vec;
    using Ints = typename L::Ints;
    using Words = typename L::Words;
    static constexpr int kRows = kLanes * kSets, kSlots = 3 * kSets;
    static constexpr int kBlock = 32;  // pixels per block of the anti-causal recursion

    LineGroup(const Coefficients& k, int length, int bpp, std::ptrdiff_t step)
        : m_width(length),
          m_bpp(bpp),
          m_step(step),
          m_words(new PixelWords[length]),
          m_src(new Pixel[length]),
          m_fwd(new Pixel[length]) {
        for (int t = 0; t < 5; ++t) {
            m_k.nP[t] = Vec{} + k.nP[t], m_k.dP[t] = Vec{} + k.dP[t];
            m_k.nM[t] = Vec{} + k.nM[t], m_k.dM[t] = Vec{} + k.dM[t];
            m_k.edgeP[t] = Vec{} + (k.nP[t] - k.bdP[t]);
            m_k.edgeM[t] = Vec{} + (k.nM[t] - k.bdM[t]);
        }
    }

    // Filters the lines starting at lines[0 .. kRows - 1] into the group's own buffer;
    // Store (rows) or StoreColumns writes them back.
    void Filter(unsigned char* const* lines) {
        if (m_step == m_bpp) {
            for (int s = 0; s < kSets; ++s) Load(lines + s * kLanes, s);
        } else {
            LoadColumns(lines);
        }
        Forward();
        Backward();
    }

    // Writes the filtered colour bytes of lines[0 .. count - 1] back, one pass down the
    // columns: each row of the image is visited once, not once per column.
    void StoreColumns(int count, unsigned char* const* lines) const {
        const bool vectors = count == kRows && Vectors(lines);
        for (int x = 0; x < m_width; ++x) {
            const std::ptrdiff_t at = x * m_step;
            if (vectors) {
                for (int s = 0; s < kSets; ++s)
                    std::memcpy(lines[s * kLanes] + at, &m_words[x].w[s], sizeof(Words));
                continue;
            }
            for (int r = 0; r < count; ++r) Put(lines[r] + at, m_words[x].w[r / kLanes][r % kLanes], m_bpp);
        }
    }

    // Writes the filtered colour bytes of row r back into the row starting at `line`.
    void Store(int r, unsigned char* line) const {
        // Four bytes at a time; in a 24-bit row the fourth byte is the next pixel's first
        // and is written again with that pixel, so only the last pixel needs three. (A
        // column's pixels are written with their own bytes only: see StoreColumns.)
        const int whole = m_bpp >= 4 ? m_width : m_width - 1;
        const int s = r / kLanes, l = r % kLanes;
        int x = 0;
        for (unsigned char* p = line; x < whole; ++x, p += m_bpp) Put(p, m_words[x].w[s][l], 4);
        if (x < m_width) Put(line + x * m_bpp, m_words[x].w[s][l], 3);
    }

private:
    struct Taps {
        Vec nP[5], nM[5], dP[5], dM[5], edgeP[5], edgeM[5];  // edge = n - bd
    };
    // The values of one pixel in every slot.
    struct Pixel {
        Vec c[kSlots];
    };
    // The first four bytes of one pixel of every row (colours are bits 0 .. 23).
    struct PixelWords {
        Words w[kSets];
    };

    static unsigned Get(const unsigned char* p, int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<unsigned>(p[i]) << (8 * i);
        return v;
    }
    static void Put(unsigned char* p, unsigned v, int n) {
        for (int i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
    }

    // Reads the rows of set s: 32-bit rows kLanes pixels at a time, turned so that each
    // vector holds one pixel of every row.
    void Load(unsigned char* const* rows, int s) {
        int x = 0;
        if (std::endian::native == std::endian::little && m_bpp == 4) {
            for (; x + kLanes <= m_width; x += kLanes) {
                Words block[kLanes];
                for (int l = 0; l < kLanes; ++l) std::memcpy(&block[l], rows[l] + 4 * x, sizeof(Words));
                L::Transpose(block);
                for (int j = 0; j < kLanes; ++j) Keep(x + j, s, block[j]);
            }
        }
        for (; x < m_width; ++x) {
            const int n = m_bpp >= 4 || x + 1 < m_width ? 4 : 3;
            Words w = {};
            for (int l = 0; l < kLanes; ++l) w[l] = Get(rows[l] + x * m_bpp, n);
            Keep(x, s, w);
        }
    }

    static bool SideBySide(unsigned char* const* lines) {
        for (int l = 1; l < kLanes; ++l)
            if (lines[l] != lines[0] + 4 * l) return false;
        return true;
    }

    // True when every set is kLanes side by side 32-bit columns: a pixel of each set is
    // then one vector in memory.
    bool Vectors(unsigned char* const* lines) const {
        if (std::endian::native != std::endian::little || m_bpp != 4) return false;
        for (int s = 0; s < kSets; ++s)
            if (!SideBySide(lines + s * kLanes)) return false;
        return true;
    }

    // Reads columns: pixel x of every column before pixel x + 1, one pass down the image.
    void LoadColumns(unsigned char* const* lines) {
        const bool vectors = Vectors(lines);
        for (int x = 0; x < m_width; ++x) {
            const std::ptrdiff_t at = x * m_step;
            for (int s = 0; s < kSets; ++s) {
                unsigned char* const* set = lines + s * kLanes;
                Words w = {};
                if (vectors) {
                    std::memcpy(&w, set[0] + at, sizeof w);
                } else {
                    for (int l = 0; l < kLanes; ++l) w[l] = Get(set[l] + at, m_bpp);
                }
                Keep(x, s, w);
            }
        }
    }

    void Keep(int x, int s, const Words& w) {
        m_words[x].w[s] = w;
        for (int c = 0; c < 3; ++c) L::ToDoubles((w >> (8 * c)) & 0xFFu, m_src[x].c[3 * s + c]);
    }

    // The causal recursion into m_fwd. The first four positions fold the samples
    // missing before the row's start into its first value.
    void Forward() {
        for (int col = 0; col < Smaller(m_width, 4); ++col) {
            for (int c = 0; c < kSlots; ++c) {
                Vec acc = {};
                for (int t = 0; t <= col; ++t)
                    acc += m_k.nP[t] * m_src[col - t].c[c] - m_k.dP[t] * (t == 0 ? acc : m_fwd[col - t].c[c]);
                for (int t = col + 1; t <= 4; ++t) acc += m_k.edgeP[t] * m_src[0].c[c];
                m_fwd[col].c[c] = acc;
            }
        }
        if (m_width > 4) ForwardSteady();
    }

    // Columns 4 ... W - 1, where every term comes from inside the row. The terms with
    // a zero coefficient (dP0, nP4) add exact zeros, so leaving them out gives the same
    // doubles. Only the latest output is carried in a variable: the older ones are read
    // back from m_fwd, which keeps the recursions in registers.
    void ForwardSteady() {
        // Local copies: the stores into m_fwd cannot change them, so they stay in registers.
        const Vec n0 = m_k.nP[0], n1 = m_k.nP[1], n2 = m_k.nP[2], n3 = m_k.nP[3];
        const Vec d1 = m_k.dP[1], d2 = m_k.dP[2], d3 = m_k.dP[3], d4 = m_k.dP[4];
        Vec last[kSlots];
        for (int c = 0; c < kSlots; ++c) last[c] = m_fwd[3].c[c];
        for (int x = 4; x < m_width; ++x) {
            const Pixel* s = &m_src[x];
            Pixel* f = &m_fwd[x];
            for (int c = 0; c < kSlots; ++c) {
                Vec v = n0 * s[0].c[c];
                v += n1 * s[-1].c[c] - d1 * last[c];
                v += n2 * s[-2].c[c] - d2 * f[-2].c[c];
                v += n3 * s[-3].c[c] - d3 * f[-3].c[c];
                v += -(d4 * f[-4].c[c]);
                f[0].c[c] = last[c] = v;
            }
        }
    }

    // The anti-causal recursion, right to left. The anti-causal values take the place
    // of the causal ones in m_fwd, where the pixels to the left read them, once their
    // sum has been set aside for writing the pixel.
    void Backward() {
        const int last = m_width - 1;
        for (int col = 0; col < Smaller(m_width, 4); ++col) {
            const int m = last - col;
            Pixel sum;
            for (int c = 0; c < kSlots; ++c) {
                Vec acc = {};
                for (int t = 0; t <= col; ++t)
                    acc += m_k.nM[t] * m_src[m + t].c[c] - m_k.dM[t] * (t == 0 ? acc : m_fwd[m + t].c[c]);
                for (int t = col + 1; t <= 4; ++t) acc += m_k.edgeM[t] * m_src[last].c[c];
                sum.c[c] = m_fwd[m].c[c] + acc;
                m_fwd[m].c[c] = acc;
            }
            Pack(m, sum);
        }
        for (int hi = m_width - 5; hi >= 0; hi -= kBlock) BackwardSteady(Smaller(hi, kBlock - 1) + 1, hi);
    }

    // Columns hi ... hi - n + 1 (below W - 4); nM0 and dM0 are zero and left out as
    // above. The pixels are written after the recursion has passed the whole block, so
    // that the loop carrying it does nothing else.
    void BackwardSteady(int n, int hi) {
        const Vec n1 = m_k.nM[1], n2 = m_k.nM[2], n3 = m_k.nM[3], n4 = m_k.nM[4];
        const Vec d1 = m_k.dM[1], d2 = m_k.dM[2], d3 = m_k.dM[3], d4 = m_k.dM[4];
        Pixel sums[kBlock];
        Vec last[kSlots];
        for (int c = 0; c < kSlots; ++c) last[c] = m_fwd[hi + 1].c[c];
        for (int i = 0; i < n; ++i) {
            const Pixel* r = &m_src[hi - i];
            Pixel* b = &m_fwd[hi - i];
            for (int c = 0; c < kSlots; ++c) {
                Vec v = n1 * r[1].c[c] - d1 * last[c];
                v += n2 * r[2].c[c] - d2 * b[2].c[c];
                v += n3 * r[3].c[c] - d3 * b[3].c[c];
                v += n4 * r[4].c[c] - d4 * b[4].c[c];
                sums[i].c[c] = b[0].c[c] + v;
                b[0].c[c] = last[c] = v;
            }
        }
        for (int i = 0; i < n; ++i) Pack(hi - i, sums[i]);
    }

    // Pixel x becomes trunc(fwd + bwd) clamped to a byte in each channel; its fourth
    // byte is kept.
    void Pack(int x, const Pixel& sum) {
        for (int s = 0; s < kSets; ++s) {
            Words out = m_words[x].w[s] & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                Ints v;
                L::Truncate(sum.c[3 * s + c], v);
                v = v < 0 ? Ints{} : v;
                v = v > 255 ? Ints{} + 255 : v;
                out |= (Words)v << (8 * c);
            }
            m_words[x].w[s] = out;
        }
    }

    int m_width, m_bpp;  // m_width: pixels per line
    std::ptrdiff_t m_step;
    Taps m_k;
    // Left uninitialised: every pixel is written before it is read, and the pages are
    // first touched by the thread that filters with them, not while the groups are made.
    std::unique_ptr<PixelWords[]> m_words;
    std::unique_ptr<Pixel[]> m_src, m_fwd;
};

// The threads a pass over `image` works on, and their line groups, one per slot, made
// before any line is written (the allocation may throw: the caller turns that into a
// failed pass).
template <class Group>
int MakeGroups(std::vector<Group>& groups, const CKivObjImage& image, const Coefficients& k, int length,
               int bpp, std::ptrdiff_t step) {
    const int threads =
        KivCommon::ThreadsFor(static_cast<long long>(image.Width()) * static_cast<long long>(image.Height()));
    groups.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) groups.emplace_back(k, length, bpp, step);
    return threads;
}

// Filters row groups [first, last) with `group`; the rows of each are written one by
// one, `stored(y)` after row y (false stops the pass).
template <class Group, class Stored>
bool FilterRowRange(CKivObjImage* image, Group& group, int first, int last, Stored stored) {
    const int height = image->Height();
    for (int g = first; g < last; ++g) {
        const int y = g * Group::kRows, rows = Smaller(Group::kRows, height - y);
        unsigned char* row[Group::kRows];
        for (int r = 0; r < Group::kRows; ++r) row[r] = image->GetBits(y + Smaller(r, rows - 1));
        group.Filter(row);
        for (int r = 0; r < rows; ++r) {
            group.Store(r, row[r]);
            if (!stored(y + r)) return false;
        }
    }
    return true;
}

// The row pass, kLanes x kSets rows per group. A short last group repeats its last row
// in the spare lanes. On one thread the rows of a group are written one by one, each
// after the report of the row before it, as a cancel at that report leaves the later
// rows unchanged; on several, groups are worked in bands, reported in order as the
// leading bands finish, and a cancel lets the bands under way finish. Every lane is
// filtered on its own, so the bytes do not depend on the banding.
template <int kLanes, int kSets>
int FilterRowGroups(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress) {
    using Group = LineGroup<kLanes, kSets>;
    const int width = image->Width(), height = image->Height(), bpp = image->ColorBits() / 8;
    std::vector<Group> groups;
    const int threads = MakeGroups(groups, *image, k, width, bpp, bpp);
    const int count = (height + Group::kRows - 1) / Group::kRows;
    if (threads <= 1) {
        return FilterRowRange(image, groups[0], 0, count,
                              [&](int y) { return !ReportRowProgress(progress, y + 1, height); })
                   ? 1
                   : 0;
    }
    return KivCommon::RunBands(
               count, threads,
               [&](int first, int last, int slot) {
                   FilterRowRange(image, groups[static_cast<std::size_t>(slot)], first, last,
                                  [](int) { return true; });
               },
               [&](int done) {
                   return !ReportRowProgress(progress, Smaller(done * Group::kRows, height), height);
               })
               ? 1
               : 0;
}

// The columns of a band copied out of the image into a buffer of kBand 32-bit pixels a
// row, in the order the column pass walks them: the bottom row first. Filtering the
// buffer's columns then reads and writes memory close together instead of one image row
// (and often one memory page) per pixel; the image is visited once per band each way.
constexpr int kBand = 32;

// The image rows a band is copied from and back to: `bottom` is the first pixel of the
// bottom row, `up` the distance to the row above it.
struct BandRows {
    unsigned char* bottom;
    std::ptrdiff_t up;
    int height, bpp;
};

// Copies columns x0 .. x0 + count - 1 of every row into the band (toBand) or back.
// A 24-bit pixel fills the first three bytes of its band pixel; the fourth is zero.
template <bool toBand>
void CopyBand(const BandRows& rows, int x0, int count, unsigned char* band) {
    unsigned char* p = rows.bottom + rows.bpp * x0;
    for (int i = 0; i < rows.height; ++i, band += 4 * kBand, p += rows.up) {
        unsigned char* to = toBand ? band : p;
        const unsigned char* from = toBand ? p : band;
        if (rows.bpp == 4) {
            std::memcpy(to, from, 4 * static_cast<std::size_t>(count));
            continue;
        }
        const int toStep = toBand ? 4 : 3, fromStep = toBand ? 3 : 4;
        for (int c = 0; c < count; ++c, to += toStep, from += fromStep) {
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
            if (toBand) to[3] = 0;
        }
    }
}

// The column pass, in bands of kBand neighbouring columns, left to right; each band is
// filtered by groups of kLanes x kSets columns (a short last group repeats its last
// column), each column walked from the bottom row up. That is the order in which a
// quarter turn clockwise lays a column out as a row, so the bytes are those of a row
// pass on the turned image. A band is written whole and then reported column by column:
// a cancel leaves the bands before it and its own band blurred, the later ones not.
// The band does not depend on the build, so neither does a cancelled picture. On several
// threads each slot has a band buffer of its own, the bands are shared out and reported
// in order as the leading ones finish; a cancel lets the bands under way finish.
template <int kLanes, int kSets>
int FilterColumnGroups(CKivObjImage* image, const Coefficients& k, CKivCommonProgress* progress) {
    using Group = LineGroup<kLanes, kSets>;
    static_assert(kBand % Group::kRows == 0);
    const int width = image->Width(), height = image->Height();
    unsigned char* bottom = image->GetBits(height - 1);
    const BandRows rows{bottom, height > 1 ? image->GetBits(height - 2) - bottom : 0, height,
                        image->ColorBits() / 8};
    std::vector<Group> groups;
    const int threads = MakeGroups(groups, *image, k, height, 4, 4 * kBand);
    const std::size_t bandBytes = static_cast<std::size_t>(height) * 4 * kBand;
    // Not cleared: a band's columns are copied in before they are filtered (and only
    // those are read), so the pages are first touched by the threads working on them.
    const std::unique_ptr<unsigned char[]> bands(
        new unsigned char[bandBytes * static_cast<std::size_t>(threads)]);
    auto filterBand = [&](int x0, int slot) {
        const int count = Smaller(kBand, width - x0);
        unsigned char* band = bands.get() + bandBytes * static_cast<std::size_t>(slot);
        Group& group = groups[static_cast<std::size_t>(slot)];
        CopyBand<true>(rows, x0, count, band);
        for (int first = 0; first < count; first += Group::kRows) {
            const int columns = Smaller(Group::kRows, count - first);
            unsigned char* column[Group::kRows];
            for (int r = 0; r < Group::kRows; ++r) column[r] = band + 4 * (first + Smaller(r, columns - 1));
            group.Filter(column);
            group.StoreColumns(columns, column);
        }
        CopyBand<false>(rows, x0, count, band);
    };
    const int count = (width + kBand - 1) / kBand;
    if (threads <= 1) {
        for (int x0 = 0; x0 < width; x0 += kBand) {
            filterBand(x0, 0);
            for (int x = x0; x < Smaller(x0 + kBand, width); ++x)
                if (ReportRowProgress(progress, x + 1, width)) return 0;
        }
        return 1;
    }
    return KivCommon::RunBands(
               count, threads,
               [&](int first, int last, int slot) {
                   for (int b = first; b < last; ++b) filterBand(b * kBand, slot);
               },
               [&](int done) { return !ReportRowProgress(progress, Smaller(done * kBand, width), width); })
               ? 1
               : 0;
}

}  // namespace
}  // namespace KivImageTransform::iir
