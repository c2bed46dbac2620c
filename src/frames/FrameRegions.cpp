// Regions of frame pixels: the area connected to a canvas point that resembles it,
// and every opaque pixel of a mask.
#include "KivImageTransform/FrameFills.h"
#include "common/Flood.h"
#include "common/RegionBatch.h"
#include "frames/FillRules.h"
#include "frames/FrameLayout.h"

namespace KivImageTransform {

using namespace frames;
using KivCommon::Flood;
using KivCommon::Visit;

namespace {

// Blue, green, red of pixel (x, y) read as GetPixelRGB reads it: palette depths
// through the table, 16 bits as 5-5-5, 24 and 32 bits as their bytes.
void ColourAt(const Picture& p, int x, int y, unsigned char bgr[3]) {
    const unsigned char* row = p.Row(y);
    if (p.bitCount <= 8) {
        std::memcpy(bgr, p.Bgr(PixelValue(row, x, p.bitCount)), 3);
    } else if (p.bitCount == 16) {
        const unsigned w = PixelValue(row, x, 16);
        bgr[0] = static_cast<unsigned char>((w << 3) & 0xFF);
        bgr[1] = static_cast<unsigned char>((w >> 2) & 0xF8);
        bgr[2] = static_cast<unsigned char>((w >> 7) & 0xF8);
    } else {
        std::memcpy(bgr, row + static_cast<std::size_t>(x) * (p.bitCount / 8), 3);
    }
}

// The class of canvas points the wand grows over.
class WandClass {
public:
    WandClass(const Picture& p, const MaskRows& m, const POINT& offset, const POINT& seed, int tolerance)
        : m_p(p), m_m(m), m_ox(offset.x), m_oy(offset.y), m_box(Reference(seed), tolerance) {}

    bool Holds(int x, int y) const {
        const std::int64_t fx = x - m_ox, fy = y - m_oy;
        const bool inFrame = fx >= 0 && fy >= 0 && fx < m_p.width && fy < m_p.height;
        if (!inFrame || m_m.Transparent(int(fx), int(fy))) return m_transparent;
        if (m_transparent) return false;
        unsigned char bgr[3];
        ColourAt(m_p, int(fx), int(fy), bgr);
        return m_box.Bgr(bgr);
    }

private:
    // The seed's colour, or black for a transparent seed (whose class ignores colours).
    const unsigned char* Reference(const POINT& seed) {
        const std::int64_t fx = seed.x - m_ox, fy = seed.y - m_oy;
        m_transparent =
            !(fx >= 0 && fy >= 0 && fx < m_p.width && fy < m_p.height) || m_m.Transparent(int(fx), int(fy));
        if (!m_transparent) ColourAt(m_p, int(fx), int(fy), m_ref);
        return m_ref;
    }

    const Picture& m_p;
    const MaskRows& m_m;
    std::int64_t m_ox, m_oy;
    bool m_transparent = true;
    unsigned char m_ref[3] = {};
    KivCommon::ToleranceBox m_box;
};

}  // namespace

HRGN MagicWandRegion(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, const POINT& offset, const POINT& seed,
                     int tolerance, const SIZE& canvas) {
    if (!image || !ToleranceOk(tolerance) || canvas.cx <= 0 || canvas.cy <= 0) return nullptr;
    if (seed.x < 0 || seed.y < 0 || seed.x >= canvas.cx || seed.y >= canvas.cy) return nullptr;
    Picture p;
    MaskRows m;
    if (!OpenPicture(image, p) || !OpenMask(mask, p.width, p.height, m)) return nullptr;
    const WandClass member(p, m, offset, seed, tolerance);
    RegionBatch region;
    if (!region.Ok()) return nullptr;
    const bool complete = Flood(
        canvas.cx, canvas.cy, seed.x, seed.y,
        [&](int x, int y) { return member.Holds(x, y) ? Visit::Push : Visit::Reject; },
        [&](int x0, int x1, int y) { region.AddRun(x0, x1 + 1, y); });
    HRGN r = region.Finish();
    // An unfinished flood gives no region, even when part of one was built.
    if (!complete && r) {
        DeleteObject(r);
        return nullptr;
    }
    return r;
}

HRGN CalcOpacityAreaRgn(BITMAPINFOHEADER* mask) {
    Picture p;
    if (!OpenPicture(mask, p, Depths({1}))) return nullptr;
    RegionBatch region;
    if (!region.Ok()) return nullptr;
    for (int y = 0; y < p.height; ++y) {
        const unsigned char* row = p.Row(y);
        for (int x = NextBitOf(row, 0, p.width, false); x < p.width;) {
            const int end = NextBitOf(row, x, p.width, true);
            region.AddRun(x, end, y);
            x = NextBitOf(row, end, p.width, false);
        }
    }
    return region.Finish();
}

}  // namespace KivImageTransform
