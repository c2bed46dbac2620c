// CShadowBuilder: drop shadows of 32-bit pictures with alpha, made by the vector
// stand-in: a flat shadow (the silhouette scaled and blurred) and a perspective
// shadow (the silhouette laid on the ground at an angle). Colours are colour
// references (red in the low byte). Every returned bitmap belongs to the caller.
#pragma once

#include "Allocation.h"
#include "Platform.h"

namespace KivImageTransform {

class KIV_API CShadowBuilder {
public:
    CShadowBuilder() = default;
    ~CShadowBuilder() = default;
    CShadowBuilder& operator=(const CShadowBuilder&) { return *this; }

    // The picture's size, every pixel the colour with the picture pixel's alpha.
    static BITMAPINFOHEADER* CreateParaShadowDIB(BITMAPINFOHEADER* const picture, unsigned long colour);
    // The silhouette scaled by `scale` on a canvas `blur` pixels wider on every side,
    // blurred with that radius.
    static BITMAPINFOHEADER* BuildParaShadowDIB(BITMAPINFOHEADER* const picture, unsigned long colour,
                                                double scale, int blur);
    // The silhouette warped onto the ground: kind 0-3 picks the corner it leans
    // from, angle (degrees) and length (percent of the height) its slant and reach.
    static BITMAPINFOHEADER* BuildPerspectiveShadowDIB(BITMAPINFOHEADER* const picture, int kind,
                                                       unsigned long colour, double scale, int blur,
                                                       short angle, short length);
};

}  // namespace KivImageTransform
