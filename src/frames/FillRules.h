// The colour rules of the frame fills and wands: the tolerance box around a colour
// reference, the opacity weight and the fill blend, and the ranges their arguments
// must lie in.
#pragma once

#include <cstdint>

#include "common/ToleranceBox.h"

namespace KivImageTransform::frames {

inline bool ToleranceOk(int tolerance) { return tolerance >= 0 && tolerance <= 255; }
inline bool OpacityOk(int opacity) { return opacity >= 0 && opacity <= 100; }

// The weight of an opacity in percent: opacity * 256 / 100, truncated (100 -> 256,
// 50 -> 128, 33 -> 84).
inline unsigned OpacityWeight(int opacity) { return static_cast<std::uint16_t>((opacity * 256) / 100); }

// Blue, green, red of a colour reference (red in the low byte).
struct RefBgr {
    unsigned char c[3];
    explicit RefBgr(unsigned long ref)
        : c{static_cast<unsigned char>(ref >> 16), static_cast<unsigned char>(ref >> 8),
            static_cast<unsigned char>(ref)} {}
};

// The colours within the tolerance of a colour reference.
struct RefBox : KivCommon::ToleranceBox {
    RefBox(unsigned long ref, int tolerance) : ToleranceBox(RefBgr(ref).c, tolerance) {}
};

// Moves blue, green, red toward a fill colour by a weight w of 0-256: per channel
// (old * 256 + (fill - old) * w) >> 8 with a flooring shift, kept as a table per
// channel.
class FillBlend {
public:
    FillBlend(const unsigned char fill[3], unsigned weight) {
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                m_table[c][v] = static_cast<unsigned char>((v * 256 + (fill[c] - v) * int(weight)) >> 8);
    }
    void Apply(unsigned char* bgr) const {
        bgr[0] = m_table[0][bgr[0]];
        bgr[1] = m_table[1][bgr[1]];
        bgr[2] = m_table[2][bgr[2]];
    }

private:
    unsigned char m_table[3][256];
};

}  // namespace KivImageTransform::frames
