/*
 * Turns BMP files into images and images into BMP files, and offers both as one format entry. When
 * reading, CheckHeader and CheckPlacement fill a shared BmpLayout, and DecodeBmp allocates and
 * copies only after both have passed. When writing, WriteBmp settles the sizes first, then sends
 * headers, masks or colour table, and pixels to the sink in file order. Rows move as whole padded
 * blocks both ways, so file and image must agree on the stride.
 */
#include "BmpFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Formats.h"
#include "ImageFile.h"
#include "PixelRows.h"
#include "common/DibLayout.h"

namespace kivimg {

using namespace KivImageTransform;

namespace {

constexpr std::int64_t kFileHeader = 14;
constexpr std::int64_t kMaskOffset = kFileHeader + 40;  // masks follow the first 40 header bytes

// A view that owns nothing and checks no bounds: compare the offset with n before reading. Numbers
// are little-endian, so the bytes 36 00 00 00 give 54.
struct Bytes {
    const unsigned char* p;
    std::size_t n;
    std::uint32_t U16(std::size_t at) const { return p[at] | (p[at + 1] << 8); }
    std::uint32_t U32(std::size_t at) const {
        // The top byte is widened before its shift, since 0x80 or more moved up 24 bits would not
        // fit a signed int.
        return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (std::uint32_t{p[at + 3]} << 24);
    }
    std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
};

// What the headers say, checked field by field before any pixel is touched.
struct BmpLayout {
    std::int64_t width = 0, height = 0;  // height > 0; topDown keeps the sign
    bool topDown = false;
    int bits = 0;
    bool masks565 = false;
    bool alphaMask = false;  // the header declares an alpha channel
    int entries = 0;
    std::int64_t tableAt = 0, pixelsAt = 0, stride = 0;
    std::uint32_t important = 0;
    std::int32_t xPels = 0, yPels = 0;
};

std::string Num(std::int64_t v) { return std::to_string(v); }

// Accepts 5-6-5 or 5-5-5 at 16 bits, and 8-8-8 with or without a top-byte alpha at 32. The match
// is exact because DecodeBmp copies pixels without rearranging their bits.
bool CheckMasks(const Bytes& f, std::uint32_t headerSize, BmpLayout& l, std::string& error) {
    // After a 40-byte header the masks start at byte 54, outside what the header length check
    // covers, so 66 bytes are needed.
    if (static_cast<std::int64_t>(f.n) < kMaskOffset + 12) {
        error = "truncated BMP bit fields";
        return false;
    }
    const std::uint32_t r = f.U32(kMaskOffset), g = f.U32(kMaskOffset + 4), b = f.U32(kMaskOffset + 8);
    if (l.bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F) {
        l.masks565 = true;
        return true;
    }
    if (l.bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F) return true;
    if (l.bits == 32 && r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF) {
        // Headers under 56 bytes have no fourth mask; byte 66 then lies past the header and masks,
        // so it is not read.
        const std::uint32_t a = headerSize >= 56 ? f.U32(kMaskOffset + 12) : 0;
        if (a == 0 || a == 0xFF000000u) {
            l.alphaMask = a != 0;
            return true;
        }
    }
    char text[96];
    std::snprintf(text, sizeof text, "unsupported BMP bit fields %08X/%08X/%08X for %d bits", r, g, b,
                  l.bits);
    error = text;
    return false;
}

// Reads each field behind the length check that makes it readable. On failure the layout is only
// part filled and must not be used.
bool CheckHeader(const Bytes& f, BmpLayout& l, std::string& error) {
    if (f.n < 18) return Fail(error, "truncated BMP header");
    if (f.p[0] != 'B' || f.p[1] != 'M') return Fail(error, "not a BMP file");
    const std::uint32_t headerSize = f.U32(14);
    if (headerSize == 12 || headerSize == 64) {
        return Fail(error, "unsupported BMP header (OS/2, " + Num(headerSize) + " bytes)");
    }
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) {
        return Fail(error, "bad BMP header size " + Num(headerSize));
    }
    // The smallest size accepted is 40, so from here on the fields below byte 54 need no further
    // length check.
    if (static_cast<std::uint64_t>(f.n) < kFileHeader + std::uint64_t{headerSize}) {
        return Fail(error, "truncated BMP header");
    }
    // Held in 64 bits so that the lowest 32-bit height, -2147483648, can be negated below without
    // overflow.
    const std::int64_t width = f.I32(18), height = f.I32(22);
    l.width = width;
    l.topDown = height < 0;
    l.height = height < 0 ? -height : height;
    l.bits = static_cast<int>(f.U16(28));
    l.xPels = f.I32(38);
    l.yPels = f.I32(42);
    if (width <= 0 || height == 0) {
        return Fail(error, "bad BMP size " + Num(width) + " x " + Num(height));
    }
    if (width > kMaxSide || l.height > kMaxSide) {
        return Fail(error, "image too large (" + Num(width) + " x " + Num(l.height) + "; at most " +
                               Num(kMaxSide) + " pixels a side)");
    }
    if (f.U16(26) != 1) return Fail(error, "bad BMP plane count " + Num(f.U16(26)));
    if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32) {
        return Fail(error, "unsupported BMP bit count " + Num(l.bits));
    }
    const std::uint32_t compression = f.U32(30);
    if (compression == 1 || compression == 2) {
        return Fail(error, "unsupported BMP compression (run-length)");
    }
    if (compression != 0 && compression != 3) {
        return Fail(error, "unsupported BMP compression " + Num(compression));
    }
    l.tableAt = kFileHeader + headerSize;
    if (compression == 3) {
        if (l.bits != 16 && l.bits != 32) {
            return Fail(error, "bad BMP bit fields for " + Num(l.bits) + "-bit pixels");
        }
        if (!CheckMasks(f, headerSize, l, error)) return false;
        // With a 40-byte header the masks stand between header and table and move the table start
        // from 54 to 66; longer headers hold them inside their own size.
        if (headerSize == 40) l.tableAt += 12;
    }
    const std::uint32_t used = f.U32(46);
    // A count of 0 stands for a full table: at 4 bits, 0 gives 16 entries, 5 gives 5, and 17 is
    // refused.
    if (l.bits <= 8) {
        const std::uint32_t full = 1u << l.bits;
        if (used > full) {
            return Fail(error,
                        "bad BMP colour table size " + Num(used) + " for " + Num(l.bits) + "-bit pixels");
        }
        l.entries = static_cast<int>(used ? used : full);
    }
    l.important = f.U32(50);
    return true;
}

// Makes sure that table and pixels lie inside the file without overlapping; the copies in
// DecodeBmp rely on this and check nothing themselves. CheckHeader must have run first.
bool CheckPlacement(const Bytes& f, BmpLayout& l, std::string& error) {
    const std::int64_t size = static_cast<std::int64_t>(f.n);
    const std::int64_t tableEnd = l.tableAt + 4 * std::int64_t{l.entries};
    if (tableEnd > size) return Fail(error, "truncated BMP colour table");
    l.pixelsAt = f.U32(10);
    // A gap after the table is allowed. The upper bound also keeps size - pixelsAt from going
    // negative below.
    if (l.pixelsAt < tableEnd || l.pixelsAt > size) {
        return Fail(error, "bad BMP pixel data offset " + Num(l.pixelsAt));
    }
    if (PlannedBlockBytes(l.width, l.height, l.bits, l.entries, l.masks565) == 0) {
        return Fail(error, "image too large (" + Num(l.width) + " x " + Num(l.height) + ")");
    }
    // Rows are padded to 4 bytes: 5 pixels at 24 bits take 15 bytes, stored as 16. The last row
    // must have its padding too.
    l.stride = KivCommon::Stride(l.width, l.bits);
    if (l.stride * l.height > size - l.pixelsAt) return Fail(error, "truncated BMP pixel data");
    return true;
}

// Stops at the first non-zero alpha byte, so a single one keeps the file's alpha as it stands. The
// 4-byte step fits 32-bit images alone.
bool AlphaAllZero(const CKivObjImage& image) {
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* row = image.GetBits(y);
        for (int x = 0; x < image.Width(); ++x) {
            if (row[4 * x + 3] != 0) return false;
        }
    }
    return true;
}

// A 32-bit file whose header declares no alpha and whose alpha bytes are all zero
// was written without alpha: read it as opaque.
void OpaqueWhenAlphaUnused(CKivObjImage& image) {
    if (!AlphaAllZero(image)) return;
    for (int y = 0; y < image.Height(); ++y) {
        unsigned char* row = image.GetBits(y);
        for (int x = 0; x < image.Width(); ++x) row[4 * x + 3] = 255;
    }
}

}  // namespace

// Builds the picture in a local image and hands it over last, so a failure on the way leaves out
// unchanged.
bool DecodeBmp(const unsigned char* data, std::size_t size, CKivObjImage& out, std::string& error) {
    const Bytes f{data, size};
    BmpLayout l;
    if (!CheckHeader(f, l, error) || !CheckPlacement(f, l, error)) return false;
    CKivObjImage image;
    if (!NewImage(image, static_cast<int>(l.width), static_cast<int>(l.height), l.bits, l.entries,
                  l.masks565)) {
        return Fail(error, "out of memory");
    }
    BITMAPINFOHEADER* h = image.GetImageBits();
    h->biXPelsPerMeter = l.xPels;
    h->biYPelsPerMeter = l.yPels;
    // A count above the table size becomes 0 instead of failing the file.
    h->biClrImportant = l.important <= static_cast<std::uint32_t>(l.entries) ? l.important : 0;
    if (l.entries) std::memcpy(image.GetPalette(), data + l.tableAt, 4 * static_cast<std::size_t>(l.entries));
    const auto stride = static_cast<std::size_t>(l.stride);
    // With 3 rows and a stride of 8, row 2 of a bottom-up file goes to byte 16 of the block, the
    // top of the picture; in a top-down file it goes to GetBits(2), the bottom.
    for (std::int64_t r = 0; r < l.height; ++r) {
        // File row r is the bottom row first, or the top row first in a top-down file.
        unsigned char* dst = l.topDown ? image.GetBits(static_cast<int>(r))
                                       : image.GetMemStart() + stride * static_cast<std::size_t>(r);
        std::memcpy(dst, data + l.pixelsAt + stride * static_cast<std::size_t>(r), stride);
    }
    // Has to follow the copy, as it judges the pixels. A declared alpha mask skips it, so a wholly
    // transparent picture from WriteBmp stays transparent.
    if (l.bits == 32 && !l.alphaMask) OpaqueWhenAlphaUnused(image);
    if (!CoverUsedIndices(image)) return Fail(error, "out of memory");
    out.Transfer(image);
    return true;
}

namespace {

// Pixels per metre for the header: the job's resolution, else the picture's own.
void PelsPerMetre(const CKivObjImage& image, WriteJob& job, std::uint32_t& x, std::uint32_t& y) {
    const BITMAPINFOHEADER* h = image.GetImageBits();
    x = static_cast<std::uint32_t>(h->biXPelsPerMeter);
    y = static_cast<std::uint32_t>(h->biYPelsPerMeter);
    const Resolution& r = job.details.resolution;
    // Staying under 2e9 keeps the rounded values inside a signed 32-bit field; 2834.6 is written
    // as 2835.
    if (r.Absolute() && r.x < 2e9 && r.y < 2e9) {
        x = static_cast<std::uint32_t>(std::lround(r.x));
        y = static_cast<std::uint32_t>(std::lround(r.y));
    } else if (r.Known()) {
        job.Drop("resolution", r.Absolute() ? "too fine for BMP" : "BMP holds none without a unit");
    }
}

}  // namespace

// The checks come before the first byte, so a refused picture sends nothing. True does not mean
// that the bytes arrived: a failed write shows in the sink's Ok() or Flush().
bool WriteBmp(const CKivObjImage& image, WriteJob& job, ByteSink& out, std::string& error) {
    if (!image.IsValidImage()) return Fail(error, "no image to write");
    const int bits = image.ColorBits();
    const bool masks565 = bits == 16 && image.GetBitField() == 0x07E0;
    const std::uint64_t entries = static_cast<std::uint64_t>(image.GetPaletteEntryCount());
    // Bytes between header and pixels. An 8-bit picture with 256 colours has 1024, so its pixels
    // start at 14 + 40 + 1024 = 1078; a 5-6-5 one starts at 66.
    const std::uint64_t table = masks565 ? 12 : 4 * entries;
    const std::uint64_t pixels = static_cast<std::uint64_t>(image.GetPitch()) * image.Height();
    // A 32-bit picture carries its alpha in the 124-byte header with an alpha mask,
    // which viewers honour (and a wholly transparent one then reads back as such).
    const bool alphaMask = bits == 32;
    const std::uint32_t headerSize = alphaMask ? 124 : 40;
    const std::uint64_t offset = kFileHeader + headerSize + table;
    // The file holds its size and pixel offset in 32 bits; the sums are 64-bit so that this test
    // sees them before they are cut.
    if (offset + pixels > 0xFFFFFFFFu) return Fail(error, "image too large for a BMP file");
    out.PutByte('B');
    out.PutByte('M');
    out.Put32(static_cast<std::uint32_t>(offset + pixels));
    out.Put32(0);
    out.Put32(static_cast<std::uint32_t>(offset));
    const BITMAPINFOHEADER* h = image.GetImageBits();
    out.Put32(headerSize);
    out.Put32(static_cast<std::uint32_t>(h->biWidth));
    out.Put32(static_cast<std::uint32_t>(h->biHeight));
    out.Put16(1);
    out.Put16(static_cast<std::uint32_t>(bits));
    out.Put32(masks565 || alphaMask ? 3 : 0);
    out.Put32(static_cast<std::uint32_t>(pixels));
    std::uint32_t xPels = 0, yPels = 0;
    PelsPerMetre(image, job, xPels, yPels);
    out.Put32(xPels);
    out.Put32(yPels);
    // A full table is written as 0, which CheckHeader reads back as full; a shorter one gives its
    // count.
    out.Put32(bits <= 8 && entries != (1u << bits) ? static_cast<std::uint32_t>(entries) : 0);
    out.Put32(h->biClrImportant <= entries ? h->biClrImportant : 0);
    if (masks565) {
        out.Put32(0xF800);
        out.Put32(0x07E0);
        out.Put32(0x001F);
    } else if (alphaMask) {
        // The fields must add up to the declared size: 40 bytes so far, 16 of masks, 4 of colour
        // space, 48 of end points and gammas, 4 of intent and 12 more make 124.
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) out.Put32(mask);
        out.Put32(0x73524742u);                     // colour space: sRGB
        for (int i = 0; i < 12; ++i) out.Put32(0);  // end points and gammas (unused for sRGB)
        out.Put32(4);                               // rendering intent: pictures
        for (int i = 0; i < 3; ++i) out.Put32(0);   // no profile; reserved
    } else if (entries) {
        out.Put(image.GetPalette(), table);
    }
    // The image block holds the rows bottom row first, padded, as the file does: it goes
    // to the file as it stands.
    out.Put(image.GetMemStart(), pixels);
    return true;
}

bool EncodeBmp(const CKivObjImage& image, std::vector<unsigned char>& out, std::string& error) {
    return EncodeThroughSink(WriteBmp, image, out, error);
}

namespace {

bool IsBmpSignature(const unsigned char* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// The header's pixels per metre, when it gives them.
void ReadBmpDetails(const unsigned char* data, std::size_t size, FileDetails& out) {
    if (size < 54) return;
    const auto number = [data](std::size_t at) {
        return static_cast<std::int32_t>(std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
                                         std::uint32_t{data[at + 2]} << 16 |
                                         std::uint32_t{data[at + 3]} << 24);
    };
    // A 12-byte header has no such fields, hence the size test. Unless both directions are
    // positive, the details stay as they were.
    if (number(14) < 40 || number(38) <= 0 || number(42) <= 0) return;
    out.resolution =
        Resolution{Resolution::Unit::Metre, static_cast<double>(number(38)), static_cast<double>(number(42))};
}

}  // namespace

KIVIMG_FORMAT(bmp) {
    FormatEntry entry{"BMP", {".bmp"}, IsBmpSignature, DecodeBmp, EncodeBmp};
    // EncodeBmp runs WriteBmp as well, so a change there reaches both ways of writing.
    entry.write = WriteBmp;
    entry.readDetails = ReadBmpDetails;
    entry.holdsResolution = true;
    return entry;
}

}  // namespace kivimg
