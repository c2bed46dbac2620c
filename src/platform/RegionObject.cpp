// Lazy union of region pieces.
#include "platform/RegionObject.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/NoThrow.h"

namespace KivPlatform::detail {

namespace {

RECT BoxUnion(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Pixels of a box of the LONG plane: below 2^64.
std::uint64_t BoxArea(const RECT& r) {
    return static_cast<std::uint64_t>(std::int64_t{r.right} - r.left) *
           static_cast<std::uint64_t>(std::int64_t{r.bottom} - r.top);
}

// a + b, held at the largest value: a sum past any box area settles nothing anyway.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

}  // namespace

int ComplexityOf(const RegionData& data) {
    if (data.Empty()) return NULLREGION;
    return data.bands.size() == 1 && data.bands.front().count == 2 ? SIMPLEREGION : COMPLEXREGION;
}

void RegionUnion::Measure(Level& level) {
    level.area = level.data.Area();
    level.box = level.data.Box();
    level.measured = true;
}

void RegionUnion::MergeTop() {
    Level& below = levels_[levels_.size() - 2];
    RegionData::Combine(below.data, levels_.back().data, RGN_OR, scratch_);
    std::swap(below.data, scratch_);
    Measure(below);
    levels_.pop_back();
}

const RegionData& RegionUnion::Get() {
    if (levels_.empty()) levels_.emplace_back();
    while (levels_.size() > 1) MergeTop();
    return levels_.front().data;
}

RegionData& RegionUnion::Mutable() {
    Get();
    // The caller may change the set: the measures are taken again on next use.
    levels_.front().measured = false;
    return levels_.front().data;
}

void RegionUnion::Set(RegionData&& data) {
    // Only the first level ever needs memory; past it nothing can fail.
    if (levels_.empty()) levels_.emplace_back();
    levels_.erase(levels_.begin() + 1, levels_.end());
    levels_.front().data = std::move(data);
    Measure(levels_.front());
}

void RegionUnion::Unite(const RegionData& piece) {
    if (piece.Empty()) return;
    if (levels_.empty()) levels_.emplace_back();
    if (!levels_.front().measured) Measure(levels_.front());
    Level& top = levels_.back();
    // A piece reaching only into the last few bands of the newest level is merged
    // there directly: its cost stays proportional to the piece.
    const RegionData& d = top.data;
    const std::size_t k = d.FirstBandBelow(piece.bands.front().top);
    const std::size_t tail = d.xs.size() - (k < d.bands.size() ? d.bands[k].first : d.xs.size());
    if (d.Empty() || tail <= 8 * piece.xs.size() + 64) {
        const RECT box = d.Empty() ? piece.Box() : BoxUnion(top.box, piece.Box());
        top.area += top.data.UniteTail(piece, scratch_);
        top.box = box;
    } else {
        Level level;
        level.data = piece;
        Measure(level);
        levels_.push_back(std::move(level));
    }
    Rebalance();
}

void RegionUnion::Rebalance() noexcept {
    // Keep every level at least twice the size of the one above it. The merges
    // only make later work cheaper: when memory for one runs out, the levels stay.
    while (levels_.size() > 1 &&
           levels_[levels_.size() - 2].data.xs.size() <= 2 * levels_.back().data.xs.size()) {
        if (!KivCommon::NoThrow(false, [&] {
                MergeTop();
                return true;
            }))
            return;
    }
}

bool RegionUnion::ShortOfBox(std::uint64_t area, RECT box) const {
    for (const Level& level : levels_) {
        box = BoxUnion(box, level.box);
        area = SaturatingAdd(area, level.area);
    }
    return area < BoxArea(box);
}

int RegionUnion::Complexity() {
    // The union covers at most the summed areas; when that falls short of the
    // box, the union cannot be a single rectangle.
    if (levels_.size() > 1 && ShortOfBox(0, levels_.front().box)) return COMPLEXREGION;
    return ComplexityOf(Get());
}

bool RegionUnion::StaysComplexWith(const RegionData& piece) {
    if (levels_.empty() || piece.Empty()) return false;
    if (!levels_.front().measured) Measure(levels_.front());
    return ShortOfBox(piece.Area(), piece.Box());
}

RegionUnion* RegionFromHandle(HRGN rgn) {
    RegionObject* obj = gdi::Lookup<RegionObject>(rgn);
    return obj ? &obj->set : nullptr;
}

HRGN NewRegionHandle(RegionData&& data) {
    RegionObject* obj = gdi::Create<RegionObject>();
    if (obj && !KivCommon::NoThrow(false, [&] {
            obj->set.Set(std::move(data));
            return true;
        })) {
        gdi::Destroy(obj);
        obj = nullptr;
    }
    return gdi::ToHandle<HRGN>(obj);
}

}  // namespace KivPlatform::detail
