// Index translation between palette depths and colour tables.
#include "convert/IndexTranslation.h"

#include <cstring>

namespace KivImageTransform::convert {

namespace {

// The new index of every source entry, and the result's colour count (0: a full
// table copied or built below). False when the translation cannot be stored.
struct Translation {
    unsigned char index[256] = {};
    RGBQUAD table[256] = {};
    int tableEntries = 0;  // entries of `table` to write into the result
    int clrUsed = 0;
};

bool ByMap(const Source& s, int targetBits, const ColorIndexMap& map, Translation& t) {
    // Indices the target cannot hold are refused; at 1 bit every index past 0 is white
    // by design, so any table size up to 256 goes.
    if (!MapUsable(map, targetBits == 1 ? 256 : 1 << targetBits)) return false;
    t.clrUsed = t.tableEntries = map.GetCount();
    for (const auto& pair : map) std::memcpy(&t.table[pair.value], &pair.key, 4);
    int previous = 0;
    for (int i = 0; i < s.entries; ++i) {
        map.Lookup(EntryKey(s.table[i]), previous);
        t.index[i] = static_cast<unsigned char>(previous);
    }
    return true;
}

bool ByTable(const Source& s, int targetBits, Translation& t) {
    const int capacity = 1 << targetBits;
    if (targetBits > s.bits) {
        t.tableEntries = s.entries < capacity ? s.entries : capacity;
        std::memcpy(t.table, s.table, 4 * static_cast<std::size_t>(t.tableEntries));
        for (int i = 0; i < s.entries; ++i) t.index[i] = static_cast<unsigned char>(i);
        return true;
    }
    for (int i = 0; i < s.entries; ++i) {
        const std::uint32_t key = EntryKey(s.table[i]);
        int k = 0;
        while (k < t.tableEntries && EntryKey(t.table[k]) != key) ++k;
        if (k == t.tableEntries) {
            if (k == capacity) return false;  // more distinct colours than the target holds
            t.table[t.tableEntries++] = s.table[i];
        }
        t.index[i] = static_cast<unsigned char>(k);
    }
    return true;
}

}  // namespace

BITMAPINFOHEADER* TranslateIndices(const Source& s, int targetBits, const ColorIndexMap* map,
                                   CKivCommonProgress* progress) {
    if (s.bits > 8 || !IndicesFit(s)) return nullptr;
    Translation t;
    if (!(map ? ByMap(s, targetBits, *map, t) : ByTable(s, targetBits, t))) return nullptr;
    BITMAPINFOHEADER* result = NewResult(s, targetBits, t.clrUsed);
    if (!result) return nullptr;
    std::memcpy(ResultTable(result), t.table, 4 * static_cast<std::size_t>(t.tableEntries));
    return EachRow(s, result, progress, [&](const unsigned char* from, unsigned char* to, int) {
        unsigned char indices[256];
        // A row in blocks of 256 pixels keeps the index buffer small.
        for (int x = 0; x < s.width; x += 256) {
            const int n = s.width - x < 256 ? s.width - x : 256;
            ReadIndices(from + (std::int64_t{x} * s.bits) / 8, n, s.bits, indices);
            for (int k = 0; k < n; ++k) indices[k] = t.index[indices[k]];
            WriteIndices(indices, n, targetBits, to + (std::int64_t{x} * targetBits) / 8);
        }
    });
}

}  // namespace KivImageTransform::convert
