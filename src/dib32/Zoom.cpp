// Nearest-neighbour zoom and stretch of CDIB32. Every member maps the painted area
// to source columns and rows once, then per row gathers the sampled source pixels
// into a buffer and paints them with the row kernels of the blits.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/NoThrow.h"
#include "KivImageTransform/DIB32.h"
#include "dib32/Placement.h"
#include "dib32/RowKernels.h"

namespace KivImageTransform {

using namespace dib32;

namespace {

// Paints enlarged, reduced or freely scaled pictures onto a 32-bit destination. The public members
// only fix the direction, rounding and blend rule, then call Zoom32, Zoom8 or Stretch. These
// refuse a factor below 1 or a scale of 0, wrap the bitmaps as layers and build a Sampling, which
// Paint32 or Paint8 consumes. Paint32 blends through the row kernel that the rule selects; Paint8
// looks colours up in the source palette and skips masked pixels.
enum class Rule { Blit, Mix };

// Brings a 64-bit product back into int range: factor 4 times origin 1000000000 becomes 2147483647
// instead of wrapping to a negative edge.
int ClampInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// Source columns (or rows) of the painted area, one per destination coordinate.
struct Sampling {
    // When the area is not empty, cols[i] belongs to destination column area.left + i and rows[i]
    // to row area.top + i. The painters index the source with these values unchecked, so they must
    // lie inside it.
    Area area;
    std::vector<int> cols, rows;
};

void Paint32(const Layer& d, const Layer& s, const Sampling& sm, Rule rule, unsigned t) {
    const int n = sm.area.Width();
    if (sm.area.Empty()) return;
    // Rows repeated by a zoom in or a stretch reuse the sampled buffer, unless the
    // painting can change the source: then the rows also go in order, top first.
    const bool reuse = Disjoint(d, s);
    const RowPlan plan = PlanRows(sm.area, reuse);
    const int threads = plan.threads;
    std::vector<std::uint32_t> bufs(static_cast<std::size_t>(n) * threads);
    // Each slot has its own buffer of n pixels and remembers which source row it holds. No source
    // row is -1, so the first row of a slot is gathered.
    std::vector<int> sampled(static_cast<std::size_t>(threads), -1);
    const RowKernels& k = ActiveRowKernels();
    EachAreaRow(sm.area, plan, [&](int y, int slot) {
        std::uint32_t* buf = bufs.data() + static_cast<std::size_t>(n) * slot;
        const int sy = sm.rows[y - sm.area.top];
        // In a zoom in by 3, three view rows share a source row, and a slot that meets it again
        // skips the gathering. Without reuse the row is read afresh, since painting may just have
        // changed it.
        if (sy != sampled[slot] || !reuse) {
            const auto* srow = reinterpret_cast<const std::uint32_t*>(s.Row(sy));
            for (int i = 0; i < n; ++i) buf[i] = srow[sm.cols[i]];
            sampled[slot] = sy;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(buf);
        unsigned char* dp = d.At(sm.area.left, y);
        if (rule == Rule::Mix)
            k.mix(dp, b, n, t);
        else
            k.blit(dp, b, n, t, false);
    });
}

void Paint8(const Layer& d, const Layer& s, BITMAPINFOHEADER* src, BITMAPINFOHEADER* mask,
            const Sampling& sm) {
    if (sm.area.Empty()) return;
    const Palette table(src);
    const Layer m = MakeRowMask(mask, s.width);
    // The mask is read while rows are painted, so it too must be apart from the destination before
    // the plan is told that they are disjoint.
    EachAreaRow(sm.area, PlanRows(sm.area, Disjoint(d, s) && Disjoint(d, m)), [&](int y, int) {
        const int sy = sm.rows[y - sm.area.top];
        const unsigned char* srow = s.Row(sy);
        unsigned char* dp = d.At(sm.area.left, y);
        for (int i = 0; i < sm.area.Width(); ++i, dp += 4) {
            const int sx = sm.cols[i];
            if (MaskBitSet(m, sx, sy)) continue;
            // Copying three bytes leaves the fourth byte of the destination pixel as it was.
            std::memcpy(dp, table.Bgr(srow[sx]), 3);
        }
    });
}

// Zoom in: source pixel (c, r) covers view pixels a*(origin + c) ... + a - 1.
Sampling ZoomInSampling(const Layer& d, const Layer& s, const POINT& sOrg, int a) {
    // Factor 3, origin 2 and width 10 give view columns 6 to 35; columns 6, 7 and 8 show source
    // column 0, and column 35 shows 29 / 3 = 9.
    const Area view{ClampInt(std::int64_t{a} * sOrg.x), ClampInt(std::int64_t{a} * sOrg.y),
                    ClampInt(std::int64_t{a} * (std::int64_t{sOrg.x} + s.width)),
                    ClampInt(std::int64_t{a} * (std::int64_t{sOrg.y} + s.height))};
    Sampling sm{Intersect(Placed(d), view), {}, {}};
    for (int x = sm.area.left; x < sm.area.right; ++x) sm.cols.push_back((x - view.left) / a);
    for (int y = sm.area.top; y < sm.area.bottom; ++y) sm.rows.push_back((y - view.top) / a);
    return sm;
}

// Zoom out: view pixel (x, y) shows every a-th source pixel.
Sampling ZoomOutSampling(const Layer& d, const Layer& s, const POINT& sOrg, int a) {
    // Factor 3, origin 4 and width 10 give view columns 1 to 3, which show source columns 0, 3 and
    // 6. Truncating both edges keeps the last index inside the source.
    const Area view{sOrg.x / a, sOrg.y / a, ClampInt((std::int64_t{sOrg.x} + s.width) / a),
                    ClampInt((std::int64_t{sOrg.y} + s.height) / a)};
    Sampling sm{Intersect(Placed(d), view), {}, {}};
    for (int x = sm.area.left; x < sm.area.right; ++x) sm.cols.push_back(a * (x - view.left));
    for (int y = sm.area.top; y < sm.area.bottom; ++y) sm.rows.push_back(a * (y - view.top));
    return sm;
}

// v / 32768 truncated, plus 1 when the low 15 bits reach one half.
int RoundScaled(std::int32_t v) { return v / 32768 + ((v & 0x7FFF) >= 16384 ? 1 : 0); }

// Multiplying as unsigned makes an overflow wrap instead of being undefined, and the cast restores
// the sign: scale 16384 and v = -3 give -49152.
std::int32_t Scaled32(unsigned long s, std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(s) * static_cast<std::uint32_t>(v));
}

// Source indices of destination coordinates u0 ... u0 + count - 1 under scale s,
// stepping the quotient and remainder of u * 32768 / s.
std::vector<int> StretchIndices(int u0, int count, std::uint64_t s, std::uint64_t h, bool round, int origin,
                                int limit) {
    std::vector<int> out(static_cast<std::size_t>(std::max(count, 0)));
    const std::uint64_t q0 = 32768 / s, r0 = 32768 % s;
    // Here u0 must not be negative, which holds because the stretch area is cut to start at 0, and
    // s must not be 0, which Stretch rules out.
    std::uint64_t q = std::uint64_t(u0) * 32768 / s, r = std::uint64_t(u0) * 32768 % s;
    for (int i = 0; i < count; ++i) {
        // With s = 49152 (1.5 times) and h = 24576, coordinates 0 to 3 give 0, 1, 1, 2 when
        // rounded and 0, 0, 1, 2 when not.
        const std::int64_t idx = std::int64_t(round && r > h ? q + 1 : q) - origin;
        // Rounding can step past the end: three columns at 1.5 times fill five, and the last one,
        // 2.67, rounds to 3 and is held at 2.
        out[i] = static_cast<int>(std::clamp<std::int64_t>(idx, 0, limit - 1));
        q += q0;
        r += r0;
        // Both r and r0 are below s, so their sum is below 2s and one subtraction is enough.
        if (r >= s) r -= s, ++q;
    }
    return out;
}

Sampling StretchSampling(const Layer& d, const Layer& s, const POINT& sOrg, unsigned long scale,
                         std::uint64_t rowThreshold, bool roundColumns) {
    const Area placed{RoundScaled(Scaled32(scale, sOrg.x)), RoundScaled(Scaled32(scale, sOrg.y)),
                      RoundScaled(Scaled32(scale, std::int64_t{sOrg.x} + s.width)),
                      RoundScaled(Scaled32(scale, std::int64_t{sOrg.y} + s.height))};
    Sampling sm{Intersect(Area{0, 0, d.width, d.height}, placed), {}, {}};
    if (sm.area.Empty()) return sm;
    const std::uint64_t sc = static_cast<std::uint32_t>(scale);
    sm.cols = StretchIndices(sm.area.left, sm.area.Width(), sc, sc / 2, roundColumns, sOrg.x, s.width);
    sm.rows =
        StretchIndices(sm.area.top, sm.area.bottom - sm.area.top, sc, rowThreshold, true, sOrg.y, s.height);
    return sm;
}

void Zoom32(BITMAPINFOHEADER* dst, const POINT& dOrg, BITMAPINFOHEADER* src, const POINT& sOrg, int a,
            bool in, Rule rule, unsigned t) {
    if (a < 1) return;
    const Layer d = MakeLayer(dst, k32Bits, dOrg), s = MakeLayer(src, k32Bits);
    // The tables are made before the first pixel is painted: without memory for them
    // nothing is painted.
    KivCommon::NoThrow(false, [&] {
        Paint32(d, s, in ? ZoomInSampling(d, s, sOrg, a) : ZoomOutSampling(d, s, sOrg, a), rule, t);
        return true;
    });
}

void Zoom8(BITMAPINFOHEADER* dst, const POINT& dOrg, BITMAPINFOHEADER* src, BITMAPINFOHEADER* mask,
           const POINT& sOrg, int a, bool in) {
    if (a < 1) return;
    const Layer d = MakeLayer(dst, k32Bits, dOrg), s = MakeLayer(src, k8Bits);
    KivCommon::NoThrow(false, [&] {
        Paint8(d, s, src, mask, in ? ZoomInSampling(d, s, sOrg, a) : ZoomOutSampling(d, s, sOrg, a));
        return true;
    });
}

void Stretch(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, const POINT& sOrg, unsigned long scale,
             bool quarterRows, bool roundColumns, Rule rule, unsigned t) {
    // Only the low 32 bits of the scale count, as in Scaled32, so the zero test must come after
    // the cast.
    const std::uint64_t sc = static_cast<std::uint32_t>(scale);
    if (sc == 0) return;
    const Layer d = MakeLayer(dst, k32Bits), s = MakeLayer(src, k32Bits);
    KivCommon::NoThrow(false, [&] {
        // A threshold of sc / 4 rounds a row up sooner. At scale 131072 (4 times), row 2 falls
        // exactly halfway and samples source row 1; with sc / 2 it samples row 0.
        Paint32(d, s, StretchSampling(d, s, sOrg, scale, quarterRows ? sc / 4 : sc / 2, roundColumns), rule,
                t);
        return true;
    });
}

}  // namespace

void CDIB32::ZoomIn32DIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                         int factor, unsigned char t) {
    Zoom32(dst, dstOrg, src, srcOrg, factor, true, Rule::Blit, t);
}

void CDIB32::ZoomIn32DIBMMX(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                            int factor, unsigned char t) {
    Zoom32(dst, dstOrg, src, srcOrg, factor, true, Rule::Mix, t);
}

void CDIB32::ZoomOut32DIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                          int factor, unsigned char t) {
    Zoom32(dst, dstOrg, src, srcOrg, factor, false, Rule::Blit, t);
}

void CDIB32::ZoomOut32DIBMMX(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src, POINT& srcOrg,
                             int factor, unsigned char t) {
    Zoom32(dst, dstOrg, src, srcOrg, factor, false, Rule::Mix, t);
}

void CDIB32::ZoomIn8BitsDIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                            BITMAPINFOHEADER* mask, POINT& srcOrg, int factor) {
    Zoom8(dst, dstOrg, src, mask, srcOrg, factor, true);
}

void CDIB32::ZoomOut8BitsDIB(BITMAPINFOHEADER* dst, POINT& dstOrg, BITMAPINFOHEADER* src,
                             BITMAPINFOHEADER* mask, POINT& srcOrg, int factor) {
    Zoom8(dst, dstOrg, src, mask, srcOrg, factor, false);
}

void CDIB32::Stretch32DIB(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg, unsigned long scale) {
    Stretch(dst, src, srcOrg, scale, false, true, Rule::Blit, 0);
}

void CDIB32::Stretch32DIBMMX(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg,
                             unsigned long scale) {
    Stretch(dst, src, srcOrg, scale, false, true, Rule::Mix, 0);
}

// The overload with t truncates columns and uses the quarter threshold for rows, so it samples
// other pixels than its siblings: at 1.5 times, column 1 shows source column 0 here and 1 there.
void CDIB32::Stretch32DIB(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg, unsigned long scale,
                          unsigned char t) {
    Stretch(dst, src, srcOrg, scale, true, false, Rule::Blit, t);
}

void CDIB32::Stretch32DIBMMX(BITMAPINFOHEADER* dst, BITMAPINFOHEADER* src, POINT& srcOrg, unsigned long scale,
                             unsigned char t) {
    Stretch(dst, src, srcOrg, scale, false, true, Rule::Mix, t);
}

}  // namespace KivImageTransform
