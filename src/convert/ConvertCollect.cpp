// CBitmapConverter: true colour to palette images by collecting the colours that
// occur, and the colour-map conversion of 24-bit images.
#include <cstring>

#include "KivImageTransform/BitmapConverter.h"
#include "KivImageTransform/PaletteFuns.h"
#include "common/PixelRuns.h"
#include "convert/ConvertSupport.h"

namespace KivImageTransform {

using convert::Source;

namespace {

// Entries are added in order of first appearance (top row first, left to right); a
// colour that would pass `colours` entries refuses the whole conversion.
BITMAPINFOHEADER* CollectColours(const BITMAPINFOHEADER* dib, int bits, int colours,
                                 CKivCommonProgress* progress) {
    Source s;
    if (!convert::Open(dib, convert::DepthSet({24}), s) || colours < 1 || colours > (1 << bits))
        return nullptr;
    BITMAPINFOHEADER* result = convert::NewResult(s, bits, colours);
    if (!result) return nullptr;
    RGBQUAD* table = convert::ResultTable(result);
    convert::ColourSlots slots;
    bool full = false;
    unsigned char indices[256];
    result =
        convert::EachRowInOrder(s, result, progress, [&](const unsigned char* from, unsigned char* to, int) {
            for (int x = 0; x < s.width && !full; x += 256) {
                const int n = s.width - x < 256 ? s.width - x : 256;
                for (int k = 0; k < n; ++k, from += 3) {
                    const int before = slots.Count();
                    const int index = slots.FindOrAdd(convert::PixelKey(from), colours);
                    if (index < 0) {
                        full = true;
                        return;
                    }
                    if (index == before) table[index] = RGBQUAD{from[0], from[1], from[2], 0};
                    indices[k] = static_cast<unsigned char>(index);
                }
                convert::WriteIndices(indices, n, bits, to + (std::int64_t{x} * bits) / 8);
            }
        });
    if (full) {
        ReleaseBitmapBlock(result);
        return nullptr;
    }
    return result;
}

}  // namespace

BITMAPINFOHEADER* CBitmapConverter::ConvertTrueDibTo1BitsDib(const BITMAPINFOHEADER* dib, int colours,
                                                             CKivCommonProgress* progress) {
    return CollectColours(dib, 1, colours, progress);
}

BITMAPINFOHEADER* CBitmapConverter::ConvertTrueDibTo4BitsDib(const BITMAPINFOHEADER* dib, int colours,
                                                             CKivCommonProgress* progress) {
    return CollectColours(dib, 4, colours, progress);
}

BITMAPINFOHEADER* CBitmapConverter::ConvertTrueDibTo8BitsDib(const BITMAPINFOHEADER* dib, int colours,
                                                             CKivCommonProgress* progress) {
    return CollectColours(dib, 8, colours, progress);
}

BITMAPINFOHEADER* CBitmapConverter::ConvertTrueDibToLowBitsDib(const BITMAPINFOHEADER* dib,
                                                               CKivCommonProgress* progress) {
    const int colours = CPaletteFuns::GetColorsNumFrom24BitsDib(dib);
    if (colours < 1 || colours > 256) return nullptr;
    const int bits = colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
    return CollectColours(dib, bits, colours, progress);
}

BITMAPINFOHEADER* Convert24BitsDIBToLowerBitsDIB(const BITMAPINFOHEADER* dib, ColorIndexMap& map) {
    Source s;
    if (!convert::Open(dib, convert::DepthSet({24}), s) || !convert::MapUsable(map)) return nullptr;
    const int pairs = map.GetCount();
    const int bits = pairs <= 2 ? 1 : pairs <= 16 ? 4 : 8;
    BITMAPINFOHEADER* result = convert::NewResult(s, bits, pairs);
    if (!result) return nullptr;
    RGBQUAD* table = convert::ResultTable(result);
    for (const auto& pair : map) {
        table[pair.value] = RGBQUAD{static_cast<BYTE>(pair.key), static_cast<BYTE>(pair.key >> 8),
                                    static_cast<BYTE>(pair.key >> 16), 0};
    }
    return convert::EachRow(s, result, nullptr, [&](const unsigned char* from, unsigned char* to, int) {
        // The index of the colour last looked up, kept along the row.
        unsigned char indices[256];
        std::uint32_t lastKey = 0xFFFFFFFFu;
        int lastIndex = 0;
        for (int x = 0; x < s.width; x += 256) {
            const int n = s.width - x < 256 ? s.width - x : 256;
            const unsigned char* const chunkEnd = from + 3 * static_cast<std::size_t>(n);
            for (int k = 0; k < n; ++k, from += 3) {
                const std::uint32_t key = convert::PixelKey(from);
                if (key == lastKey) {
                    // This pixel repeats the one before it, and so may the ones after it:
                    // the whole run takes the index at once.
                    const std::size_t run = KivCommon::RepeatsOf(from, chunkEnd);
                    std::memset(indices + k, lastIndex, run + 1);
                    k += static_cast<int>(run);
                    from += 3 * run;
                    continue;
                }
                lastKey = key;
                lastIndex = 0;  // a colour missing from the map gets index 0
                map.Lookup(key, lastIndex);
                indices[k] = static_cast<unsigned char>(lastIndex);
            }
            convert::WriteIndices(indices, n, bits, to + (std::int64_t{x} * bits) / 8);
        }
    });
}

}  // namespace KivImageTransform
