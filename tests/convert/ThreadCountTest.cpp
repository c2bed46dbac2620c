// The depth converters give the same bytes at every thread count, on sizes whose rows
// do not divide evenly into bands; progress comes from the calling thread in order, and
// a cancel at any report returns nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ConvertFixtures.h"
#include "ThreadSweep.h"

namespace kivtest {
namespace {

// A bitmap of `bits` with pseudo-random pixel bytes and, at 8 bits or less, a full
// colour table of pseudo-random entries.
Block Seeded(int w, int h, int bits) {
    const int entries = bits <= 8 ? 1 << bits : 0;
    BITMAPINFOHEADER* dib = NewDib(w, h, bits);
    FillPattern(Bytes(dib) + 40, 4 * static_cast<std::size_t>(entries), 21);
    FillPattern(Bytes(dib) + 40 + 4 * entries, static_cast<std::size_t>(Stride(w, bits)) * h, 22);
    return Block(dib);
}

// A 24-bit bitmap whose pixels take one of five colours.
constexpr std::uint32_t kFive[] = {0x102030, 0xFFFFFF, 0x000000, 0x7F8081, 0xC0FFEE};
Block FiveColours(int w, int h) {
    Block dib = Seeded(w, h, 24);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = Row(dib.get(), y, 0);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = kFive[row[3 * x] % 5];
            for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<unsigned char>(c >> (8 * k));
        }
    }
    return dib;
}

// Header, table and pixels of a result, read from its header alone.
std::vector<unsigned char> BlockBytes(const Block& b) {
    if (!b) return {};
    BITMAPINFOHEADER* h = b.get();
    const std::size_t entries = h->biBitCount <= 8 ? (h->biClrUsed ? h->biClrUsed : 1u << h->biBitCount) : 0;
    const std::size_t masks = h->biCompression == 3 ? 12 : 0;
    const std::size_t size = h->biSize + 4 * entries + masks +
                             static_cast<std::size_t>(Stride(h->biWidth, h->biBitCount)) * h->biHeight;
    return {Bytes(h), Bytes(h) + size};
}

using Conversion = std::function<BITMAPINFOHEADER*(int w, int h, CKivCommonProgress*)>;

template <class F>
Conversion From(int bits, F f) {
    return [=](int w, int h, CKivCommonProgress* p) { return f(Seeded(w, h, bits).get(), p); };
}

struct Case {
    const char* name;
    Conversion convert;
};

std::vector<Case> Cases() {
    using C = CBitmapConverter;
    return {
        {"1 to 16", From(1, &C::Convert1BitsTo16Bits)},
        {"4 to 24", From(4, &C::Convert4BitsTo24Bits)},
        {"8 to 16", From(8, &C::Convert8BitsTo16Bits)},
        {"8 to 24", From(8, &C::Convert8BitsTo24Bits)},
        {"16 to 24", From(16, &C::Convert16BitsTo24Bits)},
        {"24 to 16", From(24, &C::Convert24BitsTo16Bits)},
        {"32 to 16", From(32, &C::Convert32BitsTo16Bits)},
        {"32 to 24", From(32, &C::Convert32BitsTo24Bits)},
        {"24 to 32", From(24, [](auto* d, auto* p) { return C::Convert24BitsTo32Bits(d, 0, p); })},
        {"24 to 32 flipped", From(24, [](auto* d, auto* p) { return C::Convert24BitsTo32Bits(d, 1, p); })},
        {"24 to grey", From(24, &C::Convert24BitsDIBTo256GraysDIB)},
        {"grey to 1", From(8, [](auto* d, auto* p) { return C::Convert8BitsGrayDibTo1BitsDib(d, 128, p); })},
        {"1 to 4 indices",
         From(1, [](auto* d, auto* p) { return C::Convert1BitsDibTo4BitsDib(d, nullptr, p); })},
        {"4 to 8 indices",
         From(4, [](auto* d, auto* p) { return C::Convert4BitsDibTo8BitsDib(d, nullptr, p); })},
        {"colours collected",
         [](int w, int h, CKivCommonProgress* p) {
             return C::ConvertTrueDibTo8BitsDib(FiveColours(w, h).get(), 5, p);
         }},
        {"colour map",
         [](int w, int h, CKivCommonProgress*) {
             ColorIndexMap map;
             for (int i = 0; i < 4; ++i) map.SetAt(kFive[i], 3 - i);  // the fifth colour is missing
             return Convert24BitsDIBToLowerBitsDIB(FiveColours(w, h).get(), map);
         }},
    };
}

std::vector<unsigned char> RunCase(const Case& c, SweepSize s, int threads) {
    const ThreadCount count(threads);
    return BlockBytes(Block(c.convert(s.width, s.height, nullptr)));
}

TEST(ConvertThreads, EveryConversionGivesTheBytesOfOneThread) {
    for (const Case& c : Cases()) {
        ExpectTheResultOfOneThread(c.name, [&](SweepSize s, int threads) {
            std::vector<unsigned char> bytes = RunCase(c, s, threads);
            EXPECT_FALSE(bytes.empty()) << "no result at " << threads;
            return bytes;
        });
    }
}

// At one thread a report follows every row; on more, every band. A cancel at any of
// them returns null, with no report after it.
TEST(ConvertThreads, ReportsComeInOrderFromTheCallerAndCancelStopsAtAnyReport) {
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        const ThreadCount count(threads);
        const Block source = Seeded(97, 89, 24);
        CancellingProgress full(0);
        Block whole(CBitmapConverter::Convert24BitsTo32Bits(source.get(), 0, &full));
        ASSERT_TRUE(whole);
        const int reports = static_cast<int>(full.reports.size());
        EXPECT_EQ(reports > 1 && reports<89, threads> 1);
        if (threads == 1) {
            EXPECT_EQ(reports, 89);
        }
        EXPECT_EQ(full.reports.back(), 1.0f);
        EXPECT_TRUE(full.InOrderFromTheCaller());
        for (int at = 1; at <= reports; at += threads == 1 ? 11 : 1) {
            SCOPED_TRACE(at);
            CancellingProgress progress(at);
            EXPECT_EQ(CBitmapConverter::Convert24BitsTo32Bits(source.get(), 0, &progress), nullptr);
            EXPECT_EQ(static_cast<int>(progress.reports.size()), at);
            EXPECT_TRUE(progress.InOrderFromTheCaller());
        }
    }
}

}  // namespace
}  // namespace kivtest
