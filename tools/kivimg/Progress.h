// The tool's progress object: a bar with percentage and elapsed time on stderr
// when stderr is a terminal, nothing otherwise. Every report also picks up a
// pending Ctrl-C into the cancel flag.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include <KivImageTransform/KivImageTransform.h>

namespace kivimg {

// The line drawn for `label` at `overall` (0 ... 1) after `seconds`: label, bar,
// percentage, time taken and an estimate of the time left, fitted into `columns`
// less one so the terminal never wraps it.
std::string ProgressLine(const std::string& label, float overall, double seconds, int columns);

// While hidden no bar is drawn (a batch draws its own line instead).
void HideProgressBars(bool hidden);

// While a batch's line is on the terminal (`shown`), each message first clears it
// so that it starts a line of its own: LineClear() is then "\r\033[K", else "".
void ShowBatchLine(bool shown);
const char* LineClear();

class TerminalProgress : public KivImageTransform::CKivCommonProgress {
public:
    // Draws on `out` when `draw` is 1, never when 0, and when -1 only if `out` is a
    // terminal.
    explicit TerminalProgress(std::string label, std::FILE* out = stderr, int draw = -1);
    ~TerminalProgress() override;

    void SetProgress(float fraction) override;

    // Overall figure for a report of `fraction` of the innermost open step: the
    // closed steps plus the innermost scale times the fraction, within 0 ... 1.
    float Overall(float fraction) const;

    // Removes the bar from the terminal.
    void Finish();

    int Draws() const { return m_draws; }

private:
    void Draw(float overall);

    std::string m_label;
    std::FILE* m_out;
    bool m_draw;
    bool m_shown = false;
    int m_draws = 0;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
};

// While a FileProgress lives on a thread, the file readers and writers there report
// the rows they have done to `progress` (when not null) through ReportFileRows.
class FileProgress {
public:
    explicit FileProgress(KivImageTransform::CKivCommonProgress* progress);
    FileProgress(const FileProgress&) = delete;
    FileProgress& operator=(const FileProgress&) = delete;
    ~FileProgress();

private:
    KivImageTransform::CKivCommonProgress* m_outer;
};

// `done` of `total` rows read or written; nothing outside a FileProgress.
void ReportFileRows(long long done, long long total);

}  // namespace kivimg
