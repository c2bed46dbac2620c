// Palette objects.
#include <algorithm>

#include "common/NoThrow.h"
#include "platform/GdiObjects.h"

namespace KivPlatform {

using namespace gdi;

// Palettes are built by copying the colour entries of a LOGPALETTE into a new object, which the
// other calls find again through its handle. The entry count is fixed at creation: reads and
// writes are clamped to it and don't grow the list. Selecting a palette records it in the DC, and
// realizing it merely reports how many entries the selected one has, or 0 when there is none.
HPALETTE CreatePalette(const LOGPALETTE* pal) noexcept {
    if (!pal || pal->palVersion != 0x300 || pal->palNumEntries == 0) return nullptr;
    Palette* p = Create<Palette>();
    if (!p) return nullptr;
    const bool filled = KivCommon::NoThrow(false, [&] {
        p->entries.assign(pal->palPalEntry, pal->palPalEntry + pal->palNumEntries);
        return true;
    });
    // The object already exists when the copy runs out of memory, so it has to be destroyed here
    // or it would leak.
    if (!filled) {
        Destroy(p);
        return nullptr;
    }
    return ToHandle<HPALETTE>(p);
}

UINT GetPaletteEntries(HPALETTE pal, UINT first, UINT count, PALETTEENTRY* out) noexcept {
    const Palette* p = Lookup<Palette>(pal);
    if (!p) return 0;
    const UINT size = static_cast<UINT>(p->entries.size());
    if (!out) return size;
    if (first >= size) return 0;
    // The check above keeps size - first from wrapping: with 256 entries, first 250 and count 10
    // copy 6.
    const UINT n = std::min(count, size - first);
    std::copy_n(p->entries.begin() + first, n, out);
    return n;
}

UINT SetPaletteEntries(HPALETTE pal, UINT first, UINT count, const PALETTEENTRY* in) noexcept {
    Palette* p = Lookup<Palette>(pal);
    // Stock palettes are read-only here; a write to one reports 0 entries set.
    if (!p || p->stock || !in) return 0;
    const UINT size = static_cast<UINT>(p->entries.size());
    if (first >= size) return 0;
    const UINT n = std::min(count, size - first);
    std::copy_n(in, n, p->entries.begin() + first);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color) noexcept {
    const Palette* p = Lookup<Palette>(pal);
    if (!p) return CLR_INVALID;
    return static_cast<UINT>(pixels::NearestEntry(p->entries.data(), static_cast<int>(p->entries.size()),
                                                  GetRValue(color), GetGValue(color), GetBValue(color),
                                                  [](const PALETTEENTRY& e, int& r, int& g, int& b) {
                                                      r = e.peRed;
                                                      g = e.peGreen;
                                                      b = e.peBlue;
                                                  }));
}

HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL) noexcept {
    DC* d = Lookup<DC>(dc);
    Palette* p = Lookup<Palette>(pal);
    if (!d || !p) return nullptr;
    return ToHandle<HPALETTE>(Reselect(d->palette, p));
}

UINT RealizePalette(HDC dc) noexcept {
    const DC* d = Lookup<DC>(dc);
    if (!d) return GDI_ERROR;
    return d->palette ? static_cast<UINT>(d->palette->entries.size()) : 0;
}

}  // namespace KivPlatform
