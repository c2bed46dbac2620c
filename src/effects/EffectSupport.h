// What the transition effects share: reading the 32-bit source, limiting parameters
// and doubles before they become pixel coordinates, regions owned for one call, and
// the finishing step of the region-shaped wipes.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "KivImageTransform/Effects.h"
#include "common/NoThrow.h"
#include "frames/FrameLayout.h"

namespace KivImageTransform::effects {

// A 32-bit source with rows of width x 4 bytes, addressed from the top.
struct Source {
    BITMAPINFOHEADER* header = nullptr;
    unsigned char* bits = nullptr;
    int width = 0, height = 0;

    unsigned char* Row(int y) const {
        return bits + 4 * std::int64_t{width} * (height - 1 - static_cast<std::int64_t>(y));
    }
};

// False for a null, top-down, empty, compressed or non-32-bit bitmap.
bool OpenSource(BITMAPINFOHEADER* h, Source& s);

// A new zero-filled 32-bit width x height picture with its rows; null when it cannot
// be made. A 0 x 0 request gives a bare header.
BITMAPINFOHEADER* NewPicture(int width, int height, frames::Rows* rows = nullptr);

// A double as a pixel coordinate: truncated toward zero, NaN as 0, and limited to
// +-2^30 so that no conversion overflows.
inline int ToInt(double v) {
    if (!(v == v)) return 0;
    constexpr double kLimit = 1073741824.0;
    if (v > kLimit) return 1 << 30;
    if (v < -kLimit) return -(1 << 30);
    return static_cast<int>(v);
}

inline long Limit(long v, long low, long high) { return v < low ? low : (v > high ? high : v); }
inline int Percent(long v) { return static_cast<int>(Limit(v, 0, 100)); }

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A region handle deleted when it goes out of scope.
class Region {
public:
    explicit Region(HRGN h = nullptr) : m_h(h) {}
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    ~Region() {
        if (m_h) DeleteObject(m_h);
    }
    HRGN get() const { return m_h; }
    HRGN release() {
        HRGN h = m_h;
        m_h = nullptr;
        return h;
    }
    // Unites `part` (taken over) into this region, which starts empty; false when a
    // region could not be made.
    bool Unite(HRGN part);
    bool Subtract(HRGN part);

private:
    HRGN m_h;
};

HRGN Polygon(const std::vector<POINT>& points);

// The frame of a region in source coordinates: clipped to the picture, its bounding
// box as the position, the box cropped with alpha 0 outside the region. Takes over
// the region (null counts as a failure).
int FinishRegion(const Source& s, HRGN region, EffectFrameRecord* out);

// A frame made of a new picture placed at (left, top); 0 when the picture is null.
int FinishPicture(BITMAPINFOHEADER* image, int left, int top, EffectFrameRecord* out);

// The clock-hand sector of the sweep from 12 o'clock over a w x h area.
std::vector<POINT> ClockPolygon(int w, int h, double e, bool clockwise);

}  // namespace KivImageTransform::effects
