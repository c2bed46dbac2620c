// Truncating division by a divisor fixed for a whole run, by multiplication with a
// precomputed reciprocal. Exact for every dividend: magnitudes below 2^31 take the
// multiply-shift path, larger ones a plain division.
#pragma once

#include <cstdint>

namespace KivImageTransform::filters {

class ExactDivider {
public:
    // divisor >= 1.
    explicit ExactDivider(int divisor) : m_divisor(divisor) {
        int l = 0;
        while ((std::int64_t{1} << l) < divisor) ++l;
        m_shift = 31 + l;
        // ceil(2^(31 + l) / d) < 2^32, so m * n < 2^63 for n < 2^31.
        m_multiplier = ((std::uint64_t{1} << m_shift) + divisor - 1) / divisor;
    }
    ExactDivider(int divisor, int shift, std::uint64_t multiplier)
        : m_divisor(divisor), m_shift(shift), m_multiplier(multiplier) {}

    int Shift() const { return m_shift; }
    std::uint64_t Multiplier() const { return m_multiplier; }

    std::int64_t operator()(std::int64_t n) const {
        if (m_divisor == 1) return n;
        const std::uint64_t magnitude =
            n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
        if (magnitude >= (std::uint64_t{1} << 31)) return n / m_divisor;
        const auto q = static_cast<std::int64_t>((magnitude * m_multiplier) >> m_shift);
        return n < 0 ? -q : q;
    }

private:
    int m_divisor;
    int m_shift = 31;
    std::uint64_t m_multiplier = 1;
};

}  // namespace KivImageTransform::filters
