// Cutting a frame down to the part that differs from the frame before it.
#include "KivImageTransform/SpiltEmbededDIB.h"

#include "frames/PaletteReduction.h"

namespace KivImageTransform {

using namespace frames;

namespace {

enum class Match { Equal, Different, Outside };

// Frames A and B read in A's pixel coordinates.
struct FramePair {
    Picture a, b;
    MaskRows maskA, maskB;
    int dx = 0, dy = 0;  // B's column and row = A's + (dx, dy)

    bool Open(BITMAPINFOHEADER* imageA, BITMAPINFOHEADER* mA, const POINT& oA, BITMAPINFOHEADER* imageB,
              BITMAPINFOHEADER* mB, const POINT& oB) {
        if (!OpenPicture(imageA, a) || !OpenPicture(imageB, b) || !OpenMask(mA, a.width, a.height, maskA) ||
            !OpenMask(mB, b.width, b.height, maskB))
            return false;
        const std::int64_t x = std::int64_t{oA.x} - oB.x, y = std::int64_t{oA.y} - oB.y;
        if (x < INT32_MIN / 2 || x > INT32_MAX / 2 || y < INT32_MIN / 2 || y > INT32_MAX / 2) return false;
        dx = static_cast<int>(x);
        dy = static_cast<int>(y);
        return true;
    }

    // Red, green, blue of an opaque pixel of either frame.
    static void Rgb(const Picture& p, int x, int y, unsigned char rgb[3]) {
        GetPixelRGB(p.Row(y), x, p.bitCount, const_cast<RGBQUAD*>(p.table), &rgb[0], &rgb[1], &rgb[2]);
    }
    static bool SameColor(const Picture& p, int x, int y, const Picture& q, int u, int v) {
        unsigned char c[3], d[3];
        Rgb(p, x, y, c);
        Rgb(q, u, v, d);
        return c[0] == d[0] && c[1] == d[1] && c[2] == d[2];
    }

    // A's pixel (x, y) against B's pixel at the same canvas point.
    Match Compare(int x, int y) const {
        const int bx = x + dx, by = y + dy;
        if (bx < 0 || by < 0 || bx >= b.width || by >= b.height) return Match::Outside;
        const bool ta = maskA.Transparent(x, y), tb = maskB.Transparent(bx, by);
        if (ta || tb) return ta == tb ? Match::Equal : Match::Different;
        return SameColor(a, x, y, b, bx, by) ? Match::Equal : Match::Different;
    }
};

bool Embedded(const FramePair& f) {
    // With B's offset = A's + (-dx, -dy): right and bottom edges on the same lines.
    const bool right = -f.dx + f.b.width == f.a.width, bottom = -f.dy + f.b.height == f.a.height;
    return right && bottom && (f.a.width == f.b.width || f.a.height == f.b.height);
}

// Counts consecutive equal lines: line i (from `first`, stepping by `step`) is equal
// when every pixel (x, y) that `at`(i, k) gives for k in [0, n) is. False when a
// comparison fell outside B.
template <class At>
bool CountEqualLines(const FramePair& f, int first, int step, int lines, int n, At at, int& count) {
    for (int i = 0; i < lines; ++i) {
        const int line = first + step * i;
        for (int k = 0; k < n; ++k) {
            int x = 0, y = 0;
            at(line, k, x, y);
            const Match m = f.Compare(x, y);
            if (m == Match::Outside) return false;
            if (m == Match::Different) return true;
        }
        ++count;
    }
    return true;
}

// Where the split result goes: base splits copy B's bytes, extended ones compose colours.
class ByteSink {
public:
    bool Open(const Picture& b, int w, int h) {
        m_image.reset(NewLike(b, w, h));
        if (!m_image.get()) return false;
        m_rows = RowsOf(m_image.get());
        m_w = w;
        m_h = h;
        return true;
    }
    void Opaque(int i, int j, const Picture& b, int r, int c, bool becomesTransparent) {
        (void)becomesTransparent;
        m_rows.Row(i)[j] = b.Row(r)[c];
    }
    bool MarkTransparent(int j, int i) {
        if (!m_mask.get()) {
            m_mask.reset(NewMask(m_w, m_h));
            if (!m_mask.get()) return false;
        }
        SetBit(RowsOf(m_mask.get()).Row(i), j);
        return true;
    }
    bool Finish(BITMAPINFOHEADER** image, BITMAPINFOHEADER** mask) {
        *image = m_image.release();
        *mask = m_mask.release();
        return true;
    }

private:
    BlockGuard m_image, m_mask;
    Rows m_rows;
    int m_w = 0, m_h = 0;
};

class ColorSink {
public:
    bool Open(const Picture&, int w, int h) { return m_frame.Open(w, h); }
    void Opaque(int i, int j, const Picture& b, int r, int c, bool becomesTransparent) {
        if (becomesTransparent) return;
        unsigned char rgb[3];
        FramePair::Rgb(b, c, r, rgb);
        const unsigned char bgr[3] = {rgb[2], rgb[1], rgb[0]};
        m_frame.Put(m_frame.Row(i), j, bgr);
    }
    bool MarkTransparent(int j, int i) { return m_frame.MarkTransparent(j, i); }
    bool Finish(BITMAPINFOHEADER** image, BITMAPINFOHEADER** mask) { return m_frame.Finish(image, mask); }

private:
    ComposedFrame m_frame;
};

struct Counts {
    int left, top, right, bottom;
};

template <class Sink>
int Split(const FramePair& f, const Counts& n, int mode, int* equal, BITMAPINFOHEADER** outImage,
          BITMAPINFOHEADER** outMask, POINT* outOffset, const POINT& offsetB) {
    const int w = f.b.width - n.right - n.left, h = f.b.height - n.bottom - n.top;
    Sink sink;
    if (w <= 0 || h <= 0 || !sink.Open(f.b, w, h)) return 0;
    bool sawEqual = false;
    for (int i = 0; i < h; ++i) {
        const int r = n.top + i, a = r - f.dy;
        const bool rowInA = a >= 0 && a < f.a.height;
        for (int j = 0; j < w; ++j) {
            const int c = j + n.left, d = c - f.dx;
            const bool overA = rowInA && d >= 0 && d < f.a.width && !f.maskA.Transparent(d, a);
            if (f.maskB.Transparent(c, r)) {
                if (overA || !sink.MarkTransparent(j, i)) return 0;  // B would show A through a hole
                continue;
            }
            const bool same = overA && FramePair::SameColor(f.a, d, a, f.b, c, r);
            sawEqual = sawEqual || same;
            sink.Opaque(i, j, f.b, r, c, same && mode == 1);
            if (same && mode == 1 && !sink.MarkTransparent(j, i)) return 0;
        }
    }
    const std::int64_t ox = std::int64_t{offsetB.x} + n.left, oy = std::int64_t{offsetB.y} + n.top;
    if (ox > INT32_MAX || oy > INT32_MAX) return 0;
    BITMAPINFOHEADER *image = nullptr, *mask = nullptr;
    if (!sink.Finish(&image, &mask)) return 0;
    *outImage = image;
    *outMask = mask;
    *outOffset = POINT{static_cast<LONG>(ox), static_cast<LONG>(oy)};
    if (sawEqual && equal) *equal = 1;
    return 1;
}

}  // namespace

void CSpiltEmbededDIB::Reset(const BITMAPINFOHEADER* imageA, const BITMAPINFOHEADER* maskA,
                             const POINT& offsetA, const BITMAPINFOHEADER* imageB,
                             const BITMAPINFOHEADER* maskB, const POINT& offsetB) {
    m_imageA = const_cast<BITMAPINFOHEADER*>(imageA);
    m_maskA = const_cast<BITMAPINFOHEADER*>(maskA);
    m_imageB = const_cast<BITMAPINFOHEADER*>(imageB);
    m_maskB = const_cast<BITMAPINFOHEADER*>(maskB);
    m_offsetA = offsetA;
    m_offsetB = offsetB;
    m_left = m_top = m_right = m_bottom = 0;
    if (!IsCanSpilt()) return;
    CalcBoundaryTopLeftInfo(&m_left, &m_top);
    CalcBoundaryBottomRightInfo(m_left, m_top, &m_right, &m_bottom);
}

int CSpiltEmbededDIB::IsCanSpilt() const {
    FramePair f;
    return f.Open(m_imageA, m_maskA, m_offsetA, m_imageB, m_maskB, m_offsetB) && Embedded(f) ? 1 : 0;
}

int CSpiltEmbededDIB::IsEqual() const {
    if (!m_imageB || m_imageB->biWidth <= 0 || m_imageB->biHeight <= 0) return 0;
    return m_left == m_imageB->biWidth || m_top == m_imageB->biHeight ? 1 : 0;
}

int CSpiltEmbededDIB::CalcBoundaryTopLeftInfo(int* left, int* top) const {
    if (!left || !top) return 0;
    *left = *top = 0;
    FramePair f;
    if (!f.Open(m_imageA, m_maskA, m_offsetA, m_imageB, m_maskB, m_offsetB)) return 0;
    const bool sameOrigin = f.dx == 0 && f.dy == 0;
    const int wa = f.a.width, ha = f.a.height;
    if (sameOrigin && wa == f.b.width) {
        auto rowPixel = [](int line, int k, int& x, int& y) { x = k, y = line; };
        if (!CountEqualLines(f, 0, 1, ha, wa, rowPixel, *top)) return 0;
    }
    if (*top == ha) {
        *left = wa;
        return 1;
    }
    if (sameOrigin && ha == f.b.height) {
        const int t = *top;
        auto columnPixel = [t](int line, int k, int& x, int& y) { x = line, y = t + k; };
        if (!CountEqualLines(f, 0, 1, wa, ha - t, columnPixel, *left)) return 0;
    }
    return *left != 0 || *top != 0 ? 1 : 0;
}

int CSpiltEmbededDIB::CalcBoundaryBottomRightInfo(int left, int top, int* right, int* bottom) {
    if (!right || !bottom) return 0;
    *right = *bottom = 0;
    FramePair f;
    if (!f.Open(m_imageA, m_maskA, m_offsetA, m_imageB, m_maskB, m_offsetB)) return 0;
    const int wa = f.a.width, ha = f.a.height;
    if (left < 0 || top < 0 || left > wa || top > ha) return 0;
    const bool rightEdges = -f.dx + f.b.width == wa;
    if (rightEdges && f.dy == 0 && ha == f.b.height) {
        auto columnPixel = [top](int line, int k, int& x, int& y) { x = line, y = top + k; };
        if (!CountEqualLines(f, wa - 1, -1, wa - left, ha - top, columnPixel, *right)) return 0;
    }
    if (f.dx == 0 && f.dy == 0 && wa == f.b.width) {
        const int r = *right;
        auto rowPixel = [left](int line, int k, int& x, int& y) { x = left + k, y = line; };
        if (!CountEqualLines(f, ha - 1, -1, ha - top, wa - r - left, rowPixel, *bottom)) return 0;
        if (*bottom != 0) return 1;
    }
    return *right != 0 ? 1 : 0;
}

int CSpiltEmbededDIB::SplitOpacity(BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset,
                                   int* equal) {
    return CropEmbededDIB(outImage, outMask, outOffset, 0, equal);
}

int CSpiltEmbededDIB::SplitTransparency(BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask,
                                        POINT* outOffset, int*) {
    return CropEmbededDIB(outImage, outMask, outOffset, 1, nullptr);
}

int CSpiltEmbededDIB::CropEmbededDIB(BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask,
                                     POINT* outOffset, int mode, int* equal) {
    FramePair f;
    if (!outImage || !outMask || !outOffset ||
        !f.Open(m_imageA, m_maskA, m_offsetA, m_imageB, m_maskB, m_offsetB) || f.b.bitCount != 8)
        return 0;
    return Split<ByteSink>(f, Counts{m_left, m_top, m_right, m_bottom}, mode, equal, outImage, outMask,
                           outOffset, m_offsetB);
}

int CSpiltEmbededDIBEx::CropEmbededDIB(BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask,
                                       POINT* outOffset, int mode, int* equal) {
    FramePair f;
    if (!outImage || !outMask || !outOffset ||
        !f.Open(m_imageA, m_maskA, m_offsetA, m_imageB, m_maskB, m_offsetB))
        return 0;
    return Split<ColorSink>(f, Counts{m_left, m_top, m_right, m_bottom}, mode, equal, outImage, outMask,
                            outOffset, m_offsetB);
}

}  // namespace KivImageTransform
