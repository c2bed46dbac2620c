// Exact-area coverage of polygons on a pixel grid, non-zero winding. Each edge
// adds the signed area it leaves to its right to the cells of a row; a running
// sum along the row then gives every pixel's covered fraction.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace KivVecLib::detail {

class CoverageRasterizer {
public:
    CoverageRasterizer(int width, int height) : width_(width), height_(height) {}

    // Contours are closed implicitly by the caller adding the closing edge.
    void AddLine(double x0, double y0, double x1, double y1);
    // Calls sink(y, coverage) for every row that edges touch; coverage[x] in
    // [0, 1] for x in [0, width). When it runs out of memory it throws before the
    // first call of sink.
    template <class Sink>
    void Sweep(Sink&& sink);
    // The same coverage by stretches: for every row that edges touch, calls
    // run(y, x0, x1, c) for each stretch x0 <= x < x1 of one coverage c that no edge
    // crosses, and cells(y, x0, x1, coverage) for the stretches that edges cross, with
    // coverage[x - x0] for x0 <= x < x1. The stretches cover the row in order.
    template <class RunSink, class CellSink>
    void SweepSpans(RunSink&& run, CellSink&& cells);

    bool Empty() const { return edges_.empty(); }

private:
    struct Edge {
        double x0, y0, x1, y1;  // y0 < y1, x within [0, width]
        double dir;
    };
    void AddClippedX(double x0, double y0, double x1, double y1);
    std::pair<int, int> AccumulateRow(const Edge& e, int y);
    bool PrepareSweep(int& yFirst, int& yEnd);
    void RowCoverage(int y, std::size_t& next);
    // Adds the row's edges into the cells; their touched column ranges go to touched_,
    // sorted and merged.
    void AccumulateActive(int y, std::size_t& next);
    float CellCoverage(double sum) const { return static_cast<float>(std::min(1.0, std::abs(sum))); }

    int width_, height_;
    std::vector<Edge> edges_;
    std::vector<const Edge*> active_;
    std::vector<double> cells_;
    std::vector<float> coverage_;
    std::vector<std::pair<int, int>> touched_;  // column ranges [first, last] of one row
};

template <class Sink>
void CoverageRasterizer::Sweep(Sink&& sink) {
    int y = 0, yEnd = 0;
    if (!PrepareSweep(y, yEnd)) return;
    std::size_t next = 0;
    for (; y < yEnd; ++y) {
        RowCoverage(y, next);
        sink(y, coverage_.data());
    }
}

template <class RunSink, class CellSink>
void CoverageRasterizer::SweepSpans(RunSink&& run, CellSink&& cells) {
    int y = 0, yEnd = 0;
    if (!PrepareSweep(y, yEnd)) return;
    std::size_t next = 0;
    double* a = cells_.data();
    float* out = coverage_.data();
    for (; y < yEnd; ++y) {
        AccumulateActive(y, next);
        // Cells no edge touched hold 0: the running sum, and so the coverage, is the
        // same all the way to the next touched range.
        double sum = 0;
        int x = 0;
        for (const auto& [first, lastTouched] : touched_) {
            if (first >= width_) break;
            if (first > x) run(y, x, first, CellCoverage(sum));
            const int last = std::min(lastTouched, width_ - 1);
            for (int i = first; i <= last; ++i) {
                sum += a[i];
                a[i] = 0;
                out[i - first] = CellCoverage(sum);
            }
            cells(y, first, last + 1, static_cast<const float*>(out));
            x = last + 1;
        }
        if (x < width_) run(y, x, width_, CellCoverage(sum));
        for (const auto& range : touched_) {
            for (int i = std::max(range.first, width_); i <= range.second; ++i) a[i] = 0;
        }
    }
}

}  // namespace KivVecLib::detail

#include "KivVecLib/KivPath.h"
#include "KivVecLib/KivTransMatrix.h"

namespace KivVecLib::detail {

// Adds every contour of the path, transformed by m, closing each one.
void AddPath(CoverageRasterizer& raster, CKivPathStorage& path, const CKivTransMatrix& m);

}  // namespace KivVecLib::detail
