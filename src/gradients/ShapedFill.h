// Helpers shared by the shaped gradients: the per-run table, row fills, progress
// marks and the range of centre offsets that reach the image.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>

#include "KivImageTransform/GradientsShaped.h"
#include "common/WorkPool.h"

namespace KivImageTransform::shaped {

using Table = std::unique_ptr<unsigned int[]>;

// A zero-filled table of n entries, or null when n is not a positive int or the
// allocation fails. Zero-filling keeps entries that no stop reaches (stops out of
// order) from carrying stale memory into the picture.
inline Table NewTable(long long n) {
    if (n <= 0 || n > INT_MAX) return nullptr;
    return Table(new (std::nothrow) unsigned int[static_cast<std::size_t>(n)]());
}

inline unsigned int* PixelRow(CKivObjImage* image, long long y) {
    return reinterpret_cast<unsigned int*>(image->GetBits(static_cast<int>(y)));
}

// Pixels [from, to) of a row get v; the range is clipped to [0, width).
inline void FillSpan(unsigned int* row, long long from, long long to, long long width, unsigned int v) {
    from = std::max<long long>(from, 0);
    to = std::min(to, width);
    if (from < to) std::fill(row + from, row + to, v);
}

// Reports a fixed fraction; true when the host asked to cancel.
inline bool ReportMark(CKivCommonProgress* progress, float fraction) {
    if (!progress) return false;
    progress->SetProgress(fraction);
    return progress->IsCancelled();
}

// Reports base + share * (done / total) in hundredths of the pass; true on cancel.
inline bool ReportPass(CKivCommonProgress* progress, float base, float share, long long done,
                       long long total) {
    if (!progress) return false;
    const long long hundredths = total > 0 ? (100 * done) / total : 100;
    return ReportMark(progress, base + share * static_cast<float>(hundredths) / 100.0f);
}

// The threads for painting the rows of the image.
inline int PaintThreads(CKivObjImage* image) {
    return KivCommon::ThreadsFor(static_cast<long long>(image->Width()) * image->Height());
}

// A progress that never stops a run.
inline constexpr auto Always = [](int) { return true; };

// Calls row(i, slot) for i in [0, count) over the image's threads with progress
// base + share * (done / count) after each row (one thread) or band; true unless
// the host cancelled.
template <class RowFn>
bool PaintRows(long long count, CKivCommonProgress* progress, float base, float share, RowFn&& row,
               int threads) {
    return KivCommon::RunLines(static_cast<int>(count), threads, row,
                               [&](int done) { return !ReportPass(progress, base, share, done, count); });
}

// Offsets |c - i| of the image positions i in [0, size) from a centre c span
// [lo, hi]: the nearest and the farthest position.
struct OffsetRange {
    long long lo;
    long long hi;
};

inline OffsetRange OffsetsFrom(long long c, long long size) {
    return {std::max<long long>({0, -c, c - size + 1}), std::max(c, size - 1 - c)};
}

// True when the image is one the shaped gradients paint and the definition gives a
// table at all.
inline bool CanPaint(CKivGradientBase& process, CKivObjImage* image) {
    return process.ValidateColorBits(image) && process.m_pDefine && process.m_pDefine->IsValid();
}

}  // namespace KivImageTransform::shaped
