// CPaletteFuns: counting the colours and indices an image uses.
#include "KivImageTransform/PaletteFuns.h"
#include "convert/ConvertSupport.h"

namespace KivImageTransform {

using convert::Source;

namespace {

// Returns 0 for a bitmap that Open refuses and 257 for one with more than 256 colours, so a caller
// must treat 257 as "too many" rather than as a count.
int CountTrueColours(const BITMAPINFOHEADER* dib, int bits) {
    Source s;
    if (!convert::Open(dib, convert::DepthSet({bits}), s)) return 0;
    return convert::CountColours(s, 256);
}

// Positive cache in front of a colour map: keys are only ever added, so a key once
// seen in the map stays there.
class SeenKeys {
public:
    bool Has(std::uint32_t key) const { return m_keys[Slot(key)] == (key | kUsed); }
    // A key landing in an occupied slot replaces the old one. The displaced key merely costs
    // another map lookup later, so collisions can't change a count.
    void Note(std::uint32_t key) { m_keys[Slot(key)] = key | kUsed; }

private:
    static constexpr int kBits = 12;
    // The mark lies above the 32 key bits, so black (key 0) still differs from an empty slot.
    static constexpr std::uint64_t kUsed = std::uint64_t{1} << 32;
    static std::uint32_t Slot(std::uint32_t key) { return (key * 2654435761u) >> (32 - kBits); }
    std::uint64_t m_keys[1u << kBits] = {};
};

}  // namespace

int CPaletteFuns::GetColorsNumFrom24BitsDib(const BITMAPINFOHEADER* dib) { return CountTrueColours(dib, 24); }

int CPaletteFuns::GetColorsNumFrom32BitsDib(const BITMAPINFOHEADER* dib) { return CountTrueColours(dib, 32); }

// Numbers the indices in the order they appear, from the top row down: pixels 7, 7, 2 with an
// empty map store 7 as 0 and 2 as 1, and return 2. Indices the map already holds are left alone
// and not counted.
int CPaletteFuns::GetColorsNumFromPaletteDib(const BITMAPINFOHEADER* dib, PaletteIndexMap* map) {
    Source s;
    if (!map || !convert::Open(dib, convert::kPaletteDepths, s)) return 0;
    bool seen[256] = {};
    unsigned char indices[8];
    int n = 0;
    for (int y = 0; y < s.height; ++y) {
        const unsigned char* row = s.Row(y);
        for (int x = 0; x < s.width; x += 8) {
            const int count = s.width - x < 8 ? s.width - x : 8;
            convert::ReadIndices(row + (std::int64_t{x} * s.bits) / 8, count, s.bits, indices);
            for (int k = 0; k < count; ++k) {
                const int index = indices[k];
                // Each index reaches the map at most once, however many pixels use it.
                if (seen[index]) continue;
                seen[index] = true;
                int held = 0;
                if (map->Lookup(index, held)) continue;
                map->SetAt(index, n++);
            }
        }
    }
    return n;
}

int CPaletteFuns::GetColorsNumFromTrueDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map) {
    Source s;
    if (!map || !convert::Open(dib, convert::DepthSet({24, 32}), s)) return 0;
    const int step = s.bits / 8;
    SeenKeys seen;
    int j = 0;
    for (int y = 0; y < s.height; ++y) {
        const unsigned char* p = s.Row(y);
        for (int x = 0; x < s.width; ++x, p += step) {
            // Red in the low byte, unlike the keys taken from colour tables.
            const std::uint32_t key =
                std::uint32_t{p[2]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[0]} << 16;
            if (seen.Has(key)) continue;
            int held = 0;
            if (!map->Lookup(key, held)) {
                // The 257th new colour ends the scan with -1, and the 256 already added stay in
                // the map.
                if (j == 256) return -1;
                map->SetAt(key, j++);
            }
            // Noted only once the map holds the key, which is what lets Has stand in for a lookup.
            seen.Note(key);
        }
    }
    return j;
}

}  // namespace KivImageTransform
