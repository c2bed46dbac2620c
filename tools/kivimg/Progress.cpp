/*
 * Draws the progress bar and carries progress from file code to it. Reports reach
 * TerminalProgress::SetProgress, which picks up a pending interrupt, limits the redraw rate and
 * has ProgressLine lay out the text. File readers and writers need no progress argument:
 * ReportFileRows finds the object that a FileProgress has set for the current thread. The flags
 * for hidden bars and the batch line are shared by the whole program.
 */
#include "Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "Interrupt.h"

namespace kivimg {

namespace {

// At most about 12 redraws a second, however often progress is reported.
constexpr auto kRedrawInterval = std::chrono::milliseconds(80);
constexpr int kMaxBarWidth = 30;

std::atomic<bool> g_hidden{false};
std::atomic<bool> g_batchLine{false};

// One pointer per thread, so files handled in parallel report to their own objects.
thread_local KivImageTransform::CKivCommonProgress* t_fileProgress = nullptr;

// Columns of the terminal `out` shows on; 80 when it does not say.
int TerminalColumns(std::FILE* out) {
    winsize size{};
    // A terminal may report a width of 0 when its size is unknown; that also falls back to 80.
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

void HideProgressBars(bool hidden) { g_hidden = hidden; }

void ShowBatchLine(bool shown) { g_batchLine = shown; }

const char* LineClear() { return g_batchLine ? "\r\033[K" : ""; }

std::string ProgressLine(const std::string& label, float overall, double seconds, int columns) {
    char times[48];
    // The time left assumes a steady pace: 10 s at 0.25 gives 10 * 0.75 / 0.25 = 30 s. It is left
    // out at the very start, where it would swing widely, and at the end.
    if (overall > 0.02f && overall < 1.0f) {
        std::snprintf(times, sizeof times, " %3d%% %5.1fs, ~%.0fs left", static_cast<int>(overall * 100.0f),
                      seconds, seconds * (1.0 - overall) / overall);
    } else {
        std::snprintf(times, sizeof times, " %3d%% %5.1fs", static_cast<int>(overall * 100.0f), seconds);
    }
    // The line stays one column short of the width so the terminal never wraps it.
    const int room = columns - 1 - static_cast<int>(std::string(times).size());
    // The label gets at most 24 columns and the 3 are a space and two brackets. With 40 columns
    // and 23 characters of times, room is 16: a long label is cut to 16 / 3 = 5, the bar gets 8,
    // and the line is 39 long.
    const int labelWidth = std::max(
        0, std::min({24, static_cast<int>(label.size()), std::max(room / 3, room - 3 - kMaxBarWidth)}));
    const int bar = std::clamp(room - labelWidth - 3, 0, kMaxBarWidth);
    std::string line = label.substr(0, static_cast<std::size_t>(labelWidth));
    if (bar >= 4) {
        const int filled = static_cast<int>(overall * static_cast<float>(bar));
        if (!line.empty()) line += ' ';
        line += '[';
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(bar - filled), '-');
        line += ']';
    }
    line += times;
    // Catches terminals too narrow even for the times alone.
    if (static_cast<int>(line.size()) > columns - 1)
        line.resize(static_cast<std::size_t>(std::max(0, columns - 1)));
    return line;
}

// `m_last` starts one interval in the past so that the first report draws at once.
TerminalProgress::TerminalProgress(std::string label, std::FILE* out, int draw)
    : m_label(std::move(label)),
      m_out(out),
      m_draw(draw == 1 || (draw == -1 && out && isatty(fileno(out)))),
      m_start(std::chrono::steady_clock::now()),
      m_last(m_start - kRedrawInterval) {}

TerminalProgress::~TerminalProgress() { Finish(); }

float TerminalProgress::Overall(float fraction) const {
    const float scale = StepScale();
    return std::clamp(Done() + scale * fraction, 0.0f, 1.0f);
}

void TerminalProgress::SetProgress(float fraction) {
    // Comes before the drawing checks so that Ctrl-C cancels the run even when no bar is drawn.
    if (Interrupted()) Cancel();
    if (!m_draw || g_hidden) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < kRedrawInterval) return;
    m_last = now;
    Draw(Overall(fraction));
}

void TerminalProgress::Draw(float overall) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::fprintf(m_out, "\r%s\033[K",
                 ProgressLine(m_label, overall, seconds, TerminalColumns(m_out)).c_str());
    // The line has no newline, so it needs a flush to appear.
    std::fflush(m_out);
    m_shown = true;
    ++m_draws;
}

void TerminalProgress::Finish() {
    // Makes a second call harmless, as when the destructor follows an explicit Finish.
    if (!m_shown) return;
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
    m_shown = false;
}

// Remembers the pointer it replaces, so scopes nest; they must end in reverse order on the thread
// that opened them.
FileProgress::FileProgress(KivImageTransform::CKivCommonProgress* progress) : m_outer(t_fileProgress) {
    t_fileProgress = progress;
}

FileProgress::~FileProgress() { t_fileProgress = m_outer; }

void ReportFileRows(long long done, long long total) {
    if (!t_fileProgress || total <= 0) return;
    t_fileProgress->SetProgress(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)));
}

}  // namespace kivimg
