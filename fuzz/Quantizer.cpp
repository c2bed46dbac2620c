// The octree quantizer and the mapping onto a palette, on a small picture of any
// depth with an optional mask (input: depth, size, colour count N, method, error
// ratio, then the pixel and mask bytes). The palette has at most N colours, its
// leaves hold every opaque pixel once, a result array carried to another quantizer
// keeps within N, every index written has a palette entry, and a 24-bit picture
// whose colours are all in the palette is diffused exactly as it is mapped.
#include <algorithm>
#include <vector>

#include "FuzzBlocks.h"

namespace {

using namespace KivImageTransform;
using kivfuzz::Block;

struct PaletteHandle {
    HPALETTE handle;
    ~PaletteHandle() {
        if (handle) DeleteObject(handle);
    }
};

int EntriesOf(HPALETTE palette) {
    PALETTEENTRY entries[256];
    return static_cast<int>(GetPaletteEntries(palette, 0, 256, entries));
}

int OpaquePixels(const CKivObjImage& image, const CKivObjImage& mask) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) n += !mask.IsValidImage() || mask.GetPixelData(x, y) == 0;
    return n;
}

// An 8-bit result of the picture's size whose indices all have an entry.
void CheckIndices(const CKivObjImage& out, const CKivObjImage& image, int entries) {
    KIV_FUZZ_CHECK(out.IsValidImage() && out.ColorBits() == 8);
    KIV_FUZZ_CHECK(out.Width() == image.Width() && out.Height() == image.Height());
    for (int y = 0; y < out.Height(); ++y) {
        const unsigned char* row = out.GetBits(y);
        for (int x = 0; x < out.Width(); ++x) KIV_FUZZ_CHECK(row[x] < entries);
    }
}

void CheckOctree(const CKivObjImage& image, const CKivObjImage& mask, unsigned n, bool map) {
    CKivQColorQuantizer q(n);
    KIV_FUZZ_CHECK(q.PickColorBitmap(image, mask, nullptr) == 1);
    KIV_FUZZ_CHECK(q.GetLeafs() <= n);
    std::vector<QuantizerResult> results(kQuantizerResultEntries + 1);
    q.FillQuantizerResult(results.data());
    const std::uint32_t used = *QuantizerResultCount(results.data());
    KIV_FUZZ_CHECK(used == q.GetLeafs());
    std::uint64_t pixels = 0;
    for (std::uint32_t i = 0; i < used; ++i) pixels += results[i].m_nPixelCount;
    KIV_FUZZ_CHECK(pixels == static_cast<std::uint64_t>(OpaquePixels(image, mask)));

    PaletteHandle palette{q.FillPalette()};
    KIV_FUZZ_CHECK(palette.handle != nullptr || used == 0);
    if (!palette.handle) return;
    const int entries = EntriesOf(palette.handle);
    // No opaque pixel still gives a palette of one entry.
    KIV_FUZZ_CHECK(static_cast<std::uint32_t>(entries) == std::max<std::uint32_t>(used, 1));

    CKivQColorQuantizer again(n > 1 ? n - 1 : 1);
    KIV_FUZZ_CHECK(again.MergeResult(results.data()) == 1);
    KIV_FUZZ_CHECK(again.GetLeafs() <= (n > 1 ? n - 1 : 1));
    if (!map) return;

    CDitherMaskedBitmap dither(palette.handle);
    CKivObjImage mapped;
    KIV_FUZZ_CHECK(dither.QuantizeBitmap(image, mask, mapped, nullptr) == 1);
    CheckIndices(mapped, image, entries);
}

// The picture's own colours as the palette (each once): diffusion has no error to
// spread, so every opaque pixel gets the index of its own colour, as a plain
// nearest-colour mapping gives it.
void CheckExactDiffusion(const CKivObjImage& image, const CKivObjImage& mask, int method, int ratio) {
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* row = image.GetBits(y);
        for (int x = 0; x < image.Width(); ++x)
            colours.push_back(row[3 * x] | (row[3 * x + 1] << 8) | (std::uint32_t{row[3 * x + 2]} << 16));
    }
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    if (colours.size() > 256) return;
    std::vector<unsigned char> triples;
    for (const std::uint32_t c : colours) {
        triples.push_back(static_cast<unsigned char>(c >> 16));
        triples.push_back(static_cast<unsigned char>(c >> 8));
        triples.push_back(static_cast<unsigned char>(c));
    }
    PaletteHandle palette{CPaletteFuns::BulidPalette(triples.data(), static_cast<unsigned>(colours.size()))};
    KIV_FUZZ_CHECK(palette.handle != nullptr);
    CDitherMaskedBitmap dither(palette.handle);
    CKivObjImage diffused;
    KIV_FUZZ_CHECK(dither.DitherBitmap(image, mask, diffused, method, ratio, nullptr) == 1);
    CheckIndices(diffused, image, static_cast<int>(colours.size()));
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* src = image.GetBits(y);
        for (int x = 0; x < image.Width(); ++x) {
            if (mask.IsValidImage() && mask.GetPixelData(x, y)) continue;
            const unsigned char i = diffused.GetBits(y)[x];
            const std::uint32_t c =
                src[3 * x] | (src[3 * x + 1] << 8) | (std::uint32_t{src[3 * x + 2]} << 16);
            KIV_FUZZ_CHECK(colours[i] == c);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivfuzz::ByteReader in(data, size);
    const int bits = kivfuzz::DepthOf(in.U8());
    const int width = 1 + in.U8() % 24, height = 1 + in.U8() % 24;
    const unsigned n = 1 + in.U8();
    const int method = in.U8() % 6, ratio = in.U8() % 110;
    const std::uint8_t flags = in.U8();
    const int entries = bits <= 8 ? 1 + in.U8() % (1 << bits) : 0;
    Block picture = kivfuzz::ReadPicture(in, width, height, bits, bits <= 8 && (flags & 2) ? entries : 0);
    Block maskBlock = flags & 1 ? kivfuzz::ReadMask(in, width, height) : nullptr;
    if (!picture || ((flags & 1) && !maskBlock)) return 0;
    CKivObjImage image, mask;
    if (!image.Create(picture.get())) return 0;
    if (maskBlock && !mask.Create(maskBlock.get())) return 0;
    kivfuzz::Layout l;
    KIV_FUZZ_CHECK(kivfuzz::LayoutOf(*picture, l, std::int64_t{1} << 16));
    if (!kivfuzz::IndicesFit(picture.get(), l)) {
        // Indices without an entry: refused, or taken without reading past the table.
        CKivQColorQuantizer q(n);
        q.PickColorBitmap(image, mask, nullptr);
        KIV_FUZZ_CHECK(q.GetLeafs() <= n);
        return 0;
    }
    // One palette search per input: building one costs more than the rest.
    const bool diffuse = bits == 24 && (flags & 4);
    CheckOctree(image, mask, n, !diffuse);
    if (diffuse) CheckExactDiffusion(image, mask, method, ratio);
    return 0;
}
