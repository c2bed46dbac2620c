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

    int ChildIndex(unsigned char red, unsigned char green, unsigned char blue) const {
        return (((red >> m_nLevel) & 1) << 2) | (((green >> m_nLevel) & 1) << 1) | ((blue >> m_nLevel) & 1);
    }
    // Adds one pixel below this node.
    void SetColor(unsigned char red, unsigned char green, unsigned char blue, CKivOctreeNode* listHead,
                  unsigned& leafs);
    // Adds a whole leaf (sums of `count` pixels) below this node; a count of 0 adds nothing.
    void SetColor(std::uint64_t redSum, std::uint64_t greenSum, std::uint64_t blueSum, unsigned count,
                  CKivOctreeNode* listHead, unsigned& leafs);
    // One reduction step; non-zero when the node has left the reducible set.
    int GetQuantized(unsigned& leafs);
    void GetRemovalLeaf(int& childCount, int& childIndex) const;
    int FindNearestSibling(int childIndex) const;

    bool ReduceBefore(const CKivOctreeNode& other) const {
        return m_nLevel < other.m_nLevel ||
               (m_nLevel == other.m_nLevel && m_nPixelCount < other.m_nPixelCount);
    }
    void InsertBefore(CKivOctreeNode* node);
    void InsertAfter(CKivOctreeNode* node);
    void Remove();
    // direction 1: the count grew, move forward; 0: move backward.
    void UpdatePosition(int direction);

    // Append this subtree's leaves in depth-first order (at most 256 entries).
    void FillPalette(LOGPALETTE* palette);
    void FillQuantizerResult(QuantizerResult* results);

private:
    // The quantizer feeds runs of one colour class along the path it already knows.
    friend class CKivQColorQuantizer;
    void __Link(CKivOctreeNode* prev, CKivOctreeNode* next);
    void __Unlink();
    void __JoinGroup();
    void __LeaveGroup();
    void __Walk(unsigned char red, unsigned char green, unsigned char blue, std::uint64_t redSum,
                std::uint64_t greenSum, std::uint64_t blueSum, unsigned count, CKivOctreeNode* listHead,
                unsigned& leafs);
    CKivOctreeNode* __Descend(unsigned char red, unsigned char green, unsigned char blue,
                              CKivOctreeNode* listHead, unsigned& leafs);
};

class KIV_API CKivQColorQuantizer {
public:
    unsigned m_nLeafs;
    CKivOctreeNode m_ListHead;
    CKivOctreeNode m_Root;
    unsigned m_nMaxColors;  // N, limited to 1 ... 256
    CKivReductionGroups* m_pGroups;

    explicit CKivQColorQuantizer(unsigned maxColors);
    CKivQColorQuantizer(const CKivQColorQuantizer&) = delete;
    CKivQColorQuantizer& operator=(const CKivQColorQuantizer&) = delete;
    ~CKivQColorQuantizer();

    // 1 when the image's colours were added; 0 for an unusable image or mask, or when
    // the host cancelled. `mask` may be empty (no mask).
    int PickColorBitmap(const CKivObjImage& image, const CKivObjImage& mask, CKivCommonProgress* progress);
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

    unsigned GetLeafs() const { return m_nLeafs; }
    // A new palette of the leaves' average colours (the caller deletes it), or null.
    HPALETTE FillPalette();
    void FillQuantizerResult(QuantizerResult* results);
    // Adds the entries in use of a result array; 0 for a null array.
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

    explicit CDitherMaskedBitmap(HPALETTE palette) : m_hPalette(palette) {}
    CDitherMaskedBitmap(const CDitherMaskedBitmap&) = default;
    CDitherMaskedBitmap& operator=(const CDitherMaskedBitmap&) = default;

    // method 0 Floyd-Steinberg, 1 Burkes, 2 Stucki, 3 Sierra, 4 Jarvis, else nearest colour.
    int DitherBitmap(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output, int method,
                     int errorRatio, CKivCommonProgress* progress);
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

    int QuantizeBitmap(const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                       CKivCommonProgress* progress);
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

    // Writes the first min(count, palette entries) palette colours into `table`.
    void SetBitmapColorTable(RGBQUAD* table, int count);

private:
    int __Diffuse(int method, const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
                  int errorRatio, CKivCommonProgress* progress);
    int __Map(int bits, const CKivObjImage& source, const CKivObjImage& mask, CKivObjImage& output,
              CKivCommonProgress* progress);
};

}  // namespace KivImageTransform
