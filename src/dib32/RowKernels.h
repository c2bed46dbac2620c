// The row kernels the blits, blends and zooms run, chosen once per process: the
// AVX2 build of them when the processor has AVX2 (x86-64 only), else the baseline
// build (SSE2 on x86-64, the one-pixel steps elsewhere). Both give the same bytes.
#pragma once

namespace KivImageTransform::dib32 {

struct RowKernels {
    // 256-scale blend of alphas As - t.
    void (*blit)(unsigned char* d, const unsigned char* s, int n, unsigned t, bool blendAlpha);
    // 32768-scale blend of alphas As - t.
    void (*mix)(unsigned char* d, const unsigned char* s, int n, unsigned t);
    // 32768-scale blend of alphas As * k / 255, times the mask byte / 255 when m is set.
    void (*mixScaled)(unsigned char* d, const unsigned char* s, const unsigned char* m, int n, unsigned k);
    // "Source over destination" of alphas As - t.
    void (*over)(unsigned char* d, const unsigned char* s, int n, unsigned t);
};

const RowKernels& BaselineRowKernels();
// The AVX2 build, or null when the library has none.
const RowKernels* Avx2RowKernels();
// The kernels every member uses.
const RowKernels& ActiveRowKernels();

// Makes ActiveRowKernels() return the baseline build while set. For the tests that
// compare the two builds (through the internal library); not exported.
void UseBaselineRowKernels(bool on);

}  // namespace KivImageTransform::dib32
