// Picture-to-picture transition effects. For each frame of a transition the host asks
// for the part of the incoming picture that shows at the current progress and the
// place where it goes; laying that part over the outgoing picture by its alpha gives
// the displayed frame.
//
// Sources are 32-bit packed bitmaps (blue, green, red, alpha) with positive width and
// height; they are borrowed, never changed. Every BITMAPINFOHEADER* handed back is a
// new block that belongs to the caller (ReleaseBitmapBlock). A frame whose visible
// part is empty is a 0 x 0 bitmap (a bare header) at the position (0, 0, 0, 0).
#pragma once

#include "Platform.h"

namespace KivImageTransform {

// The effects of GeneralEffectFrame by number, with what their parameters a and b mean.
enum EffectNumber {
    EFFECT_GATE_3D = 0,            // a hinge 0 left, 1 top, 2 right, 3 bottom; b opening angle
    EFFECT_SWEEP_CLOCK = 1,        // a sense (non-zero clockwise); b swept angle 0 ... 360
    EFFECT_MULTI_SWEEP_CLOCK = 2,  // as the clock, in each of 10 x 10 cells
    EFFECT_STAR_WIPE = 3,          // a percent
    EFFECT_SOLENOID_WIPE = 4,      // a sense (1 reverses); b spiral angle 0 ... 720
    EFFECT_MOSAIC = 5,             // a percent of random cells
    EFFECT_DIRECTION_MOSAIC = 6,   // a direction 0 ... 3; b percent of cells
    EFFECT_SPIN = 7,               // a axis 0 or 1; b turn angle
    EFFECT_PROGRESSIVE_FILM = 8,   // a variant 0 or 1; b percent
    EFFECT_IRIS = 9,               // a half-width of the opening, 0 ... width / 2
    EFFECT_BAR_SLIDE = 10,         // a orientation 0 or 1; b percent
    EFFECT_MULTI_BAR_SLIDE = 11,   // a orientation 0 or 1; b percent
    EFFECT_SMOOTH_SLIDE = 12,      // a direction 0 ... 7; b percent
    EFFECT_SMOOTH_SPREAD = 13,     // a shape 0 ... 4; b percent
    EFFECT_NARROW_BAR = 14,        // a variant 0 ... 5; b percent of lines
    EFFECT_JALOUSIE = 15,          // a 0 vertical, non-zero horizontal slats; b percent
    EFFECT_THAWING = 16,           // a percent (sets the mosaic block size)
    EFFECT_SIDE_ROLL = 17,         // a direction 0 ... 3; b percent
    EFFECT_COUNT = 18
};

// What an effect hands back for one frame.
struct EffectFrameRecord {
    BITMAPINFOHEADER* image = nullptr;  // 32-bit, alpha 0 outside the visible part
    RECT position{};                    // where the image goes on the source's area
};

// The base of the effects of GeneralEffectFrame: one object per frame, made on the
// source, given its two parameters and asked to generate.
class KIV_API CGeneralEffectFrame {
public:
    explicit CGeneralEffectFrame(BITMAPINFOHEADER* source) : m_pSource(source) {}
    virtual ~CGeneralEffectFrame() = default;
    // Non-zero when a frame was made into `out`.
    virtual int Generate(EffectFrameRecord* out);
    virtual void SetParameters(long a, long b);

protected:
    BITMAPINFOHEADER* m_pSource;
};

// One effect class: stores a and b and generates its frame.
#define KIV_DECLARE_EFFECT(Name)                        \
    class KIV_API Name : public CGeneralEffectFrame {   \
    public:                                             \
        using CGeneralEffectFrame::CGeneralEffectFrame; \
        int Generate(EffectFrameRecord* out) override;  \
        void SetParameters(long a, long b) override;    \
                                                        \
    private:                                            \
        long m_a = 0, m_b = 0;                          \
    }

KIV_DECLARE_EFFECT(CGate3DEffect);
KIV_DECLARE_EFFECT(CSweepClockEffect);
KIV_DECLARE_EFFECT(CMultiSweepClock);
KIV_DECLARE_EFFECT(CStarWipeEffect);
KIV_DECLARE_EFFECT(CSolenoidWipeEffect);
KIV_DECLARE_EFFECT(CMosaicEffect);
KIV_DECLARE_EFFECT(CDirectionSenceMosaic);
KIV_DECLARE_EFFECT(CSpinEffect);
KIV_DECLARE_EFFECT(CProgressiveFilm);
KIV_DECLARE_EFFECT(CIrisEffect);
KIV_DECLARE_EFFECT(CBarSlideEffect);
KIV_DECLARE_EFFECT(CMultiBarSlideEffect);
KIV_DECLARE_EFFECT(CSmoothSlideEffect);
KIV_DECLARE_EFFECT(CSmoothSpreadEffect);
KIV_DECLARE_EFFECT(CNarrowBarEffect);
KIV_DECLARE_EFFECT(CJalousieEffect);
KIV_DECLARE_EFFECT(CThawingEffect);
KIV_DECLARE_EFFECT(CSideRollEffect);

#undef KIV_DECLARE_EFFECT

// Frame of effect `number` (EffectNumber) for the source: 1 with the image and its
// position written, 0 (nothing written) for an unknown number, a source that is not
// a non-empty 32-bit bitmap, a variant the effect does not have, or lack of memory.
// Percentages are limited to 0 ... 100 and angles to the ranges above.
KIV_API int GeneralEffectFrame(int number, BITMAPINFOHEADER* source, long a, long b,
                               BITMAPINFOHEADER** outImage, RECT* outPosition);

// Water ripples over a 32-bit picture: two integer height fields propagated with a
// damping shift, rendered by displacing and darkening the picture. One-shot through
// GenerateRippleEffect(), or interactive: StartToRipple, NextToRipple per frame,
// EndToRipple. Copies share the height fields; EndToRipple releases them.
class KIV_API CRippleEffect {
public:
    CRippleEffect() = default;
    CRippleEffect(BITMAPINFOHEADER* source, int steps);
    virtual ~CRippleEffect() = default;

    void InitializeParams(BITMAPINFOHEADER* source);
    // Allocates and clears both fields and drops the grid of blobs; 0 without memory.
    int StartToRipple();
    // One simulation step, then the rendered picture (null on failure).
    BITMAPINFOHEADER* NextToRipple();
    void EndToRipple();
    void FlattenWater();
    // Adds `height` inside the circle (negative x or y: a random place).
    void HeightBlob(int x, int y, int radius, int height, int buffer);
    void CalcWater(int flag, int shift);
    void CalcWaterBigFilter(int flag, int shift);
    // The picture rendered from height field 0.
    BITMAPINFOHEADER* GenerateRippleEffect(int, int);
    // A complete one-shot ripple of `steps` steps.
    BITMAPINFOHEADER* GenerateRippleEffect();
    static void GetShiftedColor(unsigned char* red, unsigned char* green, unsigned char* blue, int amount);

private:
    bool Allocate();
    void Release();
    void DropGrid();
    void Step();

    BITMAPINFOHEADER* m_pSource = nullptr;
    int m_nSteps = 0;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nCurrent = 0;
    int m_nDamping = 5;
    int* m_pBuffer0 = nullptr;
    int* m_pBuffer1 = nullptr;
};

// One-shot ripple of `steps` steps over a 32-bit picture; null on failure.
KIV_API BITMAPINFOHEADER* GenerateRippleEffect(BITMAPINFOHEADER* source, int steps);

// The incoming picture pushed over the outgoing one (same size; any depth) with a
// damped bounce and a blur that grows with its speed; direction 0 ... 3, progress
// 0 ... 100. The result is reduced to a palette depth when it holds at most 256
// colours. Null on failure.
KIV_API BITMAPINFOHEADER* GenerateRunPushEffect(BITMAPINFOHEADER* incoming, BITMAPINFOHEADER* outgoing,
                                                int direction, int progress);

// The picture painted in blocks of its mean colours (alpha 255). Block sizes below 1
// count as 1 (the picture itself); larger than the picture, its smaller side.
KIV_API BITMAPINFOHEADER* Mosaic32BitsDIB(BITMAPINFOHEADER* source, int blockSize);

// A cross-fade from the second picture (or the colour, a pixel value 0x00RRGGBB, when
// useColor is non-zero) to the first through concentric diamond bands.
KIV_API BITMAPINFOHEADER* DiamondEffectDIB(BITMAPINFOHEADER* first, BITMAPINFOHEADER* second,
                                           unsigned long color, int useColor, int progress);

}  // namespace KivImageTransform
