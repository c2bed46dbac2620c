#include "Progress.h"

#include <unistd.h>

#include <algorithm>

#include "Interrupt.h"

namespace kivimg {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(80);
constexpr int kBarWidth = 30;

}  // namespace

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
    if (Interrupted()) Cancel();
    if (!m_draw) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < kRedrawInterval) return;
    m_last = now;
    Draw(Overall(fraction));
}

void TerminalProgress::Draw(float overall) {
    const int filled = static_cast<int>(overall * kBarWidth);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '-';
    bar[kBarWidth] = 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::fprintf(m_out, "\r%-24.24s [%s] %3d%% %6.1fs", m_label.c_str(), bar,
                 static_cast<int>(overall * 100.0f), seconds);
    std::fflush(m_out);
    m_shown = true;
    ++m_draws;
}

void TerminalProgress::Finish() {
    if (!m_shown) return;
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
    m_shown = false;
}

}  // namespace kivimg
