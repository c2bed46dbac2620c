// Two-colour gradients: repeat modes, the colour blend and the six shape factors.
#include <algorithm>
#include <cmath>

#include "KivImageTransform/GradientsPixel.h"

namespace KivImageTransform {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Offset of (x, y) from the start point; false at the start point itself, where the
// conical factors are 0.5.
bool OffsetFrom(const POINT& start, int x, int y, double& dx, double& dy) {
    // Widening to double before subtracting keeps far-apart coordinates from overflowing integer
    // arithmetic.
    dx = static_cast<double>(x) - start.x;
    dy = static_cast<double>(y) - start.y;
    return dx != 0.0 || dy != 0.0;
}

// The colour bytes of an RGBQUAD in pixel order: blue, green, red.
inline int Channel(const RGBQUAD& c, int i) { return i == 0 ? c.rgbBlue : i == 1 ? c.rgbGreen : c.rgbRed; }

}  // namespace

CKivPixelGradientBase::CKivPixelGradientBase()
    : m_clrFirst{0, 0, 0, 255}, m_clrSecond{255, 255, 255, 255}, m_nRepeatMode(REPEAT_CLAMP) {}

CKivPixelGradientBase::CKivPixelGradientBase(RGBQUAD first, RGBQUAD second, REPEAT_MODE mode)
    : m_clrFirst(first), m_clrSecond(second), m_nRepeatMode(mode) {}

// Truncation is toward zero, so the result keeps the sign of its argument: 2.25 gives 0.25 and
// -1.25 gives -0.25. ApplyRepeatMode therefore negates a negative factor before passing it in.
double CKivPixelGradientBase::FDoubleMod1(const double& value) { return value - std::trunc(value); }

// Maps a raw shape factor to the blend weight that PaintFactor uses, where 0 is the first colour
// and 1 the second. In the three named modes the result stays within 0 ... 1, whatever the factor.
double CKivPixelGradientBase::ApplyRepeatMode(double f) const {
    switch (m_nRepeatMode) {
        case REPEAT_CLAMP:
            // NaN fails both comparisons and ends up as 1.
            f = f < 0.0 ? 0.0 : (f <= 1.0 ? f : 1.0);
            break;
        case REPEAT_WRAP:
            // 2.25 becomes 0.25 and -0.25 becomes 0.75, so the ramp keeps its direction across
            // zero. Whole numbers differ by sign: 1.0 gives 0, while -1.0 gives 1.
            f = f < 0.0 ? 1.0 - FDoubleMod1(-f) : FDoubleMod1(f);
            break;
        case REPEAT_MIRROR: {
            const double g = std::fabs(f);
            const double n = std::trunc(g);
            // Odd periods run backwards: 1.25 has n = 1 and gives 0.75, while 2.25 has n = 2 and
            // gives 0.25. Neighbouring periods thus meet without a colour jump.
            f = std::fmod(n, 2.0) != 0.0 ? 1.0 - (g - n) : g - n;
            break;
        }
        default:
            break;
    }
    // Infinite factors (zero-length shapes) turn into NaN in the periodic modes and
    // stay infinite in a mode of no name; both paint the second colour.
    return std::isfinite(f) ? f : 1.0;
}

// Writes the three colour bytes only, so the fourth byte of a 32-bit pixel keeps its value.
void CKivPixelGradientBase::PaintFactor(unsigned char* pixel, double f) const {
    for (int i = 0; i < 3; ++i) {
        const int first = Channel(m_clrFirst, i);
        // The fraction is dropped after the first colour is added: from 0 to 255 at f = 0.5 the
        // sum is 127.5 and the byte 127.
        const double v = std::trunc((Channel(m_clrSecond, i) - first) * f + first);
        // Only a mode outside the three known ones leaves f outside 0 ... 1.
        pixel[i] = static_cast<unsigned char>(v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v);
    }
}

void CKivPixelGradientBase::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    PaintFactor(pixel, ApplyRepeatMode(CalculateFactor(x, y)));
}

// Shared row loop: each shape passes its own factor function, and every result goes through
// ApplyRepeatMode and then PaintFactor, just as in ProcessPixel. It writes no member, so a row's
// colours depend only on its coordinates and the gradient's settings.
template <class Factor>
void CKivPixelGradientBase::PaintRowWith(CKivObjImage* image, int y, unsigned char* row, int width,
                                         Factor factor) const {
    // Bytes per pixel. PaintFactor writes three bytes, so the image needs at least 24 bits per
    // pixel or neighbouring pixels would overwrite each other.
    const int step = image->ColorBits() / 8;
    for (int x = 0; x < width; ++x, row += step) PaintFactor(row, ApplyRepeatMode(factor(x, y)));
}

void CKivPixelGradientBase::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    PaintRowWith(image, y, row, width, [this](int px, int py) { return CalculateFactor(px, py); });
}

// ---- line family ---------------------------------------------------------------

CKivPixelGradientLine::CKivPixelGradientLine(POINT start, POINT end, RGBQUAD first, RGBQUAD second,
                                             REPEAT_MODE mode)
    : CKivPixelGradientBase(first, second, mode), m_ptStart(start), m_ptEnd(end) {
    m_rowOwner = &typeid(CKivPixelGradientLine);
    m_rowsAnyOrder = true;
    const double dx = static_cast<double>(start.x) - end.x;
    const double dy = static_cast<double>(start.y) - end.y;
    // Coinciding points give a length of 0, and the divisions below then yield NaN for both
    // direction components.
    m_len = std::sqrt(dx * dx + dy * dy);
    m_ux = (static_cast<double>(end.x) - start.x) / m_len;
    m_uy = (static_cast<double>(end.y) - start.y) / m_len;
}

// Pixels behind the start are held at 0, so wrap and mirror repeat only forwards along the line. A
// NaN projection fails the comparison and passes through, and ApplyRepeatMode turns it into 1.
double CKivPixelGradientLine::LineFactor(int x, int y) const {
    const double t = Projection(x, y);
    return t < 0.0 ? 0.0 : t;
}

// Calls LineFactor directly, so a subclass that overrides CalculateFactor alone would not change
// the rows painted here.
void CKivPixelGradientLine::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    PaintRowWith(image, y, row, width, [this](int px, int py) { return LineFactor(px, py); });
}

// Taking the magnitude makes both sides of the zero projection alike, where LineFactor would hold
// one side at 0.
double CKivPixelGradientBiLine::BiLineFactor(int x, int y) const { return std::fabs(Projection(x, y)); }

void CKivPixelGradientBiLine::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    PaintRowWith(image, y, row, width, [this](int px, int py) { return BiLineFactor(px, py); });
}

// The angle between the pixel's offset and the line direction, as a share of a half turn: 0 along
// the direction, 0.5 at right angles, 1 opposite. Both sides of the line get the same values.
double CKivPixelGradientConicalSym::ConicalFactor(int x, int y) const {
    double dx, dy;
    if (!OffsetFrom(m_ptStart, x, y, dx, dy)) return 0.5;
    // Rounding can push the cosine slightly past 1, where acos returns NaN; without the clamp such
    // a pixel would get the second colour instead of the first.
    const double c = std::clamp((m_uy * dy + m_ux * dx) / std::sqrt(dx * dx + dy * dy), -1.0, 1.0);
    return std::clamp(std::acos(c) / kPi, 0.0, 1.0);
}

void CKivPixelGradientConicalSym::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    PaintRowWith(image, y, row, width, [this](int px, int py) { return ConicalFactor(px, py); });
}

// The angle from the line direction as a share of a full turn, so the two sides differ and the
// factor jumps between 1 and 0 along the direction itself. With direction (0, 1), offset (1, 0)
// gives 0.25 and offset (-1, 0) gives 0.75.
double CKivPixelGradientConicalASym::SweepFactor(int x, int y) const {
    double dx, dy;
    if (!OffsetFrom(m_ptStart, x, y, dx, dy)) return 0.5;
    // Angles run from the +y axis toward +x: the x component is the first argument.
    const double a = std::atan2(dx, dy) + kPi;
    const double b = std::atan2(m_ux, m_uy) + kPi;
    double e = a - b;
    // The difference of two angles can be negative; one full turn brings it back into range, as
    // -90 degrees becomes 270.
    if (e < 0.0) e += kTwoPi;
    return std::clamp(e / kTwoPi, 0.0, 1.0);
}

void CKivPixelGradientConicalASym::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    PaintRowWith(image, y, row, width, [this](int px, int py) { return SweepFactor(px, py); });
}

// ---- rectangle family ------------------------------------------------------------

namespace {

// Centre and half extents of a rectangle; the radial and the rectangular gradient both measure
// from these.
struct Ellipse {
    double cx, cy, rx, ry;
};

// Left 10 and right 30 give a centre of 20 and a half width of 10. The casts come before the sums,
// so large coordinates cannot overflow.
Ellipse FromRect(const RECT& rc) {
    return {(static_cast<double>(rc.left) + rc.right) * 0.5, (static_cast<double>(rc.top) + rc.bottom) * 0.5,
            (static_cast<double>(rc.right) - rc.left) * 0.5, (static_cast<double>(rc.bottom) - rc.top) * 0.5};
}

}  // namespace

CKivPixelGradientRadial::CKivPixelGradientRadial(RECT rc, RGBQUAD first, RGBQUAD second, REPEAT_MODE mode)
    : CKivPixelGradientBase(first, second, mode) {
    m_rowOwner = &typeid(CKivPixelGradientRadial);
    m_rowsAnyOrder = true;
    const Ellipse e = FromRect(rc);
    m_cx = e.cx, m_cy = e.cy, m_rx = e.rx, m_ry = e.ry;
}

// Distance from the centre in units of the half extents: 0 at the centre, 1 on the ellipse
// inscribed in the rectangle, and above 1 outside it, where the repeat mode decides the colour.
double CKivPixelGradientRadial::EllipseFactor(int x, int y) const {
    const double u = (x - m_cx) / m_rx;
    const double v = (y - m_cy) / m_ry;
    return std::sqrt(u * u + v * v);
}

void CKivPixelGradientRadial::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    PaintRowWith(image, y, row, width, [this](int px, int py) { return EllipseFactor(px, py); });
}

CKivPixelGradientRect::CKivPixelGradientRect(RECT rc, RGBQUAD first, RGBQUAD second, REPEAT_MODE mode)
    : CKivPixelGradientBase(first, second, mode) {
    m_rowOwner = &typeid(CKivPixelGradientRect);
    m_rowsAnyOrder = true;
    const Ellipse e = FromRect(rc);
    m_cx = e.cx, m_cy = e.cy, m_rx = e.rx, m_ry = e.ry;
}

// The larger of the two scaled distances, so equal factors form rectangles around the centre, with
// 1 on the given rectangle's edge. Half extents 10 and 20 with offset (5, 15) give max(0.5, 0.75)
// = 0.75.
double CKivPixelGradientRect::BoxFactor(int x, int y) const {
    return std::max(std::fabs(x - m_cx) / m_rx, std::fabs(y - m_cy) / m_ry);
}

void CKivPixelGradientRect::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    PaintRowWith(image, y, row, width, [this](int px, int py) { return BoxFactor(px, py); });
}

}  // namespace KivImageTransform
