// Helpers shared by the tests: packed bitmaps built byte by byte, independently of
// the image accessors under test.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

namespace kivtest {

using namespace KivImageTransform;

inline int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// A packed bitmap block from AllocateBitmapBlock: header, `colors` table entries
// (biClrUsed = clrUsed), and zeroed bottom-up rows.
inline BITMAPINFOHEADER* NewDib(int width, int height, int bits, int clrUsed = 0, unsigned compression = 0,
                                int tableEntries = -1) {
    const int entries = tableEntries >= 0                  ? tableEntries
                        : bits <= 8                        ? (clrUsed ? clrUsed : (1 << bits))
                        : (bits == 16 && compression == 3) ? 3
                                                           : 0;
    const std::size_t size =
        40 + 4 * static_cast<std::size_t>(entries) + static_cast<std::size_t>(Stride(width, bits)) * height;
    auto* h = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(size));
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bits);
    h->biCompression = compression;
    h->biClrUsed = static_cast<DWORD>(clrUsed);
    return h;
}

inline unsigned char* Bytes(BITMAPINFOHEADER* h) { return reinterpret_cast<unsigned char*>(h); }

// Start of top-down row y, computed from the header alone.
inline unsigned char* Row(BITMAPINFOHEADER* h, int y, int tableBytes) {
    return Bytes(h) + h->biSize + tableBytes +
           static_cast<std::size_t>(Stride(h->biWidth, h->biBitCount)) * (h->biHeight - 1 - y);
}

// The stored value of pixel (x, y) of top-down row y: the index, the 16-bit word, or
// the pixel's 3 or 4 bytes as a little-endian number.
inline std::uint32_t StoredPixel(BITMAPINFOHEADER* h, int x, int y, int tableBytes) {
    const unsigned char* row = Row(h, y, tableBytes);
    switch (h->biBitCount) {
        case 1:
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4:
            return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
        case 8:
            return row[x];
        default: {
            std::uint32_t v = 0;
            for (int k = 0; k < h->biBitCount / 8; ++k)
                v |= std::uint32_t{row[x * (h->biBitCount / 8) + k]} << (8 * k);
            return v;
        }
    }
}

// A 24- or 32-bit image whose rows are given top-down as raw bytes (no padding).
inline CKivObjImage ImageFromRows(int width, int bits,
                                  std::initializer_list<std::vector<unsigned char>> rows) {
    BITMAPINFOHEADER* h = NewDib(width, static_cast<int>(rows.size()), bits);
    int y = 0;
    for (const auto& r : rows) std::memcpy(Row(h, y++, 0), r.data(), r.size());
    return CKivObjImage(h, 0);
}

// Deterministic pseudo-random bytes for fixtures.
inline void FillPattern(unsigned char* p, std::size_t n, std::uint32_t seed) {
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = static_cast<unsigned char>(seed >> 24);
    }
}

// Directory of the shared sample photographs, or "" when absent.
inline std::string SampleImagesDir() {
#ifdef KIV_SAMPLE_IMAGES
    return KIV_SAMPLE_IMAGES;
#else
    return "";
#endif
}

// Sets the library's thread count for the life of the object and restores it after.
class ThreadCount {
public:
    explicit ThreadCount(int n) : m_saved(GetThreadCount()) { SetThreadCount(n); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;
    ~ThreadCount() { SetThreadCount(m_saved); }

private:
    int m_saved;
};

// The (mangled) name of the dynamic type of `object`, for failure messages.
template <class T>
const char* DynamicTypeName(const T& object) {
    return typeid(object).name();
}

}  // namespace kivtest
