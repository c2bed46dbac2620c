// The quantizer's palettes against a reference octree kept here: the same tree, merge
// rule and nearest sibling, with the reduction list walked node by node as ordered by
// (level, pixel count). The library jumps over runs of equal keys; the palettes must
// be the same entry for entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PhotoFile.h"

using namespace kivtest;

namespace {

// A node of the reference tree. It owns its children, while next and prev only string interior
// nodes together for the reduction and own nothing. count covers all pixels that passed through
// the node, but colour sums are kept in leaves alone.
struct RefNode {
    bool leaf = false;
    unsigned level = 0;
    RefNode* child[8] = {};
    unsigned count = 0;
    RefNode* next = nullptr;
    RefNode* prev = nullptr;
    std::uint64_t sum[3] = {};
    // Deleting a node frees its whole subtree and does not touch the list, so a listed node has to
    // be unlinked before it is deleted.
    ~RefNode() {
        for (RefNode* c : child) delete c;
    }
};

// Octree with a reduction list sorted by (level, count). Add walks one colour down from the root
// at level 7, and ReduceOver then merges leaves from the front of the list until at most m_n
// remain. A node's level is the bit that picks its child, and level 0 is a leaf, so bit 0 never
// separates colours: 200 and 201 in one channel share a path.
class RefOctree {
public:
    explicit RefOctree(unsigned n) : m_n(n) {
        m_root.level = 7;
        m_head.next = &m_root;
        m_root.prev = &m_head;
    }

    // Without sums, rgb is added once, which fits a weight of 1. With sums, rgb merely chooses the
    // path and the exact sums are stored.
    void Add(const unsigned char rgb[3], std::uint64_t weight, const std::uint64_t* sums) {
        RefNode* node = &m_root;
        while (node) {
            node->count += static_cast<unsigned>(weight);
            // A leaf can lie above level 0 once its children have been merged away; the colour
            // then ends there.
            if (node->leaf) {
                for (int c = 0; c < 3; ++c) node->sum[c] += sums ? sums[c] : rgb[c];
                return;
            }
            // The count has just grown, so the node may have to move behind others of its level to
            // keep the list sorted.
            if (node->next) Forward(node);
            const unsigned l = node->level;
            // Red gives the highest bit of the child number, then green, then blue. For (200, 100,
            // 50) level 7 gives 4 and level 6 gives 6.
            const int i = (((rgb[0] >> l) & 1) << 2) | (((rgb[1] >> l) & 1) << 1) | ((rgb[2] >> l) & 1);
            if (!node->child[i]) node->child[i] = NewNode(l - 1);
            node = node->child[i];
        }
    }

    // While colours are still coming in, rootToo is false and the root is spared, even if more
    // than m_n leaves are left under it. The last call passes true and brings the count down
    // fully.
    void ReduceOver(bool rootToo) {
        while (m_leafs > m_n) {
            // The lowest level stands first, so this node's children are all leaves: an interior
            // child would be listed before it. Quantize relies on that when it reads and deletes
            // them.
            RefNode* first = m_head.next;
            if (!first || (!rootToo && !first->next)) return;
            // True means the node has become a leaf and must leave the list. After false it stays,
            // and the next round merges two more of its children if there are still too many
            // leaves.
            if (Quantize(first)) Unlink(first);
        }
    }

    // Depth-first leaves as (red, green, blue) averages.
    void Palette(const RefNode* node, std::vector<unsigned>& out) const {
        if (node->leaf) {
            unsigned v = 0;
            // The average is cut down to a whole number, so a sum of 301 over 2 pixels gives 150.
            // Red ends up in the highest byte, the same packing as in Entries.
            for (int c = 0; c < 3; ++c) v = (v << 8) | static_cast<unsigned>(node->sum[c] / node->count);
            out.push_back(v);
            return;
        }
        // Children are visited from 0 to 7, which fixes the order of the entries; the comparisons
        // check that order too.
        for (const RefNode* c : node->child)
            if (c) Palette(c, out);
    }
    std::vector<unsigned> Palette() const {
        std::vector<unsigned> out;
        Palette(&m_root, out);
        return out;
    }

private:
    // A strict order: of two nodes with equal keys neither comes before the other. Forward and
    // Backward depend on this for ties.
    static bool Before(const RefNode* a, const RefNode* b) {
        return a->level < b->level || (a->level == b->level && a->count < b->count);
    }
    static void Unlink(RefNode* n) {
        if (n->prev) n->prev->next = n->next;
        if (n->next) n->next->prev = n->prev;
        n->next = n->prev = nullptr;
    }
    static void LinkAfter(RefNode* n, RefNode* p) {
        n->prev = p;
        n->next = p->next;
        if (p->next) p->next->prev = n;
        p->next = n;
    }
    // Moves n behind every following node whose key is not greater, equal keys included. With keys
    // (1,5), (1,5), (1,6) the first node lands between the other two. Where a node stands among
    // equals decides which is reduced first, so changing the tie rule changes palettes.
    static void Forward(RefNode* n) {
        RefNode* after = n;
        while (after->next && !Before(n, after->next)) after = after->next;
        if (after == n) return;
        Unlink(n);
        LinkAfter(n, after);
    }
    // Looks toward the front for the last node that n does not come before. The list head has
    // level 0 and listed nodes have at least 1, so the walk ends there at the latest.
    static void Backward(RefNode* n) {
        RefNode* p = n->prev;
        while (p && Before(n, p)) p = p->prev;
        if (!p || p == n->prev) return;
        Unlink(n);
        LinkAfter(n, p);
    }
    // Leaves are counted but not listed, as they have nothing to reduce. An interior node enters
    // with count 0 and so goes ahead of the nodes of its level that already hold pixels.
    RefNode* NewNode(unsigned level) {
        auto* n = new RefNode;
        n->level = level;
        if (level == 0) {
            n->leaf = true;
            ++m_leafs;
        } else {
            LinkAfter(n, &m_head);
            Forward(n);
        }
        return n;
    }
    // Finds the child to merge s into; there must be at least one other. The nearer child number
    // wins: for s = 4 with others at 1 and 6 the result is 6. At equal steps on both sides the
    // closer average colour decides, and if that ties too, the lower number.
    int Sibling(const RefNode* p, int s) const {
        int i = s - 1, j = s + 1;
        while (i >= 0 && !p->child[i]) --i;
        while (j < 8 && !p->child[j]) ++j;
        if (i < 0) return j;
        if (j > 7) return i;
        if (s - i != j - s) return s - i < j - s ? i : j;
        auto dist = [&](int o) {
            long long d = 0;
            for (int c = 0; c < 3; ++c) {
                const long long a = static_cast<unsigned char>(p->child[s]->sum[c] / p->child[s]->count);
                const long long b = static_cast<unsigned char>(p->child[o]->sum[c] / p->child[o]->count);
                d += (a - b) * (a - b);
            }
            return d;
        };
        return dist(j) < dist(i) ? j : i;
    }
    // Does one step of reduction. A node with three leaves needs three calls to become a leaf: two
    // merges, which lower the leaf count by 2, and a final collapse, which leaves it as it is.
    bool Quantize(RefNode* p) {
        int n = 0, s = -1;
        for (int i = 0; i < 8; ++i) {
            if (!p->child[i]) continue;
            ++n;
            // The strict comparison keeps the first of several children with the same smallest
            // count.
            if (s < 0 || p->child[i]->count < p->child[s]->count) s = i;
        }
        if (n == 0) return true;
        RefNode* small = p->child[s];
        // The last child's sums move up. The count needs no copy, since merging siblings never
        // changed the parent's total, and m_leafs stays because one leaf replaces another.
        if (n == 1) {
            for (int c = 0; c < 3; ++c) p->sum[c] = small->sum[c];
            delete small;
            p->child[s] = nullptr;
            p->leaf = true;
            return true;
        }
        RefNode* t = p->child[Sibling(p, s)];
        for (int c = 0; c < 3; ++c) t->sum[c] += small->sum[c];
        t->count += small->count;
        delete small;
        p->child[s] = nullptr;
        --m_leafs;
        Backward(p);
        return false;
    }

    unsigned m_n;
    unsigned m_leafs = 0;
    // A fixed head in front of the list, so that even the first real node has a predecessor and
    // linking needs no special case.
    RefNode m_head;
    RefNode m_root;
};

// The reference fed with a 24- or 32-bit image (top row first), skipping masked pixels.
std::vector<unsigned> ReferencePalette(BITMAPINFOHEADER* h, unsigned n,
                                       const std::vector<bool>& masked = {}) {
    RefOctree ref(n);
    const int step = h->biBitCount / 8;
    for (int y = 0; y < h->biHeight; ++y) {
        const unsigned char* p = Row(h, y, 0);
        for (int x = 0; x < h->biWidth; ++x, p += step) {
            if (!masked.empty() && masked[static_cast<std::size_t>(y) * h->biWidth + x]) continue;
            const unsigned char rgb[3] = {p[2], p[1], p[0]};
            ref.Add(rgb, 1, nullptr);
            // Reducing after every pixel matters: a merge changes where later pixels end up, so
            // reducing only at the end could give another palette.
            ref.ReduceOver(false);
        }
    }
    ref.ReduceOver(true);
    return ref.Palette();
}

// Reads a palette back as 0xRRGGBB values, in order, for comparison with the reference. GetObjectW
// reports a palette's number of entries as a WORD.
std::vector<unsigned> Entries(HPALETTE pal) {
    std::vector<unsigned> out;
    WORD count = 0;
    GetObjectW(pal, sizeof count, &count);
    for (UINT i = 0; i < count; ++i) {
        PALETTEENTRY e{};
        GetPaletteEntries(pal, i, 1, &e);
        out.push_back((unsigned{e.peRed} << 16) | (unsigned{e.peGreen} << 8) | e.peBlue);
    }
    return out;
}

// Picks the colours first, then builds the palette from them. The handle from FillPalette is
// deleted here once its entries are copied out.
std::vector<unsigned> LibraryPalette(const CKivObjImage& image, unsigned n, const CKivObjImage& mask = {}) {
    CKivQColorQuantizer q(n);
    EXPECT_EQ(q.PickColorBitmap(image, mask, nullptr), 1);
    EXPECT_LE(q.GetLeafs(), n);
    HPALETTE pal = q.FillPalette();
    std::vector<unsigned> out = Entries(pal);
    DeleteObject(pal);
    return out;
}

// Random pixels drawn from a few clusters, so that counts repeat and the list holds
// long runs of equal keys, the case the runs exist for. With `streaks`, most pixels
// repeat their left neighbour but for random bits 0 and 1, so that neighbours often
// share a colour class or differ just outside it.
BITMAPINFOHEADER* ClusteredImage(int w, int h, int bits, std::uint32_t seed, int spread,
                                 bool streaks = false) {
    BITMAPINFOHEADER* dib = NewDib(w, h, bits);
    std::vector<unsigned char> noise(static_cast<std::size_t>(w) * h * 4);
    FillPattern(noise.data(), noise.size(), seed);
    const int step = bits / 8;
    for (int y = 0; y < h; ++y) {
        unsigned char* p = Row(dib, y, 0);
        for (int x = 0; x < w; ++x, p += step) {
            const unsigned char* r = &noise[(static_cast<std::size_t>(y) * w + x) * 4];
            // One of eight greys from 0 to 224 is the centre. A spread can run past 255 and wraps:
            // 224 + 39 becomes 7.
            const int centre = (r[3] & 7) * 32;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(centre + r[c] % spread);
            // Three of the four values of these two bits copy the left neighbour's upper six bits.
            // The low bits are then random in both places or in bit 0 alone, with bit 1 cleared.
            // The neighbour has to be finished already, so pixels are filled from the left.
            if (streaks && x > 0 && (r[3] & 0x30) != 0)
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<unsigned char>((p[c - step] & ~3) | (r[c] & (r[3] & 0x40 ? 3 : 1)));
            // Noise in the fourth byte, which the reference never reads, would show up in the
            // palette if the library used it.
            if (bits == 32) p[3] = r[3];
        }
    }
    return dib;
}

TEST(OctreeAgainstReference, SeededImagesGiveTheSamePalettes) {
    struct Case {
        int w, h, bits;
        std::uint32_t seed;
        int spread;
        unsigned n;
        bool streaks;
    };
    // The tenth case fails when a pixel right after a merge joins the previous pixel's
    // run: the merge can have changed what lies on that pixel's path. The last two have
    // rows longer than the picking reads at once.
    const Case cases[] = {
        {64, 48, 24, 1, 256, 256, false}, {80, 60, 24, 2, 40, 16, false},  {97, 33, 32, 3, 256, 7, false},
        {50, 50, 24, 4, 9, 255, false},   {120, 90, 32, 5, 64, 64, false}, {40, 40, 24, 6, 256, 1, false},
        {90, 70, 24, 7, 4, 256, true},    {90, 70, 32, 8, 4, 40, true},    {90, 70, 24, 9, 24, 100, true},
        {40, 30, 24, 1, 24, 16, true},    {2100, 5, 24, 10, 4, 48, true},  {1500, 4, 32, 11, 24, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << "x" << c.bits << " seed " << c.seed << " N " << c.n);
        BITMAPINFOHEADER* dib = ClusteredImage(c.w, c.h, c.bits, c.seed, c.spread, c.streaks);
        const std::vector<unsigned> expected = ReferencePalette(dib, c.n);
        CKivObjImage image(dib, 0);
        EXPECT_EQ(LibraryPalette(image, c.n), expected);
    }
}

// Also with rows longer than the picking reads at once.
TEST(OctreeAgainstReference, MaskedPixelsAreLeftOut) {
    for (const auto& [w, h] : {std::pair{61, 37}, std::pair{2100, 5}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        BITMAPINFOHEADER* dib = ClusteredImage(w, h, 24, 9, 128);
        CKivObjImage mask(NewDib(w, h, 1), 0);
        const std::size_t stride = static_cast<std::size_t>(Stride(w, 1));
        std::vector<unsigned char> bits(stride * h);
        // The padding bits at the end of each mask row get noise as well, and the reference
        // ignores them.
        FillPattern(bits.data(), bits.size(), 77);
        std::vector<bool> masked(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            unsigned char* row = Row(mask.GetImageBits(), y, 8);
            std::memcpy(row, &bits[y * stride], stride);
            // The leftmost pixel is the highest bit, and a set bit masks: x = 10 is bit 5 of byte
            // 1.
            for (int x = 0; x < w; ++x)
                masked[static_cast<std::size_t>(y) * w + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        const std::vector<unsigned> expected = ReferencePalette(dib, 32, masked);
        CKivObjImage image(dib, 0);
        EXPECT_EQ(LibraryPalette(image, 32, mask), expected);
    }
}

TEST(OctreeAgainstReference, PhotographsGiveTheSamePalettes) {
    bool any = false;
    for (const char* name : {"astronaut.png", "coffee.png", "chelsea.png"}) {
        CKivObjImage photo = LoadPhoto24(name);
        if (!photo.IsValidImage()) continue;
        any = true;
        for (unsigned n : {256u, 17u}) {
            SCOPED_TRACE(testing::Message() << name << " N " << n);
            EXPECT_EQ(LibraryPalette(photo, n), ReferencePalette(photo.GetImageBits(), n));
        }
    }
    if (!any) GTEST_SKIP() << "sample photographs not found";
    // Scaled up, neighbours share colours and colour classes, which the picking feeds
    // as runs.
    CKivObjImage photo = LoadPhoto24("chelsea.png"), big;
    ASSERT_TRUE(photo.Resample(2 * photo.Width(), 3 * photo.Height(), 2, &big));
    EXPECT_EQ(LibraryPalette(big, 256), ReferencePalette(big.GetImageBits(), 256));
}

// Leaves exported from two images and merged into a third quantizer give the palette
// the reference builds from the same records.
TEST(OctreeAgainstReference, MergedResultsGiveTheSamePalette) {
    std::vector<QuantizerResult> records(257);
    *QuantizerResultCount(records.data()) = 0;
    // Each export adds its leaves behind those already there, which is why the count was set to 0
    // first: 100 from each image make the 200 expected below.
    for (std::uint32_t seed : {11u, 12u}) {
        CKivQColorQuantizer part(100);
        CKivObjImage image(ClusteredImage(70, 50, 24, seed, 200), 0);
        ASSERT_EQ(part.PickColorBitmap(image, CKivObjImage(), nullptr), 1);
        part.FillQuantizerResult(records.data());
    }
    const std::uint32_t used = *QuantizerResultCount(records.data());
    ASSERT_EQ(used, 200u);
    RefOctree ref(64);
    for (std::uint32_t i = 0; i < used; ++i) {
        const QuantizerResult& r = records[i];
        // The average only steers the record down the tree, while the exact sums are what is
        // stored. With 1001 over 10 pixels the path follows 100, but 1001 is added, so no
        // remainder is lost.
        const std::uint64_t sums[3] = {r.m_nRedSum, r.m_nGreenSum, r.m_nBlueSum};
        const unsigned char rgb[3] = {static_cast<unsigned char>(sums[0] / r.m_nPixelCount),
                                      static_cast<unsigned char>(sums[1] / r.m_nPixelCount),
                                      static_cast<unsigned char>(sums[2] / r.m_nPixelCount)};
        ref.Add(rgb, r.m_nPixelCount, sums);
        ref.ReduceOver(false);
    }
    ref.ReduceOver(true);
    CKivQColorQuantizer merged(64);
    EXPECT_EQ(merged.MergeResult(records.data()), 1);
    HPALETTE pal = merged.FillPalette();
    EXPECT_EQ(Entries(pal), ref.Palette());
    DeleteObject(pal);
}

}  // namespace
