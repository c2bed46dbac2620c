// Integer convolution over a border-widened copy, and its preset kernels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "KivImageTransform/FiltersConvolve.h"
#include "filters/ExactDivide.h"

namespace KivImageTransform {

namespace {

unsigned char ClampByte(std::int64_t v) {
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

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
    case 3: ConvolveWindow<3, Sum>(top, down, bpp, k, out, count); break;
    case 5: ConvolveWindow<5, Sum>(top, down, bpp, k, out, count); break;
    default: ConvolveWindow<0, Sum>(top, down, bpp, k, out, count); break;
    }
}

// Whether 255 * sum |weights| stays below 2^31, so int sums cannot overflow.
bool FitsIntSums(const std::vector<int>& weights) {
    std::int64_t total = 0;
    for (int w : weights) {
        total += std::llabs(w);
        if (total > INT32_MAX / 255) return false;
    }
    return true;
}

}  // namespace

void CKivPixelConvolute::ConvolveSpan(int x, int y, unsigned char* out, int count) const {
    const Kernel k{m_kernel.data(), m_size,
                   filters::ExactDivider(m_divisor, m_divShift, m_divMultiplier), m_offset};
    const unsigned char* top = m_backup.GetBits(x, y);
    const std::ptrdiff_t down = m_size > 1 ? m_backup.GetBits(y + 1) - m_backup.GetBits(y) : 0;
    const int bpp = m_backup.ColorBits() / 8;
    if (m_bIntSums) ConvolveSpanSized<int>(top, down, bpp, k, out, count);
    else ConvolveSpanSized<std::int64_t>(top, down, bpp, k, out, count);
}

CKivPixelConvolute::CKivPixelConvolute() : m_rowOwner(&typeid(CKivPixelConvolute)) {}

void CKivPixelConvolute::SetKernel(const int* kernel, int size, int divisor, int offset) {
    if (!kernel || size < 1) return;
    m_kernel.assign(kernel, kernel + static_cast<std::size_t>(size) * size);
    m_size = size;
    m_divisor = divisor < 2 ? 1 : divisor;
    m_offset = offset;
}

void CKivPixelConvolute::OnEnterProcess(CKivObjImage* image) {
    CKivPixelBackupProcess::OnEnterProcess(image);
    const int h = m_size / 2;
    m_backup.ExpandFrame(true, h, h, h, h);
    const filters::ExactDivider divide(m_divisor);
    m_divMultiplier = divide.Multiplier();
    m_divShift = divide.Shift();
    m_bIntSums = FitsIntSums(m_kernel);
}

void CKivPixelConvolute::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    if (m_size < 1) {
        // No kernel: every sum is 0.
        pixel[0] = pixel[1] = pixel[2] = ClampByte(m_offset);
        return;
    }
    ConvolveSpan(x, y, pixel, 1);
}

void CKivPixelConvolute::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    if (m_size < 1) {
        for (int x = 0; x < width; ++x) ProcessPixel(image, x, y, row + x * (image->ColorBits() / 8));
        return;
    }
    ConvolveSpan(0, y, row, width);
}

const std::type_info& CKivPixelConvolute::RowPathOwner() const {
    return m_rowOwner ? *m_rowOwner : typeid(void);
}

CKivPixelGaussianBlur3x3::CKivPixelGaussianBlur3x3() {
    static const int kernel[] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    SetKernel(kernel, 3, 16, 0);
    m_rowOwner = &typeid(CKivPixelGaussianBlur3x3);
}

CKivPixelGaussianBlur5x5::CKivPixelGaussianBlur5x5() {
    static const int kernel[] = {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2,
                                 1, 3, 4, 3, 1, 0, 1, 2, 1, 0};
    SetKernel(kernel, 5, 52, 0);
    m_rowOwner = &typeid(CKivPixelGaussianBlur5x5);
}

CKivPixelDetectEdges::CKivPixelDetectEdges(int radius) {
    const int r = radius < 2 ? 1 : radius;
    const int size = 2 * r + 1;
    std::vector<int> kernel(static_cast<std::size_t>(size) * size, -1);
    kernel[kernel.size() / 2] = size * size - 1;
    SetKernel(kernel.data(), size, 1, 0);
    m_rowOwner = &typeid(CKivPixelDetectEdges);
}

CKivPixelSharp::CKivPixelSharp(int amount) {
    const int kernel[] = {-1, -1, -1, -1, amount + 8, -1, -1, -1, -1};
    SetKernel(kernel, 3, amount, 0);
    m_rowOwner = &typeid(CKivPixelSharp);
}

}  // namespace KivImageTransform
