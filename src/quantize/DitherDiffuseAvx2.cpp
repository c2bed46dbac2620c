// Error diffusion built for AVX2 processors: this file alone is compiled with AVX2
// enabled, and is called only where the processor reports it.
#include "quantize/DiffusionRun.h"
#include "quantize/DitherSupport.h"

#ifdef KIV_AVX2
#ifndef __AVX2__
#error "DitherDiffuseAvx2.cpp must be compiled with -mavx2"
#endif

namespace KivImageTransform::quantize {

namespace {

using Search = KivCommon::NearestColourSearch;

template <class K>
int Run(const CKivObjImage& source, CKivObjImage& out, Search& search, int ratio, std::int16_t* acc,
        const DiffusionThreads& threads, CKivCommonProgress* progress) {
    const CKivObjImage noMask;  // outlives the run, which keeps a reference
    Diffusion<K, false, TableSearch> run(source, noMask, out, search, ratio);
    return threads.threads > 1 ? run.RunThreaded(acc, threads, progress) : run.Run(acc, progress);
}

}  // namespace

int DiffuseAvx2(int method, const CKivObjImage& source, CKivObjImage& out, Search& search, int ratio,
                std::int16_t* acc, const DiffusionThreads& threads, CKivCommonProgress* progress) {
    using Runner = int (*)(const CKivObjImage&, CKivObjImage&, Search&, int, std::int16_t*,
                           const DiffusionThreads&, CKivCommonProgress*);
    static constexpr Runner kRunners[5] = {Run<FloydSteinberg>, Run<Burkes>, Run<Stucki>, Run<Sierra>,
                                           Run<Jarvis>};
    return kRunners[method](source, out, search, ratio, acc, threads, progress);
}

}  // namespace KivImageTransform::quantize
#endif
