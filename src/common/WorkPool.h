// Splitting independent rows over the library's thread pool. The calling thread takes
// bands too, and it alone reports progress: in the order of the bands, after each
// band that completes the leading run of finished ones, with fractions that only grow.
#pragma once

#include "common/FunctionRef.h"

namespace KivCommon {

// Below this many pixels a run stays on the calling thread: starting helpers would
// cost more than the work.
inline constexpr long long kFewestPixelsToSplit = 4096;

// A run is cut into at most this many bands.
inline constexpr int kMostBands = 1024;

// The threads a run of `pixels` pixels may use: 1 for small runs, on a pool thread
// (bands never split again) or when the library is set to one thread.
int ThreadsFor(long long pixels) noexcept;

// Runs work(first, last, slot) over bands of [0, rows) that together cover it once;
// with threads = 1 it is one call over every row. Bands worked at the same time have
// different slots, 0 ... threads - 1, for scratch room of their own. After the leading bands up to row r are
// done the calling thread calls rowsDone(r); when that returns false no further band
// is started, the bands under way finish, and the result is false. Every helper has
// stopped working on the rows when this returns.
// bandsPerThread: more bands even out uneven ones and move progress in smaller steps.
bool RunBands(int rows, int threads, FunctionRef<void(int, int, int)> work, FunctionRef<bool(int)> rowsDone,
              int bandsPerThread = 4) noexcept;

// The same without progress.
void RunBands(int rows, int threads, FunctionRef<void(int, int, int)> work) noexcept;

// Runs line(i, slot) for every i of [0, lines), lines that do not depend on each other,
// on `threads` threads (slots below it). On one thread they run in order with slot 0 and
// linesDone(i + 1) after each, so that a false from it leaves the later lines
// untouched; on several they run in bands as RunBands, reported as the leading bands
// finish. False when linesDone returned false.
bool RunLines(int lines, int threads, FunctionRef<void(int, int)> line,
              FunctionRef<bool(int)> linesDone) noexcept;

}  // namespace KivCommon
