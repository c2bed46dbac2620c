// Rounding of doubles to integers shared by the mappings and the tone tables.
#pragma once

namespace KivCommon {

// Nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3); the value must fit I.
template <class I = int>
inline I RoundAway(double v) {
    return static_cast<I>(v > 0 ? v + 0.5 : v - 0.5);
}

}  // namespace KivCommon
