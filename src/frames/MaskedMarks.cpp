// Masks edited by region and rectangle, and frames turned into mark pictures.
#include "KivImageTransform/MaskedBitmapTransform.h"
#include "KivImageTransform/PaletteFuns.h"
#include "common/NoThrow.h"
#include "frames/FrameLayout.h"

namespace KivImageTransform {

using namespace frames;

namespace {

// A copy of a bitmap to mark, with the area it shares with a 1-bit mark bitmap.
struct MarkedCopy {
    Picture picture;  // the source
    Picture marks;
    BlockGuard copy;
    Rows rows;  // of the copy
    int width = 0, height = 0;

    bool Open(BITMAPINFOHEADER* image, BITMAPINFOHEADER* markBits, DepthSet depths = kAnyDepth) {
        if (!OpenPicture(image, picture, depths) || !OpenPicture(markBits, marks, Depths({1}))) return false;
        copy.reset(CBitmapCreator::Clone(image));
        if (!copy.get()) return false;
        rows.bits = dib::Bytes(copy.get()) + dib::PixelOffset(copy.get());
        rows.stride = picture.stride;
        rows.height = picture.height;
        width = std::min(picture.width, marks.width);
        height = std::min(picture.height, marks.height);
        return true;
    }
    bool Mark(int x, int y) const { return GetBit(marks.Row(y), x); }
};

}  // namespace

BITMAPINFOHEADER* CMaskedBitmapTransform::FillMask(BITMAPINFOHEADER* mask, HRGN region) {
    Picture p;
    RegionRows rgn;
    if (!OpenPicture(mask, p, Depths({1})) || !rgn.Open(region)) return nullptr;
    std::vector<unsigned char> inside;
    if (!KivCommon::TryResize(inside, static_cast<std::size_t>(p.width))) return nullptr;
    BlockGuard copy(CBitmapCreator::Clone(mask));
    if (!copy.get()) return nullptr;
    const RECT box = rgn.Box();
    const int top = std::max<int>(box.top, 0), bottom = std::min<int>(box.bottom, p.height);
    const Rows rows{dib::Bytes(copy.get()) + dib::PixelOffset(copy.get()), p.stride, p.height};
    bool changed = false;
    for (int y = top; y < bottom; ++y) {
        rgn.Row(y, 0, p.width, inside.data());
        unsigned char* row = rows.Row(y);
        for (int x = 0; x < p.width; ++x) {
            if (!inside[x] || GetBit(row, x)) continue;
            SetBit(row, x);
            changed = true;
        }
    }
    return changed ? copy.release() : mask;
}

void CMaskedBitmapTransform::FillMaskDIBBits(BITMAPINFOHEADER* mask, const RECT& rect, bool set) {
    Picture p;
    if (!OpenPicture(mask, p, Depths({1}))) return;
    const int left = std::clamp<int>(rect.left, 0, p.width), right = std::clamp<int>(rect.right, 0, p.width);
    const int top = std::clamp<int>(rect.top, 0, p.height),
              bottom = std::clamp<int>(rect.bottom, 0, p.height);
    for (int y = top; y < bottom; ++y) FillBits(p.Row(y), left, right, set);
}

void CMaskedBitmapTransform::Swap1BitsDIB(BITMAPINFOHEADER* bitmap) {
    Picture p;
    if (!OpenPicture(bitmap, p, Depths({1})) || p.entries < 2) return;
    auto* table = reinterpret_cast<RGBQUAD*>(dib::Bytes(bitmap) + bitmap->biSize);
    std::swap(table[0], table[1]);
}

BITMAPINFOHEADER* frames::MarkedFill(BITMAPINFOHEADER* image, BITMAPINFOHEADER* marks,
                                     const std::function<std::uint32_t(const Picture&)>& value) {
    MarkedCopy m;
    if (!m.Open(image, marks)) return nullptr;
    const int bits = m.picture.bitCount;
    const std::uint32_t v = value(m.picture);
    for (int y = 0; y < m.height; ++y) {
        unsigned char* row = m.rows.Row(y);
        if (bits != 32) {
            FillPixels(row, 0, m.width, bits, v);
            continue;
        }
        for (int x = 0; x < m.width; ++x) std::memcpy(row + 4 * x, &v, 3);  // the fourth byte stays
    }
    return m.copy.release();
}

BITMAPINFOHEADER* CMaskedBitmapTransform::MarkedBmpDIB(BITMAPINFOHEADER* image, BITMAPINFOHEADER* marks) {
    return MarkedFill(image, marks, [](const Picture& p) { return PixelValue(p.Row(0), 0, p.bitCount); });
}

BITMAPINFOHEADER* CMaskedBitmapTransform::MarkedMaskDIB(BITMAPINFOHEADER* mask, BITMAPINFOHEADER* marks) {
    MarkedCopy m;
    if (!m.Open(mask, marks, Depths({1}))) return nullptr;
    for (int y = 0; y < m.height; ++y) CopyBits(m.marks.Row(y), 0, m.rows.Row(y), 0, m.width);
    return m.copy.release();
}

BITMAPINFOHEADER* CMaskedBitmapTransform::MarkHighBitsDIB(BITMAPINFOHEADER* image, BITMAPINFOHEADER* marks) {
    MarkedCopy m;
    if (!m.Open(image, marks)) return nullptr;
    const int bits = m.picture.bitCount;
    if (bits <= 8) return m.copy.release();
    unsigned char red = 0, green = 0, blue = 0;
    GetPixelRGB(m.picture.Row(0), 0, bits, m.picture.table, &red, &green, &blue);
    auto encode = [bits](unsigned char r, unsigned char g, unsigned char b) -> std::uint32_t {
        if (bits == 16) return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        return b | (g << 8) | (std::uint32_t{r} << 16) | (bits == 32 ? 0xFF000000u : 0);
    };
    const std::uint32_t on = encode(red, green, blue);
    const std::uint32_t off = encode(static_cast<unsigned char>(~red), static_cast<unsigned char>(~green),
                                     static_cast<unsigned char>(~blue));
    for (int y = 0; y < m.height; ++y) {
        unsigned char* row = m.rows.Row(y);
        for (int x = 0; x < m.width; ++x) PutPixelValue(row, x, bits, m.Mark(x, y) ? on : off);
    }
    return m.copy.release();
}

BITMAPINFOHEADER* CMaskedBitmapTransform::MarkLowBitsDIB(BITMAPINFOHEADER* image, BITMAPINFOHEADER* marks) {
    MarkedCopy m;
    if (!m.Open(image, marks)) return nullptr;
    const int bits = m.picture.bitCount;
    if (bits > 8) return m.copy.release();
    const std::uint32_t on = PixelValue(m.picture.Row(0), 0, bits);
    const RGBQUAD& c = m.picture.table[on];
    const std::uint32_t off = static_cast<std::uint32_t>(CPaletteFuns::GetMaxDifferenceColor(
        m.picture.table, m.picture.entries, c.rgbRed, c.rgbGreen, c.rgbBlue));
    for (int y = 0; y < m.height; ++y) {
        unsigned char* row = m.rows.Row(y);
        for (int x = 0; x < m.width; ++x) PutPixelValue(row, x, bits, m.Mark(x, y) ? on : off);
    }
    return m.copy.release();
}

}  // namespace KivImageTransform
