// What the dithering members share: the palette read once from its handle into an
// exact nearest-colour search, and the 8-bit output with the palette as its table.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KivImageTransform/Quantize.h"
#include "common/NearestColour.h"

namespace KivImageTransform::quantize {

// The palette's entries (at most the 256 an 8-bit index can name) and their search.
struct PaletteTarget {
    int entries = 0;  // the palette's own count, which sizes the output table
    KivCommon::NearestColourSearch search;
};

// False for a missing or empty palette, or without memory.
bool LoadPalette(HPALETTE palette, PaletteTarget& target);

// Loads the dithering's palette into `target` and makes `out` an 8-bit image of the
// source's size whose table holds the palette (256 entries when the palette has that
// many or more); false for a missing or empty palette, or without memory.
bool Prepare(CDitherMaskedBitmap& dither, const CKivObjImage& source, PaletteTarget& target,
             CKivObjImage& out);

// A search for each thread slot of a banded run: slot 0 is the palette's own, the
// others are copies of its palette that list their own cells.
class SlotSearches {
public:
    explicit SlotSearches(KivCommon::NearestColourSearch& first) : m_first(first) {}
    // Makes searches for slots 0 ... threads - 1; false without memory.
    bool Make(int threads) noexcept;
    KivCommon::NearestColourSearch& operator[](int slot) {
        return slot == 0 ? m_first : m_rest[static_cast<std::size_t>(slot - 1)];
    }

private:
    KivCommon::NearestColourSearch& m_first;
    std::vector<KivCommon::NearestColourSearch> m_rest;
};

// How many pixels of a band's last row are finished, on a cache line of its own.
struct alignas(64) BandProgress {
    std::atomic<int> pixels{0};

    void Publish(int n) noexcept {
        pixels.store(n, std::memory_order_release);
        pixels.notify_all();
    }
    // Returns once at least n pixels are finished. A thread that has to wait spins a
    // little, then sleeps until the band is kLead pixels further on (or at `most`), so
    // that it goes on for a while before it has to wait again.
    void WaitFor(int n, int most) const noexcept {
        static constexpr int kSpins = 512, kLead = 1024;
        if (pixels.load(std::memory_order_acquire) >= n) return;
        for (int spins = 0; spins < kSpins; ++spins) {
#if defined(__SSE2__)
            _mm_pause();
#endif
            if (pixels.load(std::memory_order_acquire) >= n) return;
        }
        const int wanted = std::min(most, n + kLead);
        for (int v = pixels.load(std::memory_order_acquire); v < wanted;
             v = pixels.load(std::memory_order_acquire))
            pixels.wait(v, std::memory_order_acquire);
    }
};

// What a diffusion run on several threads shares: each band of kDiffusionBand rows
// publishes its progress in done[band].
inline constexpr int kDiffusionBand = 8;
struct DiffusionThreads {
    int threads = 1;
    SlotSearches* searches = nullptr;
    BandProgress* done = nullptr;
};

// Error diffusion by `method` (0 ... 4) without a mask, built for AVX2 processors (only
// where common/Cpu.h says they run): 1 done, 0 cancelled. `acc` holds as many
// accumulators as the build for the baseline takes for the method.
int DiffuseAvx2(int method, const CKivObjImage& source, CKivObjImage& out,
                KivCommon::NearestColourSearch& search, int ratio, std::int16_t* acc,
                const DiffusionThreads& threads, CKivCommonProgress* progress);

// For tests: true makes every later diffusion run the baseline build.
void UseBaselineDiffusion(bool on);
// The most threads error diffusion uses (1 by default; the library's count still
// bounds it).
void SetMostDiffusionThreads(int n);

}  // namespace KivImageTransform::quantize
