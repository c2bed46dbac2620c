// What the thread-count tests share beside the thread-count scope of TestSupport.h:
// the sizes and counts of the sweep, and a progress that cancels at a chosen report.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace kivtest {

// 1 x N and N x 1 strips and a block of prime sides, each above the size that is
// split into bands, except the single row that cannot be.
struct SweepSize {
    int width, height;
};
inline constexpr SweepSize kThreadSweepSizes[] = {{1, 5003}, {5003, 1}, {97, 89}};

// The thread counts a result is compared at, against one thread.
inline constexpr int kSweepThreads[] = {2, 3, 8};

// run(size, threads) on every sweep size gives at each of kSweepThreads what it gives
// at one thread; `name` heads the trace of a difference.
template <class Run>
void ExpectTheResultOfOneThread(const std::string& name, Run run) {
    for (const SweepSize& s : kThreadSweepSizes) {
        SCOPED_TRACE(name + " " + std::to_string(s.width) + " x " + std::to_string(s.height));
        const auto one = run(s, 1);
        for (int threads : kSweepThreads) EXPECT_TRUE(run(s, threads) == one) << threads;
    }
}

// Cancels at its n-th report (never for n < 1), noting each report and its thread.
class CancellingProgress : public CKivCommonProgress {
public:
    explicit CancellingProgress(int cancelAt) : m_cancelAt(cancelAt) {}
    void SetProgress(float f) override {
        reports.push_back(f);
        threads.push_back(std::this_thread::get_id());
        if (static_cast<int>(reports.size()) == m_cancelAt) Cancel();
    }
    // True when every report came from the calling thread, each above the one before.
    bool InOrderFromTheCaller() const {
        for (std::size_t i = 0; i < reports.size(); ++i) {
            if (threads[i] != std::this_thread::get_id()) return false;
            if (i > 0 && !(reports[i] > reports[i - 1])) return false;
        }
        return true;
    }
    std::vector<float> reports;
    std::vector<std::thread::id> threads;

private:
    int m_cancelAt;
};

}  // namespace kivtest
