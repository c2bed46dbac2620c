// Cutting a frame down to the part that differs from the frame before it.
#include "KivImageTransform/SpiltEmbededDIB.h"

#include "frames/PaletteReduction.h"

namespace KivImageTransform {

using namespace frames;

namespace {

// Frames A and B; B's column and row are A's plus (dx, dy).
struct FramePair {
    Picture a, b;
    MaskRows maskA, maskB;
    int dx = 0, dy = 0;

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
};

bool Embedded(const FramePair& f) {
    // With B's offset = A's - (dx, dy): right and bottom edges on the same lines.
    const bool right = -f.dx + f.b.width == f.a.width, bottom = -f.dy + f.b.height == f.a.height;
    return right && bottom && (f.a.width == f.b.width || f.a.height == f.b.height);
}

// The rows of both frames at one canvas line, decoded to blue, green, red. Two pixels
// are equal when both are transparent, or both opaque with the same colour.
class PairRows {
public:
    bool Open(const FramePair& f) {
        m_f = &f;
        return m_rgbA.Open(f.a) && m_rgbB.Open(f.b);
    }
    // Loads A's row y and B's row at that line; false when B has no row there.
    bool LoadA(int y) {
        if (y + m_f->dy < 0 || y + m_f->dy >= m_f->b.height) return false;
        LoadB(y + m_f->dy);
        return true;
    }
    // Loads B's row r and, when A has one there, A's row at that line.
    void LoadB(int r) {
        m_rb = r;
        m_ra = r - m_f->dy;
        m_lineB = m_rgbB.Read(r);
        m_lineA = m_ra >= 0 && m_ra < m_f->a.height ? m_rgbA.Read(m_ra) : nullptr;
    }
    // A's column x against B's column x + dx, both inside their frames.
    bool Equal(int x) const {
        const int c = x + m_f->dx;
        const bool ta = m_f->maskA.Transparent(x, m_ra), tb = m_f->maskB.Transparent(c, m_rb);
        if (ta || tb) return ta == tb;
        return SameColor(x, c);
    }
    // Every pixel of A's columns [x0, x1) equal.
    bool RowEqual(int x0, int x1) const {
        if (!m_f->maskA.Present() && !m_f->maskB.Present())
            return std::memcmp(m_lineA + 3 * std::size_t(x0), m_lineB + 3 * std::size_t(x0 + m_f->dx),
                               3 * static_cast<std::size_t>(x1 - x0)) == 0;
        for (int x = x0; x < x1; ++x)
            if (!Equal(x)) return false;
        return true;
    }
    // The number of equal pixels from A's column x0 stepping by `step`, at most `limit`.
    int Run(int x0, int step, int limit) const {
        int k = 0;
        while (k < limit && Equal(x0 + step * k)) ++k;
        return k;
    }
    // Whether A has an opaque pixel under B's column c of the loaded row.
    bool OpaqueA(int c) const {
        const int d = c - m_f->dx;
        return m_lineA && d >= 0 && d < m_f->a.width && !m_f->maskA.Transparent(d, m_ra);
    }
    bool TransparentB(int c) const { return m_f->maskB.Transparent(c, m_rb); }
    bool SameColor(int d, int c) const { return std::memcmp(m_lineA + 3 * std::size_t(d), BgrB(c), 3) == 0; }
    const unsigned char* BgrB(int c) const { return m_lineB + 3 * static_cast<std::size_t>(c); }

private:
    const FramePair* m_f = nullptr;
    RgbRows m_rgbA, m_rgbB;
    const unsigned char* m_lineA = nullptr;
    const unsigned char* m_lineB = nullptr;
    int m_ra = 0, m_rb = 0;
};

// Counts consecutive equal rows from A's row y0 stepping by `step` (at most n), each
// compared over A's columns [x0, x1). False when a row falls outside B.
bool CountEqualRows(PairRows& rows, int y0, int step, int n, int x0, int x1, int& count) {
    for (int i = 0; i < n; ++i) {
        if (!rows.LoadA(y0 + step * i)) return false;
        if (!rows.RowEqual(x0, x1)) return true;
        ++count;
    }
    return true;
}

// Counts consecutive equal columns from A's column x0 stepping by `step` (at most n),
// each compared over A's rows [y0, y1), row by row. False when the count reached a
// column outside B (every column before it being equal) or a row falls outside B.
bool CountEqualColumns(const FramePair& f, PairRows& rows, int x0, int step, int n, int y0, int y1,
                       int& count) {
    int inside = 0;  // columns of the walk that B has
    while (inside < n && x0 + step * inside + f.dx >= 0 && x0 + step * inside + f.dx < f.b.width) ++inside;
    int run = inside;
    for (int y = y0; y < y1 && run > 0; ++y) {
        if (!rows.LoadA(y)) return false;
        run = rows.Run(x0, step, run);
    }
    count += y0 < y1 ? run : n;
    return y0 >= y1 || run < inside || inside == n;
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
    void Opaque(int i, int j, const Picture& b, int r, int c, const unsigned char*, bool) {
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
    void Opaque(int i, int j, const Picture&, int, int, const unsigned char* bgr, bool becomesTransparent) {
        if (!becomesTransparent) m_frame.Put(m_frame.Row(i), j, bgr);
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
    const std::int64_t ox = std::int64_t{offsetB.x} + n.left, oy = std::int64_t{offsetB.y} + n.top;
    if (n.left < 0 || n.top < 0 || ox > INT32_MAX || oy > INT32_MAX) return 0;
    PairRows rows;
    Sink sink;
    if (w <= 0 || h <= 0 || !rows.Open(f) || !sink.Open(f.b, w, h)) return 0;
    bool sawEqual = false;
    for (int i = 0; i < h; ++i) {
        const int r = n.top + i;
        rows.LoadB(r);
        for (int j = 0; j < w; ++j) {
            const int c = j + n.left;
            const bool overA = rows.OpaqueA(c);
            if (rows.TransparentB(c)) {
                if (overA || !sink.MarkTransparent(j, i)) return 0;  // B would show A through a hole
                continue;
            }
            const bool same = overA && rows.SameColor(c - f.dx, c);
            sawEqual = sawEqual || same;
            sink.Opaque(i, j, f.b, r, c, rows.BgrB(c), same && mode == 1);
            if (same && mode == 1 && !sink.MarkTransparent(j, i)) return 0;
        }
    }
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
    PairRows rows;
    if (!f.Open(m_imageA, m_maskA, m_offsetA, m_imageB, m_maskB, m_offsetB) || !rows.Open(f)) return 0;
    const bool sameOrigin = f.dx == 0 && f.dy == 0;
    const int wa = f.a.width, ha = f.a.height;
    if (sameOrigin && wa == f.b.width && !CountEqualRows(rows, 0, 1, ha, 0, wa, *top)) return 0;
    if (*top == ha) {
        *left = wa;
        return 1;
    }
    if (sameOrigin && ha == f.b.height && !CountEqualColumns(f, rows, 0, 1, wa, *top, ha, *left)) return 0;
    return *left != 0 || *top != 0 ? 1 : 0;
}

int CSpiltEmbededDIB::CalcBoundaryBottomRightInfo(int left, int top, int* right, int* bottom) {
    if (!right || !bottom) return 0;
    *right = *bottom = 0;
    FramePair f;
    PairRows rows;
    if (!f.Open(m_imageA, m_maskA, m_offsetA, m_imageB, m_maskB, m_offsetB) || !rows.Open(f)) return 0;
    const int wa = f.a.width, ha = f.a.height;
    if (left < 0 || top < 0 || left > wa || top > ha) return 0;
    const bool rightEdges = -f.dx + f.b.width == wa;
    if (rightEdges && f.dy == 0 && ha == f.b.height &&
        !CountEqualColumns(f, rows, wa - 1, -1, wa - left, top, ha, *right))
        return 0;
    if (f.dx == 0 && f.dy == 0 && wa == f.b.width) {
        if (!CountEqualRows(rows, ha - 1, -1, ha - top, left, wa - *right, *bottom)) return 0;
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
