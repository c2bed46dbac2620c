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

// Eight pixels at a time while 32 bytes can be read inside the row: their blue, green
// and red bytes gathered into 32-bit lanes p = blue | green << 8 | red << 16, and the
// key of each made from shifted and masked copies of p.
int NearestColourSearch::FindRowAvx2(const unsigned char* bgr, int step, int count,
                                     unsigned char* out) noexcept {
    if (m_cellStart.empty() || (step != 3 && step != 4)) return 0;
    // The lanes' pixels: for 3-byte pixels, dwords 3 ... 6 move up to give the high half
    // pixels 4 ... 7 at the start of its 16 bytes.
    const __m256i spread =
        step == 3 ? _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6) : _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i gather = step == 3
                               ? _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1,
                                                  2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)
                               : _mm256_setr_epi8(0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14, -1, 0,
                                                  1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14, -1);
    auto masked = [](__m256i v, int m) { return _mm256_and_si256(v, _mm256_set1_epi32(m)); };
    alignas(32) std::uint32_t keys[8];
    int x = 0;
    for (; (x + 8) * step + (step == 3 ? 8 : 0) <= count * step; x += 8) {
        const unsigned char* p8 = bgr + static_cast<std::ptrdiff_t>(x) * step;
        const __m256i p = _mm256_shuffle_epi8(
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p8)), spread),
            gather);
        // Red, green and blue cell bits at 19, 14 and 9; their low bits at 6, 3 and 0.
        const __m256i key = _mm256_or_si256(
            _mm256_or_si256(_mm256_or_si256(masked(p, 0xF80000), masked(_mm256_slli_epi32(p, 3), 0x7C000)),
                            _mm256_or_si256(masked(_mm256_slli_epi32(p, 6), 0x3E00),
                                            masked(_mm256_srli_epi32(p, 10), 0x1C0))),
            _mm256_or_si256(masked(_mm256_srli_epi32(p, 5), 0x38), masked(p, 7)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(keys), key);
        const std::uint32_t* cellStart = m_cellStart.data();
        for (int i = 0; i < 8; ++i) {
            const std::uint32_t start = cellStart[keys[i] >> 9];
            if (start != kUnlisted) {
                out[x + i] = m_answers[start + (keys[i] & 511)];
            } else {
                const unsigned char* c = p8 + i * step;
                out[x + i] = static_cast<unsigned char>(FindAnywhere(c[2], c[1], c[0]));
                cellStart = m_cellStart.data();
            }
        }
    }
    return x;
}

}  // namespace KivCommon
#endif
