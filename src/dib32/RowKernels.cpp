// The baseline build of the row kernels and the choice between the builds.
#include "dib32/RowKernels.h"

#include <atomic>

#include "common/Cpu.h"
#include "dib32/RowKernelTable.h"

namespace KivImageTransform::dib32 {

namespace {

std::atomic<bool> g_baselineOnly{false};

const RowKernels& Detect() {
    if (KivCommon::RunsAvx2()) return *Avx2RowKernels();
    return BaselineRowKernels();
}

}  // namespace

const RowKernels& BaselineRowKernels() { return kRowKernels; }

#if !defined(KIV_AVX2)
const RowKernels* Avx2RowKernels() { return nullptr; }
#endif

const RowKernels& ActiveRowKernels() {
    // Detection runs once, on the first call, and the language makes that initialisation
    // thread-safe. The flag is read on every call, so setting it later still switches builds.
    static const RowKernels& detected = Detect();
    return g_baselineOnly.load(std::memory_order_relaxed) ? BaselineRowKernels() : detected;
}

void UseBaselineRowKernels(bool on) { g_baselineOnly.store(on, std::memory_order_relaxed); }

}  // namespace KivImageTransform::dib32
