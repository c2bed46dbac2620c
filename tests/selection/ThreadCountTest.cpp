// Every process of the catalogue run inside a selection gives the same bytes at every
// thread count: over a part of the picture with unselected, partly and fully selected
// rows, and over a whole strip, where the run works on the picture itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessCatalogue.h"
#include "SelectionSupport.h"

namespace kivtest {
namespace {

struct Outcome {
    int result;
    std::vector<unsigned char> picture;
    bool operator==(const Outcome&) const = default;
};

// A w x h mask: every seventh row empty, the one after it full, the rest a ramp.
std::vector<unsigned char> Levels(int w, int h) {
    std::vector<unsigned char> levels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int kind = y % 7;
            levels[static_cast<std::size_t>(y) * w + x] =
                kind == 0   ? 0
                : kind == 1 ? 255
                            : static_cast<unsigned char>((x * 3 + y * 5) % 256);
        }
    }
    return levels;
}

struct Layout {
    int pictureW, pictureH;  // the picture
    int x, y, w, h;          // the selection on it
    bool full;               // every level 255
};

Outcome RunInside(const CatalogueEntry& e, CatalogueInputs& in, const Layout& l, int threads) {
    const ThreadCount count(threads);
    CKivObjImage picture = Noise32(l.pictureW, l.pictureH, 17);
    const std::vector<unsigned char> levels =
        l.full ? std::vector<unsigned char>(static_cast<std::size_t>(l.w) * l.h, 255) : Levels(l.w, l.h);
    const CKivObjSelection selection = MaskAt(l.x, l.y, l.w, l.h, levels);
    const Process p = e.Make(in);
    KivSrand(5);  // the processes that draw random numbers draw the same ones
    Outcome out{selection.SinglePixelProcessProc(*p, picture, POINT{0, 0}, nullptr), {}};
    const std::size_t bytes = static_cast<std::size_t>(Stride(l.pictureW, 32)) * l.pictureH;
    const unsigned char* first = Px(picture, 0, l.pictureH - 1);
    out.picture.assign(first, first + bytes);
    return out;
}

TEST(ThreadCount, EveryProcessInsideASelectionGivesTheBytesOfOneThread) {
    const Layout layouts[] = {{331, 263, 5, 3, 300, 250, false}, {1, 5003, 0, 0, 1, 5003, true}};
    CatalogueInputs in;
    for (const CatalogueEntry& e : ProcessCatalogue()) {
        for (const Layout& l : layouts) {
            SCOPED_TRACE(::testing::Message() << e.name << " " << l.w << " x " << l.h);
            const Outcome one = RunInside(e, in, l, 1);
            for (int threads : {2, 3, 8}) EXPECT_TRUE(RunInside(e, in, l, threads) == one) << threads;
        }
    }
}

}  // namespace
}  // namespace kivtest
