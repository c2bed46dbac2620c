// Region storage: a pixel set kept as horizontal bands, each band a run of rows
// with the same sorted, disjoint, non-touching x spans. Vertically adjacent bands
// with equal spans are always merged, so two equal sets have equal storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KivImageTransform/PlatformTypes.h"

namespace KivPlatform::detail {

struct RegionBand {
    LONG top;
    LONG bottom;
    std::uint32_t first;  // index of the band's first x in RegionData::xs
    std::uint32_t count;  // number of x values (two per span)
};

class RegionData {
public:
    std::vector<RegionBand> bands;
    std::vector<LONG> xs;  // left, right pairs, right exclusive

    bool Empty() const { return bands.empty(); }
    std::size_t RectCount() const;
    // Pixels in the bands from `fromBand` on. A set within the LONG plane holds at most
    // (2^32 - 1)^2 pixels, so the count is exact in 64 unsigned bits.
    std::uint64_t Area(std::size_t fromBand = 0) const;
    void Clear();
    void SetRect(const RECT& rc);
    RECT Box() const;
    bool Contains(LONG x, LONG y) const;
    bool Intersects(const RECT& rc) const;
    // Moves every pixel by (dx, dy); false, and nothing moved, when a coordinate
    // would leave the LONG range.
    bool Offset(LONG dx, LONG dy);
    bool operator==(const RegionData& other) const;

    // Adds a band below every existing one from spans already written at the end
    // of xs (starting at index `first`); drops it when empty and merges it into
    // the band above when they touch and have the same spans.
    void CloseBand(LONG top, LONG bottom, std::size_t first);
    void AppendBand(LONG top, LONG bottom, const LONG* spans, std::size_t n);
    // Appends every band of `other` (whose top must not lie above this bottom).
    void AppendRegion(const RegionData& other, std::size_t fromBand = 0);

    // out = a (mode) b for the combination modes RGN_AND ... RGN_COPY; out must be
    // distinct from both inputs.
    static void Combine(const RegionData& a, const RegionData& b, int mode, RegionData& out);
    // In-place union with a region whose rows start at or below the top of one of
    // the last bands: only the overlapped tail is rebuilt. Returns the area gained.
    std::uint64_t UniteTail(const RegionData& other, RegionData& scratch);
    // Index of the first band whose bottom lies below y.
    std::size_t FirstBandBelow(LONG y) const;
};

// Union of a list of rectangles (any order, overlaps allowed; empty ones ignored).
void RegionFromRects(const RECT* rects, std::size_t count, RegionData& out);

}  // namespace KivPlatform::detail
