// The depth converters and the palette functions over a packed block whose size the
// header honestly claims (the input's first 40 bytes; then one byte that picks
// options; the rest fills the block). Every block handed back fits the model and
// shows the source's colours as each conversion promises; the source never changes;
// a palette picture taken to 24 bits and back to a palette (with or without a map of
// its own table) comes back pixel for pixel.
#include <algorithm>
#include <vector>

#include "FuzzBlocks.h"

namespace {

using namespace KivImageTransform;
using kivfuzz::Block;
using kivfuzz::ColourOf;
using kivfuzz::Layout;
using Converter = BITMAPINFOHEADER* (*)(const BITMAPINFOHEADER*, CKivCommonProgress*);
using MapConverter = BITMAPINFOHEADER* (*)(const BITMAPINFOHEADER*, ColorIndexMap*, CKivCommonProgress*);

// What the source shows: its layout, every pixel's colour and whether the library
// must take it (a plain header whose indices all have an entry).
struct Source {
    const BITMAPINFOHEADER* h;
    Layout l;
    std::vector<std::uint32_t> colours;  // rows from the top
    bool plain = false;
    int distinct = 0;
};

int Distinct(std::vector<std::uint32_t> colours) {
    std::sort(colours.begin(), colours.end());
    return static_cast<int>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

Source Describe(const BITMAPINFOHEADER* h, const Layout& l) {
    Source s{h, l, {}, false, 0};
    const int bits = h->biBitCount;
    const bool depth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    s.plain = depth && h->biCompression == 0 && l.entries <= 256 && kivfuzz::IndicesFit(h, l);
    if (!s.plain) return s;
    for (int y = 0; y < h->biHeight; ++y)
        for (int x = 0; x < h->biWidth; ++x) s.colours.push_back(ColourOf(h, l, x, y));
    s.distinct = Distinct(s.colours);
    return s;
}

// A result: it fits the model, has the source's size and shows colour `want(i)` at
// pixel i (rows from the top), compared under `mask`.
template <typename Want>
void CheckColours(const BITMAPINFOHEADER* r, const Source& s, std::uint32_t mask, Want want) {
    const Layout l = kivfuzz::CheckBlockModel(r);
    KIV_FUZZ_CHECK(r->biWidth == s.h->biWidth && r->biHeight == s.h->biHeight);
    for (int y = 0, i = 0; y < r->biHeight; ++y)
        for (int x = 0; x < r->biWidth; ++x, ++i)
            KIV_FUZZ_CHECK((ColourOf(r, l, x, y) & mask) == (want(i) & mask));
}

void CheckSame(const BITMAPINFOHEADER* r, const Source& s, std::uint32_t mask = 0xFFFFFF) {
    CheckColours(r, s, mask, [&](int i) { return s.colours[static_cast<std::size_t>(i)]; });
}

// The pixel values of a block, rows from the top.
std::vector<unsigned long> Values(const BITMAPINFOHEADER* h) {
    Layout l;
    KIV_FUZZ_CHECK(kivfuzz::LayoutOf(*h, l, std::int64_t{1} << 24));
    std::vector<unsigned long> v;
    const auto* block = reinterpret_cast<const unsigned char*>(h);
    for (int y = 0; y < h->biHeight; ++y)
        for (int x = 0; x < h->biWidth; ++x) v.push_back(kivfuzz::PixelOf(block, *h, l, x, y));
    return v;
}

// Back from 24 bits to the source's depth, by order of appearance and through a map
// of the source's own table: the same colours, and through the map the same indices.
void CheckPaletteRoundTrip(const BITMAPINFOHEADER* r24, const Source& s) {
    const int bits = s.h->biBitCount;
    auto* toPalette = bits == 1   ? &CBitmapConverter::ConvertTrueDibTo1BitsDib
                      : bits == 4 ? &CBitmapConverter::ConvertTrueDibTo4BitsDib
                                  : &CBitmapConverter::ConvertTrueDibTo8BitsDib;
    Block back(toPalette(r24, s.distinct, nullptr));
    KIV_FUZZ_CHECK(back != nullptr);
    KIV_FUZZ_CHECK(back->biBitCount == bits && back->biClrUsed == static_cast<unsigned>(s.distinct));
    CheckSame(back.get(), s);

    ColorIndexMap map;
    const auto* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(s.h) + s.h->biSize);
    for (int i = 0; i < s.l.entries; ++i) {
        const std::uint32_t key =
            table[i].rgbBlue | (table[i].rgbGreen << 8) | (std::uint32_t{table[i].rgbRed} << 16);
        int seen = 0;
        if (map.Lookup(key, seen)) return;  // a table that names a colour twice has no exact way back
        map.SetAt(key, i);
    }
    Block low(Convert24BitsDIBToLowerBitsDIB(r24, map));
    KIV_FUZZ_CHECK(low != nullptr);
    CheckSame(low.get(), s);
    KIV_FUZZ_CHECK(Values(low.get()) == Values(s.h));
}

void CheckPalette(const Source& s, std::uint8_t options) {
    const int bits = s.h->biBitCount;
    Converter to24 = bits == 1   ? &CBitmapConverter::Convert1BitsTo24Bits
                     : bits == 4 ? &CBitmapConverter::Convert4BitsTo24Bits
                                 : &CBitmapConverter::Convert8BitsTo24Bits;
    Converter to16 = bits == 1   ? &CBitmapConverter::Convert1BitsTo16Bits
                     : bits == 4 ? &CBitmapConverter::Convert4BitsTo16Bits
                                 : &CBitmapConverter::Convert8BitsTo16Bits;
    Block r24(to24(s.h, nullptr)), r16(to16(s.h, nullptr));
    KIV_FUZZ_CHECK((r24 != nullptr) == s.plain && (r16 != nullptr) == s.plain);
    if (!s.plain) return;
    CheckSame(r24.get(), s);
    CheckSame(r16.get(), s, 0xF8F8F8);
    CheckPaletteRoundTrip(r24.get(), s);

    // Between palette depths without a map: the same colours; up, the same indices.
    // Down, each distinct table entry (all four bytes) is kept once, so the table's
    // entries must fit the smaller depth.
    std::vector<std::uint32_t> entries;
    for (int i = 0; i < s.l.entries; ++i) {
        std::uint32_t key = 0;
        std::memcpy(&key, reinterpret_cast<const unsigned char*>(s.h) + s.h->biSize + 4 * i, 4);
        entries.push_back(key);
    }
    const int tableColours = Distinct(entries);
    struct Step {
        int from, to;
        MapConverter convert;
    };
    static const Step steps[] = {{1, 4, &CBitmapConverter::Convert1BitsDibTo4BitsDib},
                                 {1, 8, &CBitmapConverter::Convert1BitsDibTo8BitsDib},
                                 {4, 8, &CBitmapConverter::Convert4BitsDibTo8BitsDib},
                                 {4, 1, &CBitmapConverter::Convert4BitsDibTo1BitsDib},
                                 {8, 1, &CBitmapConverter::Convert8BitsDibTo1BitsDib},
                                 {8, 4, &CBitmapConverter::Convert8BitsDibTo4BitsDib}};
    for (const Step& step : steps) {
        if (step.from != bits) continue;
        Block r(step.convert(s.h, nullptr, nullptr));
        KIV_FUZZ_CHECK((r != nullptr) == (step.to > bits || tableColours <= (1 << step.to)));
        if (!r) continue;
        KIV_FUZZ_CHECK(r->biBitCount == step.to);
        CheckSame(r.get(), s);
        if (step.to > bits) KIV_FUZZ_CHECK(Values(r.get()) == Values(s.h));
    }
    PaletteIndexMap used;
    KIV_FUZZ_CHECK(CPaletteFuns::GetColorsNumFromPaletteDib(s.h, &used) == Distinct([&] {
                       std::vector<std::uint32_t> v;
                       for (const unsigned long i : Values(s.h)) v.push_back(static_cast<std::uint32_t>(i));
                       return v;
                   }()));
    (void)options;
}

void CheckTrueColour(const Source& s, std::uint8_t options) {
    const int bits = s.h->biBitCount;
    const int flip = options & 1;
    if (bits == 24) {
        Block r32(CBitmapConverter::Convert24BitsTo32Bits(s.h, flip, nullptr));
        KIV_FUZZ_CHECK(r32 != nullptr && r32->biBitCount == 32);
        const int w = s.h->biWidth, hgt = s.h->biHeight;
        CheckColours(r32.get(), s, 0xFFFFFF, [&](int i) {
            const int y = i / w, x = i % w;
            return s.colours[static_cast<std::size_t>((flip ? hgt - 1 - y : y) * w + x)];
        });
        Block back(CBitmapConverter::Convert32BitsTo24Bits(r32.get(), nullptr));
        KIV_FUZZ_CHECK(back != nullptr);
        if (!flip) KIV_FUZZ_CHECK(Values(back.get()) == Values(s.h));

        Block grey(CBitmapConverter::Convert24BitsDIBTo256GraysDIB(s.h, nullptr));
        KIV_FUZZ_CHECK(grey != nullptr && grey->biBitCount == 8);
        kivfuzz::CheckBlockModel(grey.get());
        KIV_FUZZ_CHECK(CPaletteFuns::IsGrayScaleImage(grey.get()) == 1);
        const int threshold = CPaletteFuns::GetThreshValueForm8BitsGrayDib(grey.get());
        KIV_FUZZ_CHECK(threshold >= 0 && threshold <= 254);
        const int cut = options >> 1 ? options >> 1 : threshold;
        Block bw(CBitmapConverter::Convert8BitsGrayDibTo1BitsDib(grey.get(), cut, nullptr));
        KIV_FUZZ_CHECK(bw != nullptr && bw->biBitCount == 1);
        const auto levels = Values(grey.get()), marks = Values(bw.get());
        for (std::size_t i = 0; i < levels.size(); ++i)
            KIV_FUZZ_CHECK(marks[i] == (levels[i] >= static_cast<unsigned long>(cut) ? 1u : 0u));
    }
    if (bits == 32) {
        Block r24(CBitmapConverter::Convert32BitsTo24Bits(s.h, nullptr));
        KIV_FUZZ_CHECK(r24 != nullptr);
        CheckSame(r24.get(), s);
    }
    if (bits == 16) {
        Block r24(CBitmapConverter::Convert16BitsTo24Bits(s.h, nullptr));
        KIV_FUZZ_CHECK(r24 != nullptr);
        CheckSame(r24.get(), s);
        Block back(CBitmapConverter::Convert24BitsTo16Bits(r24.get(), nullptr));
        KIV_FUZZ_CHECK(back != nullptr);
        auto want = Values(s.h);
        for (auto& v : want) v &= 0x7FFF;
        KIV_FUZZ_CHECK(Values(back.get()) == want);
    }
    if (bits == 24 || bits == 32) {
        const int count = bits == 24 ? CPaletteFuns::GetColorsNumFrom24BitsDib(s.h)
                                     : CPaletteFuns::GetColorsNumFrom32BitsDib(s.h);
        KIV_FUZZ_CHECK(count == std::min(s.distinct, 257));
        ColorIndexMap map;
        KIV_FUZZ_CHECK(CPaletteFuns::GetColorsNumFromTrueDib(s.h, &map) ==
                       (s.distinct > 256 ? -1 : s.distinct));
    }
    if (bits == 24) {
        Block low(CBitmapConverter::ConvertTrueDibToLowBitsDib(s.h, nullptr));
        KIV_FUZZ_CHECK((low != nullptr) == (s.distinct <= 256));
        if (low) {
            KIV_FUZZ_CHECK(low->biBitCount == (s.distinct <= 2 ? 1 : s.distinct <= 16 ? 4 : 8));
            CheckSame(low.get(), s);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BITMAPINFOHEADER h;
    Layout l;
    if (!kivfuzz::HeaderOf(data, size, 41, h, l, 1024)) return 0;
    const std::uint8_t options = data[40];
    Block block = kivfuzz::BuildBlock(h, l, data + 41, size - 41);
    if (!block) return 0;
    const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(block.get()),
                                            reinterpret_cast<unsigned char*>(block.get()) + l.size);
    const Source s = Describe(block.get(), l);
    if (h.biBitCount <= 8) {
        CheckPalette(s, options);
    } else if (s.plain) {
        CheckTrueColour(s, options);
    }
    // Any depth to 24 bits shows the same colours; to 16 bits and grey fits the model.
    Block any24(CBitmapConverter::ConvertDIBTo24Bits(block.get(), nullptr));
    if (s.plain) KIV_FUZZ_CHECK(any24 != nullptr);
    if (any24 && s.plain) CheckSame(any24.get(), s);
    for (Converter c : {&CBitmapConverter::ConvertDIBTo16Bits, &CBitmapConverter::ConvertDIBTo256Grays}) {
        Block r(c(block.get(), nullptr));
        if (s.plain) KIV_FUZZ_CHECK(r != nullptr);
        if (r) kivfuzz::CheckBlockModel(r.get());
    }
    KIV_FUZZ_CHECK(std::memcmp(before.data(), block.get(), before.size()) == 0);
    return 0;
}
