// Shadows: the one-colour silhouette, and its flat and perspective shadows made
// with the vector stand-in's image transform, perspective warp and blur.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "KivImageTransform/BitmapCreator.h"
#include "KivImageTransform/DIB32.h"
#include "KivImageTransform/ShadowBuilder.h"
#include "KivVecLib/KivRender.h"
#include "dib32/Placement.h"

namespace KivImageTransform {

using namespace dib32;

// Turns the alpha of a 32-bit picture into a shadow. First comes a silhouette of the same size,
// one colour throughout, with the alpha of each pixel carried over. The two builders place it on a
// canvas with a margin of blur pixels, one by scaling and shifting it, the other by warping it
// onto a quadrilateral, then blur the canvas. The silhouette is released before they return; the
// canvas belongs to the caller.
BITMAPINFOHEADER* CDIB32::CreateParaShadowDIB(BITMAPINFOHEADER* const picture, unsigned long colour) {
    const Layer s = MakeLayer(picture, k32Bits);
    if (s.Empty()) return nullptr;
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(s.width, s.height, 32, 0);
    if (!out) return nullptr;
    const Layer d = MakeLayer(out, k32Bits);
    const unsigned char b = GetBValue(colour), g = GetGValue(colour), r = GetRValue(colour);
    for (int y = 0; y < s.height; ++y) {
        const unsigned char* sp = s.Row(y);
        unsigned char* dp = d.Row(y);
        for (int x = 0; x < s.width; ++x, dp += 4) dp[0] = b, dp[1] = g, dp[2] = r, dp[3] = sp[4 * x + 3];
    }
    return out;
}

BITMAPINFOHEADER* CShadowBuilder::CreateParaShadowDIB(BITMAPINFOHEADER* const picture, unsigned long colour) {
    return CDIB32::CreateParaShadowDIB(picture, colour);
}

BITMAPINFOHEADER* CShadowBuilder::BuildParaShadowDIB(BITMAPINFOHEADER* const picture, unsigned long colour,
                                                     double scale, int blur) {
    BITMAPINFOHEADER* silhouette = CreateParaShadowDIB(picture, colour);
    if (!silhouette) return nullptr;
    // Adding 0.5 rounds positive sizes to the nearest pixel: a width of 101 at scale 0.5 gives 51,
    // and with blur 4 a canvas 59 wide.
    const int c = static_cast<int>(picture->biWidth * scale + 0.5),
              r = static_cast<int>(picture->biHeight * scale + 0.5);
    // A scaled picture and margin of no pixels give no canvas (null).
    BITMAPINFOHEADER* canvas = CDIB32::CreateSimple32BitsDIB(c + 2 * blur, r + 2 * blur, colour, 0);
    if (!canvas) {
        ReleaseBitmapBlock(silhouette);
        return nullptr;
    }
    KivVecLib::CKivTransMatrix placement;
    placement.Multiply(KivVecLib::CKivTransMatrixScaling(scale));
    placement.Multiply(KivVecLib::CKivTransMatrixTranslation(blur, blur));
    placement.Invert();
    // The clip outlines the scaled picture in canvas coordinates, inside the margin, while the
    // matrix above has been inverted.
    KivVecLib::CKivPathStorage clip;
    clip.MoveTo(blur, blur);
    clip.LineTo(blur + c, blur);
    clip.LineTo(blur + c, blur + r);
    clip.LineTo(blur, blur + r);
    clip.ClosePolygon();
    KivVecLib::TransformImage(canvas, silhouette, placement, clip, KivVecLib::CKivTransMatrix(), 0, 1);
    ReleaseBitmapBlock(silhouette);
    KivVecLib::BlurShadowDIB(canvas, blur);
    return canvas;
}

BITMAPINFOHEADER* CShadowBuilder::BuildPerspectiveShadowDIB(BITMAPINFOHEADER* const picture, int kind,
                                                            unsigned long colour, double scale, int blur,
                                                            short angle, short length) {
    if (kind < 0 || kind > 3) return nullptr;
    BITMAPINFOHEADER* silhouette = CreateParaShadowDIB(picture, colour);
    if (!silhouette) return nullptr;
    const double w = picture->biWidth, h = picture->biHeight, b = blur;
    const double a = angle * std::numbers::pi / 180;
    // The length is a percentage of the picture height: height 200, length 50 and angle 30 give q
    // = 50 and f of about 86.6.
    const double q = std::sin(a) * h * length / 100, f = std::cos(a) * h * length / 100;
    const double ws = w * scale;
    // Each quad holds its corners as x, y pairs: first the edge of length ws from left to right,
    // then the edge of length w from right to left. Kinds 2 and 3 are kinds 0 and 1 with the two
    // heights swapped.
    const double quads[4][8] = {
        {b, b, b + ws, b, b + ws + f, b + q, b + ws + f - w, b + q},
        {b + f, b, b + f + ws, b, b + w, b + q, b, b + q},
        {b, b + q, b + ws, b + q, b + ws + f, b, b + ws + f - w, b},
        {b + f, b + q, b + f + ws, b + q, b + w, b, b, b},
    };
    // The lower limit of 1 matters for a flat shadow: angle 0 with no blur makes the height 0
    // before it.
    const int cw = std::max(static_cast<int>(std::floor((scale > 1 ? ws : w) + f)) + 2 * blur, 1);
    const int ch = std::max(static_cast<int>(std::floor(q + 0.5)) + 2 * blur, 1);
    BITMAPINFOHEADER* canvas = CDIB32::CreateSimple32BitsDIB(cw, ch, colour, 0);
    if (!canvas) {
        ReleaseBitmapBlock(silhouette);
        return nullptr;
    }
    KivVecLib::BulidPerspective(canvas, silhouette, quads[kind]);
    ReleaseBitmapBlock(silhouette);
    KivVecLib::BlurShadowDIB(canvas, blur);
    return canvas;
}

}  // namespace KivImageTransform
