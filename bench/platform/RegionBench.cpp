// Building one region from a 1024 x 1024 checkerboard of single pixels, handed to
// the region layer in batches of 100 rectangles that are united in turn, as the
// flood fills do. The yardstick visits the same pixels and collects the same
// rectangles without building a region.
#include <cstring>
#include <vector>

#include "BenchSupport.h"

using namespace KivImageTransform;

namespace {

constexpr int kBatch = 100;

// Visits the board row by row (or column by column) and hands every set pixel
// to `take` as a 1 x 1 rectangle.
template <class Take>
void VisitBoard(int side, bool byColumns, Take&& take) {
    for (int a = 0; a < side; ++a)
        for (int b = 0; b < side; ++b) {
            const int x = byColumns ? a : b, y = byColumns ? b : a;
            if (((x ^ y) & 1) == 0) take(RECT{x, y, x + 1, y + 1});
        }
}

void BuildRegion(benchmark::State& state) {
    const bool byColumns = state.range(0) != 0;
    const int side = static_cast<int>(state.range(1));
    std::vector<unsigned char> buffer(32 + 16 * kBatch);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    for (auto _ : state) {
        HRGN result = nullptr;
        DWORD count = 0;
        auto flush = [&] {
            data->rdh = RGNDATAHEADER{32, RDH_RECTANGLES, count, 0, RECT{0, 0, side, side}};
            HRGN piece = ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
            if (!result) {
                result = piece;
            } else {
                CombineRgn(result, result, piece, RGN_OR);
                DeleteObject(piece);
            }
            count = 0;
        };
        VisitBoard(side, byColumns, [&](const RECT& r) {
            if (count == kBatch) flush();
            std::memcpy(data->Buffer + 16 * count++, &r, sizeof r);
        });
        flush();
        RECT box;
        benchmark::DoNotOptimize(GetRgnBox(result, &box));
        DeleteObject(result);
    }
    state.SetItemsProcessed(state.iterations() * side * side / 2);
}

void VisitPixels(benchmark::State& state) {
    const bool byColumns = state.range(0) != 0;
    const int side = static_cast<int>(state.range(1));
    std::vector<RECT> batch(kBatch);
    for (auto _ : state) {
        std::size_t count = 0, batches = 0;
        VisitBoard(side, byColumns, [&](const RECT& r) {
            if (count == kBatch) {
                count = 0;
                ++batches;
            }
            batch[count++] = r;
        });
        benchmark::DoNotOptimize(batch.data());
        benchmark::DoNotOptimize(batches);
    }
    state.SetItemsProcessed(state.iterations() * side * side / 2);
}

}  // namespace

// Arguments: visiting order (0 rows, 1 columns) and board side; the 512 board
// shows how the cost grows with the rectangle count.
BENCHMARK(VisitPixels)->ArgsProduct({{0, 1}, {512, 1024}})->Unit(benchmark::kMillisecond);
BENCHMARK(BuildRegion)->ArgsProduct({{0, 1}, {512, 1024}})->Unit(benchmark::kMillisecond);
