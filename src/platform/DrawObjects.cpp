// Pens, brushes, their stock objects and the context state that drawing uses.
#include "platform/DrawObjects.h"

#include "KivImageTransform/PlatformRegion.h"
#include "common/NoThrow.h"
#include "platform/RegionObject.h"

namespace KivPlatform::draw {

namespace {

// Creates pens and brushes, keeps one shared set of stock ones, and changes the drawing state of a
// device context. CreatePen, ExtCreatePen and CreateSolidBrush hand out handles to new objects;
// SelectDrawObject sorts an object by kind into the context's pen, brush or clip. Drawing code
// then reads the selection through CurrentPen and CurrentBrush, which give a default object when
// nothing is selected. The setters for viewport origin, clip and fill mode look the context up
// first and leave it alone when the handle or the argument is refused.
template <class T>
T* MakeStock(bool visible, COLORREF color) {
    T* obj = gdi::Create<T>();
    if (!obj) return nullptr;
    obj->stock = true;
    obj->visible = visible;
    obj->color = color;
    return obj;
}

}  // namespace

gdi::GdiObject* StockDrawObject(int which) {
    // The statics are set up on the first call, all six together, and shared by every context
    // afterwards.
    static Brush* const white = MakeStock<Brush>(true, RGB(255, 255, 255));
    static Brush* const black = MakeStock<Brush>(true, RGB(0, 0, 0));
    static Brush* const none = MakeStock<Brush>(false, 0);
    static Pen* const whitePen = MakeStock<Pen>(true, RGB(255, 255, 255));
    static Pen* const blackPen = MakeStock<Pen>(true, RGB(0, 0, 0));
    static Pen* const nullPen = MakeStock<Pen>(false, 0);
    switch (which) {
        case WHITE_BRUSH:
            return white;
        case BLACK_BRUSH:
            return black;
        case NULL_BRUSH:
            return none;
        case WHITE_PEN:
            return whitePen;
        case BLACK_PEN:
            return blackPen;
        case NULL_PEN:
            return nullPen;
        default:
            return nullptr;
    }
}

void SelectDefaults(gdi::DC* dc) {
    gdi::Reselect(dc->pen, StockDrawObject(BLACK_PEN));
    gdi::Reselect(dc->brush, StockDrawObject(WHITE_BRUSH));
}

// obj must not be null. Pens and brushes give back what Reselect returns, while a region is copied
// into the clip, so the context does not hold on to the region object.
HGDIOBJ SelectDrawObject(gdi::DC* dc, gdi::GdiObject* obj) {
    switch (obj->kind) {
        case gdi::ObjectKind::Pen:
            return gdi::Reselect(dc->pen, obj);
        case gdi::ObjectKind::Brush:
            return gdi::Reselect(dc->brush, obj);
        case gdi::ObjectKind::Region: {
            // As for the platform, the result is the clip's complexity.
            const int kind = SelectClipRgn(gdi::ToHandle<HDC>(dc), gdi::ToHandle<HRGN>(obj));
            return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(kind));
        }
        default:
            return nullptr;
    }
}

const Pen& CurrentPen(const gdi::DC* dc) {
    // The default members make this a visible, one-pixel black pen.
    static const Pen fallback;
    return dc->pen ? *static_cast<const Pen*>(dc->pen) : fallback;
}

const Brush& CurrentBrush(const gdi::DC* dc) {
    static const Brush fallback;
    return dc->brush ? *static_cast<const Brush*>(dc->brush) : fallback;
}

}  // namespace KivPlatform::draw

namespace KivPlatform {

using draw::Brush;
using draw::Pen;

HPEN CreatePen(int style, int width, COLORREF color) noexcept {
    if (style != PS_SOLID && style != PS_NULL) return nullptr;
    Pen* pen = gdi::Create<Pen>();
    if (!pen) return nullptr;
    pen->visible = style != PS_NULL;
    // Widths up to 1, negative ones included, become the one-pixel pen that steps from pixel to
    // pixel; 2 and more are stroked by area.
    pen->geometric = width > 1;
    pen->width = width > 1 ? width : 1;
    pen->color = color;
    return gdi::ToHandle<HPEN>(pen);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles) noexcept {
    const DWORD kind = style & PS_STYLE_MASK, type = style & PS_TYPE_MASK, cap = style & PS_ENDCAP_MASK;
    if (!brush || styleCount != 0 || styles || (kind != PS_SOLID && kind != PS_NULL) ||
        (type != PS_GEOMETRIC && type != PS_COSMETIC) || cap > PS_ENDCAP_FLAT ||
        (type == PS_COSMETIC && width != 1) || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) {
        return nullptr;
    }
    Pen* pen = gdi::Create<Pen>();
    if (!pen) return nullptr;
    // A null brush hides the pen just as PS_NULL does.
    pen->visible = kind != PS_NULL && brush->lbStyle == BS_SOLID;
    // Unlike in CreatePen, a geometric pen of width 1 stays geometric and is stroked by area with
    // its end caps.
    pen->geometric = type == PS_GEOMETRIC;
    pen->width = width > 0 ? width : 1;
    pen->color = brush->lbColor;
    pen->endCap = cap;
    return gdi::ToHandle<HPEN>(pen);
}

HBRUSH CreateSolidBrush(COLORREF color) noexcept {
    Brush* brush = gdi::Create<Brush>();
    if (!brush) return nullptr;
    brush->color = color;
    return gdi::ToHandle<HBRUSH>(brush);
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) noexcept {
    gdi::DC* d = gdi::Lookup<gdi::DC>(dc);
    if (!d) return FALSE;
    if (previous) *previous = d->viewportOrg;
    d->viewportOrg = POINT{x, y};
    return TRUE;
}

int SelectClipRgn(HDC dc, HRGN rgn) noexcept {
    gdi::DC* d = gdi::Lookup<gdi::DC>(dc);
    if (!d) return ERROR;
    if (!rgn) {
        d->clipped = false;
        d->clip.Clear();
        return SIMPLEREGION;
    }
    detail::RegionUnion* r = detail::RegionFromHandle(rgn);
    if (!r) return ERROR;
    // Copied aside first: the context keeps its clip when memory runs out.
    return KivCommon::NoThrow(ERROR, [&] {
        detail::RegionData copy = r->Get();
        d->clip = std::move(copy);
        // Set even for an empty region, which is a different state from having no clip at all.
        d->clipped = true;
        return detail::ComplexityOf(d->clip);
    });
}

int SetPolyFillMode(HDC dc, int mode) noexcept {
    gdi::DC* d = gdi::Lookup<gdi::DC>(dc);
    // 0 signals failure, as both valid modes are non-zero.
    if (!d || (mode != ALTERNATE && mode != WINDING)) return 0;
    const int previous = d->polyFillMode;
    d->polyFillMode = mode;
    return previous;
}

}  // namespace KivPlatform
