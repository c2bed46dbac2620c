/*
 * Keeps the Ctrl-C state in plain globals shared by the signal handler and normal code, so the
 * handler needs no more than flag tests, unlink and _exit.
 */
#include "Interrupt.h"

#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace kivimg {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_tempSet = 0;
char g_tempPath[4096];

void OnInterrupt(int) {
    if (g_interrupted) {
        if (g_tempSet) unlink(g_tempPath);
        _exit(kExitInterrupted);
    }
    g_interrupted = 1;
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() { return g_interrupted != 0; }

void ClearInterrupted() { g_interrupted = 0; }

void SetPendingTempFile(const char* path) {
    // Batch jobs write files side by side: the latest one is the one removed.
    static std::mutex writers;
    const std::lock_guard<std::mutex> lock(writers);
    // The flag is down during the copy because the handler can run between any two steps here, and
    // the mutex does not hold it off.
    g_tempSet = 0;
    if (!path || std::strlen(path) >= sizeof g_tempPath) return;
    std::memcpy(g_tempPath, path, std::strlen(path) + 1);
    g_tempSet = 1;
}

}  // namespace kivimg
