// CKivObjImage: copying rectangular blocks between images, tiling and cropping.
#include <algorithm>
#include <cstring>

#include "KivImageTransform/ObjImage.h"
#include "common/WorkPool.h"
#include "image/BlockOps.h"
#include "image/DibLayout.h"

namespace KivImageTransform {

namespace blocks {

namespace {

// The header CreateLike writes: Create's fields, plus the bit-field layout of a 16-bit
// bit-field image.
BITMAPINFOHEADER HeaderLike(const BITMAPINFOHEADER& like, int width, int height) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = like.biBitCount;
    // Only a 16-bit image keeps compression 3. For other depths the field is 0, so a 32-bit
    // bit-field source gives a plain 32-bit header with no masks.
    h.biCompression = like.biBitCount == 16 && like.biCompression == 3 ? 3 : 0;
    return h;
}

// Writes `header` at the start of `block` (of the header's block size), zeroes the rest
// (with `keepPixels`, only the colour table and the row padding) and copies the masks
// of a bit-field image.
void InitBlock(BITMAPINFOHEADER* block, const BITMAPINFOHEADER& header, const BITMAPINFOHEADER& like,
               std::size_t bytes, bool keepPixels = false) {
    *block = header;
    unsigned char* start = dib::Bytes(block);
    const auto pixels = static_cast<std::size_t>(dib::PixelOffset(&header));
    std::memset(start + 40, 0, (keepPixels ? pixels : bytes) - 40);
    if (header.biCompression == 3) std::memcpy(start + 40, dib::Bytes(&like) + 40, 12);
    if (!keepPixels) return;
    const auto stride = static_cast<std::size_t>(dib::Stride(header.biWidth, header.biBitCount));
    const std::size_t used = (static_cast<std::size_t>(header.biWidth) * header.biBitCount + 7) / 8;
    if (used == stride) return;
    for (std::size_t at = pixels; at + stride <= bytes; at += stride)
        std::memset(start + at + used, 0, stride - used);
}

}  // namespace

// Create receives only a depth, so a 16-bit image with its own masks is built by hand here. `out`
// must not be `like`: it is destroyed while `h` is still needed.
bool CreateLike(CKivObjImage& out, const CKivObjImage& like, int width, int height) {
    const BITMAPINFOHEADER* h = like.GetImageBits();
    if (!h || h->biBitCount != 16 || h->biCompression != 3) {
        return out.Create(width, height, h ? h->biBitCount : 0, 0);
    }
    out.Destroy();
    if (width <= 0 || height <= 0) return false;
    const BITMAPINFOHEADER header = HeaderLike(*h, width, height);
    const std::size_t bytes = dib::BlockSize(&header);
    if (bytes == 0) return false;
    auto* block = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(bytes));
    if (!block) return false;
    InitBlock(block, header, *h, bytes);
    // The block is handed over only once it is fully initialised. Attached = 0 is also what
    // CreateLikeReusing requires before it takes over a block.
    out.m_pImageBits = block;
    out.m_bAttached = 0;
    return true;
}

bool CreateLikeReusing(CKivObjImage& out, CKivObjImage& spare, const CKivObjImage& like, int width,
                       int height, bool keepPixels) {
    const BITMAPINFOHEADER* h = like.GetImageBits();
    BITMAPINFOHEADER* block = spare.GetImageBits();
    if (h && block && spare.m_bAttached == 0 && width > 0 && height > 0 &&
        dib::IsSupportedDepth(h->biBitCount)) {
        const BITMAPINFOHEADER header = HeaderLike(*h, width, height);
        const std::size_t bytes = dib::BlockSize(&header);
        if (bytes != 0 && block->biSize == 40 && dib::BlockSize(block) == bytes) {
            InitBlock(block, header, *h, bytes, keepPixels);
            out.Transfer(spare);
            return true;
        }
    }
    spare.Destroy();
    return CreateLike(out, like, width, height);
}

namespace {

// Bytes of a copy of the block `h`: its own header length, colour table and rows.
std::size_t CopyBytes(const BITMAPINFOHEADER* h) {
    const std::size_t layout = dib::BlockSize(h);
    return layout == 0 || h->biSize < 40 ? 0 : layout - 40 + h->biSize;
}

}  // namespace

bool CopyInBands(CKivObjImage& copy, const CKivObjImage& image) {
    const BITMAPINFOHEADER* src = image.GetImageBits();
    if (!image.IsValidImage() || (src->biCompression != 0 && src->biCompression != 3)) {
        copy.Destroy();
        return false;
    }
    const std::size_t bytes = CopyBytes(src);
    BITMAPINFOHEADER* block = copy.GetImageBits();
    const bool reuse =
        bytes != 0 && block && block != src && copy.m_bAttached == 0 && CopyBytes(block) == bytes;
    if (!reuse) {
        block = bytes == 0 ? nullptr : static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(bytes));
        if (!block) {
            copy.Destroy();
            return false;
        }
    }
    // Chunks of 256 KiB: the copy (and the first touch of a fresh block) is shared out.
    constexpr std::size_t kChunk = std::size_t{1} << 18;
    const auto chunks = static_cast<int>((bytes + kChunk - 1) / kChunk);
    auto* to = reinterpret_cast<unsigned char*>(block);
    const auto* from = reinterpret_cast<const unsigned char*>(src);
    KivCommon::RunBands(chunks, KivCommon::ThreadsFor(static_cast<long long>(bytes / 4)),
                        [&](int first, int last, int) {
                            const std::size_t begin = static_cast<std::size_t>(first) * kChunk;
                            const std::size_t end = std::min(bytes, static_cast<std::size_t>(last) * kChunk);
                            std::memcpy(to + begin, from + begin, end - begin);
                        });
    if (!reuse) {
        copy.Destroy();  // after the copy: the old block may be the source itself
        copy.m_pImageBits = block;
        copy.m_bAttached = 0;
    }
    return true;
}

}  // namespace blocks

namespace {

// Gives 0 for 1-bit and 4-bit images, which is why the callers turn away depths below 8 first.
int BytesPerPixel(const CKivObjImage& image) { return image.ColorBits() / 8; }

// copy(j) for rows 0 ... rows - 1 of a block of `pixels` pixels, each row copied on its
// own: large blocks are shared out over the pool.
void CopyRowsInBands(int rows, long long pixels, KivCommon::FunctionRef<void(int)> copy) {
    KivCommon::RunBands(rows, KivCommon::ThreadsFor(pixels), [&](int first, int last, int) {
        for (int j = first; j < last; ++j) copy(j);
    });
}

}  // namespace

bool CKivObjImage::GetSubBlock(CKivObjImage* dst, RECT rc) const {
    if (!IsValidImage() || !dst || dst == this || ColorBits() < 8) return false;
    BoundRect(rc);
    if (IsRectEmpty(&rc)) return false;
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    CKivObjImage sub;
    if (!blocks::CreateLike(sub, *this, width, height)) return false;
    const int bpp = BytesPerPixel(*this);
    CopyRowsInBands(height, static_cast<long long>(width) * height, [&](int j) {
        std::memcpy(sub.GetBits(j), GetBits(rc.top + j) + std::int64_t{rc.left} * bpp,
                    static_cast<std::size_t>(width) * bpp);
    });
    if (ColorBits() <= 8) sub.CopyPalette(*this);
    dst->Transfer(sub);
    return true;
}

bool CKivObjImage::CoverBlock(const CKivObjImage& src, int x, int y) {
    return CoverBlock(src, x, y, src.Width(), src.Height());
}

bool CKivObjImage::CoverBlock(const CKivObjImage& src, int x, int y, int cx, int cy) {
    if (!IsValidImage() || !src.IsValidImage() || ColorBits() != src.ColorBits() || ColorBits() < 8) {
        return false;
    }
    blocks::Overlap o;
    if (!blocks::PlaceBlock(Width(), Height(), std::min(cx, src.Width()), std::min(cy, src.Height()), x, y,
                            o)) {
        return false;
    }
    CKivObjImage holder;
    const CKivObjImage& from = blocks::Unaliased(src, *this, holder);
    if (!from.IsValidImage()) return false;
    const int bpp = BytesPerPixel(*this);
    CopyRowsInBands(o.height, static_cast<long long>(o.width) * o.height, [&](int j) {
        std::memcpy(GetBits(o.dstY + j) + std::int64_t{o.dstX} * bpp,
                    from.GetBits(o.srcY + j) + std::int64_t{o.srcX} * bpp,
                    static_cast<std::size_t>(o.width) * bpp);
    });
    return true;
}

bool CKivObjImage::CoverBlockAlphaChannel(const CKivObjImage& src, int x, int y) {
    if (!IsValidImage() || !src.IsValidImage() || ColorBits() != 32 || src.ColorBits() != 32) {
        return false;
    }
    blocks::Overlap o;
    if (!blocks::PlaceBlock(Width(), Height(), src.Width(), src.Height(), x, y, o)) return false;
    CKivObjImage holder;
    const CKivObjImage& from = blocks::Unaliased(src, *this, holder);
    if (!from.IsValidImage()) return false;
    for (int j = 0; j < o.height; ++j) {
        // Alpha is the fourth byte of a pixel, so the pointers start at offset 3 and step by 4.
        // Blue, green and red of the target stay as they are.
        unsigned char* d = GetBits(o.dstX, o.dstY + j) + 3;
        const unsigned char* s = from.GetBits(o.srcX, o.srcY + j) + 3;
        for (int i = 0; i < o.width; ++i) d[4 * i] = s[4 * i];
    }
    return true;
}

void CKivObjImage::TileBlock(const CKivObjImage& src, int x, int y) {
    const std::int64_t tw = src.Width(), th = src.Height();
    if (!IsValidImage() || tw <= 0 || th <= 0) return;
    // Tiles that end left of or above the image place nothing: start with the first
    // one that reaches column 0 and row 0.
    std::int64_t x0 = x, y0 = y;
    // With x = -25 and a tile width of 10 this adds 20 and starts at -5, the tile that covers
    // column 0. A positive x is kept, so columns left of it are not painted.
    if (x0 + tw <= 0) x0 += ((-x0) / tw) * tw;
    if (y0 + th <= 0) y0 += ((-y0) / th) * th;
    // The counters are 64-bit so that adding a tile size near the int limit cannot overflow.
    // Values passed on are below the image size and fit an int again.
    for (std::int64_t cy = y0; cy < Height(); cy += th) {
        for (std::int64_t cx = x0; cx < Width(); cx += tw) {
            CoverBlock(src, static_cast<int>(cx), static_cast<int>(cy));
        }
    }
}

bool CKivObjImage::Crop(long left, long top, long right, long bottom, CKivObjImage* dst) {
    if (!IsValidImage()) return false;
    const long width = Width(), height = Height();
    left = std::clamp(left, 0L, width);
    right = std::clamp(right, 0L, width);
    top = std::clamp(top, 0L, height);
    bottom = std::clamp(bottom, 0L, height);
    // A range wholly outside collapses in the clamping: with width 100, 120 and 150 both become
    // 100, and the crop is refused.
    if (left == right || top == bottom) return false;
    if (left > right) std::swap(left, right);
    // Vertical coordinates count from the bottom edge.
    const long lo = height - std::max(top, bottom);
    // With height 100, top 80 and bottom 30 give rows 20 up to, but not including, 70. Using min
    // and max makes the order of the two irrelevant.
    const long hi = height - std::min(top, bottom);
    const int newW = static_cast<int>(right - left), newH = static_cast<int>(hi - lo);
    CKivObjImage cut;
    if (!blocks::CreateLike(cut, *this, newW, newH)) return false;
    // The colour table has to be set before the pixels: BlindSetPixelIndex ends in SetPixelIndex,
    // which ignores writes to an image without palette entries.
    if (GetPaletteEntryCount() != 0) cut.SetPalette(GetPalette(), GetPaletteEntryCount());
    const int bits = ColorBits();
    for (int j = 0; j < newH; ++j) {
        const int sy = static_cast<int>(lo) + j;
        // Below 8 bits several pixels share a byte and `left` may fall inside one, so pixels are
        // moved singly instead of by memcpy.
        if (bits < 8) {
            for (int i = 0; i < newW; ++i) {
                cut.BlindSetPixelIndex(i, j, BlindGetPixelIndex(left + i, sy));
            }
        } else {
            const int bpp = bits / 8;
            std::memcpy(cut.GetBits(j), GetBits(sy) + std::int64_t{left} * bpp,
                        static_cast<std::size_t>(newW) * bpp);
        }
    }
    (dst ? *dst : *this).Transfer(cut);
    return true;
}

bool CKivObjImage::Crop(const RECT& rc, CKivObjImage* dst) {
    return Crop(rc.left, rc.top, rc.right, rc.bottom, dst);
}

// `pixel` must point to a whole pixel in the image's own format, for example one index byte at 8
// bits or three bytes at 24. The image is const, but its pixels are written through GetBits.
void CKivObjImage::__FillImageRect(const CKivObjImage& image, const RECT& rc, const void* pixel) {
    if (!image.IsValidImage() || image.ColorBits() < 8 || !pixel) return;
    RECT area = rc;
    image.BoundRect(area);
    if (IsRectEmpty(&area)) return;
    const int bpp = BytesPerPixel(image);
    for (int y = area.top; y < area.bottom; ++y) {
        unsigned char* p = image.GetBits(y) + std::int64_t{area.left} * bpp;
        for (int x = area.left; x < area.right; ++x, p += bpp) std::memcpy(p, pixel, bpp);
    }
}

}  // namespace KivImageTransform
