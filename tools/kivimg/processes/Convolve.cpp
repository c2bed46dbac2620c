// Convolution and neighbourhood filters.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Registry.h"

namespace kivimg {

namespace {

// "w,w,...": n * n comma-separated weights; an empty list when the count is not a square.
std::vector<int> ParseKernel(const std::string& text, int& size) {
    // The size is written after the whole text has been read. A bad token returns earlier and
    // leaves the caller's value alone, so callers must judge success by the list being non-empty
    // and not by the size.
    std::vector<int> weights;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        // strtol skips leading blanks and takes a sign, so " -1" is read as -1. Base 10 is fixed,
        // so "010" is ten and not octal eight.
        const long v = std::strtol(p, &end, 10);
        // No digits were found, as at the x in "1,x". Without this return p would not move and the
        // loop would never end.
        if (end == p) return {};
        weights.push_back(static_cast<int>(v));
        // Continues right after the number. The loop that follows swallows a whole run of commas
        // and blanks, so "1, 2" and a trailing comma are both fine, while a comma at the very
        // start is refused by the test above.
        p = end;
        while (*p == ',' || *p == ' ') ++p;
    }
    // Rounding to the nearest whole number keeps a tiny floating-point error from turning a root
    // of 3 into 2. The exact test is the multiplication that follows.
    size = static_cast<int>(std::lround(std::sqrt(static_cast<double>(weights.size()))));
    // Nine weights give 3, and 3 * 3 matches. Eight give a root of 2.83, rounded to 3, and 9 is
    // not 8, so the list is refused. Empty text gives 0 and fails the first test. The cast makes
    // the product unsigned like the count it is compared with.
    if (size < 1 || static_cast<std::size_t>(size) * size != weights.size()) return {};
    return weights;
}

}  // namespace

// Why a kernel cannot be used, "" when it can.
std::string KernelProblem(const ParamValues& v) {
    // The real parser decides first, and the text is scanned again only to find out which of its
    // two reasons applied. The second scan must split the text by the same rules as ParseKernel,
    // or the message would not fit the refusal.
    const std::string text = v.Text("kernel");
    int size = 0;
    if (!ParseKernel(text, size).empty()) return "";
    std::size_t count = 0;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        std::strtol(p, &end, 10);
        // The first token that is not a number ends the scan, and the message quotes the whole
        // text so that the user can find it.
        if (end == p) return "--kernel must be whole numbers separated by commas, not '" + text + "'";
        ++count;
        p = end;
        while (*p == ',' || *p == ' ') ++p;
    }
    // Every token was a number, so the count must be at fault. Empty text also ends here and is
    // reported as 0 weights.
    return "--kernel has " + std::to_string(count) +
           " weights; a square kernel has a square count of them (9 for 3 x 3, 25 for 5 x 5, ...)";
}

KIVIMG_REGISTER(convolve) {
    ProcessEntry entry{
        "convolve",
        "Integer convolution with a square kernel, borders repeated",
        {Param::Text("kernel", "0,-1,0,-1,5,-1,0,-1,0", "n*n comma-separated weights, row by row"),
         Param::Int("divisor", 1, -1000000, 1000000, "sums are divided by it; below 2 means 1"),
         Param::Int("offset", 0, -255, 255, "levels added after the division")},
        [](const ParamValues& v) {
            // The process is built even when the kernel does not parse; it then simply gets no
            // kernel. The test and KernelProblem below use the same parser, so they turn down
            // exactly the texts for which SetKernel is skipped.
            auto p = std::make_unique<CKivPixelConvolute>();
            int size = 0;
            const std::vector<int> k = ParseKernel(v.Text("kernel"), size);
            if (!k.empty()) {
                // The weights go in row by row with the side length, not the count. The default
                // kernel sums to 5 - 4 = 1, so with divisor 1 a flat area of level 100 stays at
                // 500 - 400 = 100.
                p->SetKernel(k.data(), size, static_cast<int>(v.Int("divisor")),
                             static_cast<int>(v.Int("offset")));
            }
            return p;
        },
        [](const ParamValues& v, const CKivObjImage&) {
            // ParseKernel needs somewhere to write the size, but its value is not used here. The
            // image is ignored too, as the answer depends on the kernel text alone.
            int size = 0;
            return !ParseKernel(v.Text("kernel"), size).empty();
        }};
    // The test in the entry can just say yes or no; this function supplies the reason in words. An
    // empty string means there is no objection.
    entry.refuses = KernelProblem;
    return entry;
}

KIVIMG_REGISTER(gaussian_blur_3x3) {
    return ProcessEntry{"gaussian-blur-3x3",
                        "Gaussian blur with the 3 x 3 kernel 1 2 1",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelGaussianBlur3x3>(); },
                        nullptr};
}

KIVIMG_REGISTER(gaussian_blur_5x5) {
    return ProcessEntry{"gaussian-blur-5x5",
                        "Gaussian blur with a 5 x 5 kernel",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelGaussianBlur5x5>(); },
                        nullptr};
}

KIVIMG_REGISTER(detect_edges) {
    return ProcessEntry{"detect-edges",
                        "Edges: each pixel minus the mean of its window",
                        {Param::Int("radius", 1, 0, 20, "window radius in pixels; below 2 means 1")},
                        [](const ParamValues& v) {
                            return std::make_unique<CKivPixelDetectEdges>(static_cast<int>(v.Int("radius")));
                        },
                        nullptr};
}

KIVIMG_REGISTER(sharpen) {
    return ProcessEntry{"sharpen",
                        "Sharpens with a 3 x 3 kernel whose weights sum to the amount",
                        {Param::Int("amount", 4, 1, 100, "centre weight minus 8; smaller is stronger")},
                        [](const ParamValues& v) {
                            // At the default 4 the centre weight is 4 + 8 = 12. For the weights to
                            // sum to 4, the eight neighbours must add up to -8. A larger amount
                            // gives the centre more say, so the effect gets weaker.
                            return std::make_unique<CKivPixelSharp>(static_cast<int>(v.Int("amount")));
                        },
                        nullptr};
}

KIVIMG_REGISTER(median) {
    return ProcessEntry{"median",
                        "Each pixel takes the colour of the median grey of its window",
                        {Param::Int("size", 3, 1, 25, "window width and height in pixels")},
                        [](const ParamValues& v) {
                            // This is the full width of the window, not a radius as in
                            // detect-edges and oil-paint. Size 1 covers just the pixel itself.
                            return std::make_unique<CKivPixelMedianFilter>(static_cast<int>(v.Int("size")));
                        },
                        nullptr};
}

KIVIMG_REGISTER(oil_paint) {
    return ProcessEntry{"oil-paint",
                        "Each pixel takes the colour of the most frequent grey nearby",
                        {Param::Int("radius", 2, 0, 10, "window radius in pixels; below 2 means 1")},
                        [](const ParamValues& v) {
                            return std::make_unique<CKivPixelOilPaint>(static_cast<int>(v.Int("radius")));
                        },
                        nullptr};
}

KIVIMG_REGISTER(emboss) {
    return ProcessEntry{"emboss",
                        "Grey relief from the difference to the right-hand neighbour",
                        {Param::Int("depth", 3, -20, 20,
                                    "grey levels per level of difference to the right-hand neighbour, from "
                                    "128; negative inverts the relief")},
                        [](const ParamValues& v) {
                            // By the help text, a difference of 10 levels at depth 3 lands 30
                            // levels away from 128. Depth 0 removes the difference altogether and
                            // leaves flat grey.
                            return std::make_unique<CKivPixelEmboss>(static_cast<int>(v.Int("depth")));
                        },
                        nullptr};
}

// "soft" stands first in the enum, so position 0 makes the flag true. In that mode alpha 20
// becomes 200; the limit of 24 keeps the product at 230 or less, inside a byte.
KIVIMG_REGISTER(find_edge) {
    return ProcessEntry{
        "find-edge",
        "Alpha only: faint alpha times 10 (soft) or all opaque",
        {Param::Enum("mode", {"soft", "opaque"}, "soft", "soft strengthens alpha below 24")},
        [](const ParamValues& v) { return std::make_unique<CKivPixelFindEdge>(v.Enum("mode") == 0); },
        nullptr};
}

}  // namespace kivimg
