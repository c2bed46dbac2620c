// Error diffusion with every kernel and the plain mapping give the bytes of one thread
// at every thread count, on sizes whose rows do not fall evenly into bands, with and
// without a mask; a cancelled run reports from the calling thread, in order, and
// leaves no helper working on the dropped output.
#include <gtest/gtest.h>

#include <thread>

#include "QuantizeFixtures.h"
#include "quantize/DitherSupport.h"

using namespace kivtest;

namespace {

// Lets error diffusion use as many threads as the library's count allows.
class DiffusionOnEveryThread : public testing::Test {
protected:
    DiffusionOnEveryThread() { KivImageTransform::quantize::SetMostDiffusionThreads(256); }
    ~DiffusionOnEveryThread() override { KivImageTransform::quantize::SetMostDiffusionThreads(1); }
};

// The output's indices row by row, or nothing when the call failed.
std::vector<unsigned char> Outcome(int result, const CKivObjImage& out) {
    std::vector<unsigned char> bytes;
    if (result != 1) return bytes;
    for (int y = 0; y < out.Height(); ++y)
        bytes.insert(bytes.end(), out.GetBits(y), out.GetBits(y) + out.Width());
    return bytes;
}

// method 0 ... 4 diffuses, 5 maps each pixel to its nearest entry.
std::vector<unsigned char> RunAt(CDitherMaskedBitmap& dither, const CKivObjImage& src,
                                 const CKivObjImage& mask, int method, int threads) {
    const ThreadCount count(threads);
    CKivObjImage out;
    const int result = method < 5 ? dither.DitherBitmap(src, mask, out, method, 83, nullptr)
                                  : dither.QuantizeBitmap(src, mask, out, nullptr);
    return Outcome(result, out);
}

TEST_F(DiffusionOnEveryThread, DitherThreadsGiveTheBytesOfOneThread) {
    const HPALETTE handle = MakePalette(RandomColours(48, 7));
    CDitherMaskedBitmap dither(handle);
    // Strips, prime sides, a row wide enough for the straight run of every band, and a
    // height that is not a whole number of bands.
    const struct {
        int w, h;
        bool mask;
    } sizes[] = {{1, 4099, false}, {4099, 1, false},  {131, 89, false},
                 {131, 89, true},  {4096, 19, false}, {4096, 19, true}};
    for (const auto& s : sizes) {
        const CKivObjImage src = Random24(s.w, s.h, 3);
        CKivObjImage mask;
        if (s.mask) mask = MaskImage(s.w, s.h, [](int x, int y) { return (x * 5 + y * 3) % 7 < 2; });
        for (int method = 0; method <= 5; ++method) {
            SCOPED_TRACE(testing::Message()
                         << s.w << "x" << s.h << " mask " << s.mask << " method " << method);
            const std::vector<unsigned char> one = RunAt(dither, src, mask, method, 1);
            ASSERT_EQ(one.size(), static_cast<std::size_t>(s.w) * s.h);
            for (int threads : {2, 3, 8})
                EXPECT_EQ(RunAt(dither, src, mask, method, threads), one) << threads;
        }
    }
    DeleteObject(handle);
}

// Cancels at its n-th report, noting the thread of every report.
struct CancellingProgress : RecordingProgress {
    explicit CancellingProgress(int cancelAt) : RecordingProgress(cancelAt) {}
    void SetProgress(float f) override {
        threads.push_back(std::this_thread::get_id());
        RecordingProgress::SetProgress(f);
    }
    std::vector<std::thread::id> threads;
};

TEST_F(DiffusionOnEveryThread, DitherThreadsCancelAtAnyBandAndReportFromTheCaller) {
    const ThreadCount count(8);
    const HPALETTE handle = MakePalette(RandomColours(32, 9));
    CDitherMaskedBitmap dither(handle);
    const CKivObjImage src = Random24(97, 83, 5);
    for (int method : {0, 4, 5}) {
        RecordingProgress full;
        CKivObjImage out;
        ASSERT_EQ(method < 5 ? dither.DitherBitmap(src, CKivObjImage(), out, method, 100, &full)
                             : dither.QuantizeBitmap(src, CKivObjImage(), out, &full),
                  1);
        const int reports = static_cast<int>(full.reports.size());
        ASSERT_GT(reports, 2);
        EXPECT_EQ(full.reports.back(), 1.0f);
        for (int at : {1, 2, reports / 2, reports}) {
            SCOPED_TRACE(testing::Message() << "method " << method << " cancel at " << at);
            CancellingProgress progress(at);
            CKivObjImage cancelled = Random24(3, 3, 1);
            EXPECT_EQ(method < 5 ? dither.DitherBitmap(src, CKivObjImage(), cancelled, method, 100, &progress)
                                 : dither.QuantizeBitmap(src, CKivObjImage(), cancelled, &progress),
                      0);
            EXPECT_FALSE(cancelled.IsValidImage());
            ASSERT_EQ(static_cast<int>(progress.reports.size()), at);
            for (int i = 0; i < at; ++i) {
                EXPECT_EQ(progress.threads[static_cast<std::size_t>(i)], std::this_thread::get_id());
                if (i > 0) {
                    EXPECT_GT(progress.reports[static_cast<std::size_t>(i)], progress.reports[i - 1u]);
                }
            }
        }
    }
    DeleteObject(handle);
}

}  // namespace
