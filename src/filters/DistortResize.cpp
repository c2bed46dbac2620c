// Distortions that re-create the target image at a new size before the run: skew,
// perspective and free rotation. Target pixels that map outside the source stay 0.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "filters/DistortRow.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

namespace {

void CopyCorners(const POINT* const corners, POINT* out) {
    for (int i = 0; i < 4; ++i) out[i] = corners ? corners[i] : POINT{0, 0};
}

// Moves the image into the source copy `backup` (an owned block is taken over, not
// copied: the image is re-created anyway). False, with the image as it was, when a
// borrowed block could not be copied.
bool TakeSource(CKivObjImage* image, CKivObjImage& backup) {
    return !image || !image->IsValidImage() || blocks::TakeOver(*image, backup);
}

// Re-creates `image` zero-filled at width x height with the depth of the source copy.
// A zero size leaves it empty, so that no pixel is visited. False when the new image
// could not be made: the image then gets its pixels back from `backup`.
bool Recreate(CKivObjImage* image, CKivObjImage& backup, int width, int height) {
    if (!image || !backup.IsValidImage()) return true;
    if (image->Create(width, height, backup.ColorBits(), 0) || width <= 0 || height <= 0) return true;
    blocks::GiveBack(*image, backup);
    return false;
}

bool InsideSource(const CKivObjImage& source, double sx, double sy) {
    return !(sx < 0 || sx > source.Width() - 1 || sy < 0 || sy > source.Height() - 1);
}

long long Span(long a, long b) { return std::llabs(static_cast<long long>(a) - b); }

int SizeOf(long long v) { return static_cast<int>(std::min<long long>(v, 0x7FFFFFFF)); }

}  // namespace

// Skew.

CKivPixelSkew::CKivPixelSkew(const POINT* const corners) {
    CopyCorners(corners, m_corners);
    m_rowOwner = &typeid(CKivPixelSkew);
    m_rowsAnyOrder = true;
}

void CKivPixelSkew::OnEnterProcess(CKivObjImage* image) {
    m_bEnterFailed = !TakeSource(image, m_backup);
    const POINT* p = m_corners;
    m_targetWidth = SizeOf(std::max(Span(p[0].x, p[2].x), Span(p[1].x, p[3].x)));
    m_targetHeight = SizeOf(std::max(Span(p[0].y, p[2].y), Span(p[1].y, p[3].y)));
    if (!m_bEnterFailed) m_bEnterFailed = !Recreate(image, m_backup, m_targetWidth, m_targetHeight);
}

bool CKivPixelSkew::calc_undistorted_coord(int x, int y, double& sx, double& sy) const {
    const POINT* p = m_corners;
    const long long w = m_backup.Width(), h = m_backup.Height();
    const long long wt = m_targetWidth, ht = m_targetHeight;
    if (p[0].x != p[3].x) {
        const long long d = static_cast<long long>(p[0].x) - p[3].x;
        const long long k = d > 0 ? ht - y : y;
        sx = x - static_cast<double>(std::llabs(d) * k) / static_cast<double>(ht);
        sy = static_cast<double>(h * y) / static_cast<double>(ht);
    } else if (p[0].y != p[1].y) {
        const long long d = static_cast<long long>(p[0].y) - p[1].y;
        sx = static_cast<double>(w * x) / static_cast<double>(wt);
        const long long k = d > 0 ? wt - x : x;
        sy = y - static_cast<double>(std::llabs(d) * k) / static_cast<double>(wt);
    } else {
        sx = x;
        sy = y;
    }
    return InsideSource(m_backup, sx, sy);
}

void CKivPixelSkew::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    distort::DistortRow(*this, image, y, row, width);
}

// Perspective.

CKivPixelPerspective::CKivPixelPerspective(const POINT* const corners) {
    CopyCorners(corners, m_corners);
    m_rowOwner = &typeid(CKivPixelPerspective);
    m_rowsAnyOrder = true;
}

void CKivPixelPerspective::OnEnterProcess(CKivObjImage* image) {
    m_bEnterFailed = !TakeSource(image, m_backup);
    const POINT* p = m_corners;
    m_targetWidth = SizeOf(std::max(Span(p[0].x, p[1].x), Span(p[2].x, p[3].x)));
    m_targetHeight = SizeOf(std::max(Span(p[0].y, p[3].y), Span(p[1].y, p[2].y)));
    if (!m_bEnterFailed) m_bEnterFailed = !Recreate(image, m_backup, m_targetWidth, m_targetHeight);
}

bool CKivPixelPerspective::calc_undistorted_coord(int x, int y, double& sx, double& sy) const {
    const POINT* p = m_corners;
    const double w = m_backup.Width(), h = m_backup.Height();
    const double wt = m_targetWidth, ht = m_targetHeight;
    if (p[0].y != p[1].y) {
        const long long d = Span(p[0].y, p[3].y) - Span(p[1].y, p[2].y);
        const long long k = d > 0 ? x : m_targetWidth - x;
        const double g = std::fabs(static_cast<double>(k * d) / (2.0 * wt));
        sy = (y - g) * h / (ht - 2 * g);
        sx = w * x / wt;
    } else if (p[0].x != p[3].x) {
        const long long d = Span(p[0].x, p[1].x) - Span(p[2].x, p[3].x);
        const long long k = d > 0 ? y : m_targetHeight - y;
        const double g = std::fabs(static_cast<double>(k * d) / (2.0 * ht));
        sx = (x - g) * w / (wt - 2 * g);
        sy = h * y / ht;
    } else {
        sx = x;
        sy = y;
    }
    return InsideSource(m_backup, sx, sy);
}

void CKivPixelPerspective::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    distort::DistortRow(*this, image, y, row, width);
}

// Free rotation.

CKivPixelRotate::CKivPixelRotate(int degrees) {
    int a = degrees % 360;
    if (a < 0) a += 360;
    m_angle = a * std::numbers::pi / 180;
    m_inverseAngle = (360 - a) * std::numbers::pi / 180;
    m_sin = std::sin(m_inverseAngle);
    m_cos = std::cos(m_inverseAngle);
    m_rowOwner = &typeid(CKivPixelRotate);
    m_rowsAnyOrder = true;
}

void CKivPixelRotate::OnEnterProcess(CKivObjImage* image) {
    m_sin = std::sin(m_inverseAngle);
    m_cos = std::cos(m_inverseAngle);
    if (!image || !image->IsValidImage()) return;
    const double w = image->Width(), h = image->Height();
    m_bEnterFailed = !TakeSource(image, m_backup);
    const double cx = w * 0.5, cy = h * 0.5, s = std::sin(m_angle), c = std::cos(m_angle);
    const double px[4] = {0, w, 0, w}, py[4] = {0, 0, h, h};
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const int x = distort::RoundAway(s * (cy - py[i]) + c * (px[i] - cx) + cx);
        const int y = distort::RoundAway(cy - (c * (cy - py[i]) - s * (px[i] - cx)));
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    m_targetWidth = maxX - minX;
    m_targetHeight = maxY - minY;
    if (!m_bEnterFailed) m_bEnterFailed = !Recreate(image, m_backup, m_targetWidth, m_targetHeight);
}

bool CKivPixelRotate::calc_undistorted_coord(int x, int y, double& sx, double& sy) const {
    const double gx = (m_targetWidth - 1) * 0.5, gy = (m_targetHeight - 1) * 0.5;
    const int rx = distort::RoundAway(m_sin * (gy - y) + m_cos * (x - gx) + gx);
    const int ry = distort::RoundAway(gy - (m_cos * (gy - y) - m_sin * (x - gx)));
    sx = rx - (m_targetWidth - m_backup.Width()) * 0.5;
    sy = ry - (m_targetHeight - m_backup.Height()) * 0.5;
    return InsideSource(m_backup, sx, sy);
}

// The source position of every target pixel is an integer position minus the same
// half-pixel offsets, so the fractions are 0 or 0.5 across the image, where the blend
// is exact in integers. Only the clamped last column and row take the general
// sampler; the bytes equal those of the pixel path.
namespace {

constexpr int kChunk = 256;  // target pixels mapped at a time

// The rounded source position of target columns begin ... begin + count - 1 of one
// row, by the very operations of calc_undistorted_coord: the loop has no branches and
// no dependency between columns, so the compiler runs it on vector registers.
struct RowMapping {
    double rowSin, rowCos, cosT, sinT, gx, gy;

    void Map(int begin, int count, int* rx, int* ry) const {
        for (int i = 0; i < count; ++i) {
            const double dx = static_cast<double>(begin + i) - gx;
            const double vx = rowSin + cosT * dx + gx;
            const double vy = gy - (rowCos - sinT * dx);
            // v - 0.5 is v + (-0.5), and a zero of either sign rounds to 0 either way:
            // a half with the sign of v keeps the rounding of RoundAway.
            rx[i] = static_cast<int>(vx + std::copysign(0.5, vx));
            ry[i] = static_cast<int>(vy + std::copysign(0.5, vy));
        }
    }
};

// Where the row meets the source: rx, ry of a pixel become the top-left neighbour
// (ix, iy) = (rx - baseX, ry - baseY), inside when 0 <= ix <= maxX, 0 <= iy <= maxY;
// sx = rx - offX lies in [0, w - 1] exactly when ix does, likewise sy.
struct RowTarget {
    const distort::SourceView* view;
    const unsigned char* topRow;  // rows go down in memory
    std::int64_t stride;
    int baseX, baseY, maxX, maxY;
    double offX, offY;
};

bool Inside(const RowMapping& m, const RowTarget& t, int x) {
    int rx, ry;
    m.Map(x, 1, &rx, &ry);
    const int ix = rx - t.baseX, iy = ry - t.baseY;
    return ix >= 0 && iy >= 0 && ix <= t.maxX && iy <= t.maxY;
}

// Columns whose every pixel maps inside the source.
template <bool halfX, bool halfY>
void FillChunk(const RowTarget& target, const int* rx, const int* ry, int count, unsigned char* row) {
    const RowTarget t = target;  // a local: stores through `row` could alias the caller's
    const int w = t.view->width, h = t.view->height;
    for (int i = 0; i < count; ++i, row += 4) {
        const int ix = rx[i] - t.baseX, iy = ry[i] - t.baseY;
        if ((!halfX && ix == w - 1) | (!halfY && iy == h - 1)) {
            t.view->SampleInto(rx[i] - t.offX, ry[i] - t.offY, row);
            continue;
        }
        const unsigned char* a = t.topRow - iy * t.stride + 4 * std::int64_t{ix};
        distort::SampleHalvesAt<halfX, halfY>(a, a + 4, a - t.stride, a - t.stride + 4, true, row);
    }
}

template <bool halfX, bool halfY>
void FillRow(const RowMapping& m, const RowTarget& t, int begin, int end, unsigned char* row) {
    int rx[kChunk], ry[kChunk];
    for (int x = begin; x < end; x += kChunk) {
        const int count = std::min(kChunk, end - x);
        m.Map(x, count, rx, ry);
        FillChunk<halfX, halfY>(t, rx, ry, count, row + 4 * static_cast<std::int64_t>(x));
    }
}

}  // namespace

void CKivPixelRotate::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    distort::SourceView view;
    if (!image || !view.Open(m_backup, *image)) return;
    if (!view.alphaMode) {
        distort::DistortRow(*this, image, y, row, width);
        return;
    }
    const int w = view.width, h = view.height;
    const double gx = (m_targetWidth - 1) * 0.5, gy = (m_targetHeight - 1) * 0.5;
    const double offX = (m_targetWidth - w) * 0.5, offY = (m_targetHeight - h) * 0.5;
    const RowMapping mapping{m_sin * (gy - y), m_cos * (gy - y), m_cos, m_sin, gx, gy};
    const bool halfX = (m_targetWidth - w) % 2 != 0, halfY = (m_targetHeight - h) % 2 != 0;
    const int shiftX = static_cast<int>(std::floor(offX)), shiftY = static_cast<int>(std::floor(offY));
    // Columns outside [first, last] map more than a pixel beyond the source on some
    // axis, whatever the rounding; the exact test decides the rest.
    double first = 0, last = width - 1.0;
    auto narrow = [&](double base, double slope, double lo, double hi) {
        if (std::fabs(slope) < 1e-9) return;
        double a = (lo - 1 - base) / slope + gx, b = (hi + 1 - base) / slope + gx;
        if (a > b) std::swap(a, b);
        first = std::max(first, a - 1);
        last = std::min(last, b + 1);
    };
    narrow(mapping.rowSin + gx, m_cos, shiftX + (halfX ? 1 : 0), w - 1 + shiftX);
    narrow(gy - mapping.rowCos, m_sin, shiftY + (halfY ? 1 : 0), h - 1 + shiftY);
    if (first > last) return;
    const int halfXi = halfX ? 1 : 0, halfYi = halfY ? 1 : 0;
    const RowTarget target{
        &view,          view.At(0, 0), view.stride, shiftX + halfXi, shiftY + halfYi, w - 1 - halfXi,
        h - 1 - halfYi, offX,          offY};
    int begin = static_cast<int>(first), end = static_cast<int>(last) + 1;
    // Along a row both rounded positions are monotonic (every step of the mapping is),
    // so the columns that map inside form one run: trim the few around it.
    while (begin < end && !Inside(mapping, target, begin)) ++begin;
    while (end > begin && !Inside(mapping, target, end - 1)) --end;
    if (halfX && halfY)
        FillRow<true, true>(mapping, target, begin, end, row);
    else if (halfX)
        FillRow<true, false>(mapping, target, begin, end, row);
    else if (halfY)
        FillRow<false, true>(mapping, target, begin, end, row);
    else
        FillRow<false, false>(mapping, target, begin, end, row);
}

}  // namespace KivImageTransform
