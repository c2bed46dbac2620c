// Registry, stock objects and the generic operations on GDI handles.
#include "platform/GdiObjects.h"
#include "platform/DrawObjects.h"

#include <cstring>
#include <unordered_set>

namespace KivPlatform::gdi {

namespace {

std::unordered_set<const GdiObject*>& Registry() {
    // Never destroyed, so that handles stay checkable during static destruction.
    static auto* const live = new std::unordered_set<const GdiObject*>;
    return *live;
}

std::vector<RGBQUAD> MakeStandard(int bits) {
    static constexpr BYTE kDefault20[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    static constexpr BYTE kVga16[16][3] = {
        {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
        {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
        {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    auto quad = [](const BYTE* rgb) { return RGBQUAD{rgb[2], rgb[1], rgb[0], 0}; };
    std::vector<RGBQUAD> t;
    if (bits == 1) {
        t = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else if (bits == 4) {
        for (const auto& c : kVga16) t.push_back(quad(c));
    } else if (bits == 8) {
        // The ten low default colours, a 6x6x6 cube, a grey ramp, the ten high ones.
        for (int i = 0; i < 10; ++i) t.push_back(quad(kDefault20[i]));
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t.push_back(RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
        for (int i = 1; i <= 20; ++i) {
            const BYTE v = static_cast<BYTE>(i * 12);
            t.push_back(RGBQUAD{v, v, v, 0});
        }
        for (int i = 10; i < 20; ++i) t.push_back(quad(kDefault20[i]));
    }
    return t;
}

Palette* MakeDefaultPalette() {
    auto* p = Create<Palette>();
    if (!p) return nullptr;
    p->stock = true;
    const std::vector<RGBQUAD>& low = StandardColors(8);
    for (int i = 0; i < 20; ++i) {
        const RGBQUAD& c = low[i < 10 ? i : 236 + i];
        p->entries.push_back(PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0});
    }
    return p;
}

Bitmap* MakeDefaultBitmap() {
    Bitmap* b = NewBitmap(1, 1, 1, false);
    if (!b) return nullptr;
    b->stock = true;
    b->colors = StandardColors(1);
    b->colorCount = 2;
    return b;
}

}  // namespace

bool Register(GdiObject* obj) {
    try {
        Registry().insert(obj);
        return true;
    } catch (...) {
        return false;
    }
}

void Unregister(GdiObject* obj) { Registry().erase(obj); }

GdiObject* Lookup(const void* handle) {
    if (!handle) return nullptr;
    auto& live = Registry();
    auto it = live.find(static_cast<const GdiObject*>(handle));
    return it == live.end() ? nullptr : const_cast<GdiObject*>(*it);
}

void Destroy(GdiObject* obj) {
    if (!obj || obj->stock) return;
    Unregister(obj);
    delete obj;
}

DC::~DC() {
    Reselect<Bitmap>(bitmap, nullptr);
    Reselect<Palette>(palette, nullptr);
    Reselect<GdiObject>(pen, nullptr);
    Reselect<GdiObject>(brush, nullptr);
}

Bitmap* NewBitmap(int width, int height, int bits, bool topDown) {
    if (width <= 0 || height <= 0 || !pixels::IsSupportedBits(bits)) return nullptr;
    const std::int64_t stride = pixels::RowBytes(width, bits);
    if (stride > (std::int64_t{1} << 40) / height) return nullptr;
    const std::int64_t bytes = stride * height;
    if (static_cast<std::uint64_t>(bytes) > SIZE_MAX) return nullptr;
    auto* b = Create<Bitmap>();
    if (!b) return nullptr;
    b->pixels.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(bytes)]());
    if (!b->pixels) {
        Destroy(b);
        return nullptr;
    }
    try {
        if (bits <= 8) b->colors.assign(std::size_t{1} << bits, RGBQUAD{0, 0, 0, 0});
    } catch (...) {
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
    Reselect(dc->bitmap, DefaultBitmap());
    Reselect(dc->palette, DefaultPalette());
    draw::SelectDefaults(dc);
    return dc;
}

Palette* DefaultPalette() {
    static Palette* const stock = MakeDefaultPalette();
    return stock;
}

Bitmap* DefaultBitmap() {
    static Bitmap* const stock = MakeDefaultBitmap();
    return stock;
}

const std::vector<RGBQUAD>& StandardColors(int bits) {
    static const std::vector<RGBQUAD> none;
    static const std::vector<RGBQUAD> t1 = MakeStandard(1), t4 = MakeStandard(4),
                                      t8 = MakeStandard(8);
    return bits == 1 ? t1 : bits == 4 ? t4 : bits == 8 ? t8 : none;
}

}  // namespace KivPlatform::gdi

namespace KivPlatform {

using namespace gdi;

int GetObjectW(HGDIOBJ obj, int size, void* out) {
    GdiObject* o = Lookup(obj);
    if (!o || size < 0) return 0;
    if (o->kind == ObjectKind::Palette) {
        if (!out) return sizeof(WORD);
        if (size < static_cast<int>(sizeof(WORD))) return 0;
        const WORD n = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
        std::memcpy(out, &n, sizeof n);
        return sizeof(WORD);
    }
    if (o->kind == ObjectKind::Bitmap) {
        if (!out) return sizeof(BITMAP);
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

BOOL DeleteObject(HGDIOBJ obj) {
    GdiObject* o = Lookup(obj);
    if (!o) return FALSE;
    if (o->stock) return TRUE;
    // Device contexts go through DeleteDC; selected objects stay until deselected.
    if (o->kind == ObjectKind::DC || o->selections > 0) return FALSE;
    Destroy(o);
    return TRUE;
}

HGDIOBJ GetStockObject(int which) {
    if (which == DEFAULT_PALETTE) return DefaultPalette();
    return draw::StockDrawObject(which);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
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

BOOL GdiFlush() { return TRUE; }

}  // namespace KivPlatform
