// The band splitter: every row worked once with a slot of its own, the caller's
// reports in order, a stop honoured, and the thread count's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "KivImageTransform/Threads.h"
#include "common/WorkPool.h"

namespace {

using KivCommon::RunBands;

TEST(WorkPool, EveryRowIsWorkedOnceAndReportsGrowToTheEnd) {
    for (int rows : {1, 2, 7, 31, 997}) {
        for (int threads : {1, 2, 3, 8, 40}) {
            SCOPED_TRACE(std::to_string(rows) + " rows, " + std::to_string(threads) + " threads");
            std::vector<std::atomic<int>> worked(static_cast<std::size_t>(rows));
            std::vector<int> reports;
            const auto caller = std::this_thread::get_id();
            bool offThread = false;
            // A slot is never in use by two bands at once, and lies below the thread count.
            std::vector<std::atomic<int>> inSlot(static_cast<std::size_t>(threads));
            std::atomic<int> slotClashes{0};
            const bool done = RunBands(
                rows, threads,
                [&](int first, int last, int slot) {
                    if (slot < 0 || slot >= threads || inSlot[static_cast<std::size_t>(slot)]++ != 0) {
                        ++slotClashes;
                        return;
                    }
                    for (int y = first; y < last; ++y) ++worked[static_cast<std::size_t>(y)];
                    std::this_thread::yield();
                    --inSlot[static_cast<std::size_t>(slot)];
                },
                [&](int upTo) {
                    offThread |= std::this_thread::get_id() != caller;
                    reports.push_back(upTo);
                    return true;
                });
            EXPECT_TRUE(done);
            EXPECT_FALSE(offThread);
            EXPECT_EQ(slotClashes.load(), 0);
            EXPECT_TRUE(std::all_of(worked.begin(), worked.end(), [](const auto& n) { return n == 1; }));
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back(), rows);
            EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
            EXPECT_EQ(std::adjacent_find(reports.begin(), reports.end()), reports.end());
        }
    }
}

TEST(WorkPool, AStopStartsNoFurtherBand) {
    std::atomic<int> bandsStarted{0};
    int reports = 0;
    const bool done = RunBands(
        1000, 4,
        [&](int, int, int) {
            ++bandsStarted;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&](int) { return ++reports < 2; });
    EXPECT_FALSE(done);
    EXPECT_EQ(reports, 2);
    // How many bands were under way when the stop came depends on the scheduler; what
    // must hold is that none is still running or starts once the call has returned.
    const int started = bandsStarted.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(bandsStarted.load(), started);
    EXPECT_LE(started, 16);
}

TEST(WorkPool, SmallRunsAndBandsOnHelpersStayOnOneThread) {
    KivImageTransform::SetThreadCount(8);
    EXPECT_EQ(KivCommon::ThreadsFor(KivCommon::kFewestPixelsToSplit - 1), 1);
    EXPECT_EQ(KivCommon::ThreadsFor(KivCommon::kFewestPixelsToSplit), 8);
    const auto caller = std::this_thread::get_id();
    std::atomic<int> helperWouldSplit{0};
    RunBands(64, 8, [&](int, int, int) {
        if (std::this_thread::get_id() != caller && KivCommon::ThreadsFor(1 << 30) != 1) ++helperWouldSplit;
    });
    EXPECT_EQ(helperWouldSplit.load(), 0);
    KivImageTransform::SetThreadCount(0);
}

TEST(WorkPool, ThreadCountSettings) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const struct { int set, got; } cases[] = {{1, 1}, {5, 5}, {0, cores}, {-3, cores}};
    for (const auto& c : cases) {
        KivImageTransform::SetThreadCount(c.set);
        EXPECT_EQ(KivImageTransform::GetThreadCount(), c.got) << c.set;
    }
    KivImageTransform::SetThreadCount(0);
}

// KIV_THREADS is read when the library is loaded: this test runs itself again in a
// child process with the variable set.
TEST(WorkPool, TheEnvironmentGivesTheStartCount) {
    if (const char* expect = std::getenv("KIV_TEST_EXPECT_THREADS")) {
        EXPECT_EQ(KivImageTransform::GetThreadCount(), std::atoi(expect));
        return;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "KIV_THREADS=3 KIV_TEST_EXPECT_THREADS=3 '" + self +
                                "' --gtest_filter=WorkPool.TheEnvironmentGivesTheStartCount >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace
