// Region-valued and region-clipped members of CDIB32: the magic wands, the opacity
// of a region, and the line mask drawn by the platform.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "KivImageTransform/BitmapCreator.h"
#include "KivImageTransform/DIB32.h"
#include "common/Memory.h"
#include "common/Flood.h"
#include "common/RegionBatch.h"
#include "common/ToleranceBox.h"
#include "dib32/Placement.h"

namespace KivImageTransform {

using namespace dib32;
using KivCommon::Flood;
using KivCommon::ToleranceBox;
using KivCommon::Visit;

namespace {

// Alpha on the same side of 128 as the seed's, colours within the tolerance.
struct WandRule : ToleranceBox {
    // The seed's top alpha bit picks the side: with seed alpha 200, alphas 128 to 255 pass and 127
    // fails.
    WandRule(const unsigned char* seed, int tolerance)
        : ToleranceBox(seed, tolerance, [high = seed[3] & 0x80](int a) { return (a & 0x80) == high; }) {}
};

// Needs a non-empty layer, since std::clamp is undefined when its upper bound is below the lower;
// Wand checks that first. In a 100 x 80 bitmap the seed (-3, 500) becomes (0, 79).
POINT ClampedSeed(const Layer& l, POINT seed) {
    return POINT{std::clamp<LONG>(seed.x, 0, l.width - 1), std::clamp<LONG>(seed.y, 0, l.height - 1)};
}

const unsigned char* PixelAt(const Layer& l, int x, int y) { return l.Row(y) + 4 * std::int64_t{x}; }

// Runs collect(layer, seed, rule, builder) for the clamped seed and returns the
// region built, or null for a null bitmap or when memory runs out.
template <class CollectFn>
HRGN Wand(BITMAPINFOHEADER* dib, POINT seed, int tolerance, CollectFn collect) {
    // A bitmap that is not 32-bit, or is stored top-down, also gives an empty layer here and so a
    // null region.
    const Layer l = MakeLayer(dib, k32Bits);
    if (l.Empty()) return nullptr;
    const POINT s = ClampedSeed(l, seed);
    const WandRule member(PixelAt(l, s.x, s.y), tolerance);
    RegionBatch region;
    if (!region.Ok()) return nullptr;
    const bool complete = collect(l, s, member, region);
    HRGN r = region.Finish();
    // A walk that stopped early has collected only part of the selection, so its region is deleted
    // rather than returned. A region that is returned belongs to the caller.
    if (!complete && r) {
        DeleteObject(r);
        return nullptr;
    }
    return r;
}

}  // namespace

// Selects only pixels that the flood reaches from the clamped seed through matching neighbours; a
// matching patch elsewhere stays out.
HRGN CDIB32::MagicWandRegion(BITMAPINFOHEADER* dib, POINT seed, int tolerance) {
    return Wand(dib, seed, tolerance,
                [](const Layer& l, POINT s, const WandRule& member, RegionBatch& region) {
                    return Flood(
                        l.width, l.height, s.x, s.y,
                        [&](int x, int y) { return member(PixelAt(l, x, y)) ? Visit::Push : Visit::Reject; },
                        [&](int x0, int x1, int y) { region.AddRun(x0, x1 + 1, y); });
                });
}

// The seed only supplies the colour and alpha to compare with: the whole bitmap is scanned, so
// separate matching patches are all selected.
HRGN CDIB32::MagicWandRegion2(BITMAPINFOHEADER* dib, POINT seed, int tolerance) {
    return Wand(dib, seed, tolerance, [](const Layer& l, POINT, const WandRule& member, RegionBatch& region) {
        for (int y = 0; y < l.height; ++y) {
            const unsigned char* p = l.Row(y);
            for (int x = 0; x < l.width; ++x, p += 4)
                if (member(p)) region.AddPixel(x, y);
        }
        return true;
    });
}

// The region is read in bitmap pixels counted from the top-left corner, as the layer is placed at
// (0, 0). Only the alpha byte changes; colours are not rescaled.
void CDIB32::Fill32DIBOpacityArea(BITMAPINFOHEADER* dib, HRGN rgn, unsigned char alpha) {
    const Layer l = MakeLayer(dib, k32Bits);
    if (l.Empty() || !rgn) return;
    RECT box{};
    GetRgnBox(rgn, &box);
    // The box is clipped to the bitmap: region parts outside it are not written.
    const Area a = Intersect(Placed(l), Area{box.left, box.top, box.right, box.bottom});
    for (int y = a.top; y < a.bottom; ++y) {
        unsigned char* p = l.At(a.left, y);
        // The bounding box can hold pixels outside the region, so each one is tested.
        for (int x = a.left; x < a.right; ++x, p += 4)
            if (PtInRegion(rgn, x, y)) p[3] = alpha;
    }
}

namespace {

// The box that the line can cover, relative to the bounds; empty when nothing of it
// lies inside the bounds (or the clip).
RECT LineBox(const RECT& bounds, POINT s, POINT e, int penWidth, int margin, HRGN clip) {
    // Pen width 5 and margin 0 give 3 + 2 = 5, so a line from (10, 10) to (20, 10) gets the box
    // (5, 5) to (25, 15). With margin 10 the growth is 3 + 5 = 8.
    const int grow = (penWidth + 1) / 2 + std::max((margin + 1) / 2, 2);
    RECT box{std::min(s.x, e.x) - grow, std::min(s.y, e.y) - grow, std::max(s.x, e.x) + grow,
             std::max(s.y, e.y) + grow};
    if (clip) {
        RECT rb{};
        GetRgnBox(clip, &rb);
        // The clip shares the coordinates of the bounds, while s, e and box are relative to the
        // bounds' corner.
        OffsetRect(&rb, -bounds.left, -bounds.top);
        IntersectRect(&box, &box, &rb);
    }
    const RECT all{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    IntersectRect(&box, &box, &all);
    return box;
}

// Draws the pen into a monochrome bitmap of the box and reads it back as 0 / 255.
bool DrawLine(const RECT& bounds, const RECT& box, POINT s, POINT e, int penWidth, int roundCap, HRGN clip,
              BITMAPINFOHEADER* out) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = dc ? CreateBitmap(w, h, 1, 1, nullptr) : nullptr;
    const LOGBRUSH white{BS_SOLID, RGB(255, 255, 255), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | (roundCap ? PS_ENDCAP_ROUND : PS_ENDCAP_SQUARE),
                            static_cast<DWORD>(std::max(penWidth, 1)), &white, 0, nullptr);
    HRGN local = nullptr;
    bool ok = dc && bitmap && pen;
    if (ok) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        const RECT all{0, 0, w, h};
        // A bitmap created without initial bits has undefined content, so it must be blackened
        // before the white line is drawn.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (clip) {
            // CombineRgn needs an existing destination region. The copy is what gets shifted into
            // box coordinates, so the caller's clip keeps its position.
            local = CreateRectRgn(0, 0, 0, 0);
            ok = local && CombineRgn(local, clip, clip, RGN_OR) != ERROR;
            if (ok) {
                OffsetRgn(local, -bounds.left - box.left, -bounds.top - box.top);
                SelectClipRgn(dc, local);
            }
        }
        HGDIOBJ oldPen = SelectObject(dc, pen);
        if (ok) {
            MoveToEx(dc, s.x - box.left, s.y - box.top, nullptr);
            LineTo(dc, e.x - box.left, e.y - box.top);
        }
        // GDI objects must be out of the device context before they are deleted, and GetDIBits
        // requires that the bitmap is not selected.
        SelectObject(dc, oldPen);
        SelectClipRgn(dc, nullptr);
        SelectObject(dc, oldBitmap);
        if (ok) {
            // Read back at 32 bits: any lit pixel is covered.
            struct {
                BITMAPINFOHEADER h;
                RGBQUAD unused[3];
            } info{};
            // The positive height asks for bottom-up rows, and 32-bit rows need no padding, so a
            // row takes exactly 4 * w bytes.
            info.h = BITMAPINFOHEADER{40, w, h, 1, 32, 0, 0, 0, 0, 0, 0};
            const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
            auto* px = static_cast<unsigned char*>(KivCommon::TryAllocate(4 * n));
            ok = px && GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), px,
                                 reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == h;
            const Layer d = MakeLayer(out, k8Bits);
            for (int y = 0; ok && y < h; ++y) {
                // Row y from the top is row h - 1 - y in memory: with h = 3, the top row is the
                // last one read back.
                const unsigned char* src = px + 4 * static_cast<std::size_t>(w) * (h - 1 - y);
                unsigned char* dst = d.Row(y);
                for (int x = 0; x < w; ++x) dst[x] = (src[4 * x] | src[4 * x + 1] | src[4 * x + 2]) ? 255 : 0;
            }
            KivCommon::Release(px);
        }
    }
    if (local) DeleteObject(local);
    if (pen) DeleteObject(pen);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return ok;
}

}  // namespace

// Returns an 8-bit mask cropped to the line's box, owned by the caller, or null when nothing is
// visible or a step fails.
BITMAPINFOHEADER* CDIB32::GenerateLine(const RECT& bounds, POINT start, POINT end, int penWidth, int margin,
                                       int roundCap, HRGN clip, POINT* outOrigin) {
    const POINT s{start.x - bounds.left, start.y - bounds.top}, e{end.x - bounds.left, end.y - bounds.top};
    const RECT box = LineBox(bounds, s, e, penWidth, margin, clip);
    if (IsRectEmpty(&box)) return nullptr;
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(box.right - box.left, box.bottom - box.top, 8, 0);
    if (!out) return nullptr;
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<unsigned char*>(out) + 40);
    // A grey ramp makes each index its own brightness, so mask values 0 and 255 show as black and
    // white.
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    if (!DrawLine(bounds, box, s, e, penWidth, roundCap, clip, out)) {
        ReleaseBitmapBlock(out);
        return nullptr;
    }
    // The origin is relative to the bounds' corner, not to the plane in which start and end were
    // given. It is written only on success.
    if (outOrigin) *outOrigin = POINT{box.left, box.top};
    return out;
}

}  // namespace KivImageTransform
