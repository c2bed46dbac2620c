// The library's fixed pool of helper threads and the band splitter that uses it.
#include "common/WorkPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "KivImageTransform/Threads.h"
#include "common/NoThrow.h"

namespace KivCommon {

namespace {

constexpr int kMostThreads = 256;

int Cores() noexcept {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min<unsigned>(n, kMostThreads));
}

int FromEnvironment() noexcept {
    const char* text = std::getenv("KIV_THREADS");  // NOLINT(concurrency-mt-unsafe): read once at load
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*end != '\0' || n < 0) return 0;
    return static_cast<int>(std::min<long>(n, kMostThreads));
}

std::atomic<int> g_requested{FromEnvironment()};
thread_local bool t_onPoolThread = false;

// One run of bands: the helpers and the calling thread take bands in turn; done[b]
// marks the finished ones for the caller's reports.
class BandJob {
public:
    BandJob(int rows, int bands, FunctionRef<void(int, int, int)> work)
        : m_rows(rows), m_bands(bands), m_work(work) {}

    // Works the next band with scratch slot `slot`: its index, or -1 when none is left
    // or the run is stopped.
    int WorkOne(int slot) {
        const int b = m_next.fetch_add(1, std::memory_order_relaxed);
        if (b >= m_bands || m_stop.load(std::memory_order_relaxed)) return -1;
        m_work(First(b), First(b + 1), slot);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done[static_cast<std::size_t>(b)] = true;
        }
        m_changed.notify_all();
        return b;
    }

    void Help(int slot) {
        while (WorkOne(slot) >= 0) {}
    }

    int First(int band) const { return static_cast<int>(static_cast<long long>(m_rows) * band / m_bands); }
    int Bands() const { return m_bands; }
    void Stop() { m_stop.store(true, std::memory_order_relaxed); }

    // Waits until band b is done.
    void WaitFor(int b) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done[static_cast<std::size_t>(b)]; });
    }
    bool Done(int b) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_done[static_cast<std::size_t>(b)];
    }

    // Guarded by the pool's mutex: helpers inside Help(), and helpers that ever joined
    // (each works with its own slot, 1 on; the caller's is 0).
    int m_helping = 0;
    int m_joined = 0;

private:
    const int m_rows, m_bands;
    FunctionRef<void(int, int, int)> m_work;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<bool, kMostBands> m_done{};
};

// Helper threads, started when a run first asks for them and never stopped: they
// wait for work and end with the process.
class Pool {
public:
    // Offers `helpers` places in `job` to the pool; the number of places offered.
    int Offer(BandJob& job, int helpers) noexcept {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Grow(helpers);
        const int places = std::min<int>(helpers, static_cast<int>(m_threads.size()));
        for (int i = 0; i < places; ++i) {
            if (!Completed([&] { m_queue.push_back(&job); })) return i;
        }
        if (places > 0) m_wake.notify_all();
        return places;
    }

    // Takes back the places nobody used and waits for the helpers still in the job.
    void Withdraw(BandJob& job) noexcept {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), &job), m_queue.end());
        m_left.wait(lock, [&] { return job.m_helping == 0; });
    }

private:
    void Grow(int wanted) noexcept {
        while (static_cast<int>(m_threads.size()) < wanted) {
            if (!Completed([&] { m_threads.reserve(m_threads.size() + 1); })) return;
            try {
                m_threads.emplace_back([this] { Serve(); });
            } catch (...) {
                return;  // no more threads to be had: the runs use those there are
            }
        }
    }

    void Serve() {
        t_onPoolThread = true;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_queue.empty(); });
            BandJob* job = m_queue.front();
            m_queue.erase(m_queue.begin());
            ++job->m_helping;
            const int slot = ++job->m_joined;
            lock.unlock();
            job->Help(slot);
            lock.lock();
            --job->m_helping;
            m_left.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_left;
    std::vector<BandJob*> m_queue;  // one entry per place offered, oldest first
    std::vector<std::thread> m_threads;
};

}  // namespace

int ThreadsFor(long long pixels) noexcept {
    if (pixels < kFewestPixelsToSplit || t_onPoolThread) return 1;
    return KivImageTransform::GetThreadCount();
}

bool RunBands(int rows, int threads, FunctionRef<void(int, int, int)> work, FunctionRef<bool(int)> rowsDone,
              int bandsPerThread) noexcept {
    if (rows <= 0) return true;
    const int bands = std::min({rows, kMostBands, threads * std::max(1, bandsPerThread)});
    if (threads <= 1 || bands <= 1) {
        work(0, rows, 0);
        return rowsDone(rows);
    }
    BandJob job(rows, bands, work);
    Pool& pool = Lasting<Pool>();
    const int helpers = pool.Offer(job, std::min(threads, bands) - 1);
    int reported = 0;
    bool going = true;
    while (going && reported < bands) {
        const int mine = job.WorkOne(0);
        // Report every band that now closes the finished run, waiting for the next
        // one when there is nothing left to take.
        while (going && reported < bands && (job.Done(reported) || mine < 0)) {
            if (mine < 0) job.WaitFor(reported);
            ++reported;
            going = rowsDone(job.First(reported));
        }
    }
    if (!going) job.Stop();
    if (helpers > 0) pool.Withdraw(job);
    return going;
}

void RunBands(int rows, int threads, FunctionRef<void(int, int, int)> work) noexcept {
    RunBands(rows, threads, work, [](int) { return true; });
}

bool RunLines(int lines, int threads, FunctionRef<void(int, int)> line,
              FunctionRef<bool(int)> linesDone) noexcept {
    if (threads <= 1) {
        for (int i = 0; i < lines; ++i) {
            line(i, 0);
            if (!linesDone(i + 1)) return false;
        }
        return true;
    }
    return RunBands(
        lines, threads,
        [&](int first, int last, int slot) {
            for (int i = first; i < last; ++i) line(i, slot);
        },
        linesDone);
}

}  // namespace KivCommon

namespace KivImageTransform {

void SetThreadCount(int n) { KivCommon::g_requested.store(std::clamp(n, 0, KivCommon::kMostThreads)); }

int GetThreadCount() {
    const int n = KivCommon::g_requested.load();
    return n > 0 ? n : KivCommon::Cores();
}

}  // namespace KivImageTransform
