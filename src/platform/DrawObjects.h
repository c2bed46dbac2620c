// Pens and brushes, and the drawing state of device contexts.
#pragma once

#include "KivImageTransform/PlatformDraw.h"
#include "platform/GdiObjects.h"

namespace KivPlatform::draw {

struct Pen : gdi::GdiObject {
    static constexpr gdi::ObjectKind Kind = gdi::ObjectKind::Pen;
    Pen() : GdiObject(Kind) {}
    bool visible = true;
    bool geometric = false;  // false: a one-pixel line
    double width = 1;
    COLORREF color = 0;
    DWORD endCap = PS_ENDCAP_ROUND;
};

struct Brush : gdi::GdiObject {
    static constexpr gdi::ObjectKind Kind = gdi::ObjectKind::Brush;
    Brush() : GdiObject(Kind) {}
    bool visible = true;
    COLORREF color = 0;
};

// The stock pen or brush with that number, or null.
gdi::GdiObject* StockDrawObject(int which);
// What a fresh context holds: the black pen and the white brush.
void SelectDefaults(gdi::DC* dc);
// Selection of pens, brushes and (as the clip) regions.
HGDIOBJ SelectDrawObject(gdi::DC* dc, gdi::GdiObject* obj);

const Pen& CurrentPen(const gdi::DC* dc);
const Brush& CurrentBrush(const gdi::DC* dc);

}  // namespace KivPlatform::draw
