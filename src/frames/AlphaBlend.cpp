// Frames blended with a solid colour or with the frame under them.
#include "frames/PaletteReduction.h"

namespace KivImageTransform {

using namespace frames;

namespace {

// Blue, green, red of a colour reference (red in the low byte).
struct Bgr {
    unsigned char c[3];
};
Bgr FromColorRef(unsigned long color) {
    return Bgr{{static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                static_cast<unsigned char>(color)}};
}

// (under * (255 - alpha) + over * alpha) / 255 per channel.
void Blend255(const unsigned char* under, const unsigned char* over, unsigned alpha, unsigned char* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<unsigned char>((under[i] * (255 - alpha) + over[i] * alpha) / 255);
}

// A copy of an optional mask for the caller; false when one was wanted but not made.
bool CopyMask(BITMAPINFOHEADER* mask, BITMAPINFOHEADER*& copy) {
    copy = mask ? CBitmapCreator::Clone(mask) : nullptr;
    return !mask || copy;
}

// Finishes a result that keeps its frame's mask: both out parameters or neither.
int FinishWithMask(ComposedFrame& result, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** outImage,
                   BITMAPINFOHEADER** outMask) {
    BITMAPINFOHEADER* maskCopy = nullptr;
    if (!CopyMask(mask, maskCopy)) return 0;
    BlockGuard keep(maskCopy);
    if (!result.Finish(outImage, nullptr)) return 0;
    *outMask = keep.release();
    return 1;
}

}  // namespace

int AlphaBlendByColor(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, unsigned long color,
                      unsigned char alpha, BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask) {
    if (!outImage || !outMask) return 0;
    PlacedFrame frame;
    if (!frame.Open(image, mask, POINT{0, 0})) return 0;
    const CanvasRect r = frame.Rect();
    ComposedFrame result;
    if (!result.Open(r.Width(), r.Height())) return 0;
    const Bgr solid = FromColorRef(color);
    for (int y = 0; y < r.Height(); ++y) {
        frame.Seek(y);
        unsigned char* row = result.Row(y);
        for (int x = 0; x < r.Width(); ++x) {
            const unsigned char* c = frame.Opaque(x);
            if (!c) continue;
            unsigned char out[3];
            Blend255(solid.c, c, alpha, out);
            result.Put(row, x, out);
        }
    }
    return FinishWithMask(result, mask, outImage, outMask);
}

int AlphaBlendByFrame(BITMAPINFOHEADER* image1, BITMAPINFOHEADER* mask1, const POINT& offset1,
                      BITMAPINFOHEADER* image2, BITMAPINFOHEADER* mask2, const POINT& offset2,
                      unsigned long background, unsigned char alpha, BITMAPINFOHEADER** outImage,
                      BITMAPINFOHEADER** outMask) {
    if (!outImage || !outMask) return 0;
    PlacedFrame f1, f2;
    if (!f1.Open(image1, mask1, offset1) || !f2.Open(image2, mask2, offset2)) return 0;
    const CanvasRect r = f1.Rect();
    ComposedFrame result;
    if (!result.Open(r.Width(), r.Height())) return 0;
    const Bgr back = FromColorRef(background);
    for (int y = 0; y < r.Height(); ++y) {
        f1.Seek(r.top + y);
        f2.Seek(r.top + y);
        unsigned char* row = result.Row(y);
        for (int x = 0; x < r.Width(); ++x) {
            const unsigned char* c = f1.Opaque(r.left + x);
            if (!c) continue;
            const unsigned char* under = f2.Opaque(r.left + x);
            unsigned char out[3];
            Blend255(under ? under : back.c, c, alpha, out);
            result.Put(row, x, out);
        }
    }
    return FinishWithMask(result, mask1, outImage, outMask);
}

int AlphaBlendByFrame2(BITMAPINFOHEADER* image1, BITMAPINFOHEADER* mask1, const POINT& offset1,
                       BITMAPINFOHEADER* image2, BITMAPINFOHEADER* mask2, const POINT& offset2,
                       unsigned long background, unsigned short alpha, const SIZE& canvas,
                       BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset) {
    if (!outImage || !outMask || !outOffset) return 0;
    PlacedFrame f1, f2;
    if (!f1.Open(image1, mask1, offset1) || !f2.Open(image2, mask2, offset2)) return 0;
    CanvasRect u = UnionRect(f1.Rect(), f2.Rect());
    u = CanvasRect{std::max<std::int64_t>(u.left, 0), std::max<std::int64_t>(u.top, 0),
                   std::min<std::int64_t>(u.right, canvas.cx), std::min<std::int64_t>(u.bottom, canvas.cy)};
    ComposedFrame result;
    if (u.Empty() || !result.Open(u.Width(), u.Height())) return 0;
    // Weights above 256 would take the result past frame 1's colour.
    const int a = std::min<int>(alpha, 256);
    const Bgr back = FromColorRef(background);
    for (int y = 0; y < u.Height(); ++y) {
        f1.Seek(u.top + y);
        f2.Seek(u.top + y);
        unsigned char* row = result.Row(y);
        for (int x = 0; x < u.Width(); ++x) {
            const unsigned char* over = f1.Opaque(u.left + x);
            const unsigned char* under = f2.Opaque(u.left + x);
            if (!over && !under) {
                if (!result.MarkTransparent(x, y)) return 0;
                continue;
            }
            if (!over) {
                result.Put(row, x, under);
                continue;
            }
            const unsigned char* base = under ? under : back.c;
            unsigned char out[3];
            for (int i = 0; i < 3; ++i)
                out[i] = static_cast<unsigned char>((base[i] * 256 + a * (over[i] - base[i])) >> 8);
            result.Put(row, x, out);
        }
    }
    if (!result.Finish(outImage, outMask)) return 0;
    *outOffset = POINT{static_cast<LONG>(u.left), static_cast<LONG>(u.top)};
    return 1;
}

}  // namespace KivImageTransform
