// CPaletteFuns: colour maps over colour tables: index translation, table comparison
// and collecting table colours into a map.
#include "KivImageTransform/PaletteFuns.h"
#include "convert/IndexTranslation.h"

namespace KivImageTransform {

// Works between the colour tables of palette DIBs and a map from colour key to index: a DIB's
// indices are translated through the map, its table is compared with the map, or table colours are
// gathered into the map. The comparison and the gathering both form keys with EntryKey, so they
// agree on what counts as the same colour.
BITMAPINFOHEADER* CPaletteFuns::ChangeDibBitsPalette(const BITMAPINFOHEADER* dib, ColorIndexMap* map) {
    convert::Source s;
    if (!map || !convert::Open(dib, convert::kPaletteDepths, s)) return nullptr;
    return convert::TranslateIndices(s, s.bits, map, nullptr);
}

int CPaletteFuns::IsPaletteEqual(const BITMAPINFOHEADER* dib, ColorIndexMap* map) {
    convert::Source s;
    if (!map || !convert::Open(dib, convert::kPaletteDepths, s)) return 0;
    int index = 0;
    for (int i = 0; i < s.entries; ++i) {
        map->Lookup(convert::EntryKey(s.table[i]), index);  // a missing colour keeps the last index
        if (index != i) return 0;
    }
    // The loop above checks positions; this one rejects map colours that the table does not have.
    // A table that repeats a colour cannot match, since one key holds one index.
    for (const auto& pair : *map) {
        int i = 0;
        while (i < s.entries && convert::EntryKey(s.table[i]) != pair.key) ++i;
        if (i == s.entries) return 0;
    }
    return 1;
}

namespace {

int AddEntries(ColorIndexMap& map, const RGBQUAD* table, int count, int skip) {
    if (!table || count < 1 || count > 256) return 0;
    int next = map.GetCount();
    for (int i = 0; i < count; ++i) {
        if (i == skip) continue;
        const std::uint32_t key = convert::EntryKey(table[i]);
        int held = 0;
        if (map.Lookup(key, held)) continue;
        // New colours are numbered from the map's count, so its indices must already run from 0
        // without gaps. On failure the colours added so far stay: with 255 held, the first new one
        // gets 255 and the second returns 0.
        if (next >= 256) return 0;
        map.SetAt(key, next++);
    }
    return 1;
}

}  // namespace

int CPaletteFuns::SumDibImagePalEntries(ColorIndexMap& map, const RGBQUAD* table, int count) {
    return AddEntries(map, table, count, -1);
}

int CPaletteFuns::SumDibImagePalEntries(ColorIndexMap& map, const RGBQUAD* table, int count, int skip) {
    return AddEntries(map, table, count, skip);
}

}  // namespace KivImageTransform
