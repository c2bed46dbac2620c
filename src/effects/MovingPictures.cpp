// The transitions that move or deform the incoming picture: the door turning on a
// hinge, the turn about an axis, the slides, the thawing mosaic and the paper rolls.
// Each builds a new picture from source pixels (all four bytes unless a curl shades
// them); pixels no rule fills stay 0, so transparent.
#include <algorithm>
#include <cstring>

#include "effects/EffectSupport.h"

namespace KivImageTransform {

using namespace effects;

namespace {

// A new picture that covers the source rectangle `area`, written in source
// coordinates.
class Output {
public:
    explicit Output(const RECT& area) : m_area(area) {
        m_image = NewPicture(area.right - area.left, area.bottom - area.top, &m_rows);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { ReleaseBitmapBlock(m_image); }
    bool Made() const { return m_image != nullptr; }
    unsigned char* At(int x, int y) const {
        return m_rows.Row(y - m_area.top) + 4 * static_cast<std::ptrdiff_t>(x - m_area.left);
    }
    // Copies columns [x0, x1) of source row sy to row y, starting at column dx.
    void CopySpan(const Source& s, int sy, int x0, int x1, int y, int dx) const {
        if (x1 > x0) std::memcpy(At(dx, y), s.Row(sy) + 4 * std::ptrdiff_t{x0}, 4 * std::size_t(x1 - x0));
    }
    int Finish(EffectFrameRecord* out) {
        const int r = FinishPicture(m_image, m_area.left, m_area.top, out);
        m_image = nullptr;
        return r;
    }

private:
    RECT m_area;
    BITMAPINFOHEADER* m_image = nullptr;
    frames::Rows m_rows;
};

// A frame with nothing visible: a 0 x 0 picture at (0, 0, 0, 0).
int EmptyFrame(EffectFrameRecord* out) { return FinishPicture(NewPicture(0, 0), 0, 0, out); }

// The door: a source point turned about the hinge and projected from the centre.
struct Door {
    int hinge;
    float w, h, s, c, d;

    // Screen point of source point (x, y); false when it lies too near the eye.
    bool Project(float x, float y, float& sx, float& sy) const {
        float z = 0, X = 0, Y = 0;
        switch (hinge) {
            case 0:
                z = -s * x, X = c * x - w / 2, Y = h / 2 - y;
                break;
            case 1:
                z = -s * y, X = x - w / 2, Y = h / 2 - c * y;
                break;
            case 2:
                z = -s * (w - x), X = w / 2 - c * (w - x), Y = h / 2 - y;
                break;
            default:
                z = -s * (h - y), X = x - w / 2, Y = c * (h - y) - h / 2;
                break;
        }
        const float k = 1 - z / d;
        // A door swung back through the viewer would project to infinity.
        if (!(k > 0.25f)) return false;
        sx = X / k, sy = Y / k;
        return true;
    }
    // Hinges 0 and 2 turn about a column: the source column x of screen column X
    // and the factor k with source row y = H/2 - k * Y. Hinges 1 and 3 likewise give
    // the source row y of screen row Y and x = k * X + W/2. A door lying flat (sin 0)
    // has no depth: the turn alone, so at angle 0 the picture itself.
    bool AboutColumn() const { return hinge == 0 || hinge == 2; }
    void Line(float v, float& pos, float& k) const {
        if (s == 0) {
            k = 1;
            switch (hinge) {
                case 0:
                    pos = (v + w / 2) / c;
                    break;
                case 1:
                    pos = (h / 2 - v) / c;
                    break;
                case 2:
                    pos = w - (w / 2 - v) / c;
                    break;
                default:
                    pos = h - (v + h / 2) / c;
                    break;
            }
            return;
        }
        float t = 0;
        switch (hinge) {
            case 0:
                t = (w / 2 + v) / (v / d - c / s), pos = -t / s;
                break;
            case 1:
                t = (v - h / 2) / (c / s + v / d), pos = -t / s;
                break;
            case 2:
                t = (v - w / 2) / (c / s + v / d), pos = t / s + w;
                break;
            default:
                t = (h / 2 + v) / (v / d - c / s), pos = t / s + h;
                break;
        }
        k = 1 - t / d;
    }
};

bool Inside(float v, int n) { return v > -1.0f && v < static_cast<float>(n); }

// One paper-roll strip along an axis of n positions: `length` positions unrolled from
// the low end (toward higher indices) or the high end, ending in a curl of radius r.
struct Roll {
    std::vector<int> from;   // per strip position: the source position
    std::vector<int> shade;  // per strip position: how much darker, -1 outside the curl
    int first = 0;           // the strip holds positions first ... first + size - 1

    bool Make(int n, int length, double r, bool towardHigher, bool curlMoves) {
        return KivCommon::Completed([&] {
            from.resize(static_cast<std::size_t>(length));
            shade.assign(static_cast<std::size_t>(length), -1);
            first = towardHigher ? 0 : n - length;
            for (int q = 0; q < length; ++q) from[q] = first + q;
            if (towardHigher) {
                const double start = length - r;
                const int middle = static_cast<int>(length - r / 2);
                for (int j = std::max(0, static_cast<int>(start)); j < length; ++j) {
                    const double u = std::clamp(j - start, 0.0, r);
                    const double a = Angle(u, r);
                    if (curlMoves)
                        from[j] =
                            std::min(n - 1, ToInt((length - 1) + (r / 2) * (4.71238898038469 - 2 * a - 1)));
                    shade[j] = 8 * std::abs(j - middle);
                }
            } else {
                const int curl = std::min(length, static_cast<int>(r)), middle = static_cast<int>(r / 2);
                for (int i = 0; i < curl; ++i) {
                    const double a = Angle(i, r);
                    if (curlMoves)
                        from[i] =
                            std::max(0, ToInt(n - length - 1 - (r / 2) * (2 * a + 1.5707963267948966 - 1)));
                    shade[i] = 8 * std::abs(i - middle);
                }
            }
        });
    }
    static double Angle(double u, double r) {
        const double a = std::atan(std::sqrt(u * (r - u)) / (r - u));
        return a == a ? a : 1.5707963267948966;
    }
};

double CurlRadius(int n, int length, int limit) {
    return std::min((n - length) / 2.641592653589793, static_cast<double>(limit));
}

void Darken(unsigned char* p, int amount) {
    for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(std::max(0, p[c] - amount));
    p[3] = 255;
}

// Rolls the area (x0, y0, x0 + n, y1) along x (horizontal) or (x0, y0, x1, y0 + n)
// along y, copying into the output at the same source coordinates.
void ApplyRoll(const Source& s, const Output& o, const Roll& roll, bool horizontal, int x0, int y0, int end) {
    const int size = static_cast<int>(roll.from.size());
    if (horizontal) {
        for (int y = y0; y < end; ++y) {
            const unsigned char* row = s.Row(y);
            for (int q = 0; q < size; ++q) {
                unsigned char* d = o.At(x0 + roll.first + q, y);
                std::memcpy(d, row + 4 * std::ptrdiff_t{x0 + roll.from[q]}, 4);
                if (roll.shade[q] >= 0) Darken(d, roll.shade[q]);
            }
        }
        return;
    }
    for (int q = 0; q < size; ++q) {
        const int y = y0 + roll.first + q;
        o.CopySpan(s, y0 + roll.from[q], x0, end, y, x0);
        if (roll.shade[q] < 0) continue;
        for (int x = x0; x < end; ++x) Darken(o.At(x, y), roll.shade[q]);
    }
}

void CopyArea(const Source& s, const Output& o, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) o.CopySpan(s, y, x0, x1, y, x0);
}

}  // namespace

void CGate3DEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CGate3DEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s) || m_a < 0 || m_a > 3) return 0;
        const auto angle = static_cast<float>(static_cast<double>(m_b % 360) * kDegree);
        const Door door{static_cast<int>(m_a), float(s.width),
                        float(s.height),       std::sin(angle),
                        std::cos(angle),       float(m_a == 0 || m_a == 2 ? s.width : s.height)};
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        const float corners[4][2] = {{0, 0}, {door.w, 0}, {door.w, door.h}, {0, door.h}};
        for (int k = 0; k < 4; ++k) {
            float x = 0, y = 0;
            if (!door.Project(corners[k][0], corners[k][1], x, y)) return 0;
            minX = k ? std::min(minX, x) : x, maxX = k ? std::max(maxX, x) : x;
            minY = k ? std::min(minY, y) : y, maxY = k ? std::max(maxY, y) : y;
        }
        int f = ToInt(door.w / 2 + maxX) - ToInt(door.w / 2 + minX),
            g = ToInt(door.h / 2 - minY) - ToInt(door.h / 2 - maxY);
        f = f ? f : 1, g = g ? g : 1;
        const int left = m_a == 2 ? s.width - f : 0, top = m_a == 3 ? s.height - g : 0;
        Output o(RECT{left, top, left + f, top + g});
        if (!o.Made()) return 0;
        // Per screen column (or row) the source line and its factor, then one product
        // per pixel.
        const bool columns = door.AboutColumn();
        std::vector<int> line(static_cast<std::size_t>(columns ? f : g));
        std::vector<float> factor(line.size());
        for (std::size_t n = 0; n < line.size(); ++n) {
            float pos = 0;
            door.Line(columns ? minX + float(n) : maxY - float(n), pos, factor[n]);
            line[n] = Inside(pos, columns ? s.width : s.height) ? static_cast<int>(pos) : -1;
        }
        for (int i = 0; i < g; ++i) {
            const float Y = maxY - float(i);
            if (!columns && line[i] < 0) continue;
            const unsigned char* rowAcross = columns ? nullptr : s.Row(line[i]);
            for (int j = 0; j < f; ++j) {
                const unsigned char* p = nullptr;
                if (columns) {
                    const float y = door.h / 2 - factor[j] * Y;
                    if (line[j] < 0 || !Inside(y, s.height)) continue;
                    p = s.Row(static_cast<int>(y)) + 4 * std::ptrdiff_t{line[j]};
                } else {
                    const float x = factor[i] * (minX + float(j)) + door.w / 2;
                    if (!Inside(x, s.width)) continue;
                    p = rowAcross + 4 * std::ptrdiff_t{static_cast<int>(x)};
                }
                std::memcpy(o.At(left + j, top + i), p, 4);
            }
        }
        return o.Finish(out);
    });
}

void CSpinEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CSpinEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s) || (m_a != 0 && m_a != 1)) return 0;
        const double k = std::cos(static_cast<double>(m_b % 360) * kDegree);
        const bool columns = m_a == 1;
        const int full = columns ? s.width : s.height, n = ToInt(full * k);
        if (n <= 0) return EmptyFrame(out);
        const int start = (full - n) / 2;
        Output o(columns ? RECT{start, 0, start + n, s.height} : RECT{0, start, s.width, start + n});
        if (!o.Made()) return 0;
        const auto source = [&](int i) { return std::min(std::max(ToInt(i / k), 0), full - 1); };
        if (columns) {
            for (int y = 0; y < s.height; ++y)
                for (int j = 0; j < n; ++j)
                    std::memcpy(o.At(start + j, y), s.Row(y) + 4 * std::ptrdiff_t{source(j)}, 4);
        } else {
            for (int i = 0; i < n; ++i) o.CopySpan(s, source(i), 0, s.width, start + i, 0);
        }
        return o.Finish(out);
    });
}

void CSmoothSlideEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CSmoothSlideEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s)) return 0;
        const int w = s.width, h = s.height, p = Percent(m_b);
        const int tx = static_cast<int>(std::int64_t{p} * w / 100),
                  ty = static_cast<int>(std::int64_t{p} * h / 100);
        RECT from{}, to{};
        switch (m_a) {
            case 1:
                from = {w - tx, h - ty, w, h}, to = {0, 0, tx, ty};
                break;
            case 2:
                from = {0, h - ty, w, h}, to = {0, 0, w, ty};
                break;
            case 3:
                from = {0, h - ty, tx, h}, to = {w - tx, 0, w, ty};
                break;
            case 4:
                from = {0, 0, tx, h}, to = {w - tx, 0, w, h};
                break;
            case 5:
                from = {0, 0, tx, ty}, to = {w - tx, h - ty, w, h};
                break;
            case 6:
                from = {0, 0, w, ty}, to = {0, h - ty, w, h};
                break;
            case 7:
                from = {w - tx, 0, w, ty}, to = {0, h - ty, tx, h};
                break;
            default:
                from = {w - tx, 0, w, h}, to = {0, 0, tx, h};
                break;
        }
        if (IsRectEmpty(&from)) return EmptyFrame(out);
        Region region(CreateRectRgn(from.left, from.top, from.right, from.bottom));
        if (!region.get()) return 0;
        return FinishPicture(Crop32BitsDIB(s.header, region.get()), to.left, to.top, out);
    });
}

namespace {

// The slides of bars: a picture of the source's size at (0, 0) filled by `fill` for
// orientation 0 or 1 at percent p; other orientations produce no frame.
using BarFill = void (*)(const Source& s, const Output& o, bool rows, int p);

int BarFrame(BITMAPINFOHEADER* source, long orientation, long percent, BarFill fill, EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(source, s) || (orientation != 0 && orientation != 1)) return 0;
        Output o(RECT{0, 0, s.width, s.height});
        if (!o.Made()) return 0;
        fill(s, o, orientation == 0, Percent(percent));
        return o.Finish(out);
    });
}

// Orientation 0: the upper half enters from the right, the lower from the left (its
// first column repeating the source's last); 1: the left half from the bottom, the
// right from the top.
void FillBarSlide(const Source& s, const Output& o, bool rows, int p) {
    const int w = s.width, h = s.height;
    if (rows) {
        const int off = static_cast<int>(std::int64_t{p} * w / 100);
        for (int y = 0; y < h; ++y) {
            if (y < h / 2) {
                o.CopySpan(s, y, 0, off, y, w - off);
                continue;
            }
            o.CopySpan(s, y, w - off, w, y, 0);
            std::memcpy(o.At(std::min(off, w - 1), y), s.Row(y) + 4 * std::ptrdiff_t{w - 1}, 4);
        }
        return;
    }
    const int off = static_cast<int>(std::int64_t{p} * h / 100);
    for (int y = 0; y < h; ++y) {
        if (y >= h - off) o.CopySpan(s, y - (h - off), 0, w / 2, y, 0);
        if (y <= off) o.CopySpan(s, std::min(h - 1, h + y - off), w / 2, w, y, w / 2);
    }
}

// Bars of 4 rows (orientation 0) or columns (1), even ones entering from the left or
// top, odd ones from the right or bottom.
void FillMultiBarSlide(const Source& s, const Output& o, bool rows, int p) {
    const int w = s.width, h = s.height;
    if (rows) {
        const int off = static_cast<int>(std::int64_t{p} * w / 100);
        for (int y = 0; y < h; ++y) {
            if ((y / 4) % 2 == 0)
                o.CopySpan(s, y, w - off, w, y, 0);
            else
                o.CopySpan(s, y, 0, off, y, w - off);
        }
        return;
    }
    const int off = static_cast<int>(std::int64_t{p} * h / 100);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; x += 4) {
            const int end = std::min(w, x + 4);
            if ((x / 4) % 2 == 0 && y < off) o.CopySpan(s, y + h - off, x, end, y, x);
            if ((x / 4) % 2 == 1 && y >= h - off) o.CopySpan(s, y - (h - off), x, end, y, x);
        }
    }
}

}  // namespace

void CBarSlideEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CBarSlideEffect::Generate(EffectFrameRecord* out) {
    return BarFrame(m_pSource, m_a, m_b, FillBarSlide, out);
}

void CMultiBarSlideEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CMultiBarSlideEffect::Generate(EffectFrameRecord* out) {
    return BarFrame(m_pSource, m_a, m_b, FillMultiBarSlide, out);
}

void CThawingEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CThawingEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s)) return 0;
        const int k = std::min({Percent(m_a) * 40 / 100, s.height, s.width});
        // No picture, no frame: a null image is never handed out as a success.
        return FinishPicture(Mosaic32BitsDIB(s.header, k), 0, 0, out);
    });
}

void CSideRollEffect::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CSideRollEffect::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s) || m_a < 0 || m_a > 3) return 0;
        const bool horizontal = m_a == 0 || m_a == 2, higher = m_a <= 1;
        const int n = horizontal ? s.width : s.height,
                  length = static_cast<int>(std::int64_t{Percent(m_b)} * n / 100);
        if (length == 0) return EmptyFrame(out);
        Roll roll;
        if (!roll.Make(n, length, CurlRadius(n, length, n / 10), higher, true)) return 0;
        const int lo = higher ? 0 : n - length, hi = higher ? length : n;
        Output o(horizontal ? RECT{lo, 0, hi, s.height} : RECT{0, lo, s.width, hi});
        if (!o.Made()) return 0;
        ApplyRoll(s, o, roll, horizontal, 0, 0, horizontal ? s.height : s.width);
        return o.Finish(out);
    });
}

void CProgressiveFilm::SetParameters(long a, long b) { m_a = a, m_b = b; }
int CProgressiveFilm::Generate(EffectFrameRecord* out) {
    return KivCommon::NoThrow(0, [&]() -> int {
        Source s;
        if (!OpenSource(m_pSource, s) || (m_a != 0 && m_a != 1)) return 0;
        const int w = s.width, h = s.height, p = Percent(m_b);
        const int phase = p <= 25 ? 1 : (p <= 50 ? 2 : (p <= 75 ? 3 : 4));
        const bool horizontal = m_a == 1;
        const int n = horizontal ? w / 2 : h / 2, limit = horizontal ? w / 10 : h / 10;
        const int length = static_cast<int>(std::int64_t{p - 25 * (phase - 1)} * n / 25);
        const int topRows = h - h / 2, leftCols = w / 2;  // the upper quadrants' rows, the left ones' columns
        RECT area{0, 0, w, h};
        if (phase == 1) {
            area = horizontal ? RECT{0, h - h / 2, length, h} : RECT{0, h - length, w / 2, h};
            if (length == 0) return EmptyFrame(out);
        } else if (phase == 2) {
            area = RECT{0, h - h / 2, w, h};
        }
        Output o(area);
        if (!o.Made()) return 0;
        Roll roll;
        if (!roll.Make(n, length, CurlRadius(n, length, limit),
                       horizontal ? (phase == 1 || phase == 4) : phase >= 3, !(horizontal && phase == 2)))
            return 0;
        if (horizontal) {
            // Quadrants: left columns [0, n), right columns [w - n, w).
            if (phase >= 2) CopyArea(s, o, 0, topRows, phase == 2 ? leftCols : w, h);
            if (phase == 4) CopyArea(s, o, leftCols, 0, w, topRows);
            const int x0 = phase == 1 || phase == 4 ? 0 : w - n;
            const int y0 = phase <= 2 ? topRows : 0, y1 = phase <= 2 ? h : topRows;
            ApplyRoll(s, o, roll, true, x0, y0, y1);
        } else {
            // Quadrants: lower rows [h - n, h), upper rows [0, h - n).
            if (phase >= 2) CopyArea(s, o, 0, h - h / 2, phase == 2 ? leftCols : w, h);
            if (phase == 4) CopyArea(s, o, leftCols, 0, w, topRows);
            const int x0 = phase == 1 || phase == 4 ? 0 : leftCols,
                      x1 = phase == 1 || phase == 4 ? leftCols : w;
            ApplyRoll(s, o, roll, false, x0, phase <= 2 ? h - n : 0, x1);
        }
        return o.Finish(out);
    });
}

}  // namespace KivImageTransform
