// Shared pieces of the fuzz targets: a check that stops the run with a message, and
// a reader that takes values from the input in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A broken expectation is a finding: report it and stop, so that libFuzzer keeps the
// input and the replay test fails.
#define KIV_FUZZ_CHECK(condition)                                                              \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace kivfuzz {

// Little-endian values from the input; past its end every value is 0.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
    std::uint32_t U32() {
        const std::uint32_t low = U16();
        return low | (std::uint32_t{U16()} << 16);
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    // A coordinate: most bytes stand for small values (-128 ... 126), so that shapes
    // overlap; the byte 0x7F is followed by a full 32-bit value, for the extremes.
    std::int32_t Coordinate() {
        const std::uint8_t b = U8();
        return b == 0x7F ? I32() : static_cast<std::int8_t>(b);
    }

    std::size_t Left() const { return m_size - m_pos; }
    const std::uint8_t* Here() const { return m_data + m_pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

}  // namespace kivfuzz
