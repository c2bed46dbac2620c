// Ctrl-C handling. The first SIGINT only raises a flag, which the progress object
// copies into its cancel flag at its next report, so a run stops cleanly at a row
// boundary. A second SIGINT removes the temporary output file being written, if
// any, and ends the program at once with status 130.
#pragma once

namespace kivimg {

constexpr int kExitInterrupted = 130;

void InstallInterruptHandler();
bool Interrupted();
void ClearInterrupted();

// The temporary file being written (null: none), removed by a second Ctrl-C.
void SetPendingTempFile(const char* path);

}  // namespace kivimg
