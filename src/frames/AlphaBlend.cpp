// Frames blended with a solid colour or with the frame under them.
#include "frames/PaletteReduction.h"

namespace KivImageTransform {

using namespace frames;

namespace {

// Blue, green, red of a colour reference (red in the low byte).
struct Bgr {
    // Kept in the byte order of a pixel, so that c can stand in for a pixel pointer in the blends
    // below.
    unsigned char c[3];
};
Bgr FromColorRef(unsigned long color) {
    // For 0x00102030 this gives blue 0x10, green 0x20 and red 0x30.
    return Bgr{{static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                static_cast<unsigned char>(color)}};
}

// (under * (255 - alpha) + over * alpha) / 255 per channel.
void Blend255(const unsigned char* under, const unsigned char* over, unsigned alpha, unsigned char* out) {
    // The two weights add up to 255, so the quotient cannot exceed a byte. With under 200, over
    // 100 and alpha 51 the result is (40800 + 5100) / 255 = 180.
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<unsigned char>((under[i] * (255 - alpha) + over[i] * alpha) / 255);
}

}  // namespace

// Here alpha is the weight of the frame: 255 keeps its colours and 0 gives the solid colour
// wherever the frame supplies a pixel. Each failing step returns 0.
int AlphaBlendByColor(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, unsigned long color,
                      unsigned char alpha, BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask) {
    if (!outImage || !outMask) return 0;
    PlacedFrame frame;
    if (!frame.Open(image, mask, POINT{0, 0})) return 0;
    const CanvasRect r = frame.Rect();
    ComposedFrame result;
    if (!result.Open(r.Width(), r.Height())) return 0;
    const Bgr solid = FromColorRef(color);
    const bool done = Compose(result, r, frame, nullptr,
                              [&](const unsigned char* over, const unsigned char*, unsigned char* out) {
                                  if (!over) return Shade::Blank;
                                  Blend255(solid.c, over, alpha, out);
                                  return Shade::Opaque;
                              });
    if (!done) return 0;
    return FinishWithMaskCopy(result, mask, outImage, outMask);
}

int AlphaBlendByFrame(BITMAPINFOHEADER* image1, BITMAPINFOHEADER* mask1, const POINT& offset1,
                      BITMAPINFOHEADER* image2, BITMAPINFOHEADER* mask2, const POINT& offset2,
                      unsigned long background, unsigned char alpha, BITMAPINFOHEADER** outImage,
                      BITMAPINFOHEADER** outMask) {
    if (!outImage || !outMask) return 0;
    PlacedFrame f1, f2;
    if (!f1.Open(image1, mask1, offset1) || !f2.Open(image2, mask2, offset2)) return 0;
    // The result has the size and place of frame 1; frame 2 matters just where it lies under it.
    const CanvasRect r = f1.Rect();
    ComposedFrame result;
    if (!result.Open(r.Width(), r.Height())) return 0;
    const Bgr back = FromColorRef(background);
    const bool done = Compose(result, r, f1, &f2,
                              [&](const unsigned char* over, const unsigned char* under, unsigned char* out) {
                                  if (!over) return Shade::Blank;
                                  // Where frame 2 supplies no pixel, frame 1 is blended with the
                                  // background colour instead.
                                  Blend255(under ? under : back.c, over, alpha, out);
                                  return Shade::Opaque;
                              });
    if (!done) return 0;
    return FinishWithMaskCopy(result, mask1, outImage, outMask);
}

// Unlike AlphaBlendByFrame, the result covers both frames, cut to the canvas, and its position is
// handed back in outOffset. Alpha runs from 0 to 256 here, not to 255.
int AlphaBlendByFrame2(BITMAPINFOHEADER* image1, BITMAPINFOHEADER* mask1, const POINT& offset1,
                       BITMAPINFOHEADER* image2, BITMAPINFOHEADER* mask2, const POINT& offset2,
                       unsigned long background, unsigned short alpha, const SIZE& canvas,
                       BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset) {
    if (!outImage || !outMask || !outOffset) return 0;
    PlacedFrame f1, f2;
    if (!f1.Open(image1, mask1, offset1) || !f2.Open(image2, mask2, offset2)) return 0;
    CanvasRect u = UnionRect(f1.Rect(), f2.Rect());
    // Frames spanning x from -10 to 50 and from 30 to 120 on a canvas 100 wide give 0 to 100.
    // Frames wholly off the canvas leave an empty rectangle, which is refused below before a
    // result is opened.
    u = CanvasRect{std::max<std::int64_t>(u.left, 0), std::max<std::int64_t>(u.top, 0),
                   std::min<std::int64_t>(u.right, canvas.cx), std::min<std::int64_t>(u.bottom, canvas.cy)};
    ComposedFrame result;
    if (u.Empty() || !result.Open(u.Width(), u.Height())) return 0;
    // Weights above 256 would take the result past frame 1's colour.
    const int a = std::min<int>(alpha, 256);
    const Bgr back = FromColorRef(background);
    const bool done = Compose(
        result, u, f1, &f2, [&](const unsigned char* over, const unsigned char* under, unsigned char* out) {
            if (!over && !under) return Shade::Clear;
            // Where frame 2 stands alone its pixel is copied unblended; alpha and the background
            // play no part.
            if (!over) {
                std::memcpy(out, under, 3);
                return Shade::Opaque;
            }
            const unsigned char* base = under ? under : back.c;
            // The difference can be negative, which is why the weight is a signed int. The sum
            // still equals base * (256 - a) + over * a, so with a at most 256 it is not negative
            // and the shifted result fits a byte. Base 200, over 100 and a = 64 give 44800 >> 8 =
            // 175.
            for (int i = 0; i < 3; ++i)
                out[i] = static_cast<unsigned char>((base[i] * 256 + a * (over[i] - base[i])) >> 8);
            return Shade::Opaque;
        });
    if (!done) return 0;
    // The offset is written after this succeeds, so a failed call leaves outOffset untouched.
    if (!result.Finish(outImage, outMask)) return 0;
    *outOffset = POINT{static_cast<LONG>(u.left), static_cast<LONG>(u.top)};
    return 1;
}

}  // namespace KivImageTransform
