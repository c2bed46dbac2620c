// One frame of every transition effect at 2048 x 2048, at half progress, beside the
// plain copy of the same pixels (BM_PlainCopy of this program): the frame and its
// position made, the image released.
#include <string>

#include "BenchSupport.h"

namespace {

using namespace kivbench;

using Bench = SquareSource<2048>;

// The number selects the effect, and a and b are passed to it in that order. Which of them holds
// the progress depends on the effect: the 50 stands in a for Star but in b for BarSlide.
struct Numbered {
    const char* name;
    int number;
    long a, b;
};

// Half progress of each effect, the other parameter at a typical value.
constexpr Numbered kEffects[] = {
    {"Door", EFFECT_GATE_3D, 0, 45},
    {"Clock", EFFECT_SWEEP_CLOCK, 1, 180},
    {"Clocks", EFFECT_MULTI_SWEEP_CLOCK, 1, 180},
    {"Star", EFFECT_STAR_WIPE, 50, 0},
    {"Spiral", EFFECT_SOLENOID_WIPE, 0, 360},
    {"Mosaic", EFFECT_MOSAIC, 50, 0},
    {"DirectedMosaic", EFFECT_DIRECTION_MOSAIC, 0, 50},
    {"Spin", EFFECT_SPIN, 1, 45},
    {"Film", EFFECT_PROGRESSIVE_FILM, 1, 60},
    {"Iris", EFFECT_IRIS, 512, 0},
    {"BarSlide", EFFECT_BAR_SLIDE, 0, 50},
    {"MultiBarSlide", EFFECT_MULTI_BAR_SLIDE, 1, 50},
    {"SmoothSlide", EFFECT_SMOOTH_SLIDE, 1, 50},
    {"Spread", EFFECT_SMOOTH_SPREAD, 0, 50},
    {"Lines", EFFECT_NARROW_BAR, 0, 50},
    {"Blinds", EFFECT_JALOUSIE, 1, 50},
    {"Thawing", EFFECT_THAWING, 50, 0},
    {"SideRoll", EFFECT_SIDE_ROLL, 0, 50},
};

// Times make() together with the release of its frame, so make must return a block the caller
// owns, new on each call. A null frame gets the run reported as an error, so that a failing effect
// cannot pass for a fast one.
template <class Make>
void RunFrames(benchmark::State& state, Make make) {
    for (auto _ : state) {
        BITMAPINFOHEADER* frame = make();
        if (!frame) state.SkipWithError("no frame");
        benchmark::DoNotOptimize(frame);
        ReleaseBitmapBlock(frame);
    }
}

const bool kRegistered = [] {
    for (const Numbered& e : kEffects) {
        // The joined name is a temporary that lasts until the end of this statement; the library
        // keeps its own copy.
        benchmark::RegisterBenchmark((std::string("Transition/") + e.name).c_str(), [e](benchmark::State&
                                                                                            state) {
            // Fetched before the loop, so that making the source on first use is not counted as
            // part of a frame.
            BITMAPINFOHEADER* source = Bench::Get().GetImageBits();
            RunFrames(state, [&] {
                BITMAPINFOHEADER* image = nullptr;
                RECT position{};
                // A zero result from the effect is turned into a null frame, which RunFrames
                // reports. The position is only an output the call asks for and is dropped.
                return GeneralEffectFrame(e.number, source, e.a, e.b, &image, &position) ? image : nullptr;
            });
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Transition/Push", [](benchmark::State& state) {
        // Static, so that repeated runs of this benchmark share one second picture, made before
        // the timed loop begins.
        static const CKivObjImage outgoing = MakeImage(2048, 2048, 32);
        RunFrames(state, [&] {
            return GenerateRunPushEffect(Bench::Get().GetImageBits(), outgoing.GetImageBits(), 0, 40);
        });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Transition/Diamond", [](benchmark::State& state) {
        static const CKivObjImage second = MakeImage(2048, 2048, 32);
        RunFrames(state, [&] {
            return DiamondEffectDIB(Bench::Get().GetImageBits(), second.GetImageBits(), 0, 0, 30);
        });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Transition/Mosaic32BitsDIB", [](benchmark::State& state) {
        RunFrames(state, [&] { return Mosaic32BitsDIB(Bench::Get().GetImageBits(), 16); });
    })->Unit(benchmark::kMillisecond);
    // One interactive ripple frame: a simulation step and the rendering.
    benchmark::RegisterBenchmark("Transition/RippleStep", [](benchmark::State& state) {
        // One object serves all iterations of a run, so each frame carries on from the step before
        // it. Starting and ending the ripple stay outside the loop and are not timed.
        CRippleEffect ripple(Bench::Get().GetImageBits(), 0);
        ripple.StartToRipple();
        RunFrames(state, [&] { return ripple.NextToRipple(); });
        ripple.EndToRipple();
    })->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
