// Integer convolution over a border-widened copy, and its preset kernels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KivImageTransform/FiltersConvolve.h"
#include "filters/ExactDivide.h"
#include "filters/NeighbourCopies.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

unsigned char ClampByte(std::int64_t v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

struct Kernel {
    const int* weights;
    int size;
    filters::ExactDivider divide;
    std::int64_t offset;
};

// Convolves `count` pixels. `top` is the top-left window cell of the first pixel in the
// widened copy; `down` is the byte distance from one copy row to the row below it.
// N is the window size when fixed at compile time (0: k.size). Sum is int when the
// kernel cannot overflow it.
template <int N, typename Sum>
void ConvolveWindow(const unsigned char* top, std::ptrdiff_t down, int bpp, const Kernel& k,
                    unsigned char* out, int count) {
    const int n = N ? N : k.size;
    for (int x = 0; x < count; ++x, top += bpp, out += bpp) {
        Sum b = 0, g = 0, r = 0;
        const int* w = k.weights;
        for (int j = 0; j < n; ++j, w += n) {
            const unsigned char* p = top + j * down;
            for (int i = 0; i < n; ++i, p += bpp) {
                b += static_cast<Sum>(w[i]) * p[0];
                g += static_cast<Sum>(w[i]) * p[1];
                r += static_cast<Sum>(w[i]) * p[2];
            }
        }
        out[0] = ClampByte(k.divide(b) + k.offset);
        out[1] = ClampByte(k.divide(g) + k.offset);
        out[2] = ClampByte(k.divide(r) + k.offset);
    }
}

template <typename Sum>
void ConvolveSpanSized(const unsigned char* top, std::ptrdiff_t down, int bpp, const Kernel& k,
                       unsigned char* out, int count) {
    switch (k.size) {
        case 3:
            ConvolveWindow<3, Sum>(top, down, bpp, k, out, count);
            break;
        case 5:
            ConvolveWindow<5, Sum>(top, down, bpp, k, out, count);
            break;
        default:
            ConvolveWindow<0, Sum>(top, down, bpp, k, out, count);
            break;
    }
}

// Whether 255 * sum |weights| stays within `limit`, so sums of that width cannot overflow.
bool SumsFit(const std::vector<int>& weights, std::int64_t limit) {
    std::int64_t total = 0;
    for (int w : weights) {
        total += std::llabs(w);
        if (total > limit / 255) return false;
    }
    return true;
}

// Exact truncating division of sums below 2^15 in magnitude in 16-bit arithmetic: a
// shift for powers of two; otherwise, with l = ceil(log2 d), the multiplier
// m = ceil(2^(15 + l) / d) (below 2^16 when d is not a power of two) gives
// |n| / d = ((|n| * m) >> 16) >> (l - 1), the high half of a 16-bit product, so that
// the passes over a row vectorize.
struct SmallDivider {
    bool powerOfTwo = true;
    int mask = 0, shift = 0;
    unsigned short multiplier = 0;

    explicit SmallDivider(int d) {
        int l = 0;
        while ((std::int64_t{1} << l) < d) ++l;
        if ((d & (d - 1)) == 0) {
            mask = d - 1;
            shift = l;
        } else if (d <= INT16_MAX) {
            powerOfTwo = false;
            shift = l - 1;
            multiplier = static_cast<unsigned short>(((std::uint64_t{1} << (15 + l)) + d - 1) / d);
        } else {
            powerOfTwo = false;  // every quotient is 0: multiplier 0
        }
    }
};

template <bool PowerOfTwo>
inline int DivideSmall(const SmallDivider& d, int n) {
    if constexpr (PowerOfTwo) {
        return (n + ((n >> 31) & d.mask)) >> d.shift;
    } else {
        const unsigned short a = static_cast<unsigned short>(n < 0 ? -n : n);
        const unsigned short high =
            static_cast<unsigned short>((static_cast<unsigned>(a) * d.multiplier) >> 16);
        const int q = high >> d.shift;
        return n < 0 ? -q : q;
    }
}

// acc[t] += w * src[t] over one row of bytes.
template <typename Acc>
void AccumulateTap(Acc* acc, const unsigned char* src, int weight, std::size_t bytes) {
    const Acc w = static_cast<Acc>(weight);
    if (w == 0) return;
    for (std::size_t t = 0; t < bytes; ++t) acc[t] = static_cast<Acc>(acc[t] + w * src[t]);
}

// Quotients plus offset, clamped, for every byte of a row of 16-bit sums.
template <bool PowerOfTwo>
void FinishSmallSums(const short* acc, unsigned char* tmp, std::size_t bytes, const SmallDivider& d,
                     int offset) {
    for (std::size_t t = 0; t < bytes; ++t) {
        const int v = DivideSmall<PowerOfTwo>(d, acc[t]) + offset;
        tmp[t] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

#if defined(__SSE2__)
// DivideSmall on eight 16-bit sums; for powers of two only up to 2^15.
template <bool PowerOfTwo>
inline __m128i DivideSmall8(const SmallDivider& d, __m128i n) {
    const __m128i sign = _mm_srai_epi16(n, 15);
    const __m128i count = _mm_cvtsi32_si128(d.shift);
    if constexpr (PowerOfTwo) {
        const __m128i mask = _mm_set1_epi16(static_cast<short>(d.mask));
        return _mm_sra_epi16(_mm_add_epi16(n, _mm_and_si128(sign, mask)), count);
    } else {
        // |n| as an unsigned 16-bit value (32768 included), and the sign put back.
        const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(n, sign), sign);
        const __m128i multiplier = _mm_set1_epi16(static_cast<short>(d.multiplier));
        const __m128i q = _mm_srl_epi16(_mm_mulhi_epu16(magnitude, multiplier), count);
        return _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
    }
}

// Finished bytes of sixteen sums v0 + v1 + v2 (see FinishByte).
template <bool PowerOfTwo>
inline __m128i FinishSixteen(const short* v0, const short* v1, const short* v2, const SmallDivider& d,
                             __m128i offset) {
    const __m128i low = _mm_set1_epi16(-256), high = _mm_set1_epi16(511);
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
        auto load = [h](const short* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * h));
        };
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(load(v0), load(v1)), load(v2));
        const __m128i q = _mm_min_epi16(_mm_max_epi16(DivideSmall8<PowerOfTwo>(d, sum), low), high);
        half[h] = _mm_add_epi16(q, offset);
    }
    return _mm_packus_epi16(half[0], half[1]);  // clamps to 0 ... 255
}
#endif

// The finished byte of the sum v0 + v1 + v2.
template <bool PowerOfTwo>
inline unsigned char FinishByte(short v0, short v1, short v2, const SmallDivider& d, int offset) {
    const short sum = static_cast<short>(v0 + v1 + v2);
    // Quotients beyond -256 ... 511 clamp the same way whatever the offset
    // (|offset| <= 255 here), so everything stays in 16 bits.
    short q = static_cast<short>(DivideSmall<PowerOfTwo>(d, sum));
    q = q < -256 ? -256 : q > 511 ? 511 : q;
    const short v = static_cast<short>(q + offset);
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Per byte of a row the sum of three column sums, its quotient and clamping, written
// to blue, green and red of `out` (a 32-bit pixel keeps its alpha).
template <bool PowerOfTwo>
void FinishColumnSums(const short* v0, const short* v1, const short* v2, std::size_t bytes, int bpp,
                      const SmallDivider& d, int offset, unsigned char* out) {
    std::size_t t = 0;
#if defined(__SSE2__)
    if (!PowerOfTwo || d.shift <= 15) {
        const __m128i off = _mm_set1_epi16(static_cast<short>(offset));
        const __m128i keep = bpp == 4 ? _mm_set1_epi32(static_cast<int>(0xFF000000u)) : _mm_setzero_si128();
        for (; t + 16 <= bytes; t += 16) {
            auto* o = reinterpret_cast<__m128i*>(out + t);
            const __m128i v = FinishSixteen<PowerOfTwo>(v0 + t, v1 + t, v2 + t, d, off);
            _mm_storeu_si128(
                o, _mm_or_si128(_mm_andnot_si128(keep, v), _mm_and_si128(keep, _mm_loadu_si128(o))));
        }
    }
#endif
    for (; t < bytes; ++t) {
        if (bpp == 4 && t % 4 == 3) continue;
        out[t] = FinishByte<PowerOfTwo>(v0[t], v1[t], v2[t], d, offset);
    }
}

// The 3 x 3 case of the above, for offsets within -255 ... 255: first the column sums
// of the three copy rows for each of the kernel's columns (the first one serving for
// the last when the two are equal, as in symmetric kernels), then per byte the sum of
// three column sums, its quotient and clamping. `columns` holds 3 * span shorts,
// span = bytes + 2 * bpp.
template <bool PowerOfTwo>
void Convolve3x3Bytes(const unsigned char* const* rows, const int* k, int bpp, std::size_t bytes,
                      const SmallDivider& d, int offset, short* columns, unsigned char* out) {
    const std::size_t span = bytes + 2 * static_cast<std::size_t>(bpp);
    const unsigned char *r0 = rows[0], *r1 = rows[1], *r2 = rows[2];
    const bool mirrored = k[0] == k[2] && k[3] == k[5] && k[6] == k[8];
    short* sums[3] = {columns, columns + span, mirrored ? columns : columns + 2 * span};
    for (int i = 0; i < (mirrored ? 2 : 3); ++i) {
        const short a = static_cast<short>(k[i]), b = static_cast<short>(k[3 + i]),
                    c = static_cast<short>(k[6 + i]);
        short* v = sums[i];
        for (std::size_t t = 0; t < span; ++t) v[t] = static_cast<short>(a * r0[t] + b * r1[t] + c * r2[t]);
    }
    FinishColumnSums<PowerOfTwo>(sums[0], sums[1] + bpp, sums[2] + 2 * bpp, bytes, bpp, d, offset, out);
}

// Blue, green and red of each pixel from `tmp`; a 32-bit pixel keeps its alpha.
void StoreColour(const unsigned char* tmp, unsigned char* out, int width, int bpp) {
    if (bpp == 3) {
        std::memcpy(out, tmp, static_cast<std::size_t>(width) * 3);
        return;
    }
    for (int x = 0; x < width; ++x) {
        std::uint32_t o, t;
        std::memcpy(&o, out + 4 * x, 4);
        std::memcpy(&t, tmp + 4 * x, 4);
        o = (o & 0xFF000000u) | (t & 0x00FFFFFFu);
        std::memcpy(out + 4 * x, &o, 4);
    }
}

}  // namespace

// Sums of one output row, byte by byte: every byte of the row (alpha included) gets
// sum over the window of weight * copy byte, one pass over a copy row per kernel row,
// so the inner loops run over contiguous bytes. Only blue, green and red are written.
// The buffers were sized at OnEnterProcess; a row outside a run that cannot get them
// is kept.
template <typename Acc>
void CKivPixelConvolute::ConvolveRowBytes(RowRoom& room, int y, unsigned char* out, int width) {
    std::vector<Acc>& sums = [&]() -> std::vector<Acc>& {
        if constexpr (std::is_same_v<Acc, short>)
            return room.sums16;
        else
            return room.sums;
    }();
    const int bpp = m_backup.ColorBits() / 8;
    const std::size_t bytes = static_cast<std::size_t>(width) * bpp;
    if constexpr (std::is_same_v<Acc, short>) {
        if (m_size == 3 && m_offset >= -255 && m_offset <= 255) {
            const std::size_t span = bytes + 2 * static_cast<std::size_t>(bpp);
            if (room.sums16.size() < 3 * span && !KivCommon::TryResize(room.sums16, 3 * span)) return;
            const unsigned char* rows[3] = {m_backup.GetBits(y), m_backup.GetBits(y + 1),
                                            m_backup.GetBits(y + 2)};
            const SmallDivider divide(m_divisor);
            const int offset = m_offset;
            if (divide.powerOfTwo) {
                Convolve3x3Bytes<true>(rows, m_kernel.data(), bpp, bytes, divide, offset, room.sums16.data(),
                                       out);
            } else {
                Convolve3x3Bytes<false>(rows, m_kernel.data(), bpp, bytes, divide, offset, room.sums16.data(),
                                        out);
            }
            return;
        }
    }
    if (sums.size() < bytes && !KivCommon::TryResize(sums, bytes)) return;
    Acc* acc = sums.data();
    std::fill(acc, acc + bytes, Acc{0});
    for (int j = 0; j < m_size; ++j) {
        const unsigned char* src = m_backup.GetBits(0, y + j);
        const int* w = m_kernel.data() + static_cast<std::size_t>(j) * m_size;
        for (int i = 0; i < m_size; ++i) AccumulateTap(acc, src + i * bpp, w[i], bytes);
    }
    if constexpr (std::is_same_v<Acc, short>) {
        if (room.bytes.size() < bytes && !KivCommon::TryResize(room.bytes, bytes)) return;
        const SmallDivider divide(m_divisor);
        // |quotient| < 2^15, so a wider offset only saturates.
        const int offset = std::clamp(m_offset, -40000, 40000);
        if (divide.powerOfTwo)
            FinishSmallSums<true>(acc, room.bytes.data(), bytes, divide, offset);
        else
            FinishSmallSums<false>(acc, room.bytes.data(), bytes, divide, offset);
        StoreColour(room.bytes.data(), out, width, bpp);
    } else {
        const filters::ExactDivider divide(m_divisor, m_divShift, m_divMultiplier);
        const std::int64_t offset = m_offset;
        for (int x = 0; x < width; ++x, out += bpp, acc += bpp) {
            out[0] = ClampByte(divide(acc[0]) + offset);
            out[1] = ClampByte(divide(acc[1]) + offset);
            out[2] = ClampByte(divide(acc[2]) + offset);
        }
    }
}

void CKivPixelConvolute::ConvolveSpan(int x, int y, unsigned char* out, int count) const {
    const Kernel k{m_kernel.data(), m_size, filters::ExactDivider(m_divisor, m_divShift, m_divMultiplier),
                   m_offset};
    const unsigned char* top = m_backup.GetBits(x, y);
    const std::ptrdiff_t down = m_size > 1 ? m_backup.GetBits(y + 1) - m_backup.GetBits(y) : 0;
    const int bpp = m_backup.ColorBits() / 8;
    if (m_bIntSums)
        ConvolveSpanSized<int>(top, down, bpp, k, out, count);
    else
        ConvolveSpanSized<std::int64_t>(top, down, bpp, k, out, count);
}

CKivPixelConvolute::CKivPixelConvolute() {
    m_rowOwner = &typeid(CKivPixelConvolute);
    m_rowsAnyOrder = true;
}

void CKivPixelConvolute::SetKernel(const int* kernel, int size, int divisor, int offset) {
    if (!kernel || size < 1) return;
    // A kernel too large to hold is not taken.
    if (!KivCommon::Completed(
            [&] { m_kernel.assign(kernel, kernel + static_cast<std::size_t>(size) * size); })) {
        return;
    }
    m_size = size;
    m_divisor = divisor < 2 ? 1 : divisor;
    m_offset = offset;
}

void CKivPixelConvolute::OnEnterProcess(CKivObjImage* image) {
    // Without a kernel there is nothing to compute: the run fails.
    if (image) m_bEnterFailed = m_size < 1 || !filters::MakeWidenedCopy(m_backup, *image, m_size / 2, true);
    const filters::ExactDivider divide(m_divisor);
    m_divMultiplier = divide.Multiplier();
    m_divShift = divide.Shift();
    m_bIntSums = SumsFit(m_kernel, INT32_MAX);
    m_rowSumBits = SumsFit(m_kernel, INT16_MAX) ? 16 : m_bIntSums ? 32 : 0;
    if (image && !m_bEnterFailed) m_bEnterFailed = !ReserveRowBuffers(*image);
}

// The row path's buffers for rows of this image, taken once per run so that the rows
// never allocate. False when they cannot be held.
bool CKivPixelConvolute::ReserveRowBuffers(const CKivObjImage& image) {
    m_roomPixelBytes = static_cast<std::size_t>(image.ColorBits() / 8);
    m_roomRowBytes = static_cast<std::size_t>(image.Width()) * m_roomPixelBytes;
    return (!m_rooms.empty() || KivCommon::TryResize(m_rooms, 1)) && ReserveRoom(m_rooms[0]);
}

bool CKivPixelConvolute::ReserveRoom(RowRoom& room) const {
    const std::size_t bytes = m_roomRowBytes, bpp = m_roomPixelBytes;
    if (m_rowSumBits == 16) {
        // 3 x 3 kernels keep three rows of column sums, wider ones one row of sums.
        const std::size_t sums = std::max(3 * (bytes + 2 * bpp), bytes);
        return (room.sums16.size() >= sums || KivCommon::TryResize(room.sums16, sums)) &&
               (room.bytes.size() >= bytes || KivCommon::TryResize(room.bytes, bytes));
    }
    return m_rowSumBits != 32 || room.sums.size() >= bytes || KivCommon::TryResize(room.sums, bytes);
}

bool CKivPixelConvolute::ReserveRowSlots(int slots) {
    const auto n = static_cast<std::size_t>(slots);
    if (m_rooms.size() < n && !KivCommon::TryResize(m_rooms, n)) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!ReserveRoom(m_rooms[i])) return false;
    return true;
}

void CKivPixelConvolute::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    if (!m_backup.IsValidImage()) return;
    if (m_size < 1) {
        // No kernel: every sum is 0.
        pixel[0] = pixel[1] = pixel[2] = ClampByte(m_offset);
        return;
    }
    ConvolveSpan(x, y, pixel, 1);
}

void CKivPixelConvolute::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    ProcessRowInSlot(image, y, row, width, 0);
}

void CKivPixelConvolute::ProcessRowInSlot(CKivObjImage* image, int y, unsigned char* row, int width,
                                          int slot) {
    if (!m_backup.IsValidImage()) return;
    if (m_size < 1) {
        for (int x = 0; x < width; ++x) ProcessPixel(image, x, y, row + x * (image->ColorBits() / 8));
        return;
    }
    // Without room of its own (outside a prepared run) a row takes the path that needs none.
    const auto room = static_cast<std::size_t>(slot);
    switch (room < m_rooms.size() ? m_rowSumBits : 0) {
        case 16:
            ConvolveRowBytes<short>(m_rooms[room], y, row, width);
            break;
        case 32:
            ConvolveRowBytes<int>(m_rooms[room], y, row, width);
            break;
        default:
            ConvolveSpan(0, y, row, width);
            break;
    }
}

CKivPixelGaussianBlur3x3::CKivPixelGaussianBlur3x3() {
    static const int kernel[] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    SetKernel(kernel, 3, 16, 0);
    m_rowOwner = &typeid(CKivPixelGaussianBlur3x3);
    m_rowsAnyOrder = true;
}

CKivPixelGaussianBlur5x5::CKivPixelGaussianBlur5x5() {
    static const int kernel[] = {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0};
    SetKernel(kernel, 5, 52, 0);
    m_rowOwner = &typeid(CKivPixelGaussianBlur5x5);
    m_rowsAnyOrder = true;
}

CKivPixelDetectEdges::CKivPixelDetectEdges(int radius) {
    m_rowOwner = &typeid(CKivPixelDetectEdges);
    m_rowsAnyOrder = true;
    // The centre weight size * size - 1 must fit an int (radius 23169 at most); a larger
    // window, or one that cannot be held, leaves the process without a kernel, so its
    // runs fail.
    if (radius > 23169) return;
    const std::int64_t r = radius < 2 ? 1 : radius;
    const std::int64_t size = 2 * r + 1;
    std::vector<int> kernel;
    if (!KivCommon::TryAssign(kernel, static_cast<std::size_t>(size * size), -1)) return;
    kernel[kernel.size() / 2] = static_cast<int>(size * size - 1);
    SetKernel(kernel.data(), static_cast<int>(size), 1, 0);
}

CKivPixelSharp::CKivPixelSharp(int amount) {
    m_rowOwner = &typeid(CKivPixelSharp);
    m_rowsAnyOrder = true;
    if (amount > INT32_MAX - 8) return;  // the centre weight would not fit: no kernel, runs fail
    const int kernel[] = {-1, -1, -1, -1, amount + 8, -1, -1, -1, -1};
    SetKernel(kernel, 3, amount, 0);
}

}  // namespace KivImageTransform
