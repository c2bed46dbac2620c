// CKivObjGraphics: 32-bit layers on the canvas, cropped and composited through
// selections; CKivZoomScale: canvas to view coordinates.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "KivImageTransform/Selection.h"
#include "selection/MaskRows.h"

namespace KivImageTransform {

// Converts points and rectangles between canvas and view by one signed zoom number, and builds
// layer images through a selection mask. Both conversion directions end in ToScaled, the way back
// simply by negating the zoom. Cropping and combining work alike: they intersect rectangles in
// canvas coordinates, fill a separate 32-bit result pixel by pixel, and only then hand it over
// with Transfer and set the offset and transparency level. A refusal therefore returns 0 with this
// layer as it was.
CKivZoomScale::~CKivZoomScale() = default;

namespace {

// A zoom above 1 multiplies and one below -1 divides by its magnitude, while -1, 0 and 1 leave the
// value alone. Products are clamped to the int range; quotients are cut towards zero, so at -3
// both 7 and -7 shrink to a magnitude of 2.
int ToScaled(int z, int v) {
    if (z > 1)
        return static_cast<int>(std::clamp<long long>(static_cast<long long>(v) * z, INT_MIN, INT_MAX));
    if (z < -1) return static_cast<int>(v / -static_cast<long long>(z));
    return v;
}

// INT_MIN has no int negation, hence INT_MAX in its place. The way back does not restore what a
// division dropped: at zoom -3, 7 becomes 2 and returns as 6.
int ToActual(int z, int v) { return ToScaled(z == INT_MIN ? INT_MAX : -z, v); }

}  // namespace

namespace {

// Each coordinate through the same rule.
template <class Rule>
void EachCoordinate(POINT& pt, Rule rule) {
    pt = POINT{rule(pt.x), rule(pt.y)};
}
template <class Rule>
void EachCoordinate(RECT& rc, Rule rule) {
    rc = RECT{rule(rc.left), rule(rc.top), rule(rc.right), rule(rc.bottom)};
}

}  // namespace

void CKivZoomScale::Actual_to_Scaled(POINT& pt) const {
    EachCoordinate(pt, [z = m_nZoom](int v) { return ToScaled(z, v); });
}

// Each edge is converted on its own, so rectangles sharing an edge still share it afterwards.
// Zooming out can collapse a narrow one: at -4, left 5 and right 7 both become 1.
void CKivZoomScale::Actual_to_Scaled(RECT& rc) const {
    EachCoordinate(rc, [z = m_nZoom](int v) { return ToScaled(z, v); });
}

void CKivZoomScale::Scaled_to_Actual(POINT& pt) const {
    EachCoordinate(pt, [z = m_nZoom](int v) { return ToActual(z, v); });
}

void CKivZoomScale::Scaled_to_Actual(RECT& rc) const {
    EachCoordinate(rc, [z = m_nZoom](int v) { return ToActual(z, v); });
}

CKivObjGraphics::CKivObjGraphics() : m_ptOffset{0, 0}, m_nTransparencyLevel(0) {}

CKivObjGraphics::CKivObjGraphics(BITMAPINFOHEADER* dib, const POINT& offset, int level)
    : CKivObjImage(dib, 1), m_ptOffset(offset), m_nTransparencyLevel(level) {}

CKivObjGraphics::CKivObjGraphics(const CKivObjGraphics& src)
    : CKivObjImage(src), m_ptOffset(src.m_ptOffset), m_nTransparencyLevel(src.m_nTransparencyLevel) {}

CKivObjGraphics& CKivObjGraphics::operator=(const CKivObjGraphics& src) {
    CKivObjImage::operator=(src);
    m_ptOffset = src.m_ptOffset;
    m_nTransparencyLevel = src.m_nTransparencyLevel;
    return *this;
}

CKivObjGraphics::~CKivObjGraphics() = default;

void CKivObjGraphics::Reset() {
    Destroy();
    m_ptOffset = POINT{0, 0};
    m_nTransparencyLevel = 0;
}

RECT CKivObjGraphics::GetRect() const { return selection::Placed(m_ptOffset, Width(), Height()); }

// Two opacities combine by multiplying what each lets through: 128 and 128 give 255 - 127 * 127 /
// 255 = 192. The order does not matter, and 0 leaves the other value unchanged.
unsigned char CKivObjGraphics::BlendOpacity(unsigned char a, unsigned char b) {
    return static_cast<unsigned char>(255 - ((255 - a) * (255 - b)) / 255);
}

unsigned char CKivObjGraphics::BlendRGBValue(unsigned char lowerColour, unsigned char upperAlpha,
                                             unsigned char lowerAlpha, unsigned char upperColour,
                                             unsigned char resultAlpha) {
    // Colours are not premultiplied, so each is weighted by its alpha and the sum divided by the
    // resulting alpha. Lower 100 at alpha 255 under upper 200 at alpha 128 gives (12700 + 25600) /
    // 255 = 150.
    int v = (lowerColour * (255 - upperAlpha) * lowerAlpha) / 255 + upperColour * upperAlpha;
    // With BlendOpacity the result alpha is 0 only when both alphas are 0; v is then already 0 and
    // the division must be skipped.
    if (resultAlpha != 0) v /= resultAlpha;
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

namespace {

bool Is32(const CKivObjImage& image) { return image.IsValidImage() && image.ColorBits() == 32; }

// The four bytes of the layer's pixel at canvas point (x, y) with its alpha lowered
// by the layer's transparency level; all zero outside the layer.
void LayerPixel(const CKivObjGraphics& layer, const RECT& rc, int x, int y, unsigned char out[4]) {
    // rc has to be the layer's own GetRect, because its corner turns canvas points into pixel
    // positions. A layer that is not 32-bit reads as transparent everywhere.
    if (!Is32(layer) || x < rc.left || x >= rc.right || y < rc.top || y >= rc.bottom) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const unsigned char* p = layer.GetBits(x - rc.left, y - rc.top);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    const int level = layer.GetTransparencyLevel();
    // Alpha 200 at level 50 gives 150; a level above the alpha gives 0 instead of wrapping round,
    // and a negative level counts as 0.
    out[3] = level > p[3] ? 0 : static_cast<unsigned char>(p[3] - std::max(level, 0));
}

}  // namespace

int CKivObjGraphics::CropSelection(const CKivObjGraphics& source, const CKivObjSelection& selection) {
    if (!Is32(source) || !selection.HasSelected() || &source == this) return 0;
    const RECT sel = selection.GetRect(), layer = source.GetRect();
    RECT overlap{};
    if (!IntersectRect(&overlap, &sel, &layer)) return 0;
    CKivObjImage result;
    if (!result.Create(overlap.right - overlap.left, overlap.bottom - overlap.top, 32, 0)) return 0;
    for (int y = overlap.top; y < overlap.bottom; ++y) {
        const unsigned char* s = source.GetBits(overlap.left - layer.left, y - layer.top);
        const unsigned char* level = selection.GetBits(y - sel.top) + (overlap.left - sel.left);
        unsigned char* d = result.GetBits(y - overlap.top);
        for (int x = 0; x < overlap.right - overlap.left; ++x, s += 4, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            // The selection level scales only the alpha: 200 under level 128 becomes 100. The
            // colour bytes stay as they are.
            d[3] = static_cast<unsigned char>((s[3] * level[x]) / 255);
        }
    }
    Transfer(result);
    m_ptOffset = POINT{overlap.left, overlap.top};
    // The source's level was not applied to the copied alpha, so it has to travel with the pixels.
    m_nTransparencyLevel = source.m_nTransparencyLevel;
    return 1;
}

int CKivObjGraphics::CombineSelection(const CKivObjGraphics& lower, const CKivObjGraphics& upper,
                                      const CKivObjSelection& selection) {
    if (!selection.HasSelected() || &lower == this || &upper == this) return 0;
    const RECT lr = lower.GetRect(), ur = upper.GetRect(), sr = selection.GetRect();
    RECT both{}, area{};
    // A layer that is not 32-bit is replaced by the other one's rectangle, so it cannot widen the
    // area. If neither qualifies, the next line refuses.
    UnionRect(&both, Is32(lower) ? &lr : &ur, Is32(upper) ? &ur : &lr);
    if (!Is32(lower) && !Is32(upper)) return 0;
    if (!IntersectRect(&area, &both, &sr)) return 0;
    CKivObjImage result;
    if (!result.Create(area.right - area.left, area.bottom - area.top, 32, 0)) return 0;
    for (int y = area.top; y < area.bottom; ++y) {
        unsigned char* d = result.GetBits(y - area.top);
        for (int x = area.left; x < area.right; ++x, d += 4) {
            unsigned char lo[4], up[4];
            LayerPixel(lower, lr, x, y, lo);
            LayerPixel(upper, ur, x, y, up);
            const unsigned char a = BlendOpacity(up[3], lo[3]);
            for (int i = 0; i < 3; ++i) d[i] = BlendRGBValue(lo[i], up[3], lo[3], up[i], a);
            // The selection level is applied last and to the alpha alone, so soft selection edges
            // fade without shifting the blended colour.
            d[3] = static_cast<unsigned char>((a * selection.GetPosLevel(x, y)) / 255);
        }
    }
    Transfer(result);
    m_ptOffset = POINT{area.left, area.top};
    // LayerPixel has already lowered both alphas by their levels; keeping a level here would apply
    // it twice.
    m_nTransparencyLevel = 0;
    return 1;
}

}  // namespace KivImageTransform
