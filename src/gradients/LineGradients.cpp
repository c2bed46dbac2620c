// Gradients along a line P1 -> P2: linear, and reflected about the middle of the
// line. Axis-aligned lines fill whole rows (or one row that is then copied); other
// directions step a 16.16 fixed-point projection across each row.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "KivImageTransform/GradientsShaped.h"
#include "gradients/ShapedFill.h"

namespace KivImageTransform {

namespace {

using namespace shaped;

enum class Direction { Vertical, Horizontal, Slanted };

// The line after normalising: axis-aligned lines run toward larger coordinates.
struct Line {
    Direction direction;
    long long from, to;  // along the axis (axis-aligned lines)
    long long x1, y1;    // start point (slanted lines)
    long long h;         // rounded length of a slanted line
    long long sx, sy;    // 16.16 step per pixel of the projection, divided by h
    long long entries;   // table size
};

// Swaps the points of an axis-aligned line that runs backwards; the linear gradient
// inverts its reverse flag with the swap so that the picture stays the same.
Line Normalise(POINT& p1, POINT& p2, bool& reverse, bool invertOnSwap) {
    Line line{};
    if (p1.x == p2.x || p1.y == p2.y) {
        const bool vertical = p1.x == p2.x;
        LONG& a = vertical ? p1.y : p1.x;
        LONG& b = vertical ? p2.y : p2.x;
        if (b < a) {
            std::swap(a, b);
            if (invertOnSwap) reverse = !reverse;
        }
        line.direction = vertical ? Direction::Vertical : Direction::Horizontal;
        line.from = a;
        line.to = b;
        line.entries = line.to - line.from;
        return line;
    }
    const long long dx = static_cast<long long>(p2.x) - p1.x;
    const long long dy = static_cast<long long>(p2.y) - p1.y;
    line.direction = Direction::Slanted;
    line.x1 = p1.x;
    line.y1 = p1.y;
    // A line 2^31 or more long along an axis needs more entries than a table can hold
    // (and its squared length does not fit 64 bits): no table.
    constexpr long long kLongest = 1LL << 31;
    if (std::llabs(dx) >= kLongest || std::llabs(dy) >= kLongest) {
        line.entries = 4 * kLongest;
        return line;
    }
    // The rounding half goes under the root: h = trunc(approxSqrt(length² + 0.5)).
    line.h = static_cast<long long>(
        CKivGradientBase::approxSqrt(static_cast<float>(static_cast<float>(dx * dx + dy * dy) + 0.5)));
    line.entries = 4 * line.h;
    if (line.h > 0) {
        line.sx = (dx * 65536) / line.h;
        line.sy = (dy * 65536) / line.h;
    }
    return line;
}

bool PaintVertical(CKivObjImage* image, const Line& line, const unsigned int* table,
                   CKivCommonProgress* progress, float secondMark) {
    const long long w = image->Width(), h = image->Height();
    const long long d = line.entries;
    const int threads = PaintThreads(image);
    const auto rows = [&](long long from, long long to, auto entry) {
        const long long first = std::max<long long>(from, 0), end = std::min(to, h);
        if (first >= end) return;
        KivCommon::RunLines(
            static_cast<int>(end - first), threads,
            [&](int i, int) { FillSpan(PixelRow(image, first + i), 0, w, w, table[entry(first + i)]); },
            Always);
    };
    rows(0, line.from, [](long long) { return 0; });
    if (ReportMark(progress, 0.3f)) return false;
    rows(line.from, line.to, [&](long long y) { return y - line.from; });
    if (ReportMark(progress, secondMark)) return false;
    rows(line.to, h, [&](long long) { return d - 1; });
    return !ReportMark(progress, 1.0f);
}

bool PaintHorizontal(CKivObjImage* image, const Line& line, const unsigned int* table,
                     CKivCommonProgress* progress) {
    const long long w = image->Width(), h = image->Height();
    const long long d = line.entries;
    unsigned int* top = PixelRow(image, 0);
    FillSpan(top, 0, line.from, w, table[0]);
    if (ReportMark(progress, 0.25f)) return false;
    for (long long x = std::max<long long>(line.from, 0); x < std::min(line.to, w); ++x)
        top[x] = table[x - line.from];
    if (ReportMark(progress, 0.5f)) return false;
    FillSpan(top, line.to, w, w, table[d - 1]);
    if (ReportMark(progress, 0.75f)) return false;
    KivCommon::RunLines(
        static_cast<int>(h - 1), PaintThreads(image),
        [&](int i, int) { std::memcpy(PixelRow(image, i + 1), top, static_cast<std::size_t>(w) * 4); },
        Always);
    return !ReportMark(progress, 1.0f);
}

// Index of pixel (x, y): (4 * (sx * (x - x1) + sy * (y - y1)) + 0x7FFF) >> 16, limited to
// the table. Kept in 64 bits: long lines overflow 32-bit accumulators.
bool PaintSlanted(CKivObjImage* image, const Line& line, const unsigned int* table,
                  CKivCommonProgress* progress) {
    const int w = image->Width(), h = image->Height();
    const long long last = line.entries - 1;
    const long long stepX = 4 * line.sx;
    const long long origin = 4 * (-line.x1 * line.sx - line.y1 * line.sy) + 0x7FFF;
    const auto paint = [&](int y, int) {
        unsigned int* row = PixelRow(image, y);
        long long acc = origin + 4 * line.sy * y;
        for (int x = 0; x < w; ++x, acc += stepX) row[x] = table[std::clamp(acc >> 16, 0LL, last)];
    };
    return PaintRows(h, progress, 0.0f, 1.0f, paint, PaintThreads(image));
}

bool PaintLine(CKivObjImage* image, const Line& line, const unsigned int* table, CKivCommonProgress* progress,
               float verticalSecondMark) {
    switch (line.direction) {
        case Direction::Vertical:
            return PaintVertical(image, line, table, progress, verticalSecondMark);
        case Direction::Horizontal:
            return PaintHorizontal(image, line, table, progress);
        case Direction::Slanted:
            return PaintSlanted(image, line, table, progress);
    }
    return false;
}

// Normalises P1 -> P2, lets `build` fill a table of the line's size and paints it.
// A line of zero length has no direction and no table: refused.
template <class Build>
int PaintAlong(CKivGradientBase& g, CKivObjImage* image, CKivCommonProgress* progress, POINT& p1, POINT& p2,
               bool invertOnSwap, float verticalSecondMark, Build build) {
    if (!CanPaint(g, image) || (p1.x == p2.x && p1.y == p2.y)) return 0;
    const Line line = Normalise(p1, p2, g.m_bReverse, invertOnSwap);
    Table table = NewTable(line.entries);
    if (!table) return 0;
    build(table.get(), static_cast<int>(line.entries));
    return PaintLine(image, line, table.get(), progress, verticalSecondMark) ? 1 : 0;
}

}  // namespace

CKivLinearGradient::CKivLinearGradient(const CKivGradientColorsDefine& define, bool reverse,
                                       const POINT& start, const POINT& end)
    : CKivGradientBase(define, reverse), m_pt1(start), m_pt2(end) {}

CKivLinearGradient::~CKivLinearGradient() = default;

int CKivLinearGradient::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    return PaintAlong(*this, image, progress, m_pt1, m_pt2, true, 0.7f,
                      [this](unsigned int* t, int n) { BuildGradientColorsTable(t, n, m_bReverse); });
}

CKivReflectedGradient::CKivReflectedGradient(const CKivGradientColorsDefine& define, bool reverse,
                                             const POINT& start, const POINT& end)
    : CKivGradientBase(define, reverse), m_pt1(start), m_pt2(end) {}

CKivReflectedGradient::~CKivReflectedGradient() = default;

int CKivReflectedGradient::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    return PaintAlong(*this, image, progress, m_pt1, m_pt2, false, 0.6f, [this](unsigned int* t, int n) {
        // The half toward P1 runs the definition backwards, the half toward P2 forwards.
        const int half = n / 2;
        BuildGradientColorsTable(t, half, !m_bReverse);
        BuildGradientColorsTable(t + half, half, m_bReverse);
        // An odd axis-aligned distance leaves the last entry to neither half: it
        // continues the end of the second half (a one-entry table gets the definition
        // as given).
        if (n % 2 != 0) {
            if (n > 1)
                t[n - 1] = t[n - 2];
            else
                BuildGradientColorsTable(t, 1, m_bReverse);
        }
    });
}

}  // namespace KivImageTransform
