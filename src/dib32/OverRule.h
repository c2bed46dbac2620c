// Straight-alpha "source over destination" on the 255 scale, shared by the block
// combine, the layer union and the colour fills:
//   A' = 255 - (255 - Ad)(255 - s) / 255
//   C' = min(255, ((Cd (255 - s) Ad) / 255 + Cs s) / A')   (no division when A' = 0)
// The division by A' uses a reciprocal table that is exact for every numerator that
// can occur (below 2^17).
#pragma once

#include <array>
#include <cstdint>

namespace KivImageTransform::dib32 {

struct Reciprocals {
    std::array<std::uint64_t, 256> r{};
    constexpr Reciprocals() {
        for (unsigned d = 1; d < 256; ++d) r[d] = (std::uint64_t{1} << 32) / d + 1;
    }
};
inline constexpr Reciprocals kReciprocals{};

inline unsigned OverAlpha(unsigned ad, unsigned s) { return 255 - (255 - ad) * (255 - s) / 255; }

// One colour channel; n < 2^17 for channel values and alphas of 0..255.
inline unsigned char OverValue(unsigned ad, unsigned s, unsigned cd, unsigned cs, unsigned ao) {
    std::uint64_t n = (255 - s) * ad * cd / 255 + cs * s;
    if (ao != 0) n = (n * kReciprocals.r[ao]) >> 32;
    return static_cast<unsigned char>(n > 255 ? 255 : n);
}

// Lays colour (b, g, r) with alpha s over the 4-byte pixel d.
inline void OverPixel(unsigned char* d, unsigned b, unsigned g, unsigned r, unsigned s) {
    const unsigned ad = d[3];
    const unsigned ao = OverAlpha(ad, s);
    d[0] = OverValue(ad, s, d[0], b, ao);
    d[1] = OverValue(ad, s, d[1], g, ao);
    d[2] = OverValue(ad, s, d[2], r, ao);
    d[3] = static_cast<unsigned char>(ao);
}

}  // namespace KivImageTransform::dib32
