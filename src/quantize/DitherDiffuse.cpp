// CDitherMaskedBitmap's five error-diffusion methods: the run of quantize/DiffusionRun.h
// over the palette's answer tables, or its AVX2 build where the processor has it and
// no mask limits the run.
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "common/Cpu.h"
#include "common/NoThrow.h"
#include "quantize/DiffusionRun.h"
#include "quantize/DitherSupport.h"

namespace KivImageTransform {

namespace {

using namespace quantize;

std::atomic<bool> g_baselineOnly{false};

// Every band waits for the band above, so a thread held up (listing cells, or switched
// out on a busy machine) holds up all below it. Measured on a shared machine, more
// threads gave no shorter runs, and much longer ones under load: by default the
// diffusion stays on one thread.
std::atomic<int> g_mostThreads{1};

// What a run on several threads needs: a search per thread slot, a wider ring of
// accumulators and a counter per band. Before the run the palette's own search lists
// the cells of the source's colours (found on every thread, listed on this one), and
// the bands then only read it: a colour the errors push into another cell is listed in
// the slot's own search. Cells listed once for all threads keep a band that lists
// cells from holding up every band below it.
struct ThreadRoom {
    explicit ThreadRoom(KivCommon::NearestColourSearch& search) : shared(search), searches(first) {}
    KivCommon::NearestColourSearch& shared;
    KivCommon::NearestColourSearch first;
    SlotSearches searches;
    std::unique_ptr<BandProgress[]> done;

    // The threads to use: 1 when the image is small or the memory is not there.
    int Make(const CKivObjImage& source) noexcept {
        const int threads =
            std::min(g_mostThreads.load(std::memory_order_relaxed),
                     KivCommon::ThreadsFor(static_cast<long long>(source.Width()) * source.Height()));
        const int bands = (source.Height() + kDiffusionBand - 1) / kDiffusionBand;
        if (threads <= 1 || bands <= 1 || !first.AssignLike(shared) || !searches.Make(threads)) return 1;
        done.reset(new (std::nothrow) BandProgress[static_cast<std::size_t>(bands)]);
        return done && ListSourceCells(source, threads) ? threads : 1;
    }

    bool ListSourceCells(const CKivObjImage& source, int threads) noexcept {
        constexpr std::size_t kCells = 1 << 15;
        std::vector<unsigned char> seen;
        if (!KivCommon::TryResize(seen, kCells * static_cast<std::size_t>(threads))) return false;
        KivCommon::RunBands(source.Height(), threads, [&](int top, int end, int slot) {
            unsigned char* mine = seen.data() + kCells * static_cast<std::size_t>(slot);
            for (int y = top; y < end; ++y) {
                const unsigned char* p = source.GetBits(y);
                for (int x = 0; x < source.Width(); ++x, p += 3)
                    mine[(KivCommon::kNearestKeys[0][p[2]] + KivCommon::kNearestKeys[1][p[1]] +
                          KivCommon::kNearestKeys[2][p[0]]) >>
                         9] = 1;
            }
        });
        for (std::size_t cell = 0; cell < kCells; ++cell) {
            bool wanted = false;
            for (int t = 0; t < threads; ++t)
                wanted |= seen[kCells * static_cast<std::size_t>(t) + cell] != 0;
            if (wanted)
                shared.Find(static_cast<int>(cell >> 10) << 3, static_cast<int>((cell >> 5) & 31) << 3,
                            static_cast<int>(cell & 31) << 3);
        }
        return true;
    }
};

// 1 done, 0 cancelled, -1 without memory.
template <class K>
int RunKernel(int method, const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& out,
              KivCommon::NearestColourSearch& search, int ratio, CKivCommonProgress* progress) {
    ThreadRoom room(search);
    DiffusionThreads threads{room.Make(source), &room.searches, room.done.get()};
    std::vector<std::int16_t> acc;
    if (threads.threads > 1 && !KivCommon::TryResize(acc, Diffusion<K, false, TableSearch>::AccumulatorCount(
                                                              source.Width(), threads.threads)))
        threads.threads = 1;
    if (threads.threads == 1 &&
        !KivCommon::TryResize(acc, Diffusion<K, false, TableSearch>::AccumulatorCount(source.Width())))
        return -1;
    const auto run = [&](auto&& diffusion) {
        return threads.threads > 1 ? diffusion.RunThreaded(acc.data(), threads, progress)
                                   : diffusion.Run(acc.data(), progress);
    };
    if (mask.GetImageBits()) return run(Diffusion<K, true, TableSearch>(source, mask, out, search, ratio));
#if defined(KIV_AVX2)
    if (KivCommon::RunsAvx2() && !g_baselineOnly.load(std::memory_order_relaxed))
        return DiffuseAvx2(method, source, out, search, ratio, acc.data(), threads, progress);
#else
    (void)method;
#endif
    return run(Diffusion<K, false, TableSearch>(source, mask, out, search, ratio));
}

}  // namespace

void quantize::UseBaselineDiffusion(bool on) { g_baselineOnly.store(on, std::memory_order_relaxed); }
void quantize::SetMostDiffusionThreads(int n) {
    g_mostThreads.store(std::max(n, 1), std::memory_order_relaxed);
}

// Ratios are percentages: they are limited to 0 ... 100, which also keeps every
// accumulator inside its 16-bit lane.
int CDitherMaskedBitmap::__Diffuse(int method, const CKivObjImage& source, const CKivObjImage& mask,
                                   CKivObjImage& output, int errorRatio, CKivCommonProgress* progress) {
    if (!quantize::UsableImage(source) || source.ColorBits() != 24 || !quantize::UsableMask(mask, source))
        return 0;
    quantize::PaletteTarget target;
    CKivObjImage out;
    if (!quantize::Prepare(*this, source, target, out)) return 0;
    const int ratio = std::clamp(errorRatio, 0, 100);
    using Runner = int (*)(int, const CKivObjImage&, const CKivObjImage&, CKivObjImage&,
                           KivCommon::NearestColourSearch&, int, CKivCommonProgress*);
    static constexpr Runner kRunners[5] = {RunKernel<FloydSteinberg>, RunKernel<Burkes>, RunKernel<Stucki>,
                                           RunKernel<Sierra>, RunKernel<Jarvis>};
    const int done = kRunners[method](method, source, mask, out, target.search, ratio, progress);
    if (done == 0) output.Destroy();  // cancelled: the partial output is dropped
    if (done != 1) return 0;
    output.Transfer(out);
    return 1;
}

int CDitherMaskedBitmap::FloydSteinbergDither(const CKivObjImage& source, const CKivObjImage& mask,
                                              CKivObjImage& output, int errorRatio,
                                              CKivCommonProgress* progress) {
    return __Diffuse(0, source, mask, output, errorRatio, progress);
}
int CDitherMaskedBitmap::BurkesErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask,
                                              CKivObjImage& output, int errorRatio,
                                              CKivCommonProgress* progress) {
    return __Diffuse(1, source, mask, output, errorRatio, progress);
}
int CDitherMaskedBitmap::StuckiErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask,
                                              CKivObjImage& output, int errorRatio,
                                              CKivCommonProgress* progress) {
    return __Diffuse(2, source, mask, output, errorRatio, progress);
}
int CDitherMaskedBitmap::SierraErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask,
                                              CKivObjImage& output, int errorRatio,
                                              CKivCommonProgress* progress) {
    return __Diffuse(3, source, mask, output, errorRatio, progress);
}
int CDitherMaskedBitmap::JarvisErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask,
                                              CKivObjImage& output, int errorRatio,
                                              CKivCommonProgress* progress) {
    return __Diffuse(4, source, mask, output, errorRatio, progress);
}

}  // namespace KivImageTransform
