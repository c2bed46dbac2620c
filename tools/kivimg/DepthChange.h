// Changing a picture's depth for `kivimg convert`, in three stages so that further
// ways of choosing colours and of mapping pixels onto them slot in:
//   1. grey (--grey): the picture becomes 8-bit grey first;
//   2. palette (palette depths): the picture's own colours when they fit, else the
//      octree's colours (--colors) or a fixed palette chosen by PickPalette;
//   3. mapping: each pixel takes the nearest palette colour (MapOntoPalette), or the
//      palette is reached by error diffusion (--dither, DitherOntoPalette).
#pragma once

#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

namespace kivimg {

using KivImageTransform::CKivCommonProgress;
using KivImageTransform::CKivObjImage;

struct DepthOptions {
    int depth = 0;      // 1, 4, 8, 16, 24 or 32; 0 keeps the depth (8 with grey, colours or dither)
    bool grey = false;  // grey levels (black and white at 1 bit)
    int colours = 0;    // at most this many colours chosen by the octree; 0: a fixed palette
    int dither = -1;    // error-diffusion method 0 ... 4 onto the palette; -1 nearest colour
};

// The mapping named by --dither: none (-1, the nearest colour) or floyd, burkes,
// stucki, sierra, jarvis (the error-diffusion methods 0 ... 4); false for another name.
bool DitherMethodNamed(const std::string& name, int& method);
// The names DitherMethodNamed takes, for messages: "none, floyd, ... or jarvis".
extern const char* const kDitherNames;

// Palette colours as 0xRRGGBB.
using PaletteColours = std::vector<unsigned>;

// The palette for a picture with more colours than `depth` bits index: black and
// white at 1 bit, the 16 standard colours at 4, a 6 x 6 x 6 colour cube with 40 greys
// at 8.
PaletteColours PickPalette(const CKivObjImage& picture, int depth);

// At most `count` colours picked from the 24-bit picture by the octree, in its order;
// false when cancelled or out of memory.
bool OctreePalette(const CKivObjImage& wide, int count, CKivCommonProgress* progress,
                   PaletteColours& colours);

// The 24-bit picture at a palette depth, each pixel the nearest of `colours`.
bool MapOntoPalette(const CKivObjImage& wide, int depth, const PaletteColours& colours, CKivObjImage& out);

// The 24-bit picture at a palette depth through the masked dithering: error diffusion
// by `method` (0 ... 4), or the exact nearest colour for any other method.
bool DitherOntoPalette(const CKivObjImage& wide, int depth, const PaletteColours& colours, int method,
                       CKivCommonProgress* progress, CKivObjImage& out);

// The picture converted as `options` say; false with the reason (or "interrupted"
// when the progress object was cancelled).
bool ChangeDepth(const CKivObjImage& picture, const DepthOptions& options, CKivCommonProgress* progress,
                 CKivObjImage& out, std::string& error);

}  // namespace kivimg
