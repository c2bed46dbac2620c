// The shaped-gradient base: the colour table built from a definition, and the
// approximate square root that table sizes and indices are computed with.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>

#include "KivImageTransform/GradientsShaped.h"

namespace KivImageTransform {

namespace {

constexpr int kGradientLength = 4096;
constexpr unsigned int kOpaque = 0xFF000000u;

// Table index of a location; locations outside 0 ... 4096 are kept inside the table.
int StopIndex(int n, long long location) {
    const long long i = (static_cast<long long>(n) * location + kGradientLength / 2) / kGradientLength;
    return static_cast<int>(std::clamp<long long>(i, 0, n));
}

// Entries [from, from + count) get the channels at `shifts` running from a to b in
// 16.16 fixed point: value = start * 65536 + 0x7FFF, plus step per entry, byte =
// value >> 16. The other channels keep their bytes.
void Ramp(unsigned int* table, int from, int count, unsigned int a, unsigned int b,
          std::initializer_list<int> shifts) {
    if (count <= 0) return;
    for (const int s : shifts) {
        const int first = static_cast<int>((a >> s) & 0xFF);
        const int last = static_cast<int>((b >> s) & 0xFF);
        const int step = ((last - first) * 65536) / count;
        const unsigned int keep = ~(0xFFu << s);
        int value = first * 65536 + 0x7FFF;
        for (unsigned int* p = table + from; p != table + from + count; ++p, value += step)
            *p = (*p & keep) | (static_cast<unsigned int>(value >> 16) << s);
    }
}

// A segment of `count` entries from a to b whose half-way value sits at `midpoint`
// percent: linear at 50, else two linear halves meeting at the mean.
template <class Mean>
void Segment(unsigned int* table, int from, int count, unsigned int a, unsigned int b, int midpoint,
             std::initializer_list<int> shifts, Mean mean) {
    if (count <= 0) return;
    if (midpoint == 50) return Ramp(table, from, count, a, b, shifts);
    const long long split = (static_cast<long long>(count) * midpoint + 50) / 100;
    const int f = static_cast<int>(std::clamp<long long>(split, 0, count));
    const unsigned int m = mean(a, b);
    Ramp(table, from, f, a, m, shifts);
    Ramp(table, from + f, count - f, m, b, shifts);
}

// Per-byte (c0 + c1) >> 1 of blue, green and red; opaque.
unsigned int MeanColor(unsigned int a, unsigned int b) {
    unsigned int m = kOpaque;
    for (int s = 0; s < 24; s += 8) m |= ((((a >> s) & 0xFF) + ((b >> s) & 0xFF)) >> 1) << s;
    return m;
}

unsigned int MeanAlpha(unsigned int a, unsigned int b) { return ((a >> 24) + (b >> 24)) / 2 << 24; }

int Opacity(const KivGradientTransparencyStop& s) { return std::clamp<int>(s.opacity, 0, 100); }

unsigned int AlphaOf(int opacity) { return static_cast<unsigned int>((opacity * 51 + 10) / 20) << 24; }

void BuildColors(unsigned int* table, int n, const KivGradientColorStop* stops, int count) {
    const auto color = [&](int i) { return (stops[i].color & 0x00FFFFFFu) | kOpaque; };
    const auto index = [&](int i) { return StopIndex(n, stops[i].location); };
    if (stops[0].location > 0) std::fill(table, table + index(0), color(0));
    for (int i = 0; i + 1 < count; ++i) {
        const int j = index(i);
        const int e = index(i + 1) - j;
        Segment(table, j, e, color(i), color(i + 1), stops[i + 1].midpoint, {0, 8, 16, 24}, MeanColor);
    }
    if (stops[count - 1].location < kGradientLength)
        std::fill(table + index(count - 1), table + n, color(count - 1));
}

void FillAlpha(unsigned int* table, int from, int to, unsigned int alpha) {
    for (int i = from; i < to; ++i) table[i] = (table[i] & 0x00FFFFFFu) | alpha;
}

void BuildAlpha(unsigned int* table, int n, const KivGradientTransparencyStop* stops, int count) {
    const auto index = [&](int i) { return StopIndex(n, stops[i].location); };
    const auto alpha = [&](int i) { return AlphaOf(Opacity(stops[i])); };
    if (stops[0].location > 0 && Opacity(stops[0]) != 100) FillAlpha(table, 0, index(0), alpha(0));
    for (int i = 0; i + 1 < count; ++i) {
        if (Opacity(stops[i]) == 100 && Opacity(stops[i + 1]) == 100) continue;
        const int j = index(i);
        const int g = index(i + 1) - j;
        Segment(table, j, g, alpha(i), alpha(i + 1), stops[i + 1].midpoint, {24}, MeanAlpha);
    }
    const int last = count - 1;
    if (stops[last].location < kGradientLength && Opacity(stops[last]) != 100)
        FillAlpha(table, index(last), n, alpha(last));
}

}  // namespace

CKivGradientBase::CKivGradientBase(const CKivGradientColorsDefine& define, bool reverse)
    : m_pDefine(&define), m_bReverse(reverse) {}

CKivGradientBase::~CKivGradientBase() = default;

bool CKivGradientBase::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() == 32;
}

float CKivGradientBase::approxSqrt(float v) {
    const std::uint32_t i = std::bit_cast<std::uint32_t>(v);
    const float a = std::bit_cast<float>(0x5F3759DFu - (i >> 1));
    const float b = std::bit_cast<float>((i >> 1) + 0x1FBCF800u);
    return (v * a + b) * 0.5f;
}

void CKivGradientBase::BuildGradientColorsTable(unsigned int* const table, int n, bool reverse) {
    if (!table || n <= 0 || !m_pDefine || !m_pDefine->IsValid()) return;
    const CKivGradientColorsDefine& d = *m_pDefine;
    BuildColors(table, n, d.m_pColorStops, d.m_nColorStops);
    if (d.m_nTransparencyStops > 0 && d.m_pTransparencyStops)
        BuildAlpha(table, n, d.m_pTransparencyStops, d.m_nTransparencyStops);
    if (reverse) std::reverse(table, table + n);
}

}  // namespace KivImageTransform
