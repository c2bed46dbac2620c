// The channel tables over AVX-512: a 256-entry byte table lives in four registers and
// two two-register permutes look up 64 bytes at once (the top bit of each byte picks
// the result of the upper half). Blocks of 64 bytes are loaded, mapped and blended
// into place by which channel each byte holds; the last block is loaded and stored
// under a mask, so no byte past the row is touched.
#include "common/ChannelTables.h"

#if defined(KIV_AVX512)
#if !defined(__AVX512VBMI__) || !defined(__AVX512BW__)
#error "this unit is built with -mavx512f -mavx512bw -mavx512vbmi"
#endif

#include <immintrin.h>

namespace KivCommon {

namespace {

struct Table {
    __m512i q0, q1, q2, q3;
};

Table Load(const unsigned char* t) {
    return {_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128),
            _mm512_loadu_si512(t + 192)};
}

inline __m512i Look(const Table& t, __m512i v) {
    const __m512i low = _mm512_permutex2var_epi8(t.q0, v, t.q1);
    const __m512i high = _mm512_permutex2var_epi8(t.q2, v, t.q3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

// The distinct tables of a row and, for each, the bytes of a block that go through it;
// with 3-byte pixels a block starts on channel 0, 1 or 2 in turn (64 = 3 * 21 + 1).
struct Plan {
    Table tables[3];
    __mmask64 lanes[3][3] = {};  // [phase][table]
    int count = 0;
    int phases = 1;
};

void MakePlan(const ChannelTables& t, int step, Plan& plan) {
    int of[3] = {-1, -1, -1};
    for (int c = 0; c < 3; ++c) {
        if (!t.table[c]) continue;
        for (int k = 0; k < c && of[c] < 0; ++k) {
            if (t.table[k] == t.table[c]) of[c] = of[k];
        }
        if (of[c] < 0) {
            of[c] = plan.count;
            plan.tables[plan.count++] = Load(t.table[c]);
        }
    }
    plan.phases = step == 3 ? 3 : 1;
    for (int phase = 0; phase < plan.phases; ++phase) {
        for (int j = 0; j < 64; ++j) {
            const int c = (phase + j) % step;
            if (c < 3 && of[c] >= 0) plan.lanes[phase][of[c]] |= __mmask64{1} << j;
        }
    }
}

// One block of 64 bytes, of which `keep` are loaded and stored.
inline __m512i MapBlock(const Plan& plan, int phase, __m512i v) {
    __m512i out = v;
    for (int k = 0; k < plan.count; ++k)
        out = _mm512_mask_blend_epi8(plan.lanes[phase][k], out, Look(plan.tables[k], v));
    return out;
}

}  // namespace

void MapChannelsAvx512(const ChannelTables& tables, unsigned char* row, std::size_t bytes,
                       int step) noexcept {
    Plan plan;
    MakePlan(tables, step, plan);
    int phase = 0;
    std::size_t at = 0;
    for (; at + 64 <= bytes; at += 64) {
        _mm512_storeu_si512(row + at, MapBlock(plan, phase, _mm512_loadu_si512(row + at)));
        if (++phase == plan.phases) phase = 0;
    }
    if (at < bytes) {
        const __mmask64 keep = (__mmask64{1} << (bytes - at)) - 1;
        _mm512_mask_storeu_epi8(row + at, keep,
                                MapBlock(plan, phase, _mm512_maskz_loadu_epi8(keep, row + at)));
    }
}

}  // namespace KivCommon

#endif  // KIV_AVX512
