// Signed-area accumulation rasteriser.
#include "KivCoverage.h"

#include <algorithm>
#include <cmath>

namespace KivVecLib::detail {

void CoverageRasterizer::AddLine(double x0, double y0, double x1, double y1) {
    if (y0 == y1 || !std::isfinite(x0 + y0 + x1 + y1)) return;
    const double w = width_;
    // Split where the edge crosses x = 0 or x = width, so that every piece lies in
    // one column range; pieces outside are pressed onto the border, which keeps
    // their winding for the pixels to their right.
    double ts[4] = {0, 0, 0, 0};
    int n = 1;
    for (double bx : {0.0, w}) {
        if ((x0 - bx) * (x1 - bx) < 0) ts[n++] = (bx - x0) / (x1 - x0);
    }
    if (n == 3 && ts[1] > ts[2]) std::swap(ts[1], ts[2]);
    ts[n++] = 1;
    for (int i = 0; i + 1 < n; ++i) {
        const double ta = ts[i], tb = ts[i + 1];
        AddClippedX(std::clamp(x0 + (x1 - x0) * ta, 0.0, w), y0 + (y1 - y0) * ta,
                    std::clamp(x0 + (x1 - x0) * tb, 0.0, w), y0 + (y1 - y0) * tb);
    }
}

void CoverageRasterizer::AddClippedX(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    double dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    // Rows above or below the bitmap do not matter.
    const double h = height_;
    if (y1 <= 0 || y0 >= h) return;
    const double dxdy = (x1 - x0) / (y1 - y0);
    if (y0 < 0) {
        x0 -= y0 * dxdy;
        y0 = 0;
    }
    if (y1 > h) {
        x1 -= (y1 - h) * dxdy;
        y1 = h;
    }
    edges_.push_back(
        Edge{std::clamp(x0, 0.0, double(width_)), y0, std::clamp(x1, 0.0, double(width_)), y1, dir});
}

bool CoverageRasterizer::PrepareSweep(int& yFirst, int& yEnd) {
    if (edges_.empty() || width_ <= 0 || height_ <= 0) return false;
    std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    double yMax = 0;
    for (const Edge& e : edges_) yMax = std::max(yMax, e.y1);
    yFirst = std::max(0, static_cast<int>(std::floor(edges_.front().y0)));
    yEnd = std::min(height_, static_cast<int>(std::ceil(yMax)));
    cells_.assign(static_cast<std::size_t>(width_) + 2, 0.0);
    coverage_.assign(static_cast<std::size_t>(width_), 0.0f);
    active_.clear();
    // All memory is taken here: the rows are handed out without allocating.
    active_.reserve(edges_.size());
    touched_.clear();
    touched_.reserve(edges_.size());
    return yFirst < yEnd;
}

void CoverageRasterizer::RowCoverage(int y, std::size_t& next) {
    while (next < edges_.size() && edges_[next].y0 < y + 1) active_.push_back(&edges_[next++]);
    std::erase_if(active_, [y](const Edge* e) { return e->y1 <= y; });
    for (const Edge* e : active_) AccumulateRow(*e, y);
    double sum = 0;
    for (int x = 0; x < width_; ++x) {
        sum += cells_[x];
        cells_[x] = 0;
        coverage_[x] = static_cast<float>(std::min(1.0, std::abs(sum)));
    }
    cells_[width_] = cells_[width_ + 1] = 0;
}

void CoverageRasterizer::AccumulateActive(int y, std::size_t& next) {
    while (next < edges_.size() && edges_[next].y0 < y + 1) active_.push_back(&edges_[next++]);
    std::erase_if(active_, [y](const Edge* e) { return e->y1 <= y; });
    touched_.clear();
    for (const Edge* e : active_) {
        const std::pair<int, int> cells = AccumulateRow(*e, y);
        if (cells.first <= cells.second) touched_.push_back(cells);
    }
    std::sort(touched_.begin(), touched_.end());
    std::size_t merged = 0;
    for (const auto& r : touched_) {
        if (merged && r.first <= touched_[merged - 1].second + 1)
            touched_[merged - 1].second = std::max(touched_[merged - 1].second, r.second);
        else
            touched_[merged++] = r;
    }
    touched_.resize(merged);
}

// Adds the part of edge e inside row y: each cell gets d times the share of the
// cell lying right of the edge, so the cells of the row sum to d. Returns the range
// of cells written, first > last when none.
std::pair<int, int> CoverageRasterizer::AccumulateRow(const Edge& e, int y) {
    const double ya = std::max(e.y0, double(y)), yb = std::min(e.y1, double(y + 1));
    if (yb <= ya) return {1, 0};
    const double dxdy = (e.x1 - e.x0) / (e.y1 - e.y0);
    const double xa = e.x0 + (ya - e.y0) * dxdy, xb = e.x0 + (yb - e.y0) * dxdy;
    const double d = (yb - ya) * e.dir;
    const double x0 = std::min(xa, xb), x1 = std::max(xa, xb);
    const double x0floor = std::floor(x0), x1ceil = std::ceil(x1);
    const int x0i = static_cast<int>(x0floor), x1i = static_cast<int>(x1ceil);
    double* a = cells_.data();
    if (x1i <= x0i + 1) {
        const double xmf = 0.5 * (xa + xb) - x0floor;
        a[x0i] += d - d * xmf;
        a[x0i + 1] += d * xmf;
        return {x0i, x0i + 1};
    }
    const double s = 1 / (x1 - x0);
    const double x0f = x0 - x0floor;
    const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
    const double x1f = x1 - x1ceil + 1;
    const double am = 0.5 * s * x1f * x1f;
    a[x0i] += d * a0;
    if (x1i == x0i + 2) {
        a[x0i + 1] += d * (1 - a0 - am);
    } else {
        const double a1 = s * (1.5 - x0f);
        a[x0i + 1] += d * (a1 - a0);
        for (int xi = x0i + 2; xi < x1i - 1; ++xi) a[xi] += d * s;
        const double a2 = a1 + (x1i - x0i - 3) * s;
        a[x1i - 1] += d * (1 - a2 - am);
    }
    a[x1i] += d * am;
    return {x0i, x1i};
}

}  // namespace KivVecLib::detail
