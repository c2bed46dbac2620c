// Beside the process families of ThreadsBench.cpp (and its threaded plain copy, the
// yardstick of the same run): compositing members (a source of the same size laid on
// a destination), depth conversions (each making and releasing its result), the table
// filters and the shaped gradients over 4096 x 4096 at 1, 2, 4 and 8 threads and at
// every core. The speed-up of each is its time at 1 thread over its time at N.
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace {

using namespace kivbench;

constexpr int kSize = 4096;

const CKivObjImage& Source() { return SquareSource<kSize>::Get(); }

// Work other than a process: run once per iteration on bitmaps made before timing.
struct Work {
    const char* name;
    std::function<void()> run;
};

BITMAPINFOHEADER* Header(const CKivObjImage& image) { return image.GetImageBits(); }

// A half-transparent source and a destination of the bench size, made once.
CKivObjImage& Layer(int which) {
    static CKivObjImage layers[2] = {MakeImage(kSize, kSize, 32), MakeImage(kSize, kSize, 32)};
    return layers[which];
}

const CKivObjImage& Source24() {
    static const CKivObjImage source = MakeImage(kSize, kSize, 24);
    return source;
}

void Convert(BITMAPINFOHEADER* (*convert)(const BITMAPINFOHEADER*, CKivCommonProgress*),
             const CKivObjImage& from) {
    BITMAPINFOHEADER* result = convert(Header(from), nullptr);
    benchmark::DoNotOptimize(result);
    ReleaseBitmapBlock(result);
}

const CKivGradientColorsDefine& Stops() {
    static const CKivGradientColorsDefine d = [] {
        CKivGradientColorsDefine def;
        const unsigned colours[] = {0x2040FF, 0x00C060, 0xFF3010};
        for (int i = 0; i < 3; ++i) {
            KivGradientColorStop stop;
            stop.location = 2048 * i;
            stop.color = colours[i];
            stop.midpoint = 50;
            def.AddColorStop(stop);
        }
        return def;
    }();
    return d;
}

std::vector<Work> Works() {
    const auto place = [](void (*f)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char)) {
        return [f] {
            POINT d{0, 0}, s{0, 0};
            f(Header(Layer(0)), d, Header(Layer(1)), s, 0);
        };
    };
    return {
        {"BitBlt32DIB", place(&CDIB32::BitBlt32DIB)},
        {"Mix32BitsDIBMMX", place(&CDIB32::Mix32BitsDIBMMX)},
        {"ZoomIn32DIB",
         [] {
             POINT d{0, 0}, s{0, 0};
             CDIB32::ZoomIn32DIB(Header(Layer(0)), d, Header(Layer(1)), s, 2, 0);
         }},
        {"Stretch32DIBMMX",
         [] {
             POINT s{0, 0};
             CDIB32::Stretch32DIBMMX(Header(Layer(0)), Header(Layer(1)), s, 45000);
         }},
        {"Convert24BitsTo32Bits",
         [] {
             BITMAPINFOHEADER* r = CBitmapConverter::Convert24BitsTo32Bits(Header(Source24()), 0, nullptr);
             benchmark::DoNotOptimize(r);
             ReleaseBitmapBlock(r);
         }},
        {"Convert32BitsTo24Bits", [] { Convert(&CBitmapConverter::Convert32BitsTo24Bits, Source()); }},
        {"Convert24BitsToGreys",
         [] { Convert(&CBitmapConverter::Convert24BitsDIBTo256GraysDIB, Source24()); }},
    };
}

using MakeProcess = std::function<std::unique_ptr<CKivInterfacePixelProcess>()>;

struct Family {
    const char* name;
    MakeProcess make;
};

std::vector<Family> Families() {
    return {
        {"AdjustRGB", [] { return std::make_unique<CKivPixelAdjustRGB>(20, -15, 40); }},
        {"Gamma", [] { return std::make_unique<CKivPixelGamma>(1.8, CHANNEL_RGB); }},
        {"ShapedLinear",
         [] {
             return std::make_unique<CKivLinearGradient>(Stops(), false, POINT{100, 300}, POINT{3900, 3500});
         }},
        {"ShapedRadial",
         [] {
             return std::make_unique<CKivRadialGradient>(Stops(), false, POINT{1500, 2200}, 2500);
         }},
        {"ShapedAngle",
         [] {
             return std::make_unique<CKivAngleGradient>(Stops(), false, POINT{1500, 2200}, 30);
         }},
        {"ShapedDiamond",
         [] {
             return std::make_unique<CKivDiamondGradient>(Stops(), false, POINT{1500, 2200}, 1800, 20);
         }},
    };
}

// Runs `body` at `n` threads under `name`/threads:n.
void RegisterAt(const std::string& name, int n, std::function<void(benchmark::State&)> body) {
    benchmark::RegisterBenchmark((name + "/threads:" + std::to_string(n)).c_str(),
                                 [n, body](benchmark::State& state) {
                                     SetThreadCount(n);
                                     body(state);
                                     SetThreadCount(0);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

int Register() {
    const std::set<int> counts = {1, 2, 4, 8,
                                  static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))};
    for (const Family& f : Families()) {
        for (int n : counts) {
            RegisterAt(std::string("BM_") + f.name, n, [make = f.make](benchmark::State& state) {
                const auto process = make();
                RunProcessOnCopy(state, Source(), *process);
            });
        }
    }
    for (const Work& w : Works()) {
        for (int n : counts) {
            RegisterAt(std::string("BM_") + w.name, n, [run = w.run](benchmark::State& state) {
                run();
                for (auto _ : state) run();
            });
        }
    }
    return 0;
}

const int kRegistered = Register();

}  // namespace
