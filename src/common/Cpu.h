// The one place that decides whether the AVX2 builds of the row kernels run: the
// library was built with them (the KIV_AVX2 switch, x86-64 only) and the processor
// reports AVX2. Every unit that has an AVX2 build asks here.
#pragma once

namespace KivCommon {

// Whether the AVX2 units are built into the library.
constexpr bool BuiltWithAvx2() {
#if defined(KIV_AVX2)
    return true;
#else
    return false;
#endif
}

// BuiltWithAvx2() and the processor has AVX2; checked once per process.
bool RunsAvx2() noexcept;

// The AVX-512 units (byte permutes: AVX-512 F, BW and VBMI) are built into the
// library and the processor has them; checked once per process.
bool RunsAvx512Vbmi() noexcept;

}  // namespace KivCommon
