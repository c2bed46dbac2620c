// Water ripples: two integer height fields, propagated four passes per step with a
// damping shift, rendered by displacing each pixel by the local slope and darkening
// it by the slope.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KivImageTransform/Random.h"
#include "common/Cpu.h"
#include "effects/EffectSupport.h"
#include "effects/WaterRow.h"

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

namespace {

// One row of a propagation pass (see WaterRow.h).
void CalcWaterRow(const int* read, int* __restrict write, std::ptrdiff_t w, std::ptrdiff_t y, int shift) {
    CalcWaterRowIn(read, write, w, y, shift);
}

// The build of the row this processor runs best.
WaterRow FastestWaterRow() {
#ifdef KIV_AVX2
    if (KivCommon::RunsAvx2()) return CalcWaterRowAvx2;
#endif
    return CalcWaterRow;
}

// One step's four propagation passes as one sweep down the fields: pass k works one
// row behind pass k - 1, so each row it reads is final for that pass and each row it
// overwrites has been read by the pass before. The rows in use stay in cache, and the
// fields hold exactly what four whole passes one after another would leave.
// `fields`[flag] is the field a pass of that flag reads; the passes' flags alternate
// from `current`. Once a row of fields[1] and the row below it are final, `drawn`(y)
// is called for it, every row 0 ... h - 1 once and in order.
template <class Drawn>
void SweepFields(int* const fields[2], std::ptrdiff_t w, int h, int current, int shift, Drawn drawn) {
    constexpr int kPasses = 4;
    const int last = h - 2;
    // The last pass that writes fields[1]: a pass of flag 0.
    const int finalPass = current == 0 ? 2 : 3;
    const WaterRow row = FastestWaterRow();
    for (int lead = 1; lead <= h + finalPass; ++lead) {
        for (int pass = 0; pass < kPasses; ++pass) {
            const int y = lead - pass;
            if (y < 1 || y > last) continue;
            const int flag = current ^ (pass & 1);
            row(fields[flag], fields[flag ^ 1], w, y, shift);
        }
        if (const int y = lead - 1 - finalPass; y >= 0 && y < h) drawn(y);
    }
}

// Pixels [x0, x1) of an output row: each the source pixel at the row's displacement,
// every colour less the slope and held within 0 ... 255, alpha 255.
void DarkenRun(const unsigned char* const* sourceRows, const int* from, const int* column, const int* slope,
               unsigned char* out, int x0, int x1) {
    int x = x0;
#if defined(__SSE2__)
    // Four pixels at a time: the slope, saturated to 0 ... 255 each way, repeated over
    // its pixel's bytes, comes off by a saturating subtraction or on by a saturating
    // addition, which is the scalar clamp below for every slope.
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const auto spread = [&](__m128i v) {
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), zero);
        const __m128i pairs = _mm_unpacklo_epi8(bytes, bytes);
        return _mm_unpacklo_epi16(pairs, pairs);
    };
    for (; x + 4 <= x1; x += 4) {
        std::uint32_t pixels[4];
        for (int i = 0; i < 4; ++i)
            std::memcpy(&pixels[i], sourceRows[from[x + i]] + 4 * std::ptrdiff_t{column[x + i]}, 4);
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slope + x));
        const __m128i down = spread(s), up = spread(_mm_sub_epi32(zero, s));
        const __m128i v = _mm_or_si128(_mm_adds_epu8(_mm_subs_epu8(p, down), up), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * std::ptrdiff_t{x}), v);
    }
#endif
    for (; x < x1; ++x) {
        const unsigned char* in = sourceRows[from[x]] + 4 * std::ptrdiff_t{column[x]};
        unsigned char* o = out + 4 * std::ptrdiff_t{x};
        // A flat spot (slope 0) takes the colour unchanged by the same formula, so the
        // loop runs without a branch.
        for (int c = 0; c < 3; ++c) o[c] = static_cast<unsigned char>(std::clamp(in[c] - slope[x], 0, 255));
        o[3] = 255;
    }
}

// The picture drawn through the water, a row at a time: each pixel inside the border
// displaced by the local slope of the field and darkened by it.
class RippleDrawing {
public:
    RippleDrawing() = default;
    RippleDrawing(const RippleDrawing&) = delete;
    RippleDrawing& operator=(const RippleDrawing&) = delete;
    ~RippleDrawing() { ReleaseBitmapBlock(m_image); }

    // False when the picture or the row scratch cannot be had.
    bool Open(const Source& s) {
        m_w = s.width, m_h = s.height;
        const auto n = static_cast<std::size_t>(m_w);
        if (!KivCommon::TryResize(m_sourceRows, static_cast<std::size_t>(m_h)) ||
            !KivCommon::TryResize(m_from, n) || !KivCommon::TryResize(m_column, n) ||
            !KivCommon::TryResize(m_slope, n))
            return false;
        for (int y = 0; y < m_h; ++y) m_sourceRows[y] = s.Row(y);
        m_image = NewPicture(m_w, m_h, &m_rows);
        return m_image != nullptr;
    }
    // Draws row y from the w x h `field`, whose rows y and y + 1 must be final.
    void Row(const int* field, int y) {
        const int w = m_w, h = m_h;
        unsigned char* out = m_rows.Row(y);
        const unsigned char* own = m_sourceRows[y];
        if (y == 0 || y == h - 1 || w < 3) {
            for (int x = 0; x < w; ++x) Copy(out + 4 * x, own + 4 * x);
            return;
        }
        // The border columns keep their colours.
        Copy(out, own);
        Copy(out + 4 * std::ptrdiff_t{w - 1}, own + 4 * std::ptrdiff_t{w - 1});
        const int* here = field + static_cast<std::ptrdiff_t>(y) * w;
        const int* below = here + w;
        // First the displacements of the row (plain integer work the compiler runs in
        // vector lanes), then the reads they point at.
        for (int x = 1; x < w - 1; ++x) {
            const int slope = here[x] - here[x + 1];
            m_from[x] = std::clamp(y + ((here[x] - below[x]) >> 3), 0, h - 1);
            m_column[x] = std::clamp(x + (slope >> 3), 0, w - 1);
            m_slope[x] = slope;
        }
        DarkenRun(m_sourceRows.data(), m_from.data(), m_column.data(), m_slope.data(), out, 1, w - 1);
    }
    // The picture, now the caller's.
    BITMAPINFOHEADER* Take() { return std::exchange(m_image, nullptr); }

private:
    static void Copy(unsigned char* out, const unsigned char* in) {
        out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
    }

    int m_w = 0, m_h = 0;
    BITMAPINFOHEADER* m_image = nullptr;
    frames::Rows m_rows;
    std::vector<const unsigned char*> m_sourceRows;
    std::vector<int> m_from, m_column, m_slope;  // per column of a row: source row, column, slope
};

}  // namespace

void CRippleEffect::Step() {
    if (!m_pBuffer0) return;
    int* const fields[2] = {m_pBuffer1, m_pBuffer0};  // indexed by flag: the field read
    SweepFields(fields, m_nWidth, m_nHeight, m_nCurrent, m_nDamping, [](int) {});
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
    // Each row is drawn inside the step's sweep, while its field rows are in cache.
    Source s;
    RippleDrawing drawing;
    if (!OpenSource(m_pSource, s) || s.width != m_nWidth || s.height != m_nHeight || !drawing.Open(s)) {
        Step();
        return nullptr;
    }
    int* const fields[2] = {m_pBuffer1, m_pBuffer0};
    SweepFields(fields, m_nWidth, m_nHeight, m_nCurrent, m_nDamping,
                [&](int y) { drawing.Row(m_pBuffer0, y); });
    return drawing.Take();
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
    for (int y = 1; y < m_nHeight - 1; ++y) CalcWaterRow(read, write, m_nWidth, y, shift);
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
    RippleDrawing drawing;
    if (!m_pBuffer0 || !OpenSource(m_pSource, s) || s.width != m_nWidth || s.height != m_nHeight ||
        !drawing.Open(s))
        return nullptr;
    for (int y = 0; y < s.height; ++y) drawing.Row(m_pBuffer0, y);
    return drawing.Take();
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
