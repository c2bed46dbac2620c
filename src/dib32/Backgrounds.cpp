// Opacity areas, plain, checkerboard and hatched backgrounds, and the dashed
// outline of a selection rectangle.
#include <algorithm>
#include <cstring>

#include "KivImageTransform/DIB32.h"
#include "dib32/Placement.h"

namespace KivImageTransform {

using namespace dib32;

namespace {

// Paints backgrounds and selection outlines straight into 32-bit bitmaps. The patterns follow from
// pixel position plus a phase, while an outline is four dashed sides drawn clockwise from the top
// left, each side handing its dash counter to the next. Rgb keeps the byte order of the bitmap and
// leaves the fourth byte alone, so patterns and dashes preserve alpha; the plain fill sets it to
// 255 and the opacity fill changes nothing else.
struct Rgb {
    unsigned char b, g, r;
    void Paint(unsigned char* p) const { p[0] = b, p[1] = g, p[2] = r; }
};

// Colour of dash counter k: the second colour for k mod 6 below 3 (a negative
// counter carried from a skipped line counts as below 3), else the first.
void PaintDash(const Layer& l, int x, int y, int k, const Rgb& c1, const Rgb& c2) {
    (k % 6 >= 3 ? c1 : c2).Paint(l.Row(y) + 4 * std::int64_t{x});
}

// Geometry of one dashed line, in canvas coordinates: `along` runs from `from`
// towards `to` (inclusive, step +1 or -1) at the fixed coordinate `at`.
struct Dash {
    bool horizontal;
    int at, from, to, step;
    // Clipping can move `from` away from the side's true start; counter0 makes up for the pixels
    // cut off, so the dashes do not shift with the clipping.
    int counter0, counterStep;  // counter of the pixel at `from`, and its step
};

// Paints one side and returns the counter of its last pixel modulo 6, which the caller passes on
// as m for the next side. Both ends of the span must already be clipped to the layer, since only
// the fixed coordinate is checked here.
int DrawDash(const Layer& l, const POINT& o, const Dash& d, int m, const Rgb& c1, const Rgb& c2) {
    const int fixedLo = d.horizontal ? o.y : o.x, fixedHi = fixedLo + (d.horizontal ? l.height : l.width);
    // The whole side lies off the layer. Nothing is painted, and m = 0 gives -1 here because %
    // keeps the sign.
    if (d.at < fixedLo || d.at >= fixedHi) return (m - 1) % 6;
    // Clipping left no pixels: going from 5 to 7 with step -1 gives -2. Without this test the loop
    // would step away from `to` and never meet its only exit. A single pixel gives 0 and is
    // painted.
    if ((d.to - d.from) * d.step < 0) return 0;
    int k = m + d.counter0;
    for (int v = d.from;; v += d.step, k += d.counterStep) {
        if (d.horizontal)
            PaintDash(l, v - o.x, d.at - o.y, k, c1, c2);
        else
            PaintDash(l, d.at - o.x, v - o.y, k, c1, c2);
        // Tested after painting, so `to` is included, and before the increment, so k still belongs
        // to the last pixel painted.
        if (v == d.to) break;
    }
    return k % 6;
}

}  // namespace

void CDIB32::Fill32DIBOpacityArea(BITMAPINFOHEADER* dib, const RECT& rc, unsigned char alpha) {
    const Layer l = MakeLayer(dib, k32Bits);
    // Clipped to the bitmap: a rectangle reaching outside must not write there.
    const Area a = Intersect(Placed(l), Area{rc.left, rc.top, rc.right, rc.bottom});
    for (int y = a.top; y < a.bottom; ++y) {
        unsigned char* p = l.At(a.left, y);
        for (int x = a.left; x < a.right; ++x, p += 4) p[3] = alpha;
    }
}

void CDIB32::Fill32DIBBackground(BITMAPINFOHEADER* dib, unsigned char red, unsigned char green,
                                 unsigned char blue) {
    const Layer l = MakeLayer(dib, k32Bits);
    // The first row is built as a template and copied to the others, so there must be one.
    if (l.Empty()) return;
    unsigned char* top = l.Row(0);
    const unsigned char px[4] = {blue, green, red, 255};
    for (int x = 0; x < l.width; ++x) std::memcpy(top + 4 * x, px, 4);
    for (int y = 1; y < l.height; ++y) std::memcpy(l.Row(y), top, static_cast<std::size_t>(l.stride));
}

void CDIB32::Init32DIBBackground(BITMAPINFOHEADER* dib, unsigned char red1, unsigned char green1,
                                 unsigned char blue1, unsigned char red2, unsigned char green2,
                                 unsigned char blue2, int xPhase, int yPhase) {
    const Layer l = MakeLayer(dib, k32Bits);
    const Rgb c[2] = {{blue1, green1, red1}, {blue2, green2, red2}};
    for (int y = 0; y < l.height; ++y) {
        unsigned char* p = l.Row(y);
        const int cy = (y + yPhase) / 8;
        // The parity of the column and row cell numbers picks the colour. With zero phases, x = 8,
        // y = 0 gives 1 and the second colour; x = 8, y = 8 gives 2 and the first again.
        for (int x = 0; x < l.width; ++x, p += 4) c[((x + xPhase) / 8 + cy) & 1].Paint(p);
    }
}

void CDIB32::Init32DIBWithHatedLines(BITMAPINFOHEADER* dib, CPoint& phase, unsigned long colour) {
    const Layer l = MakeLayer(dib, k32Bits);
    const Rgb c{GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    for (int y = 0; y < l.height; ++y) {
        unsigned char* p = l.Row(y);
        // The second modulo brings negative sums into 0 to 7 as well: -3 becomes 5, so the pattern
        // stays regular across zero.
        const int v = ((y + phase.y) % 8 + 8) % 8;
        for (int x = 0; x < l.width; ++x, p += 4) {
            const int u = ((x + phase.x) % 8 + 8) % 8;
            // The two diagonals of each 8 by 8 tile are painted, forming a cross; the other pixels
            // keep their content.
            if (u == v || u + v == 7) c.Paint(p);
        }
    }
}

// Runs left to right and owns both top corners. With first = 10 and the layer starting at x = 14,
// painting begins at 14 with counter + 4, as if the four hidden pixels had been drawn.
int CDIB32::DrawTopHatchedLine(BITMAPINFOHEADER* dib, POINT& origin, int first, int last, int pos,
                               unsigned char red1, unsigned char green1, unsigned char blue1,
                               unsigned char red2, unsigned char green2, unsigned char blue2, int counter) {
    const Layer l = MakeLayer(dib, k32Bits);
    const int from = std::max(first, static_cast<int>(origin.x));
    const int to = std::min(last + 1, origin.x + l.width) - 1;
    return DrawDash(l, origin, Dash{true, pos, from, to, 1, from - first, 1}, counter,
                    Rgb{blue1, green1, red1}, Rgb{blue2, green2, red2});
}

// Runs downwards from one below `first`, as the top side has painted that corner. The extra -1 in
// the counter offset makes an unclipped side start with exactly the counter passed in.
int CDIB32::DrawRightHatchedLine(BITMAPINFOHEADER* dib, POINT& origin, int first, int last, int pos,
                                 unsigned char red1, unsigned char green1, unsigned char blue1,
                                 unsigned char red2, unsigned char green2, unsigned char blue2, int counter) {
    const Layer l = MakeLayer(dib, k32Bits);
    const int from = std::max(first + 1, static_cast<int>(origin.y));
    const int to = std::min(last + 1, origin.y + l.height) - 1;
    return DrawDash(l, origin, Dash{false, pos, from, to, 1, from - first - 1, 1}, counter,
                    Rgb{blue1, green1, red1}, Rgb{blue2, green2, red2});
}

// Runs right to left. Unclipped it starts at last - 1, because the right side has painted the
// corner at `last`, and its first pixel takes counter + 1.
int CDIB32::DrawBottomHatchedLine(BITMAPINFOHEADER* dib, POINT& origin, int first, int last, int pos,
                                  unsigned char red1, unsigned char green1, unsigned char blue1,
                                  unsigned char red2, unsigned char green2, unsigned char blue2,
                                  int counter) {
    const Layer l = MakeLayer(dib, k32Bits);
    const int from = std::min(last + 1, origin.x + l.width) - 2;
    const int to = std::max(first, static_cast<int>(origin.x));
    return DrawDash(l, origin, Dash{true, pos, from, to, -1, last - from, 1}, counter,
                    Rgb{blue1, green1, red1}, Rgb{blue2, green2, red2});
}

// Runs upwards and, when unclipped, covers last - 1 to first + 1, since the bottom and top sides
// have painted both corners.
int CDIB32::DrawLeftHatchedLine(BITMAPINFOHEADER* dib, POINT& origin, int first, int last, int pos,
                                unsigned char red1, unsigned char green1, unsigned char blue1,
                                unsigned char red2, unsigned char green2, unsigned char blue2, int counter) {
    const Layer l = MakeLayer(dib, k32Bits);
    const int from = std::min(last + 1, origin.y + l.height) - 2;
    const int to = std::max(first, static_cast<int>(origin.y)) + 1;
    return DrawDash(l, origin, Dash{false, pos, from, to, -1, last - from, 1}, counter,
                    Rgb{blue1, green1, red1}, Rgb{blue2, green2, red2});
}

// The right and bottom edges of rc are exclusive, hence the - 1. The order of the calls matters
// because each needs the counter of the side before: a top side of 10 pixels from counter 0 is
// white for 0 to 2, black for 3 to 5 and so on, ends at counter 9 and returns 3 to the right side.
void CDIB32::DrawSelectedFlag(BITMAPINFOHEADER* dib, POINT& origin, const RECT& rc, int counter) {
    int m = DrawTopHatchedLine(dib, origin, rc.left, rc.right - 1, rc.top, 0, 0, 0, 255, 255, 255, counter);
    m = DrawRightHatchedLine(dib, origin, rc.top, rc.bottom - 1, rc.right - 1, 0, 0, 0, 255, 255, 255, m);
    m = DrawBottomHatchedLine(dib, origin, rc.left, rc.right - 1, rc.bottom - 1, 0, 0, 0, 255, 255, 255, m);
    DrawLeftHatchedLine(dib, origin, rc.top, rc.bottom - 1, rc.left, 0, 0, 0, 255, 255, 255, m);
}

}  // namespace KivImageTransform
