// CKivQColorQuantizer: feeds pictures and leaf records into one octree and keeps at
// most N leaves by merging the smallest child of the first node of the reduction list.
#include <algorithm>
#include <new>

#include "KivImageTransform/Quantize.h"
#include "common/Memory.h"
#include "quantize/QuantizeInput.h"
#include "quantize/ReductionGroups.h"

namespace KivImageTransform {

namespace {

unsigned LimitColors(unsigned n) { return std::clamp(n, 1u, 256u); }

}  // namespace

// The list head is made a leaf by its level, which counts it; it is no part of the
// tree, so the count starts again at 0. The root joins the list once the list has
// its runs.
CKivQColorQuantizer::CKivQColorQuantizer(unsigned maxColors)
    : m_nLeafs(0),
      m_ListHead(0, nullptr, m_nLeafs),
      m_Root(7, nullptr, m_nLeafs),
      m_nMaxColors(LimitColors(maxColors)),
      m_pGroups(new (std::nothrow) CKivReductionGroups) {
    m_nLeafs = 0;
    m_ListHead.m_pGroups = m_pGroups;
    m_Root.m_pGroups = m_pGroups;
    m_Root.InsertAfter(&m_ListHead);
}

CKivQColorQuantizer::~CKivQColorQuantizer() {
    // Nodes hand their runs back as they leave the list: free them before the runs.
    for (CKivOctreeNode*& child : m_Root.m_pChild) {
        delete child;
        child = nullptr;
    }
    m_Root.Remove();
    delete m_pGroups;
    m_ListHead.m_pGroups = m_Root.m_pGroups = m_pGroups = nullptr;
}

bool CKivQColorQuantizer::__ReduceWhileOver(bool rootToo) {
    bool merged = false;
    while (m_nLeafs > m_nMaxColors) {
        CKivOctreeNode* first = m_ListHead.m_pNext;
        if (!first || (!rootToo && !first->m_pNext)) break;
        merged = true;
        if (first->GetQuantized(m_nLeafs)) first->Remove();
    }
    return merged;
}

namespace {

// A colour spread over three 21-bit lanes (blue lowest, then green, then red), so that
// one 64-bit addition adds up to kChunk colours channel by channel, and one mask picks
// the same bits of every channel.
constexpr unsigned kLane = 21;
constexpr unsigned kChunk = 1024;
static_assert(kChunk * 255u < (1u << kLane), "a chunk's channel sums stay inside their lanes");
constexpr std::uint64_t kLaneMask = (std::uint64_t{1} << kLane) - 1;
// Outside every lane: set in the colour a run must match when no pixel may join it.
constexpr std::uint64_t kNoRun = std::uint64_t{1} << 63;

std::uint64_t Spread(quantize::Rgb c) {
    return c.blue | (std::uint64_t{c.green} << kLane) | (std::uint64_t{c.red} << (2 * kLane));
}

quantize::Rgb Gather(std::uint64_t w) {
    return quantize::Rgb{static_cast<unsigned char>(w >> (2 * kLane)), static_cast<unsigned char>(w >> kLane),
                         static_cast<unsigned char>(w)};
}

// Bits `low` ... 7 of every lane.
std::uint64_t HighBits(unsigned low) {
    const std::uint64_t m = (0xFFu << low) & 0xFFu;
    return m | (m << kLane) | (m << (2 * kLane));
}

// The run of pixels that follow the path of the last pixel walked one by one: a pixel
// that agrees with it on every bit that chose that path (bits 7 ... level + 1 of its
// leaf; bits 7 ... 1 for a level-0 leaf), when that one's reduction merged nothing,
// walks the same existing path to the same leaf and merges nothing either. The run is
// fed as one record of its sums, which moves every node on the path to the place the
// single pixels would have taken it, one after another, and adds the same sums to the
// leaf. `walk`(route, red sum, green sum, blue sum, count) adds pixels along route's
// path and returns the leaf reached (null when a node could not be made); `reduce`()
// reduces to the colour limit and says whether it merged.
template <class Walk, class Reduce>
class PathRun {
public:
    PathRun(Walk walk, Reduce reduce) : m_walk(walk), m_reduce(reduce) {}

    // Feeds n spread colours (n <= kChunk) in order.
    void Feed(const std::uint64_t* colours, unsigned n) {
        std::uint64_t last = m_last, agree = m_agree, lanes = 0;
        unsigned count = m_count;
        for (unsigned i = 0; i < n; ++i) {
            const std::uint64_t w = colours[i];
            if (((w ^ last) & agree) == 0) {
                lanes += w;
                ++count;
                continue;
            }
            m_last = last;
            m_count = count;
            Add(lanes);
            lanes = 0;
            Flush();
            count = 0;
            const quantize::Rgb c = Gather(w);
            const CKivOctreeNode* leaf = m_walk(c, c.red, c.green, c.blue, 1u);
            // Without a leaf (no memory for a node) only the colour class is known to repeat.
            agree = HighBits(leaf ? leaf->m_nLevel + 1 : 1) | kNoRun;
            last = m_reduce() ? w | kNoRun : w;
        }
        m_last = last;
        m_agree = agree;
        m_count = count;
        Add(lanes);
    }

    // Walks the run gathered so far.
    void Flush() {
        if (m_count == 0) return;
        m_walk(Gather(m_last), m_sums[0], m_sums[1], m_sums[2], m_count);
        m_count = 0;
        m_sums[0] = m_sums[1] = m_sums[2] = 0;
    }

private:
    void Add(std::uint64_t lanes) {
        m_sums[0] += lanes >> (2 * kLane);
        m_sums[1] += (lanes >> kLane) & kLaneMask;
        m_sums[2] += lanes & kLaneMask;
    }

    Walk m_walk;
    Reduce m_reduce;
    std::uint64_t m_last = kNoRun;  // the colour walked last, with kNoRun when no run may follow
    std::uint64_t m_agree = kNoRun;
    unsigned m_count = 0;
    std::uint64_t m_sums[3] = {0, 0, 0};  // red, green, blue
};

// Feeds a row of 3- or 4-byte pixels (bytes 2, 1, 0 are red, green, blue) with no
// mask: the common case, decoded in counted loops of whole chunks.
template <int Step, class Run>
void FeedTrueColourRow(const unsigned char* row, int width, Run& run, std::uint64_t* chunk) {
    for (int x = 0; x < width; x += static_cast<int>(kChunk)) {
        const unsigned n = std::min(kChunk, static_cast<unsigned>(width - x));
        const unsigned char* p = row + static_cast<std::size_t>(x) * Step;
        for (unsigned i = 0; i < n; ++i, p += Step) chunk[i] = Spread(quantize::Rgb{p[2], p[1], p[0]});
        run.Feed(chunk, n);
    }
}

// Feeds row y of any picture through the decoder that reads every depth and the mask.
template <class Run>
void FeedRow(const CKivObjImage& image, const CKivObjImage& mask, int y, Run& run, std::uint64_t* chunk) {
    unsigned n = 0;
    quantize::ForEachPixel(image, quantize::MaskRow(mask, y), y, [&](int, quantize::Rgb c) {
        chunk[n++] = Spread(c);
        if (n == kChunk) {
            run.Feed(chunk, n);
            n = 0;
        }
    });
    run.Feed(chunk, n);
}

}  // namespace

int CKivQColorQuantizer::__PickDepth(const CKivObjImage& image, const CKivObjImage& mask,
                                     CKivCommonProgress* progress, int bits) {
    if (!quantize::UsableImage(image) || image.ColorBits() != bits || !quantize::Readable(image, mask))
        return 0;
    PathRun run(
        [this](quantize::Rgb route, std::uint64_t red, std::uint64_t green, std::uint64_t blue,
               unsigned count) {
            return m_Root.__Walk(route.red, route.green, route.blue, red, green, blue, count, &m_ListHead,
                                 m_nLeafs);
        },
        [this] { return __ReduceWhileOver(false); });
    // Rows are decoded into chunks of spread colours, which the run scans in one loop.
    std::uint64_t chunk[kChunk];
    const bool unmasked = !mask.GetImageBits();
    const int width = image.Width(), height = image.Height();
    for (int y = 0; y < height; ++y) {
        if (unmasked && bits == 24)
            FeedTrueColourRow<3>(image.GetBits(y), width, run, chunk);
        else if (unmasked && bits == 32)
            FeedTrueColourRow<4>(image.GetBits(y), width, run, chunk);
        else
            FeedRow(image, mask, y, run, chunk);
        run.Flush();
        if (ReportRowProgress(progress, y + 1, height)) return 0;
    }
    __ReduceWhileOver(true);
    return 1;
}

int CKivQColorQuantizer::PickColorBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                                         CKivCommonProgress* progress) {
    if (!quantize::UsableImage(image)) return 0;
    return __PickDepth(image, mask, progress, image.ColorBits());
}

int CKivQColorQuantizer::PickColor1BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                                             CKivCommonProgress* progress) {
    return __PickDepth(image, mask, progress, 1);
}
int CKivQColorQuantizer::PickColor4BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                                             CKivCommonProgress* progress) {
    return __PickDepth(image, mask, progress, 4);
}
int CKivQColorQuantizer::PickColor8BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                                             CKivCommonProgress* progress) {
    return __PickDepth(image, mask, progress, 8);
}
int CKivQColorQuantizer::PickColor16BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                                              CKivCommonProgress* progress) {
    return __PickDepth(image, mask, progress, 16);
}
int CKivQColorQuantizer::PickColor24BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                                              CKivCommonProgress* progress) {
    return __PickDepth(image, mask, progress, 24);
}
int CKivQColorQuantizer::PickColor32BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                                              CKivCommonProgress* progress) {
    return __PickDepth(image, mask, progress, 32);
}

HPALETTE CKivQColorQuantizer::FillPalette() {
    const std::size_t bytes = sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY);
    auto* palette = static_cast<LOGPALETTE*>(KivCommon::TryAllocateZeroed(bytes));
    if (!palette) return nullptr;
    palette->palVersion = 0x300;
    palette->palNumEntries = 0;
    m_Root.FillPalette(palette);
    if (palette->palNumEntries == 0) palette->palNumEntries = 1;  // entry 0 stays black
    HPALETTE handle = CreatePalette(palette);
    KivCommon::Release(palette);
    return handle;
}

void CKivQColorQuantizer::FillQuantizerResult(QuantizerResult* results) {
    if (results) m_Root.FillQuantizerResult(results);
}

int CKivQColorQuantizer::MergeResult(QuantizerResult* results) {
    if (!results) return 0;
    const std::uint32_t used =
        std::min<std::uint32_t>(*QuantizerResultCount(results), kQuantizerResultEntries);
    for (std::uint32_t i = 0; i < used; ++i) {
        const QuantizerResult& r = results[i];
        if (r.m_nPixelCount == 0) continue;  // no pixels: no average colour to place
        m_Root.SetColor(r.m_nRedSum, r.m_nGreenSum, r.m_nBlueSum, r.m_nPixelCount, &m_ListHead, m_nLeafs);
        __ReduceWhileOver(false);
    }
    __ReduceWhileOver(true);
    return 1;
}

}  // namespace KivImageTransform
