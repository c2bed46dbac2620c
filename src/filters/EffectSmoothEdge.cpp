// Edge smoothing: every point on the alpha edge stamps a round halo brush that
// lowers the alpha around it, so hard edges fade over the brush radius. Each point
// touches only its own brush square, so the work is linear in the number of points.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "EffectSteps.h"
#include "KivImageTransform/FiltersEffects.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

using Halo = CKivPixelSmoothEdge::CKivPixelCreateHalo;

Halo::CKivPixelCreateHalo(double radius, int inner, int outer, int centerX, int centerY)
    : m_fRadius(radius), m_nInner(inner), m_nOuter(outer), m_nCenterX(centerX), m_nCenterY(centerY) {}

bool Halo::ValidateColorBits(const CKivObjImage*) { return true; }

void Halo::OnEnterProcess(CKivObjImage* image) {
    const double side = 2 * m_fRadius + 1;
    if (!(side >= 1 && side <= 65535)) {
        image->Destroy();
        return;
    }
    const int n = static_cast<int>(side);
    // Made beside the image, so that without the memory the run fails and keeps it.
    CKivObjImage brush;
    if (!brush.Create(n, n, 8, 0)) {
        m_bEnterFailed = true;
        return;
    }
    image->Transfer(brush);
}

void Halo::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    // Differences in doubles: centre and values may lie anywhere in the int range.
    const double d = std::hypot(static_cast<double>(x) - m_nCenterX, static_cast<double>(y) - m_nCenterY);
    const double rise = static_cast<double>(m_nOuter) - m_nInner;
    // The centre is `inner` even for a zero radius, where the ratio would be 0 / 0.
    const double v = d == 0           ? m_nInner
                     : d <= m_fRadius ? std::round(m_nInner + rise * d / m_fRadius)
                                      : m_nOuter;
    *pixel = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
}

CKivPixelSmoothEdge::CKivPixelSmoothEdge(int radius) : m_nRadius(std::max(radius, 1)) {}

bool CKivPixelSmoothEdge::ValidateColorBits(const CKivObjImage* image) { return effects::Is32Bit(image); }

namespace {

// The edge marks of a valid alpha image padded by one pixel of 0 on every side: a
// pw x ph array, row by row, set on every pixel next to a higher one.
struct EdgeMarks {
    std::size_t pw = 0, ph = 0;
    std::vector<unsigned char> mark;

    const unsigned char* Row(std::size_t py) const { return mark.data() + py * pw; }
};

// Of two 4-neighbours that differ the lower is marked, so a pixel is marked exactly
// when one of its 4-neighbours is higher. The padded image is read from a copy with a
// second ring of zeros, which gives every pixel of the first ring four neighbours
// without being higher than any of them.
EdgeMarks MarkEdges(const CKivObjImage& alpha) {
    const int w = alpha.Width(), h = alpha.Height();
    EdgeMarks marks;
    marks.pw = static_cast<std::size_t>(w) + 2;
    marks.ph = static_cast<std::size_t>(h) + 2;
    const std::size_t vw = marks.pw + 2;
    std::vector<unsigned char> v(vw * (marks.ph + 2), 0);
    marks.mark.assign(marks.pw * marks.ph, 0);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = alpha.GetBits(y);
        std::copy(row, row + w, v.begin() + static_cast<std::ptrdiff_t>((y + 2) * vw + 2));
    }
    for (std::size_t py = 0; py < marks.ph; ++py) {
        const unsigned char* up = v.data() + py * vw + 1;
        const unsigned char* centre = up + vw;
        const unsigned char* down = centre + vw;
        unsigned char* mark = marks.mark.data() + py * marks.pw;
        for (std::size_t px = 0; px < marks.pw; ++px) {
            const unsigned char c = centre[px];
            mark[px] = static_cast<unsigned char>((up[px] > c) | (down[px] > c) | (centre[px - 1] > c) |
                                                  (centre[px + 1] > c));
        }
    }
    return marks;
}

// Appends the edge points of a valid alpha image, rows top down, columns left to right.
void AppendEdgePoints(const CKivObjImage& alpha, std::deque<POINT>& points) {
    const EdgeMarks marks = MarkEdges(alpha);
    for (std::size_t i = 0; i < marks.mark.size(); ++i) {
        if (marks.mark[i])
            points.push_back(POINT{static_cast<LONG>(i % marks.pw) - 1, static_cast<LONG>(i / marks.pw) - 1});
    }
}

// The halo stamps of every point of one row py at once, for rows dense with points.
// Every stamp lowers O(q) to max(floor, A(q) * brush / 255) at most, and taking minima
// is free of order, so sweeping each brush cell along the whole row gives the bytes of
// stamping point by point. `floors` holds, for columns px = -half ... W - 1 + half at
// index px + half, the floor of a point there or 256, which no stamp value reaches.
void StampDenseRow(CKivObjImage& out, const CKivObjImage& alpha, const CKivObjImage& brush, int half, int py,
                   const std::uint16_t* floors) {
    const int width = std::min(out.Width(), alpha.Width()), height = std::min(out.Height(), alpha.Height());
    for (int j = 0; j <= 2 * half; ++j) {
        const int qy = py + j - half;
        if (qy < 0 || qy >= height) continue;
        unsigned char* o = out.GetBits(qy);
        const unsigned char* a = alpha.GetBits(qy);
        const unsigned char* b = brush.GetBits(j);
        for (int i = 0; i <= 2 * half; ++i) {
            // A full-strength cell gives at least A(q), which O(q) never exceeds.
            const std::uint16_t weight = b[i];
            if (weight == 255) continue;
            // The point of column qx - (i - half) sits at index qx + 2 half - i.
            const std::uint16_t* f = floors + (2 * half - i);
            for (int qx = 0; qx < width; ++qx) {
                const std::uint16_t v =
                    std::max<std::uint16_t>(f[qx], static_cast<std::uint16_t>(a[qx] * weight / 255));
                o[qx] = static_cast<unsigned char>(std::min<std::uint16_t>(o[qx], v));
            }
        }
    }
}

}  // namespace

void CKivPixelSmoothEdge::RecordHaloPoint(const CKivObjImage& alpha, std::deque<POINT>& points) {
    if (!alpha.IsValidImage()) return;
    // Without the memory for the marks or the points, no point is added.
    const std::size_t before = points.size();
    if (!KivCommon::Completed([&] { AppendEdgePoints(alpha, points); })) {
        while (points.size() > before) points.pop_back();
    }
}

void CKivPixelSmoothEdge::DrawHalo(CKivObjImage& out, CKivObjImage& alpha, CKivObjImage& brush, POINT pt) {
    if (!out.IsValidImage() || !alpha.IsValidImage() || !brush.IsValidImage()) return;
    // The brush square is 2 half + 1 wide, centred on the point, cut to both images.
    const int half = (std::min(brush.Width(), brush.Height()) - 1) / 2;
    const int width = std::min(out.Width(), alpha.Width()), height = std::min(out.Height(), alpha.Height());
    const int left = std::max<int>(pt.x - half, 0), right = std::min<int>(pt.x + half + 1, width);
    const int top = std::max<int>(pt.y - half, 0), bottom = std::min<int>(pt.y + half + 1, height);
    if (left >= right || top >= bottom) return;
    const int floor = alpha.IsInside(pt.x, pt.y) ? *alpha.GetBits(pt.x, pt.y) : 0;
    // Rows are stored bottom-up: the next row down lies one pitch lower in memory.
    const std::ptrdiff_t outPitch = out.GetPitch(), alphaPitch = alpha.GetPitch(),
                         brushPitch = brush.GetPitch();
    unsigned char* o = out.GetBits(top);
    const unsigned char* a = alpha.GetBits(top);
    const unsigned char* b = brush.GetBits(top - pt.y + half) + (left - pt.x + half);
    const int n = right - left;
    o += left, a += left;
    for (int j = 0; j < bottom - top; ++j) {
        unsigned char* orow = o - j * outPitch;
        const unsigned char* arow = a - j * alphaPitch;
        const unsigned char* brow = b - j * brushPitch;
        for (int i = 0; i < n; ++i) {
            const int v = std::max(floor, arow[i] * brow[i] / 255);
            orow[i] = static_cast<unsigned char>(std::min<int>(orow[i], v));
        }
    }
}

int CKivPixelSmoothEdge::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!ValidateColorBits(image)) return 0;
    // Everything the run needs is taken before the alpha channel is replaced at its
    // end, so a run that runs out of memory fails and keeps the image.
    return KivCommon::NoThrow(0, [&] {
        CKivObjImage alpha;
        image->GetAlphaChannel(&alpha);
        if (!alpha.IsValidImage()) return 0;
        // The points of RecordHaloPoint, read from their marks row by row.
        const EdgeMarks marks = MarkEdges(alpha);
        const long long n = static_cast<long long>(std::count(marks.mark.begin(), marks.mark.end(), 1));
        if (n == 0) return 0;

        CKivObjImage brush(1, 1, 8);
        {
            effects::ProgressStep step(progress, 0.3f);
            // The centre is R, summed without overflow; a brush that large is refused
            // by the halo itself.
            const double radius = m_nRadius + 1.0;
            const int centre = static_cast<int>(std::min<long long>(m_nRadius + 1LL, INT_MAX));
            CKivPixelCreateHalo halo(radius, 0, 255, centre, centre);
            if (brush.SinglePixelProcessProc(halo, progress) == 0 || !brush.IsValidImage()) return 0;
        }
        CKivObjImage out(alpha);
        if (!out.IsValidImage()) return 0;
        {
            effects::ProgressStep step(progress, 0.5f);
            const int half = (std::min(brush.Width(), brush.Height()) - 1) / 2;
            std::vector<std::uint16_t> floors(static_cast<std::size_t>(alpha.Width()) +
                                              2 * static_cast<std::size_t>(half));
            long long done = 0;
            // A row with more points than one in eight columns is stamped at once; the
            // points of sparser rows one by one.
            for (std::size_t py = 0; py < marks.ph; ++py) {
                const unsigned char* row = marks.Row(py);
                const long long count = std::count(row, row + marks.pw, 1);
                const int y = static_cast<int>(py) - 1;
                if (count == 0) continue;
                if (count * 8 <= alpha.Width()) {
                    for (std::size_t px = 0; px < marks.pw; ++px) {
                        if (!row[px]) continue;
                        DrawHalo(out, alpha, brush, POINT{static_cast<LONG>(px) - 1, y});
                        if (ReportRowProgress(progress, ++done, n)) return 0;
                    }
                    continue;
                }
                std::fill(floors.begin(), floors.end(), std::uint16_t{256});
                for (std::size_t px = 0; px < marks.pw; ++px) {
                    const int x = static_cast<int>(px) - 1;
                    if (row[px])
                        floors[px + static_cast<std::size_t>(half) - 1] =  // column x + half
                            alpha.IsInside(x, y) ? *alpha.GetBits(x, y) : 0;
                }
                StampDenseRow(out, alpha, brush, half, y, floors.data());
                done += count;
                if (ReportRowProgress(progress, done, n)) return 0;
            }
        }
        effects::ProgressStep step(progress, 0.2f);
        image->AppendAlphaChannel(out);
        return 1;
    });
}

}  // namespace KivImageTransform
