// Frames and 32-bit pictures cut to a region.
#include "common/NoThrow.h"
#include "frames/FrameLayout.h"

namespace KivImageTransform {

using namespace frames;

namespace {

// The region's rows and its bounding box, which must lie inside a width x height
// picture and hold at least one pixel.
bool OpenInside(HRGN region, int width, int height, RegionRows& rows, std::vector<unsigned char>& inside) {
    if (!rows.Open(region)) return false;
    // The box corners are put in order before the checks, and callers repeat this with NormalBox.
    // The flag buffer gets one byte per box column, so later Row calls must span exactly b.left to
    // b.right.
    RECT b = rows.Box();
    if (b.left > b.right) std::swap(b.left, b.right);
    if (b.top > b.bottom) std::swap(b.top, b.bottom);
    if (b.left < 0 || b.top < 0 || b.right > width || b.bottom > height || b.left >= b.right ||
        b.top >= b.bottom)
        return false;
    return KivCommon::TryResize(inside, static_cast<std::size_t>(b.right - b.left));
}

RECT NormalBox(const RegionRows& rows) {
    RECT b = rows.Box();
    return RECT{std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
                std::max(b.top, b.bottom)};
}

}  // namespace

int CropFrame(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, HRGN region, BITMAPINFOHEADER** outImage,
              BITMAPINFOHEADER** outMask) {
    // The two out pointers are written only at the very end, so a failing call leaves them as they
    // were.
    if (!outImage || !outMask) return 0;
    Picture p;
    MaskRows m;
    if (!OpenPicture(image, p) || !OpenMask(mask, p.width, p.height, m)) return 0;
    RegionRows rows;
    std::vector<unsigned char> inside;
    if (!OpenInside(region, p.width, p.height, rows, inside)) return 0;
    const RECT b = NormalBox(rows);
    const int w = b.right - b.left, h = b.bottom - b.top;
    BlockGuard result(NewLike(p, w, h));
    // The new mask starts all opaque, so the loop below only ever sets bits for transparent pixels
    // and never clears one.
    BlockGuard resultMask(NewMask(w, h));
    if (!result.get() || !resultMask.get()) return 0;
    const Rows dst = RowsOf(result.get()), dstMask = RowsOf(resultMask.get());
    // Decides whether a mask is handed out at all: when no pixel ends up transparent, the caller
    // gets null and the guard frees the block.
    bool anyTransparent = false;
    for (int y = 0; y < h; ++y) {
        // Source rows are visited from the top down because RegionRows only moves forward through
        // its rectangles.
        const int sy = b.top + y;
        CopyPixels(p.Row(sy), b.left, dst.Row(y), 0, w, p.bitCount);
        rows.Row(sy, b.left, b.right, inside.data());
        unsigned char* maskRow = dstMask.Row(y);
        // Runs come in source columns and are shifted by b.left for the result: with b.left 10, a
        // run from 12 to 15 covers result bits 2 to 4. Transparent runs stay transparent without
        // asking the region.
        ForEachMaskRun(m.RowOrNull(sy), b.left, b.right, [&](int start, int end, bool transparent) {
            if (transparent) {
                FillBits(maskRow, start - b.left, end - b.left, true);
                anyTransparent = true;
                return;
            }
            // In an opaque run, a pixel turns transparent only where the region does not hold its
            // column.
            for (int x = start - b.left; x < end - b.left; ++x) {
                if (inside[x]) continue;
                SetBit(maskRow, x);
                anyTransparent = true;
            }
        });
    }
    *outImage = result.release();
    *outMask = anyTransparent ? resultMask.release() : nullptr;
    return 1;
}

BITMAPINFOHEADER* Crop32BitsDIB(BITMAPINFOHEADER* image, HRGN region) {
    if (!image || image->biSize < 40 || image->biBitCount != 32 || image->biWidth <= 0 ||
        image->biHeight <= 0 || (image->biCompression != 0 && image->biCompression != 3) ||
        dib::BlockSize(image) == 0)
        return nullptr;
    const int width = image->biWidth, height = image->biHeight;
    // The rows are set up by hand because OpenPicture refuses 32-bit pictures with compression 3,
    // which are accepted here.
    Rows src;
    src.bits = dib::Bytes(image) + KivCommon::PixelOffsetAfterHeaderAndMasks(image);
    src.stride = 4 * std::int64_t{width};
    src.height = height;
    RegionRows rows;
    std::vector<unsigned char> inside;
    if (!OpenInside(region, width, height, rows, inside)) return nullptr;
    const RECT b = NormalBox(rows);
    const int w = b.right - b.left, h = b.bottom - b.top;
    BITMAPINFOHEADER* result = CBitmapCreator::CreateDibImage(w, h, 32, 0);
    if (!result) return nullptr;
    const Rows dst = RowsOf(result);
    for (int y = 0; y < h; ++y) {
        const int sy = b.top + y;
        unsigned char* d = dst.Row(y);
        std::memcpy(d, src.Row(sy) + 4 * std::size_t(b.left), 4 * static_cast<std::size_t>(w));
        rows.Row(sy, b.left, b.right, inside.data());
        // Pixels outside the region keep their colour and lose only the fourth byte; those inside
        // keep all four bytes.
        for (int x = 0; x < w; ++x)
            if (!inside[x]) d[4 * x + 3] = 0;
    }
    return result;
}

}  // namespace KivImageTransform
