// The answers of one nearest-colour cell built for AVX2 processors: this file alone is
// compiled with AVX2 enabled, and is called only where the processor reports it.
#include "common/NearestColour.h"

#ifdef KIV_AVX2
#ifndef __AVX2__
#error "NearestColourAvx2.cpp must be compiled with -mavx2"
#endif

#include <immintrin.h>

namespace KivCommon {

// As the baseline's 16-bit pass: saturating unsigned sums, compared as signed with the
// top bit flipped. A lane group holds two green values times eight blue ones, so the
// green and blue part of a candidate's distances is added up once and each red value
// adds one broadcast.
bool CellAnswersAvx2(const PaletteColour* colours, const unsigned char* candidates, int count,
                     const int lo[3], int bound, bool lowest, unsigned char* answer) noexcept {
    if (bound >= 0xFFFF) return false;
    const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
    __m256i best[8][4], index[8][4];
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 4; ++j) {
            best[r][j] = _mm256_set1_epi16(0x7FFF);
            index[r][j] = _mm256_setzero_si256();
        }
    for (int n = 0; n < count; ++n) {
        const unsigned char k = candidates[n];
        const PaletteColour& c = colours[k];
        alignas(32) unsigned short gb[4][16];
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 8; ++b) {
                const int dg = c.green - lo[1] - g, db = c.blue - lo[2] - b;
                gb[g >> 1][(g & 1) * 8 + b] =
                    static_cast<unsigned short>(std::min(dg * dg + db * db, 0xFFFF));
            }
        __m256i part[4];
        for (int j = 0; j < 4; ++j) part[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(gb[j]));
        const __m256i mine = _mm256_set1_epi16(static_cast<short>(k));
        for (int r = 0; r < 8; ++r) {
            const int dr = c.red - lo[0] - r;
            const __m256i red = _mm256_set1_epi16(static_cast<short>(dr * dr));
            for (int j = 0; j < 4; ++j) {
                const __m256i d = _mm256_xor_si256(_mm256_adds_epu16(part[j], red), flip);
                // lowest: d < best takes the entry; highest: d <= best, that is not d > best.
                index[r][j] = lowest
                                  ? _mm256_blendv_epi8(index[r][j], mine, _mm256_cmpgt_epi16(best[r][j], d))
                                  : _mm256_blendv_epi8(mine, index[r][j], _mm256_cmpgt_epi16(d, best[r][j]));
                best[r][j] = _mm256_min_epi16(best[r][j], d);
            }
        }
    }
    // Lane group j of red r holds the answers r * 64 + 16 j ... + 15.
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 4; j += 2) {
            const __m256i packed =
                _mm256_permute4x64_epi64(_mm256_packus_epi16(index[r][j], index[r][j + 1]), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(answer + r * 64 + 16 * j), packed);
        }
    return true;
}

}  // namespace KivCommon
#endif
