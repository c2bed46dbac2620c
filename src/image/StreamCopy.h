// Copying into a large image whose rows are written once and not read back soon:
// non-temporal stores write the bytes straight to memory instead of first reading
// every destination cache line and then evicting other data with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KivImageTransform::blocks {

// Images of at least this many bytes do not fit the caches anyway.
constexpr std::size_t kStreamingBytes = std::size_t{16} << 20;

// memcpy(dst, src, bytes), with the destination written by non-temporal stores when
// `streaming`.
inline void CopyRow(unsigned char* dst, const unsigned char* src, std::size_t bytes, bool streaming) {
#if defined(__SSE2__)
    if (streaming && bytes >= 64) {
        const std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(dst) & 15)) & 15;
        std::memcpy(dst, src, head);
        std::size_t i = head;
        for (; i + 16 <= bytes; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), v);
        }
        std::memcpy(dst + i, src + i, bytes - i);
        _mm_sfence();  // ordered before any later store, as a plain copy would be
        return;
    }
#endif
    (void)streaming;
    std::memcpy(dst, src, bytes);
}

}  // namespace KivImageTransform::blocks
