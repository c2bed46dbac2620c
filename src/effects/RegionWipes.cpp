// The wipes that reveal the incoming picture through a growing region: clock sweeps,
// star, spiral, iris, spreading shapes, random and directed cells, lines and slats.
#include <algorithm>
#include <numeric>

#include "KivImageTransform/Random.h"
#include "effects/EffectSupport.h"

namespace KivImageTransform {

using namespace effects;

namespace effects {

// Builds the swept area as a pie polygon in coordinates that start at 0, 0: centre, top middle,
// the corners already passed, then the hand's end on the border. For 400 x 300 clockwise at 90
// degrees that is (200,150), (200,0), (400,0), (400,150), the top right quarter. At 0 the hand
// lies on the top middle and the polygon has no area.
std::vector<POINT> ClockPolygon(int w, int h, double e, bool clockwise) {
    const int cx = w / 2, cy = h / 2;
    // The angle from twelve o'clock to the first corner, cut to whole degrees: 53 for 400 x 300,
    // where the exact value is 53.13. The callers pass whole degrees, so 53 still falls on the top
    // side and 54 on the next. A height of 0 would divide by zero, hence the fixed 90.
    const double f = h > 0 ? static_cast<int>(std::atan(double(w) / h) / kDegree) : 90;
    const double hw = w * 0.5, hh = h * 0.5;
    const auto tanDeg = [](double deg) { return std::tan(deg * kDegree); };
    std::vector<POINT> p{{cx, cy}, {cx, 0}};
    // The corners in the order the hand passes them, and where it meets the border.
    const POINT corners[4] = {clockwise ? POINT{w, 0} : POINT{0, 0}, clockwise ? POINT{w, h} : POINT{0, h},
                              clockwise ? POINT{0, h} : POINT{w, h}, clockwise ? POINT{0, 0} : POINT{w, 0}};
    // Each branch takes the tangent of the angle measured from the middle of the side the hand
    // points at, which keeps it away from the tangent's pole at 90 degrees.
    int passed = 0;
    POINT hand{};
    if (e <= f) {
        const int d = ToInt(tanDeg(e) * hh);
        hand = {clockwise ? cx + d : cx - d, 0};
    } else if (e <= 180 - f) {
        passed = 1;
        hand = {clockwise ? w : 0, ToInt(tanDeg(e - 90) * hw + hh)};
    } else if (e <= 180 + f) {
        passed = 2;
        hand = {ToInt((clockwise ? tanDeg(180 - e) : tanDeg(e - 180)) * hh + hw), h};
    } else if (e <= 360 - f) {
        passed = 3;
        hand = {clockwise ? 0 : w, ToInt(tanDeg(270 - e) * hw + hh)};
    } else {
        passed = 4;
        const double d = tanDeg(360 - e) * hh;
        hand = {ToInt(clockwise ? hw - d : d + hw), 0};
    }
    // The passed corners must come before the hand, in sweep order, or the outline would cross
    // itself.
    p.insert(p.end(), corners, corners + passed);
    p.push_back(hand);
    return p;
}

}  // namespace effects

namespace {

// ClockPolygon has no branch for angles outside one turn: anything past 360 would run into its
// last case, and a negative one into its first.
double ClockAngle(long b) { return static_cast<double>(Limit(b, 0, 360)); }

// The region of the rectangles of the chosen cells or lines, united.
HRGN UniteRects(const std::vector<RECT>& rects) {
    // Starting from an empty region makes an empty list give a valid region that reveals nothing,
    // distinct from the null returned on failure.
    Region region(CreateRectRgn(0, 0, 0, 0));
    for (const RECT& r : rects)
        if (!region.Unite(CreateRectRgn(r.left, r.top, r.right, r.bottom))) return nullptr;
    return region.release();
}

// Cells of w / 10 by h / 10 with nx x ny origins, row by row.
struct Cells {
    int cw = 0, ch = 0, nx = 0, ny = 0;
    // The cell size is rounded down, so ten cells can stop short of the edge. With a width of 405
    // the cells are 40 wide and ten reach 400; 405 % 10 is not 0, so an eleventh column is added
    // and runs on to 440.
    Cells(const Source& s, int multiple) : cw(s.width / 10), ch(s.height / 10) {
        nx = s.width % multiple ? 11 : 10;
        ny = s.height % multiple ? 11 : 10;
    }
    // Right and bottom are exclusive in GDI regions, so neighbouring cells touch without
    // overlapping. The last cells are not cut at the picture's border.
    RECT At(int k, int r) const { return RECT{k * cw, r * ch, k * cw + cw, r * ch + ch}; }
};

}  // namespace

// A nonzero a sweeps clockwise, zero anticlockwise; b is the angle in degrees.
void CSweepClockEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CSweepClockEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s)) return 0;
        return FinishRegion(s, Polygon(ClockPolygon(s.width, s.height, ClockAngle(m_b), m_a != 0)), out);
    });
}

void CMultiSweepClock::SetParameters(long a, long b) { m_a = a, m_b = b; }
// Runs the same clock in every cell of a grid, all hands at one angle, and unites the sectors.
int CMultiSweepClock::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s)) return 0;
        // Pictures under 10 pixels get cells of one pixel.
        const int cw = std::max(1, s.width / 10), ch = std::max(1, s.height / 10);
        Region region(CreateRectRgn(0, 0, 0, 0));
        // Stepping by the cell size up to the border leaves narrower cells at the right and
        // bottom: a width of 405 gives ten columns of 40 and one of 5, whose clock is built for
        // its own proportions.
        for (int y = 0; y < s.height; y += ch) {
            for (int x = 0; x < s.width; x += cw) {
                HRGN cell = Polygon(ClockPolygon(std::min(cw, s.width - x), std::min(ch, s.height - y),
                                                 ClockAngle(m_b), m_a != 0));
                // The polygon is relative to its cell's corner, so it has to be moved into place
                // before it is united.
                if (cell) OffsetRgn(cell, x, y);
                if (!region.Unite(cell)) return 0;
            }
        }
        return FinishRegion(s, region.release(), out);
    });
}

void CStarWipeEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CStarWipeEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s)) return 0;
        const double t = Percent(m_a);
        // The ratio of a five-pointed star's notch radius to its tip radius, about 0.382.
        const double inner = std::cos(72 * kDegree) / std::cos(36 * kDegree);
        // The spans measure the core of a star with tip radius 1, not its tips: across between the
        // two lower side notches, about 0.727, and down from the upper horizontal edge to the
        // bottom notch, about 0.691.
        const double spanX = inner * (std::cos(342 * kDegree) - std::cos(198 * kDegree));
        const double spanY = std::sin(18 * kDegree) + inner;
        // The larger scale wins, so the core spans at least t percent of the picture both ways.
        // For 400 x 300 at 100 that is max(550.6, 434.2), which puts the tips far outside the
        // picture.
        const double scale = std::max(s.width * t / 100 / spanX, s.height * t / 100 / spanY);
        std::vector<POINT> points;
        // Tips (even k) and notches (odd k) alternate every 36 degrees from the top. Rows count
        // downwards, so y is subtracted.
        for (int k = 0; k < 10; ++k) {
            const double angle = (90 + 36 * k) * kDegree, radius = k % 2 ? inner : 1.0;
            const double ux = std::cos(angle) * radius, uy = std::sin(angle) * radius;
            points.push_back({ToInt(ux * scale + s.width * 0.5), ToInt(s.height * 0.5 - uy * scale)});
        }
        return FinishRegion(s, Polygon(points), out);
    });
}

void CSolenoidWipeEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
// Fans thin triangles out from the centre, one per degree, while the radius grows with the angle,
// which gives a spiral of up to two turns.
int CSolenoidWipeEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s)) return 0;
        const int turns = static_cast<int>(Limit(m_b, 0, 720));
        // Half the diagonal, the distance from the centre to a corner, is reached only at 720
        // degrees. For 400 x 300 it is 250, so one full turn ends at radius 125.
        const double reach = std::sqrt(double(s.width) * s.width + double(s.height) * s.height) / 2;
        const POINT centre{s.width / 2, s.height / 2};
        // One centre pixel, so that something is revealed even at angle 0, when the loop does not
        // run.
        Region region(CreateRectRgn(centre.x, centre.y, centre.x + 1, centre.y + 1));
        POINT previous{centre.x + 1, centre.y};
        for (int i = 20; i < 20 + turns; ++i) {
            // The first triangle spans the opening 20 degrees at once. The last steps are held at
            // the final angle, so their triangles have no area: for 90, i runs to 109 but m stops
            // at 90.
            const int m = std::min(turns, i);
            const double radius = m * reach / 720, theta = (m_a == 1 ? 360 - m : m) * kDegree;
            const POINT next{ToInt(std::cos(theta) * radius + s.width * 0.5),
                             ToInt(s.height * 0.5 - std::sin(theta) * radius)};
            if (!region.Unite(Polygon({centre, previous, next}))) return 0;
            previous = next;
        }
        return FinishRegion(s, region.release(), out);
    });
}

void CIrisEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CIrisEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s)) return 0;
        // The progress is in pixels, not percent: the iris is fully open at half the width.
        const int cx = s.width / 2, cy = s.height / 2, e = static_cast<int>(Limit(m_a, 0, cx));
        // Keeps the moving points on the picture's diagonals. With the side middles fixed, 400 x
        // 300 gives a four-pointed star below e = 100, a diamond at 100 (v = 75) and the full
        // rectangle at 200.
        const int v = static_cast<int>(static_cast<float>(e) * s.height / s.width);
        return FinishRegion(s,
                            Polygon({{cx - e, cy - v},
                                     {0, cy},
                                     {cx - e, cy + v},
                                     {cx, s.height},
                                     {cx + e, cy + v},
                                     {s.width, cy},
                                     {cx + e, cy - v},
                                     {cx, 0}}),
                            out);
    });
}

void CSmoothSpreadEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CSmoothSpreadEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s)) return 0;
        // 64-bit values keep the squares and the products with t below from overflowing an int.
        const std::int64_t t = Percent(m_b), w = s.width, h = s.height;
        const int cx = s.width / 2, cy = s.height / 2;
        HRGN region = nullptr;
        switch (m_a) {
            case 0: {
                // Half the diagonal at 100 percent, so the circle passes through the corners: 250
                // for 400 x 300.
                const int r = ToInt(std::sqrt(double(h * h + w * w)) * 0.5 * double(t) / 100);
                region = CreateEllipticRgn(cx - r, cy - r, cx + r, cy + r);
                break;
            }
            case 1: {
                const int gx = static_cast<int>(t * w / 200), gy = static_cast<int>(t * h / 200);
                region = CreateRectRgn(cx - gx, cy - gy, cx + gx, cy + gy);
                break;
            }
            case 2: {
                // An ellipse of the picture's own size would miss the corners, so the axes grow
                // past it: to about 558 for a width of 400.
                const int gx = ToInt(double(w) / 0.717 * double(t) / 100) / 2;
                const int gy = ToInt(double(h) / 0.717 * double(t) / 100) / 2;
                region = CreateEllipticRgn(cx - gx, cy - gy, cx + gx, cy + gy);
                break;
            }
            case 3: {
                // Growing to 1.25 times the picture pushes the rounded corners outside it by the
                // end: 500 x 375 for 400 x 300.
                const int gx = ToInt(double(w) / 0.8 * double(t) / 100),
                          gy = ToInt(double(h) / 0.8 * double(t) / 100);
                region =
                    CreateRoundRectRgn(cx - gx / 2, cy - gy / 2, cx + gx / 2, cy + gy / 2, gx / 4, gy / 4);
                break;
            }
            case 4: {
                // The half diagonals reach the full width and height, since a diamond touches the
                // picture's corners only at twice the picture's size: 200/400 + 150/300 = 1.
                const int dx = static_cast<int>(t * w / 100), dy = static_cast<int>(t * h / 100);
                region = Polygon({{cx, cy - dy}, {cx - dx, cy}, {cx, cy + dy}, {cx + dx, cy}});
                break;
            }
            default:
                return 0;
        }
        return FinishRegion(s, region, out);
    });
}

void CMosaicEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CMosaicEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s)) return 0;
        // The cell count feeds both the number of picks and the range of each draw, so another
        // multiple here would change the whole pattern.
        const Cells cells(s, 100);
        std::vector<RECT> list, chosen;
        if (!KivCommon::Completed([&] {
                for (int r = 0; r < cells.ny; ++r)
                    for (int k = 0; k < cells.nx; ++k) list.push_back(cells.At(k, r));
                const int count = Percent(m_a) * cells.nx * cells.ny / 100;
                // Seeding by the width repeats the same draws for each frame of a picture, so a
                // higher percentage keeps the cells already shown and adds new ones.
                KivSrand(static_cast<unsigned>(s.width));
                for (int n = 0; n < count; ++n) {
                    const std::size_t left = list.size() - n;
                    const std::size_t pick = static_cast<std::size_t>(KivRand()) % left;
                    chosen.push_back(list[pick]);
                    // Swaps the chosen cell behind the live part of the list, which shrinks by one
                    // each time, so no cell is drawn twice and nothing has to be shifted.
                    std::swap(list[pick], list[left - 1]);
                }
            }))
            return 0;
        return FinishRegion(s, UniteRects(chosen), out);
    });
}

void CDirectionSenceMosaic::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CDirectionSenceMosaic::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s) || m_a < 0 || m_a > 3) return 0;
        const Cells cells(s, 10);
        // 0 starts at the left, 1 at the top, 2 at the right and 3 at the bottom; the list is
        // filled with the lines nearest that side first.
        const bool byColumns = m_a == 0 || m_a == 2;
        std::vector<RECT> list, chosen;
        if (!KivCommon::Completed([&] {
                if (byColumns) {
                    for (int i = 0; i < cells.nx; ++i)
                        for (int r = 0; r < cells.ny; ++r)
                            list.push_back(cells.At(m_a == 0 ? i : cells.nx - 1 - i, r));
                } else {
                    for (int i = 0; i < cells.ny; ++i)
                        for (int k = 0; k < cells.nx; ++k)
                            list.push_back(cells.At(k, m_a == 1 ? i : cells.ny - 1 - i));
                }
                const int count = Percent(m_b) * cells.ny * cells.nx / 100;
                // Drawing only from the first two lines' worth of remaining cells gives a ragged
                // front that moves on. With 10 x 10 cells the 50th pick cannot get past list index
                // 68, in the seventh line.
                const std::size_t window = 2 * static_cast<std::size_t>(byColumns ? cells.ny : cells.nx);
                KivSrand(static_cast<unsigned>(byColumns ? s.width : s.height));
                for (int n = 0; n < count; ++n) {
                    const std::size_t pick =
                        static_cast<std::size_t>(KivRand()) % std::min(list.size(), window);
                    chosen.push_back(list[pick]);
                    // Erasing, unlike a swap, keeps the rest in order, which the window at the
                    // front depends on.
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick));
                }
            }))
            return 0;
        return FinishRegion(s, UniteRects(chosen), out);
    });
}

void CNarrowBarEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CNarrowBarEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s) || m_a < 0 || m_a > 5) return 0;
        // Modes 0, 2 and 3 draw columns, 1, 4 and 5 rows. 0 and 1 scatter over the whole picture,
        // 2 and 4 advance from the left or top, 3 and 5 from the right or bottom.
        const bool columns = m_a == 0 || m_a == 2 || m_a == 3;
        const int n = columns ? s.width : s.height;
        std::vector<int> list;
        std::vector<unsigned char> shown;
        if (!KivCommon::Completed([&] {
                list.resize(static_cast<std::size_t>(n));
                shown.assign(static_cast<std::size_t>(n), 0);
                std::iota(list.begin(), list.end(), 0);
                if (m_a == 3 || m_a == 5) std::reverse(list.begin(), list.end());
                const int count = static_cast<int>(std::int64_t{Percent(m_b)} * n / 100);
                KivSrand(static_cast<unsigned>(n));
                for (int k = 0; k < count; ++k) {
                    // The advancing modes pick among the 32 foremost lines left, which makes a
                    // soft edge; the list must therefore stay in order.
                    const std::size_t range = m_a <= 1 ? list.size() : std::min<std::size_t>(list.size(), 32);
                    const std::size_t pick = static_cast<std::size_t>(KivRand()) % range;
                    shown[static_cast<std::size_t>(list[pick])] = 1;
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick));
                }
            }))
            return 0;
        // Neighbouring lines are united as one rectangle: the same pixels, far fewer unions.
        std::vector<RECT> runs;
        if (!KivCommon::Completed([&] {
                for (int i = 0; i < n;) {
                    if (!shown[i]) {
                        ++i;
                        continue;
                    }
                    int end = i;
                    while (end < n && shown[end]) ++end;
                    runs.push_back(columns ? RECT{i, 0, end, s.height} : RECT{0, i, s.width, end});
                    i = end;
                }
            }))
            return 0;
        return FinishRegion(s, UniteRects(runs), out);
    });
}

void CJalousieEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CJalousieEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s)) return 0;
        const bool horizontal = m_a != 0;
        // Slats repeat every 8 pixels, or once in a smaller picture. The opening is cut to whole
        // pixels: 50 percent opens 4, 12 percent still 0, and 100 percent all 8, so that the slats
        // join up.
        const int n = horizontal ? s.height : s.width, period = std::min(8, n),
                  open = period * Percent(m_b) / 100;
        std::vector<RECT> slats;
        if (!KivCommon::Completed([&] {
                for (int k = 0; k * period < n; ++k) {
                    // The last slat is cut at the border: with 20 lines fully open it runs from 16
                    // to 20.
                    const int from = k * period, to = std::min(n, from + open);
                    slats.push_back(horizontal ? RECT{0, from, s.width, to} : RECT{from, 0, to, s.height});
                }
            }))
            return 0;
        return FinishRegion(s, UniteRects(slats), out);
    });
}

}  // namespace KivImageTransform
