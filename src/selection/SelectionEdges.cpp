// The selection outline: the border pixels of the mask at one view zoom, cached
// relative to the mask's top-left corner, and their drawing as marching ants.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "KivImageTransform/Selection.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

// Level lookups of a mask that treat everything outside it as unset.
struct MaskView {
    const CKivObjImage& mask;
    int width, height;

    bool Set(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && mask.GetBits(y)[x] != 0;
    }
    // Set with the four side neighbours set, away from the border.
    bool Interior4(const unsigned char* above, const unsigned char* row, const unsigned char* below, int x,
                   int y) const {
        return x > 0 && x < width - 1 && y > 0 && y < height - 1 && row[x - 1] && row[x + 1] && above[x] &&
               below[x];
    }
    bool Interior8(const unsigned char* above, const unsigned char* row, const unsigned char* below, int x,
                   int y) const {
        return Interior4(above, row, below, x, y) && above[x - 1] && above[x + 1] && below[x - 1] &&
               below[x + 1];
    }
};

// The smallest level of the three rows and the largest of the middle one over
// kBlock columns from x; plain loops that the compiler runs on vector registers.
constexpr int kBlock = 64;

void BlockRange(const unsigned char* above, const unsigned char* row, const unsigned char* below,
                unsigned char& least, unsigned char& most) {
    unsigned char lo = 255, hi = 0;
    for (int i = 0; i < kBlock; ++i) {
        lo = std::min(lo, std::min(row[i], std::min(above[i], below[i])));
        hi = std::max(hi, row[i]);
    }
    least = lo;
    most = hi;
}

// Calls visit(x) for every set pixel of row y that may lie on the border, skipping
// whole stretches where there is nothing to find: an unset stretch, or one where the
// row and the rows above and below are all set, whose pixels but the two at its ends
// have all eight neighbours set. So the walk costs little away from the outline.
template <class Visit>
void ForBorderCandidates(const MaskView& v, const unsigned char* above, const unsigned char* row,
                         const unsigned char* below, int y, Visit visit) {
    const bool innerRow = y > 0 && y < v.height - 1;
    int x = 0;
    while (x < v.width) {
        if (x + kBlock <= v.width) {
            unsigned char least, most;
            BlockRange(above + x, row + x, below + x, least, most);
            if (most == 0) {
                x += kBlock;
                continue;
            }
            if (innerRow && least != 0) {
                visit(x);
                visit(x + kBlock - 1);
                x += kBlock;
                continue;
            }
        }
        const int end = std::min(x + kBlock, v.width);
        for (; x < end; ++x)
            if (row[x]) visit(x);
    }
}

}  // namespace

void CKivObjSelection::RecalculateEdge(int zoom, bool force) {
    if (!HasSelected()) {
        ResetOutline();
        return;
    }
    if (!force && zoom == m_nEdgeZoom) return;
    ResetOutline();
    m_nEdgeZoom = zoom;
    bool built = true;
    const bool stored = KivCommon::Completed([&] {
        if (zoom == 1) {
            ActualEdges();
        } else if (zoom > 1 && zoom != kNoEdgeZoom) {
            ZoomInEdges(zoom);
        } else if (zoom < 0) {
            CKivObjImage edgeImage;
            const int n = zoom == INT_MIN ? INT_MAX : -zoom;
            if (CreateEdgeImage(edgeImage))
                ZoomOutEdges(edgeImage, n);
            else
                built = edgeImage.IsValidImage();
        }
    });
    // Without the memory for every point the cache stays empty and is rebuilt next time.
    if (!stored || !built) ResetOutline();
}

void CKivObjSelection::ActualEdges() {
    const MaskView v{*this, Width(), Height()};
    for (int y = 0; y < v.height; ++y) {
        const unsigned char* row = GetBits(y);
        const unsigned char* above = y > 0 ? GetBits(y - 1) : row;
        const unsigned char* below = y < v.height - 1 ? GetBits(y + 1) : row;
        ForBorderCandidates(v, above, row, below, y, [&](int x) {
            if (!v.Interior4(above, row, below, x, y)) m_edges.push_back(POINT{x, y});
        });
    }
}

void CKivObjSelection::ZoomInEdges(int z) {
    const MaskView v{*this, Width(), Height()};
    // Cells whose view position does not fit an int are not drawn: refuse the zoom.
    if (static_cast<long long>(v.width) * z > INT_MAX || static_cast<long long>(v.height) * z > INT_MAX)
        return;
    for (int y = 0; y < v.height; ++y) {
        const unsigned char* row = GetBits(y);
        const unsigned char* above = y > 0 ? GetBits(y - 1) : row;
        const unsigned char* below = y < v.height - 1 ? GetBits(y + 1) : row;
        ForBorderCandidates(v, above, row, below, y, [&](int x) {
            const unsigned char sides =
                static_cast<unsigned char>((v.Set(x, y - 1) ? 0 : 1) | (v.Set(x - 1, y) ? 0 : 2) |
                                           (v.Set(x + 1, y) ? 0 : 4) | (v.Set(x, y + 1) ? 0 : 8));
            if (sides) StrokeUnit(x * z, y * z, z, z, sides);
        });
    }
}

void CKivObjSelection::StrokeUnit(int left, int top, int width, int height, unsigned char sides) {
    if (sides & 1) {
        for (int x = left; x < left + width; ++x) m_edges.push_back(POINT{x, top});
        ++top;
        --height;
    }
    if (sides & 6) {
        for (int r = top; r < top + height; ++r) {
            if (sides & 2) m_edges.push_back(POINT{left, r});
            if (sides & 4) m_edges.push_back(POINT{left + width - 1, r});
        }
        if (sides & 2) {
            --width;
            ++left;
        }
        if (sides & 4) --width;
    }
    if (sides & 8) {
        for (int x = left; x < left + width; ++x) m_edges.push_back(POINT{x, top + height - 1});
    }
}

int CKivObjSelection::CreateEdgeImage(CKivObjImage& image) {
    const MaskView v{*this, Width(), Height()};
    if (!image.Create(v.width, v.height, 8, 0)) return 0;
    int found = 0;
    for (int y = 0; y < v.height; ++y) {
        const unsigned char* row = GetBits(y);
        const unsigned char* above = y > 0 ? GetBits(y - 1) : row;
        const unsigned char* below = y < v.height - 1 ? GetBits(y + 1) : row;
        unsigned char* out = image.GetBits(y);
        ForBorderCandidates(v, above, row, below, y, [&](int x) {
            if (!v.Interior8(above, row, below, x, y)) {
                out[x] = 255;
                found = 1;
            }
        });
    }
    return found;
}

void CKivObjSelection::ZoomOutEdges(CKivObjImage& edgeImage, int n) {
    const int w = edgeImage.Width(), h = edgeImage.Height();
    for (int i = 0; i <= h / n; ++i) {
        for (int j = 0; j <= w / n; ++j) {
            const long long x = static_cast<long long>(j) * n, y = static_cast<long long>(i) * n;
            if (x < w && y < h && DelectBlockEdge(edgeImage, static_cast<int>(x), static_cast<int>(y), n, n))
                m_edges.push_back(POINT{j, i});
        }
    }
}

int CKivObjSelection::DelectBlockEdge(CKivObjImage& image, int x, int y, int w, int h) {
    if (!image.IsValidImage() || x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) return 0;
    const int right = static_cast<int>(std::min<long long>(static_cast<long long>(x) + w, image.Width()));
    const int bottom = static_cast<int>(std::min<long long>(static_cast<long long>(y) + h, image.Height()));
    for (int r = y; r < bottom; ++r) {
        const unsigned char* row = image.GetBits(r);
        for (int c = x; c < right; ++c)
            if (row[c]) return 1;
    }
    return 0;
}

void CKivObjSelection::DrawSelection(HDC dc, const POINT& origin, const CKivZoomScale& zoom, RECT clip,
                                     unsigned long colourA, unsigned long colourB) {
    POINT base = m_ptPos;
    zoom.Actual_to_Scaled(base);
    const long long bx = static_cast<long long>(base.x) + origin.x,
                    by = static_cast<long long>(base.y) + origin.y;
    m_nAntsPhase = ((m_nAntsPhase + 1) % 8 + 8) % 8;
    for (const POINT& e : m_edges) {
        const long long x = bx + e.x, y = by + e.y;
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) continue;
        const unsigned bit = 0x80u >> (e.x & 7);
        const unsigned shift = static_cast<unsigned>(m_nAntsPhase + (e.y & 7)) & 7;
        const unsigned pattern = ((0xF0u << shift) | (0xF0u >> (8 - shift))) & 0xFF;
        SetPixel(dc, static_cast<int>(x), static_cast<int>(y), (bit & pattern) ? colourA : colourB);
    }
}

}  // namespace KivImageTransform
