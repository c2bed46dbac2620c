// Exact-area coverage of polygons on a pixel grid, non-zero winding. Each edge
// adds the signed area it leaves to its right to the cells of a row; a running
// sum along the row then gives every pixel's covered fraction.
#pragma once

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

    bool Empty() const { return edges_.empty(); }

private:
    struct Edge {
        double x0, y0, x1, y1;  // y0 < y1, x within [0, width]
        double dir;
    };
    void AddClippedX(double x0, double y0, double x1, double y1);
    void AccumulateRow(const Edge& e, int y);
    bool PrepareSweep(int& yFirst, int& yEnd);
    void RowCoverage(int y, std::size_t& next);

    int width_, height_;
    std::vector<Edge> edges_;
    std::vector<const Edge*> active_;
    std::vector<double> cells_;
    std::vector<float> coverage_;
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

}  // namespace KivVecLib::detail

#include "KivVecLib/KivPath.h"
#include "KivVecLib/KivTransMatrix.h"

namespace KivVecLib::detail {

// Adds every contour of the path, transformed by m, closing each one.
void AddPath(CoverageRasterizer& raster, CKivPathStorage& path, const CKivTransMatrix& m);

}  // namespace KivVecLib::detail
