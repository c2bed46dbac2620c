// Frames recoloured where they match a colour, everywhere or in the area connected
// to a seed, and the transparent background around a frame filled and cropped.
#include <climits>

#include "KivImageTransform/FrameFills.h"
#include "common/Flood.h"
#include "common/PixelRuns.h"
#include "frames/FillRules.h"
#include "frames/PaletteReduction.h"

namespace KivImageTransform {

using namespace frames;
using KivCommon::Flood;
using KivCommon::Visit;

namespace {

bool FitsInt(std::int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

// Row y of the frame's colours (`rgb`, three bytes a pixel) into `row`, transparent
// pixels black.
void CopyColourRow(const unsigned char* rgb, const MaskRows& m, int y, int width, unsigned char* row) {
    std::memcpy(row, rgb, 3 * static_cast<std::size_t>(width));
    for (int x = 0; m.Present() && x < width; ++x)
        if (m.Transparent(x, y)) std::memset(row + 3 * static_cast<std::size_t>(x), 0, 3);
}

// The frame's colours in a new 24-bit result, transparent pixels black; nothing is
// counted yet.
bool CopyColours(const Picture& p, const MaskRows& m, ComposedFrame& result) {
    RgbRows rgb;
    if (!rgb.Open(p) || !result.Open(p.width, p.height)) return false;
    for (int y = 0; y < p.height; ++y) CopyColourRow(rgb.Read(y), m, y, p.width, result.Row(y));
    return true;
}

// Blends the pixels [p, end) of a row; pixels repeating the one before them take its
// new colour.
void BlendRun(const FillBlend& blend, unsigned char* p, unsigned char* end) {
    while (p != end) {
        const std::size_t repeats = KivCommon::RepeatsOf(p, end);
        blend.Apply(p);
        KivCommon::RepeatPixel(p, repeats);
        p += 3 * (repeats + 1);
    }
}

// Counts the colours of row y's opaque pixels, in scan order.
void CountOpaque(ComposedFrame& result, const MaskRows& m, int y, int width) {
    const unsigned char* row = result.Row(y);
    if (!m.Present()) return result.KeepRun(row, 0, width);
    const unsigned char* bits = m.Row(y);
    for (int x = NextBitOf(bits, 0, width, false); x < width;) {
        const int end = NextBitOf(bits, x, width, true);
        result.KeepRun(row, x, end);
        x = NextBitOf(bits, end, width, false);
    }
}

// A canvas-sized mask: the frame's mask (all opaque without one) where the frame lies
// on the canvas, transparent everywhere else.
BITMAPINFOHEADER* CanvasMask(const MaskRows& m, const CanvasRect& frame, const SIZE& canvas) {
    BITMAPINFOHEADER* out = NewMask(canvas.cx, canvas.cy);
    if (!out) return nullptr;
    const Rows rows = RowsOf(out);
    const auto clampX = [&](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, canvas.cx));
    };
    const auto clampY = [&](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, canvas.cy));
    };
    RECT inside{clampX(frame.left), clampY(frame.top), clampX(frame.right), clampY(frame.bottom)};
    ExclusiveWhiteFill2BitsDib(rows.bits, canvas.cx, canvas.cy, inside);
    if (!m.Present() || inside.left >= inside.right) return out;
    for (int y = inside.top; y < inside.bottom; ++y)
        CopyBits(m.Row(static_cast<int>(y - frame.top)), static_cast<int>(inside.left - frame.left),
                 rows.Row(y), inside.left, inside.right - inside.left);
    return out;
}

// Each channel c of the colour laid over white at weight w: (255 * 256 + w * (c -
// 255)) >> 8.
unsigned long OverWhite(unsigned long color, unsigned w) {
    unsigned long out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>((color >> shift) & 0xFF);
        out |= static_cast<unsigned long>((255 * 256 + int(w) * (c - 255)) >> 8) << shift;
    }
    return out;
}

}  // namespace

int ExtFillFrame(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, unsigned long target, unsigned long fill,
                 int opacity, int tolerance, BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask) {
    if (!outImage || !outMask || !OpacityOk(opacity) || !ToleranceOk(tolerance)) return 0;
    PlacedFrame frame;
    if (!frame.Open(image, mask, POINT{0, 0})) return 0;
    const CanvasRect r = frame.Rect();
    ComposedFrame result;
    if (!result.Open(r.Width(), r.Height())) return 0;
    const RefBox matches(target, tolerance);
    const FillBlend blend(RefBgr(fill).c, OpacityWeight(opacity));
    const bool done = Compose(result, r, frame, nullptr,
                              [&](const unsigned char* over, const unsigned char*, unsigned char* out) {
                                  if (!over) return Shade::Blank;
                                  std::memcpy(out, over, 3);
                                  if (matches.Bgr(out)) blend.Apply(out);
                                  return Shade::Opaque;
                              });
    if (!done) return 0;
    return FinishWithMaskCopy(result, mask, outImage, outMask);
}

int ExtFillAdjacentArea(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, unsigned long target,
                        unsigned long fill, int opacity, int tolerance, const POINT& seed,
                        BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask) {
    if (!outImage || !outMask || !OpacityOk(opacity) || !ToleranceOk(tolerance)) return 0;
    Picture p;
    MaskRows m;
    if (!OpenPicture(image, p) || !OpenMask(mask, p.width, p.height, m)) return 0;
    if (seed.x < 0 || seed.y < 0 || seed.x >= p.width || seed.y >= p.height) return 0;
    // A 24-bit frame is flooded on its own colours and copied afterwards, a row at a
    // time with the blending and the counting; other depths are widened into the
    // result first and flooded there.
    const bool direct = p.bitCount == 24;
    ComposedFrame result;
    KivCommon::VisitedBits taken;
    if (!(direct ? result.Open(p.width, p.height) : CopyColours(p, m, result)) ||
        !taken.Init(p.width, p.height))
        return 0;
    const RefBox matches(target, tolerance);
    const FillBlend blend(RefBgr(fill).c, OpacityWeight(opacity));
    const auto at = [&](int x, int y) {
        return (direct ? p.Row(y) : result.Row(y)) + 3 * static_cast<std::size_t>(x);
    };
    // The seed is taken whatever its colour; a neighbour when it is opaque and matches
    // its colour before the fill (a taken point is never examined again, so its new
    // colour plays no part).
    const bool complete = Flood(
        p.width, p.height, seed.x, seed.y,
        [&](int x, int y) {
            return !m.Transparent(x, y) && matches.Bgr(at(x, y)) ? Visit::Push : Visit::Reject;
        },
        [&](int x0, int x1, int y) { taken.MarkRun(x0, x1, y); });
    if (!complete) return 0;
    // Row by row: the colours, the taken runs blended, then the colours counted in
    // scan order over the opaque pixels.
    const int last = p.width - 1;
    for (int y = 0; y < p.height; ++y) {
        unsigned char* row = result.Row(y);
        if (direct) CopyColourRow(p.Row(y), m, y, p.width, row);
        for (int x = taken.NextSet(0, last, y); x <= last;) {
            const int end = taken.NextClear(x, last, y);
            BlendRun(blend, row + 3 * static_cast<std::size_t>(x), row + 3 * static_cast<std::size_t>(end));
            x = end <= last ? taken.NextSet(end, last, y) : end;
        }
        CountOpaque(result, m, y, p.width);
    }
    return FinishWithMaskCopy(result, mask, outImage, outMask);
}

int ExtFillBkgnd(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, const POINT& offset, const SIZE& canvas,
                 unsigned long color, int opacity, int, const POINT& seed, BITMAPINFOHEADER** outImage,
                 BITMAPINFOHEADER** outMask, POINT* outOffset) {
    if (!outImage || !outMask || !outOffset || !OpacityOk(opacity)) return 0;
    if (canvas.cx <= 0 || canvas.cy <= 0 || seed.x < 0 || seed.y < 0 || seed.x >= canvas.cx ||
        seed.y >= canvas.cy)
        return 0;
    Picture p;
    MaskRows m;
    if (!OpenPicture(image, p) || !OpenMask(mask, p.width, p.height, m)) return 0;
    const CanvasRect frame = FrameRect(p, offset);
    const std::int64_t right = std::int64_t{canvas.cx} - frame.right,
                       bottom = std::int64_t{canvas.cy} - frame.bottom;
    if (!FitsInt(right) || !FitsInt(bottom)) return 0;
    const unsigned long fill = OverWhite(color, OpacityWeight(opacity));
    BlockGuard canvasImage(
        InflateDib(image, mask, fill, offset.x, offset.y, static_cast<int>(right), static_cast<int>(bottom)));
    if (!canvasImage.get()) return 0;
    BlockGuard canvasMask(CanvasMask(m, frame, canvas));
    if (!canvasMask.get()) return 0;
    const Rows bits = RowsOf(canvasMask.get());
    // Transparent points connected to the seed become opaque; the seed always does.
    const bool complete = Flood(
        canvas.cx, canvas.cy, seed.x, seed.y,
        [&](int x, int y) { return GetBit(bits.Row(y), x) ? Visit::Push : Visit::Reject; },
        [&](int x0, int x1, int y) { FillBits(bits.Row(y), x0, x1 + 1, false); });
    if (!complete) {
        *outImage = *outMask = nullptr;
        *outOffset = offset;
        return 0;
    }
    int l = 0, t = 0, r = 0, b = 0;
    CaclOpaqueBoundary(canvasMask.get(), &l, &t, &r, &b);
    if (l == 0 && t == 0 && r == 0 && b == 0) {
        *outImage = canvasImage.release();
        *outMask = canvasMask.release();
        *outOffset = POINT{0, 0};
        return 1;
    }
    HRGN box = CreateRectRgn(l, t, canvas.cx - r, canvas.cy - b);
    if (!box) return 0;
    BITMAPINFOHEADER *cutImage = nullptr, *cutMask = nullptr;
    const int done = CropFrame(canvasImage.get(), canvasMask.get(), box, &cutImage, &cutMask);
    DeleteObject(box);
    if (!done) return 0;
    *outImage = cutImage;
    *outMask = cutMask;
    *outOffset = POINT{l, t};
    return 1;
}

}  // namespace KivImageTransform
