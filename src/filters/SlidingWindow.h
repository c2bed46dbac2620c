// Square windows of an 8-bit grey copy read for one output row at a time: the window's
// rows as one base pointer and a signed stride (whatever the row order of the image),
// and the search for the k-th cell of a given grey in row-major order.
#pragma once

#include <cstddef>

#include "KivImageTransform/ObjImage.h"

namespace KivImageTransform::filters {

struct WindowRows {
    WindowRows(const CKivObjImage& image, int y)
        : top(image.GetBits(y)), stride(image.Height() > 1 ? image.GetBits(1) - image.GetBits(0) : 0) {}
    const unsigned char* Row(int j) const { return top + j * stride; }

    const unsigned char* top;
    std::ptrdiff_t stride;
};

struct WindowCell {
    int i, j;
};

// The cell (column i, row j) of the n x n window from column x that holds the rank-th
// (from 0) occurrence of `level` when the window is read row by row, left to right.
// The window must hold more than `rank` cells of that level.
inline WindowCell FindNthOfLevel(const WindowRows& rows, int x, int n, unsigned char level,
                                 std::size_t rank) {
    for (int j = 0;; ++j) {
        const unsigned char* r = rows.Row(j) + x;
        std::size_t count = 0;
        for (int i = 0; i < n; ++i) count += r[i] == level;
        if (rank >= count) {
            rank -= count;
            continue;
        }
        for (int i = 0;; ++i) {
            if (r[i] == level && rank-- == 0) return {i, j};
        }
    }
}

}  // namespace KivImageTransform::filters
