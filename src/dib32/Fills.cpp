// Colour-matched fills, flood fills and fills of transparent pixels.
#include <algorithm>
#include <array>
#include <cstring>

#include "KivImageTransform/DIB32.h"
#include "common/Flood.h"
#include "common/ToleranceBox.h"
#include "dib32/OverRule.h"
#include "dib32/Placement.h"

namespace KivImageTransform {

using namespace dib32;
using KivCommon::FloodPoints;
using KivCommon::ToleranceBox;
using KivCommon::Visit;

namespace {

// A pixel matches when its alpha equals the match alpha and each colour lies
// within the tolerance of the match colour (0xAARRGGBB).
struct Matcher : ToleranceBox {
    // Kept beside the test because TableFor and the flood fill need the match alpha too.
    unsigned alpha;
    // The alpha test captures its own copy a0, because the base class is initialised before the
    // member alpha has a value.
    Matcher(unsigned long match, int tolerance)
        : ToleranceBox(Bytes(match).data(), tolerance,
                       [a0 = (match >> 24) & 0xFF](int a) { return unsigned(a) == a0; }),
          alpha((match >> 24) & 0xFF) {}
    // Lowest byte first gives the blue, green, red order of a pixel: 0x80FF4020 yields 0x20, 0x40,
    // 0xFF, with alpha 0x80 handled apart.
    static std::array<unsigned char, 3> Bytes(unsigned long v) {
        return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                static_cast<unsigned char>(v >> 16)};
    }
};

// A colour reference (red in the low byte) as pixel bytes blue, green, red.
struct Colour {
    // The byte order differs from that of a match colour: pure red is 0x0000FF here but 0xFF0000
    // in Matcher.
    unsigned b, g, r;
    explicit Colour(unsigned long c) : b(GetBValue(c)), g(GetGValue(c)), r(GetRValue(c)) {}
    void Over(unsigned char* p, unsigned s) const { OverPixel(p, b, g, r, s); }
    void Set(unsigned char* p, unsigned char a) const {
        p[0] = static_cast<unsigned char>(b), p[1] = static_cast<unsigned char>(g),
        p[2] = static_cast<unsigned char>(r);
        p[3] = a;
    }
};

// The alpha weighted by a mask byte: kept at 255, trunc(m * s / 255) otherwise.
unsigned char MaskScaled(unsigned m, unsigned s) {
    // For example, mask 128 with alpha 200 gives 25600 / 255 = 100. A small mask byte can round
    // down to 0.
    return static_cast<unsigned char>(m == 255 ? s : m * s / 255);
}

// Mask byte under bitmap pixel (x, y), or 0 outside the placed mask.
struct PlacedMask {
    Layer m;
    PlacedMask(BITMAPINFOHEADER* mask, const POINT& org) : m(MakeLayer(mask, k8Bits, org)) {}
    unsigned At(int x, int y) const {
        // Converts bitmap to mask coordinates: with the mask placed at (10, 5), bitmap pixel (12,
        // 5) reads mask pixel (2, 0).
        const int mx = x - m.ox, my = y - m.oy;
        return m.Contains(mx, my) ? m.Row(my)[mx] : 0;
    }
};

// The fill blend over pixels of the match alpha, as a table.
OverTable TableFor(const Matcher& m, const Colour& c, unsigned s) {
    // One table can serve a whole fill because matching pixels share one alpha and the strength s
    // is constant. It must not be applied to a pixel of another alpha.
    return OverTable(m.alpha, c.b, c.g, c.r, s);
}

bool SeedInside(const Layer& l, const POINT& seed) { return l.Contains(seed.x, seed.y); }

// The offset is computed in 64 bits before it is added to the row.
unsigned char* Pixel(const Layer& l, int x, int y) { return l.Row(y) + 4 * static_cast<std::int64_t>(x); }

}  // namespace

// Recolours matching pixels wherever they lie, connected or not, and returns 1 even when none
// matched.
int CDIB32::ExtFill32BitsDIB(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                             unsigned char alpha, int tolerance) {
    const Matcher matches(match, tolerance);
    const OverTable blend = TableFor(matches, Colour(fill), alpha);
    ForEachOwnPixel(MakeLayer(dib, k32Bits), [&](unsigned char* p, int, int) {
        if (matches(p)) blend.Apply(p);
    });
    return 1;
}

int CDIB32::ExtFill32BitsDIB_Mask(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                                  unsigned char alpha, int tolerance, BITMAPINFOHEADER* mask,
                                  CPoint& maskOrg) {
    const Matcher matches(match, tolerance);
    const Colour colour(fill);
    const PlacedMask pm(mask, maskOrg);
    ForEachOwnPixel(MakeLayer(dib, k32Bits), [&](unsigned char* p, int x, int y) {
        const unsigned m = pm.At(x, y);
        // The strength changes with the mask byte, so the blend is computed per pixel instead of
        // through an OverTable.
        if (m && matches(p)) colour.Over(p, MaskScaled(m, alpha));
    });
    return 1;
}

// Fills or erases the matching area around the seed, which is itself painted without being tested
// against match. If bound is given, it receives the half-open rectangle of the painted pixels; a
// seed outside the bitmap leaves it untouched.
int CDIB32::ExtFillConnectedPixels(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill, int erase,
                                   unsigned char alpha, int tolerance, POINT& seed, RECT* bound) {
    const Layer l = MakeLayer(dib, k32Bits);
    if (!SeedInside(l, seed)) return 1;  // a seed outside the bitmap fills nothing
    // Starts as the single seed pixel. With seed (5, 5), also taking (7, 4) widens it to {5, 4, 8,
    // 6}.
    if (bound) *bound = RECT{seed.x, seed.y, seed.x + 1, seed.y + 1};
    const Matcher matches(match, tolerance);
    const Colour colour(fill);
    const OverTable blend = TableFor(matches, colour, alpha);
    // The first callback decides whether a neighbour joins, the second paints it at once. Nothing
    // here undoes painted pixels if the flood fails and 0 is returned.
    const bool ok = FloodPoints(
        l.width, l.height, seed.x, seed.y,
        [&](int x, int y) { return matches(Pixel(l, x, y)) ? Visit::Push : Visit::Reject; },
        [&](int x, int y) {
            unsigned char* p = Pixel(l, x, y);
            // Erasing clears only the alpha; the colour bytes remain.
            if (erase)
                p[3] = 0;
            else if (p[3] == matches.alpha)
                blend.Apply(p);  // every pushed pixel; the seed may differ
            else
                colour.Over(p, alpha);
            if (bound) {
                bound->left = std::min<LONG>(bound->left, x), bound->top = std::min<LONG>(bound->top, y);
                bound->right = std::max<LONG>(bound->right, x + 1),
                bound->bottom = std::max<LONG>(bound->bottom, y + 1);
            }
        });
    return ok ? 1 : 0;
}

int CDIB32::ExtFillConnectedPixels_Mask(BITMAPINFOHEADER* dib, unsigned long match, unsigned long fill,
                                        unsigned char alpha, int tolerance, POINT& seed,
                                        BITMAPINFOHEADER* mask, CPoint& maskOrg) {
    const Layer l = MakeLayer(dib, k32Bits);
    if (!SeedInside(l, seed)) return 1;
    const Matcher matches(match, tolerance);
    const Colour colour(fill);
    const PlacedMask pm(mask, maskOrg);
    const bool ok = FloodPoints(
        l.width, l.height, seed.x, seed.y,
        [&](int x, int y) {
            // A zero mask byte stops the growth, so an area beyond a gap in the mask is reached
            // only by a way round it.
            if (pm.At(x, y) == 0) return Visit::Leave;
            return matches(Pixel(l, x, y)) ? Visit::Push : Visit::Reject;
        },
        [&](int x, int y) {
            // The seed arrives here unclassified and may lie on a zero mask byte; it is then left
            // unpainted, though the growth still starts from it.
            const unsigned m = pm.At(x, y);
            if (m) colour.Over(Pixel(l, x, y), MaskScaled(m, alpha));
        });
    return ok ? 1 : 0;
}

int CDIB32::ExtFillTransBlock(BITMAPINFOHEADER* dib, unsigned long colour, unsigned char alpha) {
    const Colour c(colour);
    ForEachOwnPixel(MakeLayer(dib, k32Bits), [&](unsigned char* p, int, int) {
        // The colour is stored outright, not blended, as a pixel of alpha 0 shows no colour to mix
        // with.
        if (p[3] == 0) c.Set(p, alpha);
    });
    return 1;
}

int CDIB32::ExtFillTransBlock_Mask(BITMAPINFOHEADER* dib, unsigned long colour, unsigned char alpha,
                                   BITMAPINFOHEADER* mask, CPoint& maskOrg) {
    const Colour c(colour);
    const PlacedMask pm(mask, maskOrg);
    ForEachOwnPixel(MakeLayer(dib, k32Bits), [&](unsigned char* p, int x, int y) {
        const unsigned m = pm.At(x, y);
        // If the scaled alpha rounds down to 0, the pixel takes the new colour but stays fully
        // transparent.
        if (m && p[3] == 0) c.Set(p, MaskScaled(m, alpha));
    });
    return 1;
}

// Grows over pixels of alpha 0 connected to the seed. The seed is not tested, so it is overwritten
// whatever its alpha.
int CDIB32::ExtFillConnectedTransPixels(BITMAPINFOHEADER* dib, unsigned long colour, unsigned char alpha,
                                        POINT& seed) {
    const Layer l = MakeLayer(dib, k32Bits);
    if (!SeedInside(l, seed)) return 1;
    const Colour c(colour);
    const bool ok = FloodPoints(
        l.width, l.height, seed.x, seed.y,
        [&](int x, int y) { return Pixel(l, x, y)[3] == 0 ? Visit::Push : Visit::Reject; },
        [&](int x, int y) { c.Set(Pixel(l, x, y), alpha); });
    return ok ? 1 : 0;
}

int CDIB32::ExtFillConnectedTransPixels_Mask(BITMAPINFOHEADER* dib, unsigned long colour, unsigned char alpha,
                                             POINT& seed, BITMAPINFOHEADER* mask, CPoint& maskOrg) {
    const Layer l = MakeLayer(dib, k32Bits);
    if (!SeedInside(l, seed)) return 1;
    const Colour c(colour);
    const PlacedMask pm(mask, maskOrg);
    const bool ok = FloodPoints(
        l.width, l.height, seed.x, seed.y,
        [&](int x, int y) {
            // The mask is consulted before the alpha, so transparent pixels outside it neither
            // join nor pass the fill on.
            if (pm.At(x, y) == 0) return Visit::Leave;
            return Pixel(l, x, y)[3] == 0 ? Visit::Push : Visit::Reject;
        },
        [&](int x, int y) {
            const unsigned m = pm.At(x, y);
            // Guards the seed again, the one point that can get here with a zero mask byte.
            if (m) c.Set(Pixel(l, x, y), MaskScaled(m, alpha));
        });
    return ok ? 1 : 0;
}

}  // namespace KivImageTransform
