// The process-wide pseudo-random generator: a linear congruential sequence
// x = x * 214013 + 2531011 (mod 2^32), giving bits 16 ... 30 of x.
#include "KivImageTransform/Random.h"

#include <cstdint>

namespace KivImageTransform {

namespace {
std::uint32_t g_state = 1;
}  // namespace

void KivSrand(unsigned seed) { g_state = seed; }

int KivRand() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

}  // namespace KivImageTransform
