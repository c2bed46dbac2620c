// Strokes of the host's drawing tools rasterised on the platform's drawing surfaces
// and read back as 1-bit masks (lines) or 4-bit pictures (filled shapes).
#include <climits>

#include "KivImageTransform/BitmapConverter.h"
#include "KivImageTransform/FrameStrokes.h"
#include "frames/FrameLayout.h"

namespace KivImageTransform {

using namespace frames;

namespace {

// Drawing surfaces and stroke coordinates are kept to sizes the platform handles:
// at most 8192 x 8192 pixels, coordinates within +-2^28 so that moving them by the
// surface origin cannot overflow.
constexpr std::int64_t kMaxSurfacePixels = std::int64_t{8192} * 8192;
constexpr std::int64_t kMaxCoordinate = std::int64_t{1} << 28;
// No stroke on such a surface needs a wider pen.
constexpr int kMaxPenWidth = 16384;

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0);

struct Box {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

bool CoordinateOk(std::int64_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }
bool PointOk(const POINT& p) { return CoordinateOk(p.x) && CoordinateOk(p.y); }

// The points' bounding box; false when a point lies too far out.
bool PointsBox(const POINT* points, int count, Box& box) {
    box = Box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 0; i < count; ++i) {
        if (!PointOk(points[i])) return false;
        box = Box{std::min<std::int64_t>(box.left, points[i].x), std::min<std::int64_t>(box.top, points[i].y),
                  std::max<std::int64_t>(box.right, points[i].x),
                  std::max<std::int64_t>(box.bottom, points[i].y)};
    }
    return true;
}

// The box grown by the margin of a pen: width / 2 + 10.
Box Grown(const Box& b, int penWidth) {
    const std::int64_t m = penWidth / 2 + 10;
    return Box{b.left - m, b.top - m, b.right + m, b.bottom + m};
}

// The box as a working rectangle: not empty, within the coordinate range, at most
// kMaxSurfacePixels.
bool Workable(const Box& b, RECT& out) {
    const std::int64_t w = b.right - b.left, h = b.bottom - b.top;
    if (w <= 0 || h <= 0 || w * h > kMaxSurfacePixels) return false;
    if (!CoordinateOk(b.left) || !CoordinateOk(b.top) || !CoordinateOk(b.right) || !CoordinateOk(b.bottom))
        return false;
    out = RECT{static_cast<LONG>(b.left), static_cast<LONG>(b.top), static_cast<LONG>(b.right),
               static_cast<LONG>(b.bottom)};
    return true;
}

// A memory drawing context with a bitmap of the working rectangle's size, filled
// white, whose logical coordinates are picture coordinates (the rectangle's top-left
// corner at the surface's origin). Pens and brushes selected through it are deleted
// with it.
class StrokeSurface {
public:
    // Two colours, or the screen's depth.
    StrokeSurface(const RECT& work, bool screenDepth)
        : m_width(work.right - work.left), m_height(work.bottom - work.top) {
        HDC screen = screenDepth ? GetDC(nullptr) : nullptr;
        if (screenDepth && !screen) return;
        m_dc = CreateCompatibleDC(screen);
        // A fresh memory context makes two-colour bitmaps, the screen its own depth.
        m_bitmap = m_dc ? CreateCompatibleBitmap(screenDepth ? screen : m_dc, m_width, m_height) : nullptr;
        if (screen) ReleaseDC(nullptr, screen);
        if (!m_bitmap) return;
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        HBRUSH white = CreateSolidBrush(kWhite);
        const RECT all{0, 0, m_width, m_height};
        m_ok = white && FillRect(m_dc, &all, white);
        if (white) DeleteObject(white);
    }
    StrokeSurface(const StrokeSurface&) = delete;
    StrokeSurface& operator=(const StrokeSurface&) = delete;
    ~StrokeSurface() {
        Deselect();
        for (HGDIOBJ o : {m_pen, m_brush})
            if (o) DeleteObject(o);
        if (m_bitmap) DeleteObject(m_bitmap);
        if (m_dc) DeleteDC(m_dc);
    }

    bool Ok() const { return m_ok; }
    HDC Dc() const { return m_dc; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Draws a packed bitmap of the surface's size at its top-left corner.
    bool DrawPicture(const BITMAPINFOHEADER* picture) {
        const Rows rows = RowsOf(const_cast<BITMAPINFOHEADER*>(picture));
        return SetDIBitsToDevice(m_dc, 0, 0, static_cast<DWORD>(m_width), static_cast<DWORD>(m_height), 0, 0,
                                 0, static_cast<UINT>(m_height), rows.bits,
                                 reinterpret_cast<const BITMAPINFO*>(picture), DIB_RGB_COLORS) != 0;
    }
    // From here on, picture coordinates relative to the working rectangle.
    void UsePictureCoordinates(const RECT& work) { SetViewportOrgEx(m_dc, -work.left, -work.top, nullptr); }
    // Selects a pen (owned: deleted with the surface) or null for the stock null pen.
    bool UsePen(HPEN pen, bool none) {
        m_pen = pen;
        if (!none && !pen) return false;
        m_oldPen = SelectObject(m_dc, none ? GetStockObject(NULL_PEN) : pen);
        return true;
    }
    bool UseBrush(HBRUSH brush, bool none) {
        m_brush = brush;
        if (!none && !brush) return false;
        m_oldBrush = SelectObject(m_dc, none ? GetStockObject(NULL_BRUSH) : brush);
        return true;
    }

    // Reads the surface into a packed bitmap of its size (whose header gives the
    // format); false when the read fails.
    bool ReadInto(BITMAPINFOHEADER* out) {
        Deselect();
        const Rows rows = RowsOf(out);
        return GetDIBits(m_dc, m_bitmap, 0, static_cast<UINT>(m_height), rows.bits,
                         reinterpret_cast<BITMAPINFO*>(out), DIB_RGB_COLORS) == m_height;
    }

private:
    void Deselect() {
        if (m_oldPen) SelectObject(m_dc, m_oldPen);
        if (m_oldBrush) SelectObject(m_dc, m_oldBrush);
        if (m_oldBitmap) SelectObject(m_dc, m_oldBitmap);
        m_oldPen = m_oldBrush = m_oldBitmap = nullptr;
    }

    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_pen = nullptr, m_brush = nullptr;
    HGDIOBJ m_oldBitmap = nullptr, m_oldPen = nullptr, m_oldBrush = nullptr;
    bool m_ok = false;
};

// A geometric solid pen with round joins and round or square ends.
HPEN LinePen(COLORREF color, int width, int roundEnds) {
    const LOGBRUSH brush{BS_SOLID, color, 0};
    const DWORD ends = roundEnds ? PS_ENDCAP_ROUND : PS_ENDCAP_SQUARE;
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_ROUND | ends, static_cast<DWORD>(width), &brush, 0,
                        nullptr);
}

// The surface read back into a new 1-bit mask (entry 0 black, entry 1 white).
BITMAPINFOHEADER* ReadMask(StrokeSurface& s) {
    BlockGuard mask(NewMask(s.Width(), s.Height()));
    if (!mask.get() || !s.ReadInto(mask.get())) return nullptr;
    return mask.release();
}

// The surface read back as a 4-bit picture with the table black, red, white.
BITMAPINFOHEADER* ReadShape(StrokeSurface& s) {
    BlockGuard wide(CBitmapCreator::CreateDibImage(s.Width(), s.Height(), 24, 0));
    if (!wide.get() || !s.ReadInto(wide.get())) return nullptr;
    ColorIndexMap map;
    map.SetAt(0x000000, 0);
    map.SetAt(0xFF0000, 1);  // red, as a table entry read little-endian
    map.SetAt(0xFFFFFF, 2);
    if (map.GetCount() != 3) return nullptr;
    return Convert24BitsDIBToLowerBitsDIB(wide.get(), map);
}

// The drawn (index 0 or 1) pixels of a shape picture as the opaque pixels of a mask,
// measured as CaclOpaqueBoundary measures masks.
bool DrawnMargins(BITMAPINFOHEADER* shape, int margins[4]) {
    Picture p;
    if (!OpenPicture(shape, p, Depths({4}))) return false;
    BlockGuard mask(NewMask(p.width, p.height));
    if (!mask.get()) return false;
    const Rows rows = RowsOf(mask.get());
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (PixelValue(p.Row(y), x, 4) == 2) SetBit(rows.Row(y), x);
    CaclOpaqueBoundary(mask.get(), &margins[0], &margins[1], &margins[2], &margins[3]);
    return true;
}

// Cuts a shape picture to its drawn pixels, moving the origin by the cut margins;
// null when nothing was drawn.
BITMAPINFOHEADER* CutToDrawn(BITMAPINFOHEADER* shape, POINT& origin) {
    BlockGuard whole(shape);
    int m[4] = {};
    if (!whole.get() || !DrawnMargins(whole.get(), m)) return nullptr;
    if (m[0] == 0 && m[1] == 0 && m[2] == 0 && m[3] == 0) return whole.release();
    const int w = shape->biWidth, h = shape->biHeight;
    if (w - m[2] < 1 || h - m[3] < 1) return nullptr;
    HRGN drawn = CreateRectRgn(m[0], m[1], w - m[2], h - m[3]);
    if (!drawn) return nullptr;
    BITMAPINFOHEADER *cut = nullptr, *cutMask = nullptr;
    const int done = CropFrame(whole.get(), nullptr, drawn, &cut, &cutMask);
    DeleteObject(drawn);
    ReleaseBitmapBlock(cutMask);  // a rectangle inside an unmasked picture leaves none
    if (!done) return nullptr;
    origin.x += m[0];
    origin.y += m[1];
    return cut;
}

// Draws a filled shape in the working rectangle with a solid black pen of the width
// (none below 1) and a red brush when filled, and returns it cut to its drawn pixels.
// draw(dc) returns false when the drawing failed.
template <class DrawFn>
BITMAPINFOHEADER* PaintShape(const RECT& work, int penWidth, int filled, POINT* outOrigin, DrawFn draw) {
    StrokeSurface s(work, true);
    if (!s.Ok()) return nullptr;
    s.UsePictureCoordinates(work);
    const bool noPen = penWidth < 1, noBrush = !filled;
    if (!s.UsePen(noPen ? nullptr : CreatePen(PS_SOLID, penWidth, kBlack), noPen) ||
        !s.UseBrush(noBrush ? nullptr : CreateSolidBrush(kRed), noBrush))
        return nullptr;
    SetPolyFillMode(s.Dc(), ALTERNATE);
    if (!draw(s.Dc())) return nullptr;
    POINT origin{work.left, work.top};
    BITMAPINFOHEADER* cut = CutToDrawn(ReadShape(s), origin);
    if (cut && outOrigin) *outOrigin = origin;
    return cut;
}

}  // namespace

BITMAPINFOHEADER* PaintLineOnPic(BITMAPINFOHEADER* picture, const RECT& area, const POINT& from,
                                 const POINT& to, int penWidth, int roundEnds) {
    RECT work{};
    if (penWidth < 1 || penWidth > kMaxPenWidth || !PointOk(from) || !PointOk(to) ||
        !Workable(Box{area.left, area.top, area.right, area.bottom}, work))
        return nullptr;
    const int w = work.right - work.left, h = work.bottom - work.top;
    Picture p;
    if (picture && (!OpenPicture(picture, p, Depths({1})) || p.width != w || p.height != h)) return nullptr;
    StrokeSurface s(work, false);
    if (!s.Ok()) return nullptr;
    // Without a picture the surface starts black: every pixel opaque.
    const RECT all{0, 0, w, h};
    if (!FillRect(s.Dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)))) return nullptr;
    if (picture && !s.DrawPicture(picture)) return nullptr;
    s.UsePictureCoordinates(work);
    if (!s.UsePen(LinePen(kWhite, penWidth, roundEnds), false)) return nullptr;
    if (!MoveToEx(s.Dc(), from.x, from.y, nullptr) || !LineTo(s.Dc(), to.x, to.y)) return nullptr;
    return ReadMask(s);
}

BITMAPINFOHEADER* PaintLineOnPic2(const RECT& clip, POINT* points, int count, int penWidth, int roundEnds,
                                  POINT* outOrigin) {
    Box box;
    if (!points || count < 1 || penWidth < 1 || penWidth > kMaxPenWidth || !PointsBox(points, count, box))
        return nullptr;
    box = Grown(box, penWidth);
    box = Box{std::max<std::int64_t>(box.left, clip.left), std::max<std::int64_t>(box.top, clip.top),
              std::min<std::int64_t>(box.right, clip.right), std::min<std::int64_t>(box.bottom, clip.bottom)};
    RECT work{};
    if (!Workable(box, work)) return nullptr;
    StrokeSurface s(work, false);
    if (!s.Ok()) return nullptr;
    s.UsePictureCoordinates(work);
    if (!s.UsePen(LinePen(kBlack, penWidth, roundEnds), false)) return nullptr;
    if (!MoveToEx(s.Dc(), points[0].x, points[0].y, nullptr)) return nullptr;
    for (int i = 1; i < count; ++i)
        if (!LineTo(s.Dc(), points[i].x, points[i].y)) return nullptr;
    BITMAPINFOHEADER* mask = ReadMask(s);
    if (mask && outOrigin) *outOrigin = POINT{work.left, work.top};
    return mask;
}

BITMAPINFOHEADER* PaintPolygonOnPic(POINT* points, int count, int penWidth, int filled, POINT* outOrigin) {
    Box box;
    RECT work{};
    if (!points || count < 1 || penWidth < 0 || penWidth > kMaxPenWidth || !PointsBox(points, count, box) ||
        !Workable(Grown(box, penWidth), work))
        return nullptr;
    return PaintShape(work, penWidth, filled, outOrigin, [&](HDC dc) {
        // A polygon of one point is nothing to draw.
        return count < 2 || Polygon(dc, points, count);
    });
}

BITMAPINFOHEADER* PaintShapeOnPic(const RECT& shape, int penWidth, int ellipse, int filled,
                                  const POINT& corner, POINT* outOrigin) {
    const Box box{std::min(shape.left, shape.right), std::min(shape.top, shape.bottom),
                  std::max(shape.left, shape.right), std::max(shape.top, shape.bottom)};
    RECT work{};
    if (penWidth < 0 || penWidth > kMaxPenWidth || !CoordinateOk(box.left) || !CoordinateOk(box.top) ||
        !CoordinateOk(box.right) || !CoordinateOk(box.bottom) || !PointOk(corner) ||
        !Workable(Grown(box, penWidth), work))
        return nullptr;
    return PaintShape(work, penWidth, filled, outOrigin, [&](HDC dc) {
        return ellipse ? Ellipse(dc, shape.left, shape.top, shape.right, shape.bottom)
                       : RoundRect(dc, shape.left, shape.top, shape.right, shape.bottom, corner.x, corner.y);
    });
}

}  // namespace KivImageTransform
