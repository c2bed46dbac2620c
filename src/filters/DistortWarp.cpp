// Distortions that keep the image size and bend it in place: cylinder, wave,
// whirl and pinch, fractal trace and lens.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "filters/DistortRow.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

// Backward mapping: for a target pixel, each calc_undistorted_coord computes the source position
// to show there, and ProcessRow passes the filter itself to distort::DistortRow. The geometry
// comes from the size of m_backup, except in the cylinder, which reads a column table built in
// OnEnterProcess. That hook must therefore run before the cylinder's rows. Constructors force
// their parameters into ranges that the formulas rely on.
constexpr double kPi = std::numbers::pi;

// The square frame of wave and whirl: scales that make the shorter side as long as
// the longer one, the centre, and the scaled offset of (x, y) from it.
struct SquareFrame {
    // For 200 x 100 the scales are 1 and 2 and the centre is (100, 50), so both half sides measure
    // 100 in the frame. Results must be divided by the scales to get back to pixels.
    double sxScale, syScale, cx, cy;

    explicit SquareFrame(const CKivObjImage& source) {
        const double w = source.Width(), h = source.Height();
        sxScale = w < h ? h / w : 1.0;
        syScale = w > h ? w / h : 1.0;
        cx = w * 0.5;
        cy = h * 0.5;
    }
};

// One row of a mapping that depends on the distance from the centre, walked in pairs
// x and w - x: their offsets from the centre are exact negatives of each other, so
// they have the same distance and `radial` (the costly part) is evaluated once for
// both. radial(r, terms) is false for a pixel that keeps its value; place(terms, dx,
// dy, sx, sy) gives the source position. Both are the steps of the per-pixel mapping.
template <class Terms, class Radial, class Place>
void RadialRow(const distort::SourceView& view, const SquareFrame& f, int y, unsigned char* row,
               Radial radial, Place place) {
    const int w = view.width;
    const double dy = (y - f.cy) * f.syScale, dyy = dy * dy;
    auto map = [&](const Terms& terms, int x) {
        double sx, sy;
        place(terms, (x - f.cx) * f.sxScale, dy, sx, sy);
        view.SampleInto(sx, sy, row + static_cast<std::ptrdiff_t>(x) * view.outBytes);
    };
    for (int x = 0; x <= w / 2; ++x) {
        const double dx = (x - f.cx) * f.sxScale;
        Terms terms;
        if (!radial(std::sqrt(dx * dx + dyy), terms)) continue;
        map(terms, x);
        if (x >= 1 && w - x > x) map(terms, w - x);
    }
}

// The terms of whirl and pinch that depend on the distance r alone. False outside
// the disc of the given radius and at its centre.
struct WhirlTerms {
    double factor, c, s;
};

bool WhirlPinchTerms(double r, double radius, double whirl, double pinch, WhirlTerms& t) {
    if (r < distort::kOnPixel || r >= radius) return false;
    const double d = r / radius;
    // pow(v, 0) is 1 and pow(v, 1) is v exactly, whatever v.
    const double exponent = -pinch;
    if (exponent == 0)
        t.factor = 1;
    else if (exponent == 1)
        t.factor = std::sin(d * kPi / 2);
    else
        t.factor = std::pow(std::sin(d * kPi / 2), exponent);
    const double angle = (1 - d) * (1 - d) * whirl;
    // cos(+-0) is 1 and sin(+-0) is the same zero.
    t.c = angle == 0 ? 1.0 : std::cos(angle);
    t.s = angle == 0 ? angle : std::sin(angle);
    return true;
}

void WhirlPinchPlace(const WhirlTerms& t, const SquareFrame& f, double dx, double dy, double& sx,
                     double& sy) {
    const double px = t.factor * dx, py = t.factor * dy;
    sx = (t.c * px - t.s * py) / f.sxScale + f.cx;
    sy = (t.c * py + t.s * px) / f.syScale + f.cy;
}

double WaveShift(double r, int period, double phase, int amplitude) {
    return std::sin(r * 6.283185307179586 / period + phase) * amplitude;
}

}  // namespace

// Cylinder.

CKivPixelCylinder::CKivPixelCylinder() {
    m_rowOwner = &typeid(CKivPixelCylinder);
    m_rowsAnyOrder = true;
}

void CKivPixelCylinder::OnEnterProcess(CKivObjImage* image) {
    CKivPixelBilinearDistord::OnEnterProcess(image);
    const int w = image ? image->Width() : 0;
    const double half = w / 2.0;
    if (!KivCommon::TryAssign(m_columns, static_cast<std::size_t>(w), 0.0)) {
        m_columns.clear();
        // The empty table makes calc_undistorted_coord return false for every x, so no partly
        // built mapping is used.
        m_bEnterFailed = true;
        return;
    }
    // The acos argument runs from 1 down to just above -1, so it stays in the domain. For w = 4
    // the columns are 0, 1.33, 2 and 2.67: steps are widest at the borders. With w = 0 the loop,
    // and its division by half, never runs.
    for (int i = 0; i < w; ++i) m_columns[i] = w * std::acos((half - i) / half) / kPi;
}

bool CKivPixelCylinder::calc_undistorted_coord(int x, int y, double& sx, double& sy) const {
    // On false, sx and sy are left unset.
    if (x < 0 || static_cast<std::size_t>(x) >= m_columns.size()) return false;
    sx = m_columns[static_cast<std::size_t>(x)];
    sy = y;
    return true;
}

void CKivPixelCylinder::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    distort::DistortRow(*this, image, y, row, width);
}

// Wave.

CKivPixelWave::CKivPixelWave(int halfPeriod, int amplitude, double phase)
    : m_phase(phase),
      m_amplitude(std::max(amplitude, 1)),
      // Doubled in 64 bits; a period beyond the int range is held at its largest value.
      m_period(static_cast<int>(std::min(2LL * std::max(halfPeriod, 1), 0x7FFFFFFFLL))) {
    m_rowOwner = &typeid(CKivPixelWave);
    m_rowsAnyOrder = true;
}

bool CKivPixelWave::calc_undistorted_coord(int x, int y, double& sx, double& sy) const {
    const SquareFrame f(m_backup);
    const double dx = (x - f.cx) * f.sxScale, dy = (y - f.cy) * f.syScale;
    const double t = WaveShift(std::sqrt(dx * dx + dy * dy), m_period, m_phase, m_amplitude);
    sx = (dx + t) / f.sxScale + f.cx;
    sy = (dy + t) / f.syScale + f.cy;
    return true;
}

void CKivPixelWave::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    distort::SourceView view;
    if (!image || !view.Open(m_backup, *image)) return;
    if (width != view.width) return distort::DistortRow(*this, image, y, row, width);
    const SquareFrame f(m_backup);
    RadialRow<double>(
        view, f, y, row,
        [this](double r, double& t) {
            t = WaveShift(r, m_period, m_phase, m_amplitude);
            return true;
        },
        [&f](double t, double dx, double dy, double& sx, double& sy) {
            sx = (dx + t) / f.sxScale + f.cx;
            sy = (dy + t) / f.syScale + f.cy;
        });
}

// Whirl and pinch.

CKivPixelWhirlPinch::CKivPixelWhirlPinch(double whirl, double pinch)
    : m_whirl(std::clamp(whirl, -2 * kPi, 2 * kPi)), m_pinch(std::clamp(pinch, -1.0, 1.0)) {
    m_rowOwner = &typeid(CKivPixelWhirlPinch);
    m_rowsAnyOrder = true;
}

bool CKivPixelWhirlPinch::calc_undistorted_coord(int x, int y, double& sx, double& sy) const {
    const SquareFrame f(m_backup);
    const double dx = (x - f.cx) * f.sxScale, dy = (y - f.cy) * f.syScale;
    WhirlTerms t;
    if (!WhirlPinchTerms(std::sqrt(dx * dx + dy * dy), std::max(f.cx, f.cy), m_whirl, m_pinch, t)) {
        sx = x;
        sy = y;
        return false;
    }
    WhirlPinchPlace(t, f, dx, dy, sx, sy);
    return true;
}

void CKivPixelWhirlPinch::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    distort::SourceView view;
    if (!image || !view.Open(m_backup, *image)) return;
    if (width != view.width) return distort::DistortRow(*this, image, y, row, width);
    const SquareFrame f(m_backup);
    const double radius = std::max(f.cx, f.cy), dy = (y - f.cy) * f.syScale;
    // No pixel of a row beyond the disc moves.
    if (std::sqrt(dy * dy) >= radius) return;
    RadialRow<WhirlTerms>(
        view, f, y, row,
        [&](double r, WhirlTerms& t) { return WhirlPinchTerms(r, radius, m_whirl, m_pinch, t); },
        [&f](const WhirlTerms& t, double dx, double dy, double& sx, double& sy) {
            WhirlPinchPlace(t, f, dx, dy, sx, sy);
        });
}

// Fractal trace.

CKivPixelFractalTrace::CKivPixelFractalTrace(int iterations) : m_iterations(std::max(iterations, 1)) {
    m_rowOwner = &typeid(CKivPixelFractalTrace);
    m_rowsAnyOrder = true;
}

void CKivPixelFractalTrace::mandelbrot(double x, double y, double& re, double& im) const {
    re = x;
    im = y;
    for (int i = 0; i < m_iterations; ++i) {
        // The new real part is held in next because the imaginary part still needs the old re.
        const double next = re * re - im * im + x;
        im = 2 * re * im + y;
        re = next;
    }
}

bool CKivPixelFractalTrace::calc_undistorted_coord(int x, int y, double& sx, double& sy) const {
    const double w = m_backup.Width(), h = m_backup.Height();
    double re, im;
    // Maps x to -1 ... 0.5 and y to -1 ... 1; the lines after the iteration apply the exact
    // inverse. With w = 300, x = 200 on the middle row is the origin, which maps to itself.
    mandelbrot(x * (1.5 / w) - 1, y * (2 / h) - 1, re, im);
    sx = (re + 1) / (1.5 / w);
    sy = (im + 1) / (2 / h);
    if (sx >= 0 && sx < w && sy >= 0 && sy < h) return true;
    // fmod keeps the sign of its dividend, hence the additions below: for w = 100, -130 becomes
    // -30 and then 70.
    sx = std::fmod(sx, w);
    sy = std::fmod(sy, h);
    if (sx < 0) sx += w;
    if (sy < 0) sy += h;
    return true;
}

void CKivPixelFractalTrace::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    distort::DistortRow(*this, image, y, row, width);
}

// Lens.

CKivPixelLens::CKivPixelLens(double refraction, bool keepOutside)
    : m_refraction(std::max(refraction, 1.0)), m_keepOutside(keepOutside) {
    m_rowOwner = &typeid(CKivPixelLens);
    m_rowsAnyOrder = true;
}

void CKivPixelLens::OnEnterProcess(CKivObjImage* image) {
    CKivPixelBilinearDistord::OnEnterProcess(image);
    // Clears the whole buffer, row padding included, unless the outside is to be kept. After a
    // failed enter the pixels stay as they are.
    if (!m_keepOutside && image && image->IsValidImage() && !m_bEnterFailed) {
        std::memset(image->GetMemStart(), 0,
                    static_cast<std::size_t>(image->GetPitch()) * static_cast<std::size_t>(image->Height()));
    }
}

bool CKivPixelLens::calc_undistorted_coord(int x, int y, double& sx, double& sy) const {
    const double cx = m_backup.Width() * 0.5, cy = m_backup.Height() * 0.5;
    const double dx = x - cx, dy = cy - y;
    const double radius = std::min(cx, cy), n = m_refraction;
    // Strictly inside the ellipse that touches the image borders, which keeps the root for z
    // positive. Outside it sx and sy are not set.
    if (!(dy * dy < cy * cy - dx * dx * cy * cy / (cx * cx))) return false;
    const double z = std::sqrt((1 - dx * dx / (cx * cx) - dy * dy / (cy * cy)) * (radius * radius));
    const double ax = std::acos(dx / std::sqrt(z * z + dx * dx));
    const double ay = std::acos(dy / std::sqrt(z * z + dy * dy));
    const double phi = kPi / 2 - ay;
    // Snell's law bends the ray at the surface height z, separately per axis. m_refraction >= 1
    // keeps the asin argument in range, and 1 gives the identity. With cx = cy = 100, n = 2, dx =
    // 60 and dy = 0, z is 80 and the source offset about 31.8, so the middle is magnified.
    const double bentY = dy - std::tan(phi - std::asin(std::sin(phi) / n)) * z;
    const double psi = kPi / 2 - ax;
    sx = dx - std::tan(psi - std::asin(std::sin(psi) / n)) * z + cx;
    sy = cy - bentY;
    return true;
}

void CKivPixelLens::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    distort::DistortRow(*this, image, y, row, width);
}

}  // namespace KivImageTransform
