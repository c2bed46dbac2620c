// Water ripples: two integer height fields, propagated four passes per step with a
// damping shift, rendered by displacing each pixel by the local slope and darkening
// it by the slope.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "KivImageTransform/Random.h"
#include "effects/EffectSupport.h"

namespace KivImageTransform {

using namespace effects;

CRippleEffect::CRippleEffect(BITMAPINFOHEADER* source, int steps) : m_nSteps(steps) {
    InitializeParams(source);
}

void CRippleEffect::InitializeParams(BITMAPINFOHEADER* source) {
    m_pSource = source;
    Source s;
    const bool ok = OpenSource(source, s);
    m_nWidth = ok ? s.width : 0;
    m_nHeight = ok ? s.height : 0;
}

bool CRippleEffect::Allocate() {
    Release();
    const std::int64_t cells = std::int64_t{m_nWidth} * m_nHeight;
    if (cells <= 0 || cells > (std::int64_t{1} << 40)) return false;
    const auto n = static_cast<std::size_t>(cells);
    m_pBuffer0 = new (std::nothrow) int[n]();
    m_pBuffer1 = new (std::nothrow) int[n]();
    if (m_pBuffer0 && m_pBuffer1) return true;
    Release();
    return false;
}

void CRippleEffect::Release() {
    delete[] m_pBuffer0;
    delete[] m_pBuffer1;
    m_pBuffer0 = m_pBuffer1 = nullptr;
}

void CRippleEffect::DropGrid() {
    for (int i = 0; i < m_nHeight; i += 100)
        for (int j = 0; j < m_nWidth; j += 100)
            HeightBlob((j + std::min(j + 100, m_nWidth - 1)) / 2, (i + std::min(i + 100, m_nHeight - 1)) / 2,
                       20, 50, m_nCurrent);
}

void CRippleEffect::Step() {
    for (int pass = 0; pass < 4; ++pass) {
        CalcWater(m_nCurrent, m_nDamping);
        m_nCurrent ^= 1;
    }
}

int CRippleEffect::StartToRipple() {
    if (!Allocate()) return 0;
    m_nCurrent = 0;
    m_nSteps = 0;
    DropGrid();
    return 1;
}

BITMAPINFOHEADER* CRippleEffect::NextToRipple() {
    if (!m_pBuffer0) return nullptr;
    Step();
    return GenerateRippleEffect(0, 0);
}

void CRippleEffect::EndToRipple() {
    Release();
    m_nSteps = 0;
    m_nCurrent = 0;
}

void CRippleEffect::FlattenWater() {
    if (!m_pBuffer0) return;
    const std::size_t bytes =
        sizeof(int) * static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight);
    std::memset(m_pBuffer0, 0, bytes);
    std::memset(m_pBuffer1, 0, bytes);
}

void CRippleEffect::HeightBlob(int x, int y, int radius, int height, int buffer) {
    int* field = buffer == 0 ? m_pBuffer0 : m_pBuffer1;
    if (!field || radius <= 0) return;
    // A random place needs room for the whole disc.
    if (x < 0) {
        const int room = m_nWidth - 2 * radius - 1;
        if (room <= 0) return;
        x = radius + KivRand() % room + 1;
    }
    if (y < 0) {
        const int room = m_nHeight - 2 * radius - 1;
        if (room <= 0) return;
        y = radius + KivRand() % room + 1;
    }
    const std::int64_t r2 = std::int64_t{radius} * radius;
    const int y0 = std::max(1, y - radius), y1 = std::min(m_nHeight - 2, y + radius);
    const int x0 = std::max(1, x - radius), x1 = std::min(m_nWidth - 2, x + radius);
    for (int row = y0; row <= y1; ++row) {
        int* line = field + static_cast<std::ptrdiff_t>(row) * m_nWidth;
        for (int col = x0; col <= x1; ++col) {
            const std::int64_t dx = col - x, dy = row - y;
            if (dx * dx + dy * dy < r2) line[col] += height;
        }
    }
}

void CRippleEffect::CalcWater(int flag, int shift) {
    if (!m_pBuffer0) return;
    const int* read = flag == 0 ? m_pBuffer1 : m_pBuffer0;
    int* write = flag == 0 ? m_pBuffer0 : m_pBuffer1;
    const std::ptrdiff_t w = m_nWidth;
    for (int y = 1; y < m_nHeight - 1; ++y) {
        const int* up = read + (y - 1) * w;
        const int* mid = read + y * w;
        const int* down = read + (y + 1) * w;
        int* out = write + y * w;
        for (std::ptrdiff_t x = 1; x < w - 1; ++x) {
            const int n = ((up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x + 1] + down[x - 1] + down[x] +
                            down[x + 1]) >>
                           2) -
                          out[x];
            out[x] = n - (n >> shift);
        }
    }
}

void CRippleEffect::CalcWaterBigFilter(int flag, int shift) {
    if (!m_pBuffer0) return;
    const int* read = flag == 0 ? m_pBuffer1 : m_pBuffer0;
    int* write = flag == 0 ? m_pBuffer0 : m_pBuffer1;
    const std::ptrdiff_t w = m_nWidth;
    const auto at = [&](std::ptrdiff_t x, std::ptrdiff_t y) { return read[y * w + x]; };
    for (std::ptrdiff_t y = 2; y < m_nHeight - 2; ++y) {
        for (std::ptrdiff_t x = 2; x < w - 2; ++x) {
            const int knight = at(x - 2, y - 1) + at(x + 2, y - 1) + at(x - 2, y + 1) + at(x + 2, y + 1) +
                               at(x - 1, y - 2) + at(x + 1, y - 2) + at(x - 1, y + 2) + at(x + 1, y + 2);
            const int near = at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1);
            const int far = at(x - 2, y) + at(x + 2, y) + at(x, y - 2) + at(x, y + 2);
            const int diagonal = at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
            const int m = (((knight >> 2) + 2 * near + (far >> 1) + diagonal) >> 3) - write[y * w + x];
            write[y * w + x] = m - (m >> shift);
        }
    }
}

void CRippleEffect::GetShiftedColor(unsigned char* red, unsigned char* green, unsigned char* blue,
                                    int amount) {
    for (unsigned char* c : {red, green, blue})
        *c = static_cast<unsigned char>(std::clamp(*c - amount, 0, 255));
}

BITMAPINFOHEADER* CRippleEffect::GenerateRippleEffect(int, int) {
    Source s;
    if (!m_pBuffer0 || !OpenSource(m_pSource, s) || s.width != m_nWidth || s.height != m_nHeight)
        return nullptr;
    frames::Rows rows;
    BITMAPINFOHEADER* image = NewPicture(s.width, s.height, &rows);
    if (!image) return nullptr;
    const int w = s.width, h = s.height;
    std::vector<const unsigned char*> sourceRows;
    std::vector<int> rowFrom, rowColumn, rowSlope;  // per column of a row: source row, column, slope
    const auto n = static_cast<std::size_t>(w);
    if (!KivCommon::TryResize(sourceRows, static_cast<std::size_t>(h)) || !KivCommon::TryResize(rowFrom, n) ||
        !KivCommon::TryResize(rowColumn, n) || !KivCommon::TryResize(rowSlope, n)) {
        ReleaseBitmapBlock(image);
        return nullptr;
    }
    for (int y = 0; y < h; ++y) sourceRows[y] = s.Row(y);
    const auto copy = [](unsigned char* out, const unsigned char* in) {
        out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
    };
    for (int y = 0; y < h; ++y) {
        unsigned char* out = rows.Row(y);
        const unsigned char* own = sourceRows[y];
        if (y == 0 || y == h - 1 || w < 3) {
            for (int x = 0; x < w; ++x) copy(out + 4 * x, own + 4 * x);
            continue;
        }
        // The border columns keep their colours; inside, each pixel is displaced by the
        // slope and darkened by it.
        copy(out, own);
        copy(out + 4 * std::ptrdiff_t{w - 1}, own + 4 * std::ptrdiff_t{w - 1});
        const int* field = m_pBuffer0 + static_cast<std::ptrdiff_t>(y) * w;
        const int* below = field + w;
        // First the displacements of the row (plain integer work the compiler runs
        // in vector lanes), then the reads they point at.
        for (int x = 1; x < w - 1; ++x) {
            const int slope = field[x] - field[x + 1];
            const int sy = std::clamp(y + ((field[x] - below[x]) >> 3), 0, h - 1);
            const int sx = std::clamp(x + (slope >> 3), 0, w - 1);
            rowFrom[x] = sy, rowColumn[x] = sx, rowSlope[x] = slope;
        }
        for (int x = 1; x < w - 1; ++x) {
            const int slope = rowSlope[x];
            const unsigned char* in = sourceRows[rowFrom[x]] + 4 * std::ptrdiff_t{rowColumn[x]};
            unsigned char* o = out + 4 * std::ptrdiff_t{x};
            if (slope == 0) {
                o[0] = in[0], o[1] = in[1], o[2] = in[2];
            } else {
                for (int c = 0; c < 3; ++c)
                    o[c] = static_cast<unsigned char>(std::clamp(in[c] - slope, 0, 255));
            }
            o[3] = 255;
        }
    }
    return image;
}

BITMAPINFOHEADER* CRippleEffect::GenerateRippleEffect() {
    if (!Allocate()) return nullptr;
    m_nCurrent = 0;
    HeightBlob(m_nWidth / 2, m_nHeight / 2, 5, 50, 0);
    DropGrid();
    for (int k = 0; k < m_nSteps; ++k) Step();
    BITMAPINFOHEADER* image = GenerateRippleEffect(0, 0);
    Release();
    return image;
}

BITMAPINFOHEADER* GenerateRippleEffect(BITMAPINFOHEADER* source, int steps) {
    CRippleEffect ripple(source, steps);
    return ripple.GenerateRippleEffect();
}

}  // namespace KivImageTransform
