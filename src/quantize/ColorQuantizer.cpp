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

int CKivQColorQuantizer::__PickDepth(const CKivObjImage& image, const CKivObjImage& mask,
                                     CKivCommonProgress* progress, int bits) {
    if (!quantize::UsableImage(image) || image.ColorBits() != bits || !quantize::Readable(image, mask))
        return 0;
    // A pixel that agrees with the one fed before it on every bit that chose that one's
    // path (bits 7 ... level + 1 of its leaf; bits 7 ... 1 for a level-0 leaf), when that
    // one's reduction merged nothing, walks the same existing path to the same leaf and
    // merges nothing either: a run of them is fed as one record of their sums, which
    // moves every node on the path to the place the single pixels would have taken it,
    // one after another, and adds the same sums to the leaf.
    bool repeatable = false;
    quantize::Rgb last{};
    unsigned pathBits = 1;  // bits below this shift did not choose last's path
    unsigned run = 0;
    std::uint64_t sums[3] = {0, 0, 0};
    const auto feedRun = [&] {
        if (run == 0) return;
        // The run is routed by `last`, along the path all its pixels share.
        m_Root.__Walk(last.red, last.green, last.blue, sums[0], sums[1], sums[2], run, &m_ListHead, m_nLeafs);
        run = 0;
        sums[0] = sums[1] = sums[2] = 0;
    };
    const int height = image.Height();
    for (int y = 0; y < height; ++y) {
        quantize::ForEachPixel(image, quantize::MaskRow(mask, y), y, [&](int, quantize::Rgb c) {
            if (repeatable &&
                (((c.red ^ last.red) | (c.green ^ last.green) | (c.blue ^ last.blue)) >> pathBits) == 0) {
                ++run;
                sums[0] += c.red;
                sums[1] += c.green;
                sums[2] += c.blue;
                return;
            }
            feedRun();
            const CKivOctreeNode* leaf =
                m_Root.__Walk(c.red, c.green, c.blue, c.red, c.green, c.blue, 1, &m_ListHead, m_nLeafs);
            // Without a leaf (no memory for a node) only the colour class is known to repeat.
            pathBits = leaf ? leaf->m_nLevel + 1 : 1;
            repeatable = !__ReduceWhileOver(false);
            last = c;
        });
        feedRun();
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
