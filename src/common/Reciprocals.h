// Exact division of small sums by a byte-sized divisor through a table of
// reciprocals, shared by the bilinear sampler and the compositing rules.
#pragma once

#include <cstdint>

namespace KivCommon {

// ceil(2^32 / d) for d = 1 ... 255: (v * value[d]) >> 32 is v / d exactly for every
// v below 2^17 (the error term v * (value[d] * d - 2^32) stays below 2^32 / d).
struct Reciprocals {
    std::uint64_t value[256] = {};
    constexpr Reciprocals() {
        for (std::uint64_t d = 1; d < 256; ++d) value[d] = ((std::uint64_t{1} << 32) + d - 1) / d;
    }
};
inline constexpr Reciprocals kReciprocals{};

}  // namespace KivCommon
