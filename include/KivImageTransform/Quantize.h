// Colour quantization: an octree that picks at most N representative colours from
// one or more images (CKivQColorQuantizer), the record array that carries its leaves
// from one quantizer to another (QuantizerResult), and the mapping of a picture onto
// a palette by error diffusion or nearest colour, with a 1-bit transparency mask
// (CDitherMaskedBitmap).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ObjImage.h"
#include "PixelProcess.h"
#include "Platform.h"

namespace KivImageTransform {

// One leaf of a quantizer: channel sums and the number of pixels they hold. Functions
// that take a QuantizerResult* expect 256 entries followed by a 32-bit count of the
// entries in use at byte kQuantizerResultCountOffset (the first word of a 257th entry).
struct QuantizerResult {
    std::uint64_t m_nRedSum;
    std::uint64_t m_nGreenSum;
    std::uint64_t m_nBlueSum;
    std::uint32_t m_nPixelCount;
    std::uint32_t m_nPadding;
};

inline constexpr std::size_t kQuantizerResultEntries = 256;
inline constexpr std::size_t kQuantizerResultCountOffset = 8192;

static_assert(sizeof(QuantizerResult) == 32);
static_assert(offsetof(QuantizerResult, m_nGreenSum) == 8 && offsetof(QuantizerResult, m_nBlueSum) == 16 &&
              offsetof(QuantizerResult, m_nPixelCount) == 24);
static_assert(kQuantizerResultEntries * sizeof(QuantizerResult) == kQuantizerResultCountOffset);

// The count word of a result array.
inline std::uint32_t* QuantizerResultCount(QuantizerResult* results) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(results) +
                                            kQuantizerResultCountOffset);
}

// Runs of equal (level, count) neighbours in the reduction list, so that a node
// finds its new place by jumping over whole runs (defined in the library).
struct CKivReductionGroup;
class CKivReductionGroups;

class KIV_API CKivOctreeNode {
public:
    int m_bIsLeaf;
    unsigned m_nLevel;  // 7 for the root, 0 for leaves made from pixels
    CKivOctreeNode* m_pChild[8];
    unsigned m_nPixelCount;
    // Kept in the padding before the links: the pixel count from which this node's place
    // in the reduction list must be looked at again (below it, a grown count leaves the
    // node where it is, alone in its run).
    unsigned m_nMoveAt;
    CKivOctreeNode* m_pNext;  // reduction list links (internal nodes only)
    CKivOctreeNode* m_pPrev;
    std::uint64_t m_nRedSum;
    std::uint64_t m_nGreenSum;
    std::uint64_t m_nBlueSum;
    // The run of the reduction list this node belongs to, and where runs come from;
    // null when the node's list keeps none (it is then walked node by node).
    CKivReductionGroup* m_pGroup;
    CKivReductionGroups* m_pGroups;

    // A level-0 node is a leaf and counts itself in `leafs`; any other node joins the
    // reduction list of `listHead` (when given) at its ordered place.
    CKivOctreeNode(unsigned level, CKivOctreeNode* listHead, unsigned& leafs);
    // A node owns its children; copying one would free them twice.
    CKivOctreeNode(const CKivOctreeNode&) = delete;
    CKivOctreeNode& operator=(const CKivOctreeNode&) = delete;
    ~CKivOctreeNode();

    // The child (0 ... 7) a colour goes to below this node: bit m_nLevel of red, green
    // and blue, red the highest.
    int ChildIndex(unsigned char red, unsigned char green, unsigned char blue) const {
        return (((red >> m_nLevel) & 1) << 2) | (((green >> m_nLevel) & 1) << 1) | ((blue >> m_nLevel) & 1);
    }
    // Adds one pixel below this node.
    void SetColor(unsigned char red, unsigned char green, unsigned char blue, CKivOctreeNode* listHead,
                  unsigned& leafs);
    // Adds a whole leaf (sums of `count` pixels) below this node; a count of 0 adds nothing.
    void SetColor(std::uint64_t redSum, std::uint64_t greenSum, std::uint64_t blueSum, unsigned count,
                  CKivOctreeNode* listHead, unsigned& leafs);
    // One reduction step: the child with the fewest pixels is merged into its nearest
    // sibling (one leaf fewer, and the node moves back in the list), or, when it is the
    // only child, into this node, which becomes a leaf. Non-zero when the node has left
    // the reducible set (it became a leaf or had no children).
    int GetQuantized(unsigned& leafs);
    // The number of children and the index of the one with the fewest pixels (the
    // lowest index among equals; -1 without children).
    void GetRemovalLeaf(int& childCount, int& childIndex) const;
    // The index of the child nearest to child `childIndex`: the closer index below or
    // above it, and between two at the same index distance the one whose average colour
    // is nearer (the lower on a tie); -1 when it has no sibling.
    int FindNearestSibling(int childIndex) const;

    // The reduction list order: deeper levels first, then fewer pixels.
    bool ReduceBefore(const CKivOctreeNode& other) const {
        return m_nLevel < other.m_nLevel ||
               (m_nLevel == other.m_nLevel && m_nPixelCount < other.m_nPixelCount);
    }
    // Links this node into the reduction list before or after `node`, and unlinks it.
    void InsertBefore(CKivOctreeNode* node);
    void InsertAfter(CKivOctreeNode* node);
    void Remove();
    // direction 1: the count grew, move forward; 0: move backward.
    void UpdatePosition(int direction);

    // Append this subtree's leaves in depth-first order, stopping at 256 entries: as
    // average colours after palNumEntries, or as records after the array's count
    // (which both advance).
    void FillPalette(LOGPALETTE* palette);
    void FillQuantizerResult(QuantizerResult* results);

private:
    // The quantizer feeds runs of one colour class along the path it already knows.
    friend class CKivQColorQuantizer;
    void __Link(CKivOctreeNode* prev, CKivOctreeNode* next);
    void __Unlink();
    void __JoinGroup();
    void __LeaveGroup();
    void __SetMoveAt();
    // Adds `count` pixels with the given sums along the path of (red, green, blue);
    // the leaf reached, or null when a node could not be made.
    const CKivOctreeNode* __Walk(unsigned char red, unsigned char green, unsigned char blue,
                                 std::uint64_t redSum, std::uint64_t greenSum, std::uint64_t blueSum,
                                 unsigned count, CKivOctreeNode* listHead, unsigned& leafs);
    CKivOctreeNode* __Descend(int index, CKivOctreeNode* listHead, unsigned& leafs);
};

class KIV_API CKivQColorQuantizer {
public:
    unsigned m_nLeafs;
    CKivOctreeNode m_ListHead;
    CKivOctreeNode m_Root;
    unsigned m_nMaxColors;  // N, limited to 1 ... 256
    CKivReductionGroups* m_pGroups;

    // An empty tree that will keep at most maxColors colours (0 counts as 1, more than
    // 256 as 256).
    explicit CKivQColorQuantizer(unsigned maxColors);
    CKivQColorQuantizer(const CKivQColorQuantizer&) = delete;
    CKivQColorQuantizer& operator=(const CKivQColorQuantizer&) = delete;
    ~CKivQColorQuantizer();

    // Adds the colours of the image's unmasked pixels (mask bit 1 = left out) and
    // reduces the tree to the colour limit. 1 when done; 0 for an unusable image or
    // mask, or when the host cancelled (the rows read so far stay added). `mask` may
    // be empty (no mask).
    int PickColorBitmap(const CKivObjImage& image, const CKivObjImage& mask, CKivCommonProgress* progress);
    // The same for an image of exactly the named depth; 0 for any other depth.
    int PickColor1BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                            CKivCommonProgress* progress);
    int PickColor4BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                            CKivCommonProgress* progress);
    int PickColor8BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                            CKivCommonProgress* progress);
    int PickColor16BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                             CKivCommonProgress* progress);
    int PickColor24BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                             CKivCommonProgress* progress);
    int PickColor32BitBitmap(const CKivObjImage& image, const CKivObjImage& mask,
                             CKivCommonProgress* progress);

    // The number of colours the tree now holds.
    unsigned GetLeafs() const { return m_nLeafs; }
    // A new palette of the leaves' average colours (the caller deletes it; one black
    // entry for an empty tree), or null without memory.
    HPALETTE FillPalette();
    // Appends the leaves as records after the array's count word, which the caller
    // sets (to 0 for a fresh array) and which stops at 256; a null array is ignored.
    void FillQuantizerResult(QuantizerResult* results);
    // Adds the entries in use of a result array (its count, at most 256; records with
    // no pixels are skipped) and reduces to the colour limit; 1, or 0 for a null array.
    int MergeResult(QuantizerResult* results);

private:
    int __PickDepth(const CKivObjImage& image, const CKivObjImage& mask, CKivCommonProgress* progress,
                    int bits);
    // True when it changed the tree.
    bool __ReduceWhileOver(bool rootToo);
};

// Maps pictures onto a palette it borrows (never deletes) and writes 8-bit index images.
class KIV_API CDitherMaskedBitmap {
public:
    HPALETTE m_hPalette;

    // The palette must stay alive while this object maps with it.
    explicit CDitherMaskedBitmap(HPALETTE palette) : m_hPalette(palette) {}
    CDitherMaskedBitmap(const CDitherMaskedBitmap&) = default;
    CDitherMaskedBitmap& operator=(const CDitherMaskedBitmap&) = default;

    // The mapping members write into `output` an 8-bit image of the source's size whose
    // table holds the palette's colours (up to 256) and whose unmasked pixels hold the
    // chosen indices; masked pixels (mask bit 1; an empty mask masks none) are index 0.
    // They return 1; 0 for an unusable source, mask or palette, a depth they do not
    // take, or no memory (output unchanged), or when the host cancels (output emptied).

    // method 0 Floyd-Steinberg, 1 Burkes, 2 Stucki, 3 Sierra, 4 Jarvis (24-bit sources
    // only), else the nearest colour (QuantizeBitmap).
    int DitherBitmap(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output, int method,
                     int errorRatio, CKivCommonProgress* progress);
    // Error diffusion of a 24-bit source by the named kernel, spreading errorRatio
    // percent of each pixel's error (held at 0 ... 100).
    int FloydSteinbergDither(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                             int errorRatio, CKivCommonProgress* progress);
    int BurkesErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                             int errorRatio, CKivCommonProgress* progress);
    int StuckiErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                             int errorRatio, CKivCommonProgress* progress);
    int SierraErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                             int errorRatio, CKivCommonProgress* progress);
    int JarvisErrorDiffusion(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                             int errorRatio, CKivCommonProgress* progress);

    // The nearest palette colour for each pixel of a source of any supported depth.
    int QuantizeBitmap(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                       CKivCommonProgress* progress);
    // The same for a source of exactly the named depth; 0 for any other depth.
    int Quantize1BitBitmap(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                           CKivCommonProgress* progress);
    int Quantize4BitBitmap(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                           CKivCommonProgress* progress);
    int Quantize8BitBitmap(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                           CKivCommonProgress* progress);
    int Quantize16BitBitmap(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                            CKivCommonProgress* progress);
    int Quantize24BitBitmap(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                            CKivCommonProgress* progress);
    int Quantize32BitBitmap(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                            CKivCommonProgress* progress);

    // Writes the first min(count, palette entries) palette colours into `table`, with
    // reserved bytes 0; nothing for a null table or palette.
    void SetBitmapColorTable(RGBQUAD* table, int count);

private:
    int __Diffuse(int method, const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                  int errorRatio, CKivCommonProgress* progress);
    int __Map(int bits, const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
              CKivCommonProgress* progress);
};

}  // namespace KivImageTransform
