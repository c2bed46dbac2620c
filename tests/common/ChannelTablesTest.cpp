// Channel tables map exactly the blue, green and red bytes they name, through the
// table of each, on the scalar rows and on the AVX-512 kernel alike: every short
// width (the last block of 64 bytes cut at every length; three phases of 3-byte
// pixels) and a long row, with no byte past the row touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TestSupport.h"
#include "common/ChannelTables.h"
#include "common/Cpu.h"

namespace {

using KivCommon::ChannelTables;

struct Tables {
    unsigned char t[3][256];
    Tables() {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                t[c][i] = static_cast<unsigned char>((i * (2 * c + 3) + 17 * c + 1) ^ 0x5A);
    }
};

// `mask` bit c: channel c has a table; `shared`: all named channels use table 0.
ChannelTables Pick(const Tables& all, int mask, bool shared) {
    ChannelTables t;
    for (int c = 0; c < 3; ++c)
        if (mask & (1 << c)) t.table[c] = all.t[shared ? 0 : c];
    return t;
}

std::vector<unsigned char> Expected(const ChannelTables& t, std::vector<unsigned char> bytes, int width,
                                    int step) {
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
            if (t.table[c])
                bytes[static_cast<std::size_t>(x) * step + c] =
                    t.table[c][bytes[static_cast<std::size_t>(x) * step + c]];
    return bytes;
}

using Kernel = void (*)(const ChannelTables&, unsigned char*, int, int);

void ExpectKernel(Kernel kernel) {
    const Tables all;
    std::vector<int> widths;
    for (int w = 1; w <= 70; ++w) widths.push_back(w);
    widths.push_back(1001);
    constexpr std::size_t kGuard = 64;
    for (int step : {3, 4})
        for (int mask = 1; mask < 8; ++mask)
            for (bool shared : {false, true})
                for (int width : widths) {
                    SCOPED_TRACE(testing::Message() << "step " << step << " mask " << mask << " shared "
                                                    << shared << " width " << width);
                    const ChannelTables t = Pick(all, mask, shared);
                    const std::size_t n = static_cast<std::size_t>(width) * step;
                    std::vector<unsigned char> buffer(n + kGuard);
                    kivtest::FillPattern(buffer.data(), buffer.size(),
                                         static_cast<std::uint32_t>(width * 8 + mask));
                    const std::vector<unsigned char> before = buffer;
                    kernel(t, buffer.data(), width, step);
                    std::vector<unsigned char> want = Expected(t, before, width, step);
                    ASSERT_EQ(buffer, want);
                }
}

TEST(ChannelTables, MapChannelsMapsTheNamedBytesOnly) {
    ExpectKernel([](const ChannelTables& t, unsigned char* row, int width, int step) {
        KivCommon::MapChannels(t, row, width, step);
    });
}

TEST(ChannelTables, ThePlainRowsMapTheNamedBytesOnly) { ExpectKernel(KivCommon::MapChannelsPlain); }

TEST(ChannelTables, TheAvx512KernelMapsTheNamedBytesOnly) {
    if (!KivCommon::RunsAvx512Vbmi()) GTEST_SKIP() << "no AVX-512 byte permutes here";
    ExpectKernel([](const ChannelTables& t, unsigned char* row, int width, int step) {
        KivCommon::MapChannelsAvx512(t, row, static_cast<std::size_t>(width) * step, step);
    });
}

}  // namespace
