// Unions of placed 32-bit layers: the result covers the smallest rectangle holding
// every placed input, starts all zero, and the inputs are painted into it with the
// block operations at their origins relative to the union's corner.
#include <cstring>

#include "KivImageTransform/BitmapCreator.h"
#include "KivImageTransform/DIB32.h"
#include "dib32/Placement.h"

namespace KivImageTransform {

using namespace dib32;

namespace {

Area RectArea(const RECT& rc) { return Area{rc.left, rc.top, rc.right, rc.bottom}; }

// Union of the non-empty areas.
Area Cover(const Area& a, const Area& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return Union(a, b);
}

// Creates the union bitmap and reports its corner and the block, also on failure.
BITMAPINFOHEADER* NewUnion(const Area& u, BITMAPINFOHEADER** out, POINT* outOrg) {
    if (outOrg) *outOrg = POINT{u.left, u.top};
    BITMAPINFOHEADER* dib =
        u.Empty() ? nullptr : CBitmapCreator::CreateDibImage(u.Width(), u.bottom - u.top, 32, 0);
    if (out) *out = dib;
    return dib;
}

// Creates the union and paints the inputs into it at `uo`, the union's corner.
template <class PaintFn>
int MakeUnion(const Area& u, BITMAPINFOHEADER** out, POINT* outOrg, PaintFn paint) {
    BITMAPINFOHEADER* dib = NewUnion(u, out, outOrg);
    if (!dib) return 0;
    POINT uo{u.left, u.top};
    paint(dib, uo);
    return 1;
}

Area LayerArea(BITMAPINFOHEADER* dib, const POINT& org) { return Placed(MakeLayer(dib, k32Bits, org)); }

// Fills the part of the layer inside the area (plane coordinates) with one pixel.
void FillArea(const Layer& l, const Area& a, const unsigned char px[4]) {
    const Area c = Intersect(Placed(l), a);
    if (c.Empty()) return;
    for (int y = c.top; y < c.bottom; ++y) {
        unsigned char* p = l.At(c.left, y);
        for (int x = c.left; x < c.right; ++x, p += 4) std::memcpy(p, px, 4);
    }
}

// Copies the source pixels whose alpha is not 0; with `opaque` only blue, green and
// red, with alpha 255.
void CopyCovered(BITMAPINFOHEADER* dst, const POINT& dOrg, BITMAPINFOHEADER* src, const POINT& sOrg,
                 bool opaque) {
    ForEachRow(MakeLayer(dst, k32Bits, dOrg), MakeLayer(src, k32Bits, sOrg),
               [opaque](unsigned char* d, unsigned char* s, int n) {
                   for (int i = 0; i < n; ++i, d += 4, s += 4) {
                       if (s[3] == 0) continue;
                       std::memcpy(d, s, 4);
                       if (opaque) d[3] = 255;
                   }
               });
}

}  // namespace

int CDIB32::CombineDIBs(BITMAPINFOHEADER* dib1, POINT& org1, unsigned char t1, BITMAPINFOHEADER* dib2,
                        POINT& org2, unsigned char t2, BITMAPINFOHEADER** out, POINT* outOrg) {
    return MakeUnion(Cover(LayerArea(dib1, org1), LayerArea(dib2, org2)), out, outOrg,
                     [&](BITMAPINFOHEADER* dib, POINT& uo) {
                         CopyBlock(dib, uo, dib1, org1, t1);  // the lower layer with alpha A1 - t1
                         CombineBlock(dib, uo, dib2, org2, t2);
                     });
}

int CDIB32::Merge32BitsDIB(BITMAPINFOHEADER* dib1, POINT& org1, BITMAPINFOHEADER* dib2, POINT& org2,
                           BITMAPINFOHEADER** out, POINT* outOrg) {
    return MakeUnion(Cover(LayerArea(dib1, org1), LayerArea(dib2, org2)), out, outOrg,
                     [&](BITMAPINFOHEADER* dib, POINT& uo) {
                         CopyBlock(dib, uo, dib1, org1);
                         CopyCovered(dib, uo, dib2, org2, false);
                     });
}

int CDIB32::Merge32BitsDIB(BITMAPINFOHEADER* src, POINT& org, const RECT& rc, BITMAPINFOHEADER** out,
                           POINT* outOrg) {
    return MakeUnion(Cover(LayerArea(src, org), RectArea(rc)), out, outOrg,
                     [&](BITMAPINFOHEADER* dib, POINT& uo) {
                         CopyBlock(dib, uo, src, org);
                         const unsigned char clear[4] = {0, 0, 0, 0};
                         FillArea(MakeLayer(dib, k32Bits, uo), RectArea(rc), clear);
                     });
}

int CDIB32::Merge32BitsDIB(BITMAPINFOHEADER* src, POINT& org, unsigned long colour, const RECT& rc,
                           BITMAPINFOHEADER** out, POINT* outOrg) {
    return MakeUnion(
        Cover(LayerArea(src, org), RectArea(rc)), out, outOrg, [&](BITMAPINFOHEADER* dib, POINT& uo) {
            const unsigned char px[4] = {GetBValue(colour), GetGValue(colour), GetRValue(colour), 255};
            FillArea(MakeLayer(dib, k32Bits, uo), RectArea(rc), px);
            CopyBlock(dib, uo, src, org);
        });
}

int CDIB32::Merge32DIBs(BITMAPINFOHEADER* dib1, POINT& org1, BITMAPINFOHEADER* dib2, POINT& org2,
                        BITMAPINFOHEADER** out, POINT* outOrg) {
    return MakeUnion(Cover(LayerArea(dib1, org1), LayerArea(dib2, org2)), out, outOrg,
                     [&](BITMAPINFOHEADER* dib, POINT& uo) {
                         CopyCovered(dib, uo, dib1, org1, true);
                         CopyCovered(dib, uo, dib2, org2, true);
                     });
}

}  // namespace KivImageTransform
