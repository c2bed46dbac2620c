// Every process of the catalogue gives the same bytes at every thread count, on
// sizes whose rows do not divide evenly into bands; a cancelled banded run stops
// reporting and leaves no helper writing; host subclasses stay on the calling thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FilterSupport.h"
#include "ProcessCatalogue.h"
#include "ThreadSweep.h"

namespace kivtest {
namespace {

struct Outcome {
    int result;
    std::vector<int> image;  // width, height, depth, then the pixel bytes
    bool operator==(const Outcome&) const = default;
};

Outcome RunAt(const CatalogueEntry& e, CatalogueInputs& in, int width, int height, int threads) {
    const ThreadCount count(threads);
    CKivObjImage image = SeededImage(width, height, e.bits, 11);
    const Process p = e.Make(in);
    KivSrand(5);  // the processes that draw random numbers draw the same ones
    Outcome out{image.SinglePixelProcessProc(*p, nullptr),
                {image.Width(), image.Height(), image.ColorBits()}};
    for (unsigned char b : PixelBytes(image)) out.image.push_back(b);
    return out;
}

// 1 x N and N x 1 strips and a block of prime sides, each above the size that is
// split into bands, except the single row that cannot be.
TEST(ThreadCount, EveryProcessGivesTheBytesOfOneThread) {
    const struct { int width, height; } sizes[] = {{1, 5003}, {5003, 1}, {97, 89}};
    CatalogueInputs in;
    for (const CatalogueEntry& e : ProcessCatalogue()) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(std::string(e.name) + " " + std::to_string(s.width) + " x " +
                         std::to_string(s.height));
            const Outcome one = RunAt(e, in, s.width, s.height, 1);
            for (int threads : {2, 3, 8})
                EXPECT_TRUE(RunAt(e, in, s.width, s.height, threads) == one) << threads;
        }
    }
}

TEST(ThreadCount, ReportsComeInOrderFromTheCallerAndCancelStopsAtAnyBand) {
    const ThreadCount count(8);
    CKivPixelInvert invert(CHANNEL_RGB);
    CKivObjImage whole = SeededImage(97, 89, 32);
    CancellingProgress full(-1);
    ASSERT_EQ(whole.SinglePixelProcessProc(invert, &full), 1);
    const int bands = static_cast<int>(full.reports.size());
    ASSERT_GT(bands, 1);
    EXPECT_EQ(full.reports.back(), 1.0f);
    for (int at = 1; at <= bands; ++at) {
        SCOPED_TRACE(at);
        CKivObjImage image = SeededImage(97, 89, 32);
        CancellingProgress progress(at);
        EXPECT_EQ(image.SinglePixelProcessProc(invert, &progress), 0);
        ASSERT_EQ(static_cast<int>(progress.reports.size()), at);
        for (int i = 0; i < at; ++i) {
            EXPECT_EQ(progress.threads[static_cast<std::size_t>(i)], std::this_thread::get_id());
            if (i > 0) {
                EXPECT_GT(progress.reports[static_cast<std::size_t>(i)], progress.reports[i - 1u]);
            }
        }
        // No helper is still writing: the image keeps what it held at the return.
        const std::vector<unsigned char> returned = PixelBytes(image);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(PixelBytes(image), returned);
    }
}

// The whole-image passes that work in bands: a cancel at any report fails the run at
// once, every report comes from the caller, and no helper writes after the return.
TEST(ThreadCount, BandedWholeImagePassesStopAtAnyReport) {
    const ThreadCount count(8);
    const struct {
        const char* name;
        std::function<std::unique_ptr<CKivInterfacePixelProcess>()> make;
    } passes[] = {
        {"recursive gauss", [] { return std::make_unique<CKivPixelBlurGaussIIR>(3, 4); }},
        {"alpha gauss", [] { return std::make_unique<CKivGaussianBlurAlphaChannel>(2.0); }},
        {"zoom blur", [] { return std::make_unique<CKivPixelBlurZoom>(4); }},
        {"glass tiles", [] { return std::make_unique<CKivPixelGlasstile>(5, 7); }},
        {"quarter turn", [] { return std::make_unique<CKivPixelRotate90>(); }},
    };
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.name);
        CKivObjImage whole = SeededImage(97, 89, 32);
        CancellingProgress full(-1);
        ASSERT_EQ(whole.SinglePixelProcessProc(*pass.make(), &full), 1);
        const int reports = static_cast<int>(full.reports.size());
        ASSERT_GT(reports, 2);
        for (int at : {1, 2, reports / 2, reports}) {
            SCOPED_TRACE(at);
            CKivObjImage image = SeededImage(97, 89, 32);
            CancellingProgress progress(at);
            EXPECT_EQ(image.SinglePixelProcessProc(*pass.make(), &progress), 0);
            EXPECT_EQ(static_cast<int>(progress.reports.size()), at);
            for (const std::thread::id& id : progress.threads) EXPECT_EQ(id, std::this_thread::get_id());
            const std::vector<unsigned char> returned = PixelBytes(image);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_EQ(PixelBytes(image), returned);
        }
    }
}

// A host subclass overriding ProcessPixel, noting the thread of every call.
template <class P>
class HostProcess : public P {
public:
    using P::P;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override {
        offThread += std::this_thread::get_id() != caller;
        ++calls;
        P::ProcessPixel(image, x, y, pixel);
    }
    std::thread::id caller = std::this_thread::get_id();
    long calls = 0, offThread = 0;
};

template <class P, class... A>
void ExpectHostCallsOnTheCaller(A... a) {
    const ThreadCount count(8);
    HostProcess<P> host(a...);
    P plain(a...);
    EXPECT_EQ(Apply(host, SeededImage(97, 89, 32)), Apply(plain, SeededImage(97, 89, 32)));
    EXPECT_EQ(host.calls, 97 * 89);
    EXPECT_EQ(host.offThread, 0);
}

TEST(ThreadCount, HostSubclassesAreDrivenPixelByPixelOnTheCallingThread) {
    ExpectHostCallsOnTheCaller<CKivPixelInvert>(CHANNEL_RGB);
    ExpectHostCallsOnTheCaller<CKivPixelMedianFilter>(3);
    ExpectHostCallsOnTheCaller<CKivPixelWave>(6, 20, 0.5);
}

}  // namespace
}  // namespace kivtest
