// Error diffusion built for AVX2 processors: this file alone is compiled with AVX2
// enabled, and is called only where the processor reports it. It reads the search's
// answer tables itself, so that no inline code of the search is shared with the
// baseline build.
#include "quantize/DiffusionRun.h"
#include "quantize/DitherSupport.h"

#ifdef KIV_AVX2
#ifndef __AVX2__
#error "DitherDiffuseAvx2.cpp must be compiled with -mavx2"
#endif

namespace KivImageTransform::quantize {

namespace {

using Search = KivCommon::NearestColourSearch;

// What Search::Find(view, ...) does, with colours new to the tables answered out of line.
class TableSearch {
public:
    explicit TableSearch(Search& search) : m_search(search), m_view(search.Tables()) {}
    int operator()(Px, std::uint32_t rgb) {
        const std::uint32_t key = KivCommon::kNearestKeys[0][rgb & 0xFF] +
                                  KivCommon::kNearestKeys[1][(rgb >> 8) & 0xFF] +
                                  KivCommon::kNearestKeys[2][rgb >> 16];
        const std::uint32_t start = m_view.cellStart[key >> 9];
        if (start != Search::kUnlisted) return m_view.answers[start + (key & 511)];
        const int found = m_search.FindAnywhere(
            static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb >> 16));
        m_view = m_search.Tables();
        return found;
    }

private:
    Search& m_search;
    Search::View m_view;
};

template <class K>
int Run(const CKivObjImage& source, CKivObjImage& out, Search& search, int ratio, std::int16_t* acc,
        const DiffusionThreads& threads, CKivCommonProgress* progress) {
    Diffusion<K, false, TableSearch> run(source, CKivObjImage(), out, search, ratio);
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
