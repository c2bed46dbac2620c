// Runs of one colour in rows of 24-bit pixels: found by comparing bytes with the bytes
// three ahead, eight at a time, and written by doubling copies of the first pixel.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KivCommon {

// How many whole 3-byte pixels after p, before end, repeat p's bytes.
inline std::size_t RepeatsOf(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;  // bytes [p, q) equal the bytes three ahead of them
    while (end - q >= 11) {
        std::uint64_t a, b;
        std::memcpy(&a, q, 8);
        std::memcpy(&b, q + 3, 8);
        if (a != b) break;
        q += 8;
    }
    while (end - q > 3 && q[0] == q[3]) ++q;
    return static_cast<std::size_t>(q - p) / 3;
}

// Copies the 3-byte pixel at p into the `count` pixels after it.
inline void RepeatPixel(unsigned char* p, std::size_t count) {
    const std::size_t total = 3 * (count + 1);
    for (std::size_t done = 3; done < total;) {
        const std::size_t n = std::min(done, total - done);
        std::memcpy(p + done, p, n);
        done += n;
    }
}

}  // namespace KivCommon
