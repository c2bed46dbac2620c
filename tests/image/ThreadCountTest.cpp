// Scaling and thresholding give the bytes of one thread at 2, 3 and 8 threads, in every
// mode, on strips and prime sizes whose rows do not divide evenly into bands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace kivtest;

namespace {

// A width x height image of `bits` with pseudo-random pixels and, for palette
// depths, a pseudo-random colour table.
CKivObjImage Seeded(int width, int height, int bits, std::uint32_t seed) {
    const int table = bits <= 8 ? 4 << bits : 0;
    BITMAPINFOHEADER* h = NewDib(width, height, bits);
    FillPattern(Bytes(h) + 40,
                static_cast<std::size_t>(table) + std::size_t{1} * Stride(width, bits) * height, seed);
    return CKivObjImage(h, 0);
}

// An 8-bit image of grey levels on the identity table.
CKivObjImage SeededGrey(int width, int height, std::uint32_t seed) {
    CKivObjImage image = Seeded(width, height, 8, seed);
    for (int i = 0; i < 256; ++i) image.SetPaletteColor(i, BYTE(i), BYTE(i), BYTE(i), 0);
    return image;
}

struct Outcome {
    long long result;
    std::vector<int> image;  // width, height, depth, then the pixel bytes
    bool operator==(const Outcome&) const = default;
};

Outcome Capture(long long result, const CKivObjImage& image) {
    Outcome out{result, {image.Width(), image.Height(), image.ColorBits()}};
    const int bytes = (image.Width() * image.ColorBits() + 7) / 8;
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* row = image.GetBits(y);
        out.image.insert(out.image.end(), row, row + bytes);
    }
    return out;
}

struct Size {
    int width, height;
};

// An operation on a fresh source of the given size; the result and the image after it.
struct Operation {
    std::string name;
    std::function<Outcome(Size)> run;
};

Outcome Scaled(int bits, Size s, const std::function<long long(CKivObjImage&)>& scale) {
    CKivObjImage image = Seeded(s.width, s.height, bits, 3);
    const long long result = scale(image);
    return Capture(result, image);
}

// Half again as large and a third of the size (at least one pixel) on each axis.
int Larger(int n) { return n + n / 2 + 1; }
int Smaller(int n) { return n / 3 > 0 ? n / 3 : 1; }

// "what [mode] bits".
std::string Named(const char* what, int bits, int mode = -1) {
    std::string name = what;
    if (mode >= 0) name += ' ', name += std::to_string(mode);
    name += ' ';
    name += std::to_string(bits);
    return name;
}

std::vector<Operation> Operations() {
    std::vector<Operation> ops;
    for (int bits : {8, 16, 24, 32}) {
        ops.push_back({Named("copy stretch", bits), [bits](Size s) {
                           return Scaled(bits, s, [&](CKivObjImage& i) {
                               i.Stretch(Larger(s.width), Larger(s.height));
                               return 1;
                           });
                       }});
        for (int mode : {0, 1, 2}) {
            ops.push_back({Named("resample", bits, mode), [bits, mode](Size s) {
                               return Scaled(bits, s, [&](CKivObjImage& i) {
                                   return i.Resample(Larger(s.width), Larger(s.height), mode, nullptr);
                               });
                           }});
            // At 24 bits mode 0 shrinking both ways averages areas.
            ops.push_back({Named("resample smaller", bits, mode), [bits, mode](Size s) {
                               return Scaled(bits, s, [&](CKivObjImage& i) {
                                   return i.Resample(Smaller(s.width), Smaller(s.height), mode, nullptr);
                               });
                           }});
        }
        if (bits < 24) continue;
        ops.push_back({Named("smooth stretch", bits), [bits](Size s) {
                           return Scaled(bits, s, [&](CKivObjImage& i) {
                               return i.Stretch_Smooth(Larger(s.width), Larger(s.height), nullptr);
                           });
                       }});
    }
    for (int bits : {4, 16, 24, 32}) {
        ops.push_back({Named("grey levels", bits), [bits](Size s) {
                           CKivObjImage image = Seeded(s.width, s.height, bits, 7);
                           const bool ok = image.GrayScale();
                           return Capture(ok, image);
                       }});
    }
    ops.push_back({"threshold image", [](Size s) {
                       CKivObjImage image = Seeded(s.width, s.height, 24, 5);
                       CKivObjImage levels = SeededGrey(s.width, s.height, 9);
                       const bool ok = image.Threshold(&levels);
                       return Capture(ok, image);
                   }});
    ops.push_back({"optimal threshold", [](Size s) {
                       CKivObjImage image = SeededGrey(s.width, s.height, 5);
                       CKivObjImage mask = SeededGrey(s.width, s.height, 6);
                       const long long all = image.OptimalThreshold(0, nullptr, nullptr);
                       const long long masked = image.OptimalThreshold(2, nullptr, &mask);
                       return Capture(all * 256 + masked, image);
                   }});
    ops.push_back({"adaptive threshold", [](Size s) {
                       CKivObjImage image = Seeded(s.width, s.height, 32, 5);
                       const bool ok = image.AdaptiveThreshold(0, 16, nullptr, 3, 0.25f);
                       return Capture(ok, image);
                   }});
    return ops;
}

TEST(ThreadCount, ScalingAndThresholdsGiveTheBytesOfOneThread) {
    // Strips and a block of prime sides, each above the size split into bands once
    // scaled (the smaller results of the strips stay on one thread).
    const Size sizes[] = {{1, 5003}, {5003, 1}, {3, 20011}, {331, 263}};
    for (const Operation& op : Operations()) {
        for (const Size& s : sizes) {
            SCOPED_TRACE(::testing::Message() << op.name << " " << s.width << " x " << s.height);
            Outcome one;
            {
                const ThreadCount count(1);
                one = op.run(s);
            }
            for (int threads : {2, 3, 8}) {
                const ThreadCount count(threads);
                EXPECT_TRUE(op.run(s) == one) << threads;
            }
        }
    }
}

}  // namespace
