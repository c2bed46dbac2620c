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

// Answers from the search's tables, kept in registers for a band.
class TableSearch {
public:
    explicit TableSearch(KivCommon::NearestColourSearch& search)
        : m_search(search), m_view(search.Tables()) {}
    int operator()(Px, std::uint32_t rgb) {
        return m_search.Find(m_view, static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                             static_cast<int>(rgb >> 16));
    }

private:
    KivCommon::NearestColourSearch& m_search;
    KivCommon::NearestColourSearch::View m_view;
};

// What a run on several threads needs: a search per thread slot, a wider ring of
// accumulators and a counter per band. The threads to use, 1 when the image is small
// or the memory for these is not there.
struct ThreadRoom {
    explicit ThreadRoom(KivCommon::NearestColourSearch& search) : searches(search) {}
    SlotSearches searches;
    std::unique_ptr<std::atomic<int>[]> done;

    int Make(const CKivObjImage& source) noexcept {
        const int threads = KivCommon::ThreadsFor(static_cast<long long>(source.Width()) * source.Height());
        const int bands = (source.Height() + kDiffusionBand - 1) / kDiffusionBand;
        if (threads <= 1 || bands <= 1 || !searches.Make(threads)) return 1;
        done.reset(new (std::nothrow) std::atomic<int>[static_cast<std::size_t>(bands)]);
        return done ? threads : 1;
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
