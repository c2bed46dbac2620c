// The in-memory objects behind GDI handles. A handle is a pointer to a GdiObject cast
// to its opaque handle type; every live object is kept in a registry so that a stale
// or foreign handle is refused instead of being followed.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "KivImageTransform/PlatformGdi.h"
#include "platform/DibPixels.h"
#include "platform/RegionData.h"

namespace KivPlatform::gdi {

enum class ObjectKind { Palette, Bitmap, DC, Pen, Brush, Region };

struct GdiObject {
    explicit GdiObject(ObjectKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const ObjectKind kind;
    bool stock = false;  // stock objects are never deleted
    int selections = 0;  // device contexts that hold this object selected
};

// Registry of live objects.
bool Register(GdiObject* obj);
void Unregister(GdiObject* obj);
GdiObject* Lookup(const void* handle);

template <class T>
T* Lookup(const void* handle) {
    GdiObject* obj = Lookup(handle);
    return obj && obj->kind == T::Kind ? static_cast<T*>(obj) : nullptr;
}

// A new registered object, or null when memory runs out.
template <class T, class... Args>
T* Create(Args&&... args) {
    T* obj = new (std::nothrow) T(static_cast<Args&&>(args)...);
    if (obj && !Register(obj)) {
        delete obj;
        return nullptr;
    }
    return obj;
}

// Unregisters and destroys a non-stock object.
void Destroy(GdiObject* obj);

template <class H>
H ToHandle(GdiObject* obj) {
    return reinterpret_cast<H>(obj);
}

struct Palette : GdiObject {
    static constexpr ObjectKind Kind = ObjectKind::Palette;
    Palette() : GdiObject(Kind) {}
    std::vector<PALETTEENTRY> entries;
};

// Device-dependent bitmaps and bitmap sections share this representation: rows padded
// to 4 bytes, bottom row first unless the section was made top-down.
struct Bitmap : GdiObject {
    static constexpr ObjectKind Kind = ObjectKind::Bitmap;
    Bitmap() : GdiObject(Kind) {}

    int width = 0;
    int height = 0;
    int bits = 0;
    bool topDown = false;
    bool section = false;
    bool rgb565 = false;
    std::vector<RGBQUAD> colors;  // 2^bits slots for palette depths
    int colorCount = 0;           // slots in use
    std::int64_t stride = 0;
    std::unique_ptr<BYTE[]> pixels;

    BYTE* RowFromBottom(int i) const {
        const int r = topDown ? height - 1 - i : i;
        return pixels.get() + stride * r;
    }
    // Signed distance from one row (counted from the bottom) to the next one up.
    std::ptrdiff_t UpStep() const { return topDown ? -stride : stride; }
    pixels::DibFormat Format() const { return pixels::DibFormat{bits, colors.data(), colorCount, rgb565}; }
};

// A device context: the display or a memory context. Drawing state (pen, brush, clip
// region, origins) is added beside the selected bitmap and palette.
struct DC : GdiObject {
    static constexpr ObjectKind Kind = ObjectKind::DC;
    DC() : GdiObject(Kind) {}
    ~DC() override;

    bool display = false;
    Bitmap* bitmap = nullptr;
    Palette* palette = nullptr;

    // Drawing state, kept by the drawing layer (platform/DrawObjects.h).
    GdiObject* pen = nullptr;
    GdiObject* brush = nullptr;
    bool clipped = false;
    detail::RegionData clip;  // device coordinates, when clipped
    POINT viewportOrg{0, 0};
    POINT position{0, 0};
    int polyFillMode = ALTERNATE;
};

// A new bitmap of the given geometry with zeroed pixels; the colour table is empty
// (colorCount 0) but sized for the depth. Null for bad geometry or no memory.
Bitmap* NewBitmap(int width, int height, int bits, bool topDown);

// A new device context with the default palette and bitmap selected.
DC* NewDC(bool display);

// Puts obj into a selection slot, keeping the selection counts; returns the previous.
template <class T>
T* Reselect(T*& slot, T* obj) {
    T* previous = slot;
    if (previous) --previous->selections;
    slot = obj;
    if (obj) ++obj->selections;
    return previous;
}

// Stock objects: the 20-colour default palette and the 1x1 monochrome bitmap that a
// fresh device context holds.
Palette* DefaultPalette();
Bitmap* DefaultBitmap();

// The table that a bitmap of this depth uses when none is given: black and white,
// the 16 standard colours, or a 256-colour table of the default colours and a cube.
std::span<const RGBQUAD> StandardColors(int bits);

}  // namespace KivPlatform::gdi
