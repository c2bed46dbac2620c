// The object behind a region handle. Unions into a region are gathered lazily:
// pieces wait in a stack whose sizes at least halve towards the top, and merge
// when a newer piece grows as large as the one below it (a binary counter), so
// uniting many small batches in turn costs n log n spans instead of n squared.
// A batch that starts low in the region is merged into its last bands at once.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GdiObjects.h"
#include "platform/RegionData.h"

namespace KivPlatform::detail {

class RegionUnion {
public:
    // The settled set; merges every waiting piece first.
    const RegionData& Get();
    RegionData& Mutable();
    // Set and Unite change nothing when they throw.
    void Set(RegionData&& data);
    void Unite(const RegionData& piece);
    // Region complexity (NULLREGION, SIMPLEREGION, COMPLEXREGION) of the set,
    // settling it only when the waiting pieces leave that open.
    int Complexity();
    // True when the measures alone show that the union with the piece is not a
    // single rectangle: after Unite(piece), Complexity() then needs no memory.
    bool StaysComplexWith(const RegionData& piece);

private:
    struct Level {
        RegionData data;
        std::uint64_t area = 0;  // kept up to date so complexity needs no pass
        RECT box{0, 0, 0, 0};
        bool measured = true;  // false once a caller may have changed `data`
    };
    void MergeTop();
    void Rebalance() noexcept;
    static void Measure(Level& level);
    // Whether the summed areas of the levels and `area` fall short of the union of
    // their boxes and `box`.
    bool ShortOfBox(std::uint64_t area, RECT box) const;
    std::vector<Level> levels_;  // levels_[0] is the base
    RegionData scratch_;
};

int ComplexityOf(const RegionData& data);

// The GDI object behind a region handle; DeleteObject destroys it.
struct RegionObject : gdi::GdiObject {
    static constexpr gdi::ObjectKind Kind = gdi::ObjectKind::Region;
    RegionObject() : GdiObject(Kind) {}
    RegionUnion set;
};

// The set of a live region handle, or null.
RegionUnion* RegionFromHandle(HRGN rgn);
HRGN NewRegionHandle(RegionData&& data);

}  // namespace KivPlatform::detail
