/*
 * Asks the processor for its vector extensions through compiler builtins and keeps each answer in
 * a function-local static, so later calls just read it.
 */
#include "common/Cpu.h"

namespace KivCommon {

namespace {

bool ProcessorHasAvx2() noexcept {
#if defined(KIV_AVX2)
    // Fills in the feature data that __builtin_cpu_supports reads, so it has to come first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool ProcessorHasAvx512Vbmi() noexcept {
#if defined(KIV_AVX512)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

}  // namespace

bool RunsAvx512Vbmi() noexcept {
    static const bool runs = ProcessorHasAvx512Vbmi();
    return runs;
}

bool RunsAvx2() noexcept {
    static const bool runs = ProcessorHasAvx2();
    return runs;
}

}  // namespace KivCommon
