// Registry, stock objects and the generic operations on GDI handles.
#include "platform/GdiObjects.h"
#include "platform/DrawObjects.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "common/NoThrow.h"

namespace KivPlatform::gdi {

namespace {

using KivCommon::NoThrow;

// Never destroyed, so that handles stay checkable during static destruction.
std::unordered_set<const GdiObject*>& Registry() {
    return KivCommon::Lasting<std::unordered_set<const GdiObject*>>();
}

// A colour table in static storage: building the standard tables needs no memory.
struct ColorTable {
    RGBQUAD colors[256];
    std::size_t count = 0;
    // Has no bounds check. The largest table adds 10 + 216 + 20 + 10 = 256 entries and fills the
    // array exactly.
    void Add(RGBQUAD c) { colors[count++] = c; }
};

ColorTable MakeStandard(int bits) {
    static constexpr BYTE kDefault20[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    static constexpr BYTE kVga16[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                           {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                           {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                           {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    auto quad = [](const BYTE* rgb) { return RGBQUAD{rgb[2], rgb[1], rgb[0], 0}; };
    ColorTable t{};
    if (bits == 1) {
        t.Add(RGBQUAD{0, 0, 0, 0});
        t.Add(RGBQUAD{255, 255, 255, 0});
    } else if (bits == 4) {
        for (const auto& c : kVga16) t.Add(quad(c));
    } else if (bits == 8) {
        // The ten low default colours, a 6x6x6 cube, a grey ramp, the ten high ones.
        for (int i = 0; i < 10; ++i) t.Add(quad(kDefault20[i]));
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) t.Add(RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
        for (int i = 1; i <= 20; ++i) {
            const BYTE v = static_cast<BYTE>(i * 12);
            t.Add(RGBQUAD{v, v, v, 0});
        }
        for (int i = 10; i < 20; ++i) t.Add(quad(kDefault20[i]));
    }
    return t;
}

Palette* MakeDefaultPalette() {
    auto* p = Create<Palette>();
    if (!p) return nullptr;
    const std::span<const RGBQUAD> low = StandardColors(8);
    const bool filled = NoThrow(false, [&] {
        for (int i = 0; i < 20; ++i) {
            // The high ten colours sit at the end of the 256-entry table: i = 10 reads entry 246,
            // i = 19 entry 255.
            const RGBQUAD& c = low[i < 10 ? i : 236 + i];
            p->entries.push_back(PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0});
        }
        return true;
    });
    if (!filled) {
        Destroy(p);
        return nullptr;
    }
    // Marked as stock only once filled, because Destroy ignores stock objects and could not free a
    // half-built palette.
    p->stock = true;
    return p;
}

Bitmap* MakeDefaultBitmap() {
    Bitmap* b = NewBitmap(1, 1, 1, false);
    if (!b) return nullptr;
    b->stock = true;
    const std::span<const RGBQUAD> mono = StandardColors(1);
    // Relies on NewBitmap having sized the table to two slots for a depth of 1.
    std::copy(mono.begin(), mono.end(), b->colors.begin());
    b->colorCount = 2;
    return b;
}

}  // namespace

// False both when the set cannot grow and when the object is already in it.
bool Register(GdiObject* obj) {
    return NoThrow(false, [&] { return Registry().insert(obj).second; });
}

void Unregister(GdiObject* obj) { Registry().erase(obj); }

GdiObject* Lookup(const void* handle) {
    if (!handle) return nullptr;
    auto& live = Registry();
    // The handle is compared only as an address. Its kind may be read only after it is found,
    // since a stale handle points at freed memory.
    auto it = live.find(static_cast<const GdiObject*>(handle));
    return it == live.end() ? nullptr : const_cast<GdiObject*>(*it);
}

// Does not look at the selection count; DeleteObject checks that before calling.
void Destroy(GdiObject* obj) {
    if (!obj || obj->stock) return;
    Unregister(obj);
    delete obj;
}

// Gives back the selection counts without destroying the objects, so that they can be deleted once
// the context is gone.
DC::~DC() {
    Reselect<Bitmap>(bitmap, nullptr);
    Reselect<Palette>(palette, nullptr);
    Reselect<GdiObject>(pen, nullptr);
    Reselect<GdiObject>(brush, nullptr);
}

Bitmap* NewBitmap(int width, int height, int bits, bool topDown) {
    if (width <= 0 || height <= 0 || !pixels::IsSupportedBits(bits)) return nullptr;
    const std::int64_t stride = pixels::RowBytes(width, bits);
    // Dividing the limit of 2^40 bytes by the height keeps the product from overflowing: a height
    // of 1024 allows a stride of up to 2^30.
    if (stride > (std::int64_t{1} << 40) / height) return nullptr;
    const std::int64_t bytes = stride * height;
    if (static_cast<std::uint64_t>(bytes) > SIZE_MAX) return nullptr;
    auto* b = Create<Bitmap>();
    if (!b) return nullptr;
    // The trailing () zeroes the pixels.
    b->pixels.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(bytes)]());
    if (!b->pixels) {
        Destroy(b);
        return nullptr;
    }
    const bool table = NoThrow(false, [&] {
        // Gives 2, 16 or 256 slots; deeper formats keep an empty table.
        if (bits <= 8) b->colors.assign(std::size_t{1} << bits, RGBQUAD{0, 0, 0, 0});
        return true;
    });
    if (!table) {
        Destroy(b);
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->bits = bits;
    b->topDown = topDown;
    b->stride = stride;
    return b;
}

DC* NewDC(bool display) {
    DC* dc = Create<DC>();
    if (!dc) return nullptr;
    dc->display = display;
    // The slots start out null, so these calls only raise the counts of the defaults.
    Reselect(dc->bitmap, DefaultBitmap());
    Reselect(dc->palette, DefaultPalette());
    draw::SelectDefaults(dc);
    return dc;
}

Palette* DefaultPalette() {
    // Made on the first call and kept. A failure is kept as well: later calls return the same
    // null.
    static Palette* const stock = MakeDefaultPalette();
    return stock;
}

Bitmap* DefaultBitmap() {
    static Bitmap* const stock = MakeDefaultBitmap();
    return stock;
}

std::span<const RGBQUAD> StandardColors(int bits) {
    // Static storage keeps the returned spans valid for the rest of the run.
    static const ColorTable t1 = MakeStandard(1), t4 = MakeStandard(4), t8 = MakeStandard(8);
    const ColorTable* t = bits == 1 ? &t1 : bits == 4 ? &t4 : bits == 8 ? &t8 : nullptr;
    if (!t) return {};
    return {t->colors, t->count};
}

}  // namespace KivPlatform::gdi

namespace KivPlatform {

using namespace gdi;

int GetObjectW(HGDIOBJ obj, int size, void* out) noexcept {
    GdiObject* o = Lookup(obj);
    if (!o || size < 0) return 0;
    if (o->kind == ObjectKind::Palette) {
        // A null buffer asks for the size needed. For a palette the answer itself is a WORD
        // holding the number of entries.
        if (!out) return sizeof(WORD);
        if (size < static_cast<int>(sizeof(WORD))) return 0;
        const WORD n = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
        std::memcpy(out, &n, sizeof n);
        return sizeof(WORD);
    }
    if (o->kind == ObjectKind::Bitmap) {
        if (!out) return sizeof(BITMAP);
        // A buffer that is too short receives nothing, not a partial structure.
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        const auto* b = static_cast<Bitmap*>(o);
        BITMAP bm{};
        bm.bmWidth = b->width;
        bm.bmHeight = b->height;
        // Device bitmaps report rows padded to 2 bytes, sections their real stride.
        bm.bmWidthBytes = static_cast<LONG>(b->section ? b->stride : pixels::RowBytes(b->width, b->bits, 2));
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b->bits);
        bm.bmBits = b->section ? b->pixels.get() : nullptr;
        std::memcpy(out, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    return 0;
}

BOOL DeleteObject(HGDIOBJ obj) noexcept {
    GdiObject* o = Lookup(obj);
    if (!o) return FALSE;
    // Tested before the selection count, so deleting a stock object reports success even while it
    // is selected, and leaves it in place.
    if (o->stock) return TRUE;
    // Device contexts go through DeleteDC; selected objects stay until deselected.
    if (o->kind == ObjectKind::DC || o->selections > 0) return FALSE;
    Destroy(o);
    return TRUE;
}

HGDIOBJ GetStockObject(int which) noexcept {
    if (which == DEFAULT_PALETTE) return DefaultPalette();
    return draw::StockDrawObject(which);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) noexcept {
    DC* d = Lookup<DC>(dc);
    GdiObject* o = Lookup(obj);
    if (!d || !o) return nullptr;
    switch (o->kind) {
        case ObjectKind::Bitmap: {
            auto* b = static_cast<Bitmap*>(o);
            if (b == d->bitmap) return b;
            // A bitmap lives in one memory context at a time.
            if (d->display || (b->selections > 0 && !b->stock)) return nullptr;
            return Reselect(d->bitmap, b);
        }
        case ObjectKind::Palette:
            return Reselect(d->palette, static_cast<Palette*>(o));
        default:
            return draw::SelectDrawObject(d, o);
    }
}

// Drawing writes straight into the pixel memory, so no work is ever waiting.
BOOL GdiFlush() noexcept { return TRUE; }

}  // namespace KivPlatform
