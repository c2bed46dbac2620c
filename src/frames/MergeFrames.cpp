// One frame laid over another on the union of their rectangles.
#include "frames/PaletteReduction.h"

namespace KivImageTransform {

using namespace frames;

// Frame 1's colour wins wherever it is opaque, frame 2 shows through elsewhere, and a point that
// neither covers becomes transparent. Two 10 x 10 frames at (0, 0) and (5, 5) give a 15 x 15
// result whose two uncovered corners are marked in the mask. Returns 1, or 0 with the outputs
// unwritten.
int MergeFrames(BITMAPINFOHEADER* image1, BITMAPINFOHEADER* mask1, const POINT& offset1,
                BITMAPINFOHEADER* image2, BITMAPINFOHEADER* mask2, const POINT& offset2,
                BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset) {
    if (!outImage || !outMask || !outOffset) return 0;
    PlacedFrame f1, f2;
    if (!f1.Open(image1, mask1, offset1) || !f2.Open(image2, mask2, offset2)) return 0;
    const CanvasRect u = UnionRect(f1.Rect(), f2.Rect());
    ComposedFrame result;
    if (u.Empty() || !result.Open(u.Width(), u.Height())) return 0;
    const bool done = Compose(result, u, f1, &f2,
                              [](const unsigned char* over, const unsigned char* under, unsigned char* out) {
                                  const unsigned char* shown = over ? over : under;
                                  if (!shown) return Shade::Clear;
                                  std::memcpy(out, shown, 3);
                                  return Shade::Opaque;
                              });
    if (!done) return 0;
    // Finish writes its pointers only on success, so setting the offset after it keeps the three
    // outputs consistent.
    if (!result.Finish(outImage, outMask)) return 0;
    *outOffset = POINT{static_cast<LONG>(u.left), static_cast<LONG>(u.top)};
    return 1;
}

}  // namespace KivImageTransform
