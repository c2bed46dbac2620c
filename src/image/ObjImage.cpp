// CKivObjImage: ownership, geometry and colour table.
#include <algorithm>
#include <cstring>

#include "KivImageTransform/ObjImage.h"
#include "image/DibLayout.h"

namespace KivImageTransform {

CKivObjImage::CKivObjImage() { __InitClassMember(); }

// Create starts by releasing whatever the fields name, so they are cleared first. Refused
// arguments or a failed allocation leave an empty image and no other sign.
CKivObjImage::CKivObjImage(int width, int height, int bitCount) {
    __InitClassMember();
    Create(width, height, bitCount, 0);
}

// Takes the pointer as it is, without copying or checking. With `attached` 0 the object becomes
// the owner, so the block must come from AllocateBitmapBlock.
CKivObjImage::CKivObjImage(BITMAPINFOHEADER* dib, int attached) : m_pImageBits(dib), m_bAttached(attached) {}

// Copying follows the source's ownership: a borrower yields another borrower of the same block,
// which must outlive both, while an owner yields a separate deep copy.
CKivObjImage::CKivObjImage(const CKivObjImage& src) {
    __InitClassMember();
    if (&src == this || !src.m_pImageBits) return;
    if (src.m_bAttached == 1) {
        m_pImageBits = src.m_pImageBits;
        m_bAttached = 1;
    } else {
        Create(src.m_pImageBits);
    }
}

// Same ownership rule as the copy constructor. Assigning from an empty image changes nothing; it
// does not clear this one.
CKivObjImage& CKivObjImage::operator=(const CKivObjImage& src) {
    if (&src == this || !src.m_pImageBits) return *this;
    if (src.m_bAttached == 1) {
        // A borrower of our own block leaves us as we are: releasing first would
        // leave both objects on a freed block.
        if (src.m_pImageBits == m_pImageBits) return *this;
        __ReleaseOwned();
        m_pImageBits = src.m_pImageBits;
        m_bAttached = 1;
    } else {
        Create(src.m_pImageBits);
    }
    return *this;
}

CKivObjImage::~CKivObjImage() { __ReleaseOwned(); }

void CKivObjImage::__InitClassMember() {
    m_pImageBits = nullptr;
    m_bAttached = 0;
}

// Frees the block only when it is owned (m_bAttached 0), then clears both fields, so a second call
// does nothing.
void CKivObjImage::__ReleaseOwned() {
    if (m_pImageBits && m_bAttached == 0) ReleaseBitmapBlock(m_pImageBits);
    __InitClassMember();
}

// The old block goes before the arguments are checked, so each failure leaves the image empty.
bool CKivObjImage::Create(int width, int height, int bitCount, int clrUsed) {
    __ReleaseOwned();
    if (width <= 0 || height <= 0 || !dib::IsSupportedDepth(bitCount) || clrUsed < 0) {
        return false;
    }
    // An 8-bit image with clrUsed 0 gets 256 entries, 1024 bytes; depths above 8 get no table
    // here.
    const std::int64_t entries = bitCount <= 8 ? (clrUsed != 0 ? clrUsed : (1 << bitCount)) : 0;
    BITMAPINFOHEADER* h = dib::NewBlock(width, height, bitCount, 4 * entries, static_cast<DWORD>(clrUsed));
    if (!h) return false;
    m_pImageBits = h;
    m_bAttached = 0;
    return true;
}

// A refused source leaves this image untouched, whereas a failed allocation empties it. Only
// bottom-up sources (positive height) are accepted.
bool CKivObjImage::Create(const BITMAPINFOHEADER* src) {
    if (!src || src->biHeight <= 0 || src->biWidth <= 0 ||
        (src->biCompression != 0 && src->biCompression != 3) || !dib::IsSupportedDepth(src->biBitCount) ||
        src->biSize < 40) {
        return false;
    }
    // The copy keeps the source's own layout: its pixel rows start biSize bytes plus
    // the colour table into the block, so that many header bytes are copied too.
    const std::size_t layout = dib::BlockSize(src);
    if (layout == 0) return false;
    // BlockSize counts a 40-byte header, which is swapped for the real one. A 10 x 10 24-bit
    // source without a table and with biSize 124 has a layout of 40 + 32 * 10 = 360, so 444 bytes
    // are copied.
    const std::size_t bytes = layout - 40 + src->biSize;
    void* block = AllocateBitmapBlock(bytes);
    if (!block) {
        __ReleaseOwned();
        return false;
    }
    std::memcpy(block, src, bytes);
    __ReleaseOwned();  // src may be our own block: release only after copying
    m_pImageBits = static_cast<BITMAPINFOHEADER*>(block);
    m_bAttached = 0;
    return true;
}

// Attaching the block already held does not free it but turns it into a borrowed one, so this
// object will no longer release it.
void CKivObjImage::Attach(BITMAPINFOHEADER* dib) {
    if (dib != m_pImageBits) __ReleaseOwned();
    m_pImageBits = dib;
    m_bAttached = 1;
}

// Gives up the block without freeing it. The ownership flag is lost too, so if the block was owned
// the caller must now release it.
BITMAPINFOHEADER* CKivObjImage::Detch() {
    BITMAPINFOHEADER* block = m_pImageBits;
    __InitClassMember();
    return block;
}

void CKivObjImage::Destroy() { __ReleaseOwned(); }

bool CKivObjImage::Transfer(CKivObjImage& src) {
    if (&src == this) return true;
    // Taking back a block we hold ourselves keeps it, owned if either side owned it.
    const bool same = m_pImageBits && src.m_pImageBits == m_pImageBits;
    // If this image owns the block and `src` merely borrows it, the result stays owned; taking the
    // borrowed flag would leave nobody to free it.
    const int attached = same && m_bAttached == 0 ? 0 : src.m_bAttached;
    if (!same) __ReleaseOwned();
    m_pImageBits = src.m_pImageBits;
    m_bAttached = attached;
    src.__InitClassMember();
    return true;
}

int CKivObjImage::Width() const { return m_pImageBits ? m_pImageBits->biWidth : 0; }
int CKivObjImage::Height() const { return m_pImageBits ? m_pImageBits->biHeight : 0; }
unsigned short CKivObjImage::ColorBits() const { return m_pImageBits ? m_pImageBits->biBitCount : 0; }

int CKivObjImage::GetPitch() const {
    if (!m_pImageBits) return 0;
    return static_cast<int>(dib::Stride(m_pImageBits->biWidth, m_pImageBits->biBitCount));
}

unsigned char* CKivObjImage::GetMemStart() const {
    if (!m_pImageBits) return nullptr;
    return dib::Bytes(m_pImageBits) + dib::PixelOffset(m_pImageBits);
}

// Rows are stored bottom-up: with height 3, y = 0 lies two strides after the start and y = 2 lies
// at the start. Needs a held block, and y is not checked.
unsigned char* CKivObjImage::GetBits(int y) const {
    const std::int64_t stride = dib::Stride(m_pImageBits->biWidth, m_pImageBits->biBitCount);
    return GetMemStart() + (std::int64_t{m_pImageBits->biHeight} - 1 - y) * stride;
}

unsigned char* CKivObjImage::GetBits(int x, int y) const {
    const int bits = m_pImageBits->biBitCount;
    std::int64_t offset;
    if (bits == 32)
        offset = 4 * std::int64_t{x};
    else if (bits == 8)
        offset = x;
    else
        offset = std::int64_t{x} * bits / 8;
    return GetBits(y) + offset;
}

// Returns the green mask, which tells the 16-bit formats apart: 0x03E0 is 5-5-5, the meaning of an
// uncompressed image. With bit fields the green mask is the second of three, at byte 44.
unsigned long CKivObjImage::GetBitField() const {
    if (!m_pImageBits || m_pImageBits->biBitCount != 16) return 0;
    if (m_pImageBits->biCompression == 0) return 0x03E0;
    DWORD mask;
    std::memcpy(&mask, dib::Bytes(m_pImageBits) + 44, 4);
    return mask;
}

bool CKivObjImage::IsInside(int x, int y) const {
    return m_pImageBits && x >= 0 && y >= 0 && x < Width() && y < Height();
}

// Without any overlap, or without an image, IntersectRect sets `rc` to all zeros.
void CKivObjImage::BoundRect(RECT& rc) const {
    const RECT bounds{0, 0, Width(), Height()};
    const RECT in = rc;
    IntersectRect(&rc, &in, &bounds);
}

int CKivObjImage::GetPaletteEntryCount() const { return dib::PaletteEntries(m_pImageBits); }
int CKivObjImage::GetPaletteEntryCount(const BITMAPINFOHEADER* h) { return dib::PaletteEntries(h); }
int CKivObjImage::CalcuPaletteSize() const { return static_cast<int>(dib::ColorTableBytes(m_pImageBits)); }
int CKivObjImage::CalcuPaletteSize(const BITMAPINFOHEADER* h) {
    return static_cast<int>(dib::ColorTableBytes(h));
}
unsigned long CKivObjImage::GetPaletteSize() {
    return 4ul * static_cast<unsigned long>(GetPaletteEntryCount());
}

RGBQUAD* CKivObjImage::GetPalette() const {
    if (GetPaletteEntryCount() == 0) return nullptr;
    return reinterpret_cast<RGBQUAD*>(dib::Bytes(m_pImageBits) + 40);
}

bool CKivObjImage::GetColorTable(int first, int count, RGBQUAD* out) const {
    if (!m_pImageBits || m_pImageBits->biBitCount > 8 || first < 0 || !out) return false;
    const int entries = GetPaletteEntryCount();
    const RGBQUAD* table = GetPalette();
    // The range is cut at the table's end and the result is still true. With 16 entries, first 14
    // and count 4, only out[0] and out[1] are written.
    for (int i = 0; i < count && first + i < entries; ++i) out[i] = table[first + i];
    return true;
}

bool CKivObjImage::SetColorTable(int first, int count, const RGBQUAD* in) {
    if (!m_pImageBits || m_pImageBits->biBitCount > 8 || first < 0 || !in) return false;
    const int entries = GetPaletteEntryCount();
    RGBQUAD* table = GetPalette();
    for (int i = 0; i < count && first + i < entries; ++i) table[first + i] = in[i];
    return true;
}

void CKivObjImage::SetPalette(RGBQUAD* pal, unsigned long n) {
    RGBQUAD* table = GetPalette();
    if (!table || !pal) return;
    const unsigned long count = std::min<unsigned long>(n, GetPaletteEntryCount());
    std::memcpy(table, pal, count * sizeof(RGBQUAD));
}

void CKivObjImage::SetPaletteColor(unsigned char index, unsigned char red, unsigned char green,
                                   unsigned char blue, unsigned char alpha) {
    if (!m_pImageBits || index >= GetPaletteEntryCount()) return;
    GetPalette()[index] = RGBQUAD{blue, green, red, alpha};
}

RGBQUAD CKivObjImage::GetPaletteColor(unsigned char index) {
    if (index >= GetPaletteEntryCount()) return RGBQUAD{0, 0, 0, 0};
    return GetPalette()[index];
}

void CKivObjImage::CopyPalette(const CKivObjImage& src) {
    if (!m_pImageBits || !src.m_pImageBits || ColorBits() > 8 || src.ColorBits() != ColorBits()) {
        return;
    }
    // SetColorTable also stops at this image's own table end; entries beyond the source's count
    // keep their colours.
    const int n = std::min(src.GetPaletteEntryCount(), 256);
    if (n > 0) SetColorTable(0, n, src.GetPalette());
}

// Spreads the ramp over the entries present, leaving rgbReserved alone. The step is a whole
// number, so the last entry may fall short of white: 16 entries step by 17 and reach 255, but 100
// entries step by 2 and end at 198.
void CKivObjImage::SetGrayPalette() {
    const int n = GetPaletteEntryCount();
    if (n == 0) return;
    RGBQUAD* table = GetPalette();
    // A one-entry table has no step; it gets black.
    const int step = n > 1 ? 255 / (n - 1) : 0;
    for (int i = 0; i < n; ++i) {
        const auto v = static_cast<BYTE>((i * step) % 256);
        table[i].rgbBlue = table[i].rgbGreen = table[i].rgbRed = v;
    }
}

// Takes the step from the depth, not the entry count, and zeroes the reserved byte. A 4-bit image
// with 10 entries steps by 17 and ends at 153, where SetGrayPalette would step by 28 and end at
// 252.
void CKivObjImage::__SetGrayPalette() {
    if (!m_pImageBits || ColorBits() > 8) return;
    const int m = 1 << ColorBits();
    const int step = 255 / (m - 1);
    const int n = std::min(m, GetPaletteEntryCount());
    RGBQUAD* table = GetPalette();
    for (int i = 0; i < n; ++i) {
        const auto v = static_cast<BYTE>(i * step);
        table[i] = RGBQUAD{v, v, v, 0};
    }
}

// True only when each entry i is exactly (i, i, i), so that an index equals its brightness. A
// 256-entry ramp from SetGrayPalette passes; a 16-entry one fails at entry 1, which holds 17.
bool CKivObjImage::IsGrayScale() {
    const int n = GetPaletteEntryCount();
    if (n == 0) return false;
    const RGBQUAD* table = GetPalette();
    for (int i = 0; i < n; ++i) {
        if (table[i].rgbBlue != i || table[i].rgbGreen != i || table[i].rgbRed != i) return false;
    }
    return true;
}

unsigned char CKivObjImage::GetNearestIndex(RGBQUAD c) {
    const int entries = GetPaletteEntryCount();
    if (entries == 0) return 0;
    // A non-zero biClrImportant narrows the search to the leading entries.
    int k = m_pImageBits->biClrImportant != 0 ? static_cast<int>(m_pImageBits->biClrImportant) : entries;
    k = std::min(k, entries);  // never search past the table
    const RGBQUAD* table = GetPalette();
    // Above the largest possible squared distance, 3 * 255 * 255 = 195075, so the first entry
    // examined always replaces it.
    long best = 200000;
    int bestIndex = 0;
    for (int i = 0; i < k; ++i) {
        const long db = long{table[i].rgbBlue} - c.rgbBlue;
        const long dg = long{table[i].rgbGreen} - c.rgbGreen;
        const long dr = long{table[i].rgbRed} - c.rgbRed;
        const long d = db * db + dg * dg + dr * dr;
        if (d == 0) return static_cast<unsigned char>(i);
        // The strict comparison keeps the lowest index on a tie.
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return static_cast<unsigned char>(bestIndex);
}

}  // namespace KivImageTransform
