/*
 * Checks how picture files are read and written, from single header fields up to whole runs of the
 * tool. Tables of small cases are turned into file bytes, either by the encoders or by builders
 * that place the fields themselves, and the decoders' results are compared by stored bytes or,
 * where the depth changes, by displayed colours. Damaged variants of the same files must give a
 * usable image or a one-line refusal. The later tests cover modes, links, pipes and failed writes.
 * Tests that change the umask or the allocation budget put it back before they check anything.
 */
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>

#include "BmpFile.h"
#include "Formats.h"
#include "ImageFile.h"
#include "KivimgSupport.h"
#include "PixelRows.h"
#include "PngFile.h"
#include "image/AllocationBudget.h"  // after KivimgSupport.h: its helpers name gtest's testing

namespace {

using namespace kivtest;
using kivimg::DecodeRowBgra;

// Row `y` as blue, green, red and alpha bytes, whatever the image's depth. Comparing these shows
// whether two images look the same even when one has a palette and the other has not.
std::vector<unsigned char> Bgra(const CKivObjImage& image, int y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(image.Width()) * 4);
    DecodeRowBgra(image, y, row.data());
    return row;
}

// The row's bytes without the padding that fills it up to four bytes. A row of 13 pixels at 4 bits
// is 52 bits, and (52 + 7) / 8 gives 7 bytes; spare bits in the last byte are compared as well.
std::vector<unsigned char> RowBytes(const CKivObjImage& image, int y) {
    const unsigned char* p = image.GetBits(y);
    return {p, p + (image.Width() * image.ColorBits() + 7) / 8};
}

// Same size, depth, colour table (blue, green, red) and pixel bytes.
void ExpectSameImage(const CKivObjImage& a, const CKivObjImage& b) {
    // The size and depth checks are ASSERTs because the loops below index both images with the
    // measures of `a`. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(b.IsValidImage());
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    ASSERT_EQ(a.ColorBits(), b.ColorBits());
    // Tells 5-5-5 from 5-6-5 at 16 bits, which the depth alone does not show.
    EXPECT_EQ(a.GetBitField(), b.GetBitField());
    ASSERT_EQ(a.GetPaletteEntryCount(), b.GetPaletteEntryCount());
    for (int i = 0; i < a.GetPaletteEntryCount(); ++i) {
        const RGBQUAD p = a.GetPalette()[i], q = b.GetPalette()[i];
        // The three colours are packed into one number, so blue 1, green 2, red 3 compares as
        // 0x030201. The fourth byte of an entry is left out, since it carries no colour.
        EXPECT_EQ(p.rgbBlue | p.rgbGreen << 8 | p.rgbRed << 16, q.rgbBlue | q.rgbGreen << 8 | q.rgbRed << 16)
            << "entry " << i;
    }
    for (int y = 0; y < a.Height(); ++y) EXPECT_EQ(RowBytes(a, y), RowBytes(b, y)) << "row " << y;
}

// A picture to be made by CaseImage and sent through the encoders. `entries` is the length of the
// colour table, 0 for the depths above 8 bits that have none.
struct ImageCase {
    const char* name;
    int bits;
    int entries;
    bool masks565;
    // Replaces the pattern's colours with a grey ramp, which EncodePng is expected to write as a
    // grey picture instead of a palette one.
    bool grey;
    int pngBits;  // depth after a PNG round trip
};

// The short tables check that the number of entries survives and is not rounded up to 16 or 256.
// PNG has no packed 16-bit pixels, so those two rows come back with 24 bits.
const ImageCase kImageCases[] = {
    {"1-bit", 1, 2, false, false, 1},
    {"4-bit", 4, 16, false, false, 4},
    {"4-bit short table", 4, 5, false, false, 4},
    {"8-bit", 8, 256, false, false, 8},
    {"8-bit short table", 8, 16, false, false, 8},
    {"8-bit grey", 8, 256, false, true, 8},
    {"16-bit 5-5-5", 16, 0, false, false, 24},
    {"16-bit 5-6-5", 16, 0, true, false, 24},
    {"24-bit", 24, 0, false, false, 24},
    {"32-bit", 32, 0, false, false, 32},
};

// A width of 13 makes rows end inside a byte at 1 and 4 bits, and leaves padding at the other
// depths too, except 32: at 24 bits a row is 39 bytes, stored as 40.
CKivObjImage CaseImage(const ImageCase& c) {
    CKivObjImage image = PatternImage(13, 5, c.bits, c.entries, c.masks565);
    if (c.grey) {
        // Entry i is the grey of value i. The ramp needs the full 256 entries, so `grey` belongs
        // with an 8-bit case that has them.
        for (int i = 0; i < 256; ++i) image.GetPalette()[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    return image;
}

// BMP can store each of these depths as it is, so the whole image must come back, table and layout
// of the 16-bit pixels included.
TEST(ImageFiles, BmpRoundTripKeepsEveryDepth) {
    for (const ImageCase& c : kImageCases) {
        SCOPED_TRACE(c.name);
        const CKivObjImage image = CaseImage(c);
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(kivimg::EncodeBmp(image, bytes, error)) << error;
        CKivObjImage back;
        ASSERT_TRUE(kivimg::DecodeBmp(bytes.data(), bytes.size(), back, error)) << error;
        ExpectSameImage(image, back);
    }
}

// Checks the kind of PNG chosen as well as the pixels, since a file of a wasteful colour type
// would still read back with the right colours.
TEST(ImageFiles, PngRoundTripPicksTheMatchingColourType) {
    for (const ImageCase& c : kImageCases) {
        SCOPED_TRACE(c.name);
        const CKivObjImage image = CaseImage(c);
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(kivimg::EncodePng(image, bytes, error)) << error;
        // The colour type stands at offset 25: 8 bytes of signature, 8 of chunk length and type, 4
        // each of width and height and 1 of bit depth come before it.
        const int type = bytes[25];
        // PNG's numbers for the colour types: 6 is RGB with alpha, 2 is RGB, 0 is grey and 3 is
        // palette. The 16-bit cases fall under "more than 8 bits" and so expect 2.
        const int expectedType = c.bits == 32 ? 6 : c.bits > 8 ? 2 : c.grey ? 0 : 3;
        EXPECT_EQ(type, expectedType);
        CKivObjImage back;
        ASSERT_TRUE(kivimg::DecodePng(bytes.data(), bytes.size(), back, error)) << error;
        ASSERT_EQ(back.ColorBits(), c.pngBits);
        if (c.pngBits == c.bits) {
            ExpectSameImage(image, back);
        } else {
            // The 16-bit pixels came back as 24-bit ones, so their stored bytes differ and the
            // displayed colours are compared. Since whole rows are compared, a different width
            // would show here as well.
            for (int y = 0; y < image.Height(); ++y) EXPECT_EQ(Bgra(image, y), Bgra(back, y));
        }
    }
}

TEST(ImageFiles, SaveAndLoadGoThroughTheExtensionAndTheSignature) {
    ScratchDir dir;
    const CKivObjImage image = PatternImage(9, 4, 24);
    // The mixed case of the extensions is deliberate: the writer has to be found for ".BMP" and
    // ".Gif" too.
    for (const char* name : {"a.png", "b.BMP", "c.Gif"}) {
        std::string error;
        ASSERT_TRUE(kivimg::SaveImageFile(dir / name, image, error)) << error;
        CKivObjImage back;
        ASSERT_TRUE(kivimg::LoadImageFile(dir / name, back, error)) << error;
        // The picture has 9 x 4 = 36 pixels and so at most 36 colours. They fit in a GIF palette
        // of 256, which is why exact equality can be asked for.
        if (name[0] == 'c') {  // GIF: the same colours through a palette
            EXPECT_EQ(back.ColorBits(), 8);
            for (int y = 0; y < image.Height(); ++y) EXPECT_EQ(Bgra(image, y), Bgra(back, y));
        } else {
            ExpectSameImage(image, back);
        }
    }
    std::string error;
    // An extension that no writer takes. The count after it must still be the three files saved
    // above, so the refusal may leave neither an output nor a temporary file.
    EXPECT_FALSE(kivimg::SaveImageFile(dir / "d.pcx", image, error));
    EXPECT_EQ(dir.Files().size(), 3u);  // no temporary file is left behind
}

// Every registered format that writes is chosen by its extension in any case, and
// the file it writes is read back by its own signature test and by no other.
TEST(ImageFiles, EachFormatReadsBackWhatItWrites) {
    const CKivObjImage image = PatternImage(5, 3, 32);
    // With an empty registry the loop below would run no check and the test would pass.
    ASSERT_FALSE(kivimg::Formats().empty());
    // The entries are taken by reference because the checks below compare their addresses; a copy
    // would equal none of the pointers returned.
    for (const kivimg::FormatEntry& format : kivimg::Formats()) {
        SCOPED_TRACE(format.name);
        // A format that is only read has nothing to write and read back here.
        if (!format.encode) continue;
        for (const std::string& ext : format.extensions) {
            std::string upper = ext;
            // toupper is undefined for negative values, which a plain char may hold, hence the
            // step through unsigned char.
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(kivimg::FormatForWriting("x" + ext), &format);
            // The dot in the folder's name must not be taken for the start of the extension.
            EXPECT_EQ(kivimg::FormatForWriting("dir.d/x" + upper), &format);
        }
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(format.encode(image, bytes, error)) << error;
        // Each entry's signature test is tried on the same bytes. If two of them accepted one
        // file, the format found would depend on the order of the registry.
        for (const kivimg::FormatEntry& other : kivimg::Formats())
            EXPECT_EQ(other.matches(bytes.data(), bytes.size()), &other == &format) << other.name;
        EXPECT_EQ(kivimg::FormatOfBytes(bytes.data(), bytes.size()), &format);
    }
}

// PNG files of every colour type, written here sample by sample with libpng.
struct PngCase {
    // Describes a file for MakePng. Sample gives its pixels and ExpectedBgra the colours a reader
    // should show, so the three have to agree on what the fields mean.
    const char* name;
    int type;
    int depth;
    bool interlace;
    int trns;  // 0 none; 1 first sample value / first palette entries; 2 palette all opaque
    int bits;  // expected image depth
};

// Depth 2 is read as 8 bits, 16-bit samples are cut to 8, and real transparency gives 32 bits,
// while a tRNS chunk that leaves the palette opaque does not. Other tests take rows 0 and 20 by
// index, so new rows belong at the end.
const PngCase kPngCases[] = {
    {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, 0, 1},
    {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false, 0, 8},
    {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false, 0, 4},
    {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, 0, 8},
    {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, 0, 8},
    {"grey 8 tRNS", PNG_COLOR_TYPE_GRAY, 8, false, 1, 32},
    {"grey 1 interlaced", PNG_COLOR_TYPE_GRAY, 1, true, 0, 1},
    {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 0, 32},
    {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 0, 32},
    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, 0, 1},
    {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false, 0, 8},
    {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, 0, 4},
    {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, 0, 8},
    {"palette 4 interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, 0, 4},
    {"palette 8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, false, 1, 32},
    {"palette 8 opaque tRNS", PNG_COLOR_TYPE_PALETTE, 8, false, 2, 8},
    {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false, 0, 24},
    {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false, 0, 24},
    {"rgb 8 tRNS", PNG_COLOR_TYPE_RGB, 8, false, 1, 32},
    {"rgb 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true, 0, 24},
    {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0, 32},
    {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, 0, 32},
};

// Eleven pixels fill no whole number of bytes at depths 1, 2 and 4 (11, 22 and 44 bits), so the
// packed rows have a partial last byte.
constexpr int kW = 11, kH = 7;

// Samples per pixel. Grey and palette pictures both fall through to 1, a palette index being a
// single sample.
int Channels(int type) {
    return type == PNG_COLOR_TYPE_GRAY_ALPHA  ? 2
           : type == PNG_COLOR_TYPE_RGB       ? 3
           : type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                              : 1;
}

// Fewer entries than the depth could address, except at depth 1: 3 of 4 at depth 2 and 6 of 16 or
// 256 above. This lets the reading test see whether the count is kept.
int PaletteSize(int depth) { return depth == 1 ? 2 : depth == 2 ? 3 : 6; }

// The fields are red, green and blue, the reverse of the order in an image's rows. For indices up
// to 5 they stay within a byte: entry 5 is 200, 105, 90.
png_color PaletteColour(int i) { return png_color{BYTE(i * 40), BYTE(255 - i * 30), BYTE(i * 17 + 5)}; }

// Sample c of pixel (x, y): a palette index, or a value of the depth (16-bit
// samples are multiples of 257, so they scale to 8 bits exactly).
unsigned Sample(const PngCase& p, int x, int y, int c) {
    // The remainder keeps the index inside the table: the last pixel (10, 6) gives 22 % 6 = 4 with
    // six entries.
    if (p.type == PNG_COLOR_TYPE_PALETTE) return static_cast<unsigned>((x + 2 * y) % PaletteSize(p.depth));
    // At pixel (3, 1), channel 0, this is 21 + 13 = 34. Depth 8 keeps 34, depth 4 takes 34 % 16 =
    // 2, and depth 16 stores 34 * 257 = 0x2222.
    const unsigned v = static_cast<unsigned>(x * 7 + y * 13 + c * 5);
    return p.depth == 16 ? (v % 256) * 257 : v % (1u << p.depth);
}

// Scales a sample to 8 bits without rounding, since 255 divides by 1, 3 and 15: a 4-bit 2 becomes
// 2 * 255 / 15 = 34 and a 1-bit 1 becomes 255.
unsigned char To8(const PngCase& p, unsigned s) {
    return static_cast<unsigned char>(p.depth == 16 ? s / 257 : s * 255 / ((1u << p.depth) - 1));
}

// Works out the colour of a pixel from the case alone, without any decoder, so that the reading
// test compares against an independent answer.
std::vector<unsigned char> ExpectedBgra(const PngCase& p, int x, int y) {
    if (p.type == PNG_COLOR_TYPE_PALETTE) {
        const unsigned i = Sample(p, x, y, 0);
        const png_color c = PaletteColour(static_cast<int>(i));
        // Indices 0 and 1 get alpha 0 and 128, the same two values that MakePng writes to the tRNS
        // chunk; later entries have none there and count as opaque.
        return {c.blue, c.green, c.red, BYTE(p.trns == 1 && i < 2 ? i * 128 : 255)};
    }
    const int n = Channels(p.type);
    std::vector<unsigned> s(4);
    for (int c = 0; c < n; ++c) s[static_cast<std::size_t>(c)] = Sample(p, x, y, c);
    // For grey and RGB a tRNS chunk names one colour as transparent. MakePng takes the colour of
    // pixel (0, 0), so a pixel is transparent when its colour samples all equal those.
    bool keyed = p.trns == 1;
    for (int c = 0; c < std::min(n, 3); ++c) keyed = keyed && s[c] == Sample(p, 0, 0, c);
    const unsigned char alpha = keyed ? 0 : n == 2 ? To8(p, s[1]) : n == 4 ? To8(p, s[3]) : 255;
    if (n <= 2) return {To8(p, s[0]), To8(p, s[0]), To8(p, s[0]), alpha};
    return {To8(p, s[2]), To8(p, s[1]), To8(p, s[0]), alpha};
}

// One row in PNG's layout: 16-bit samples high byte first, and samples below 8 bits packed from
// the top bit of each byte down.
std::vector<unsigned char> PackRow(const PngCase& p, int y) {
    std::vector<unsigned char> row;
    unsigned acc = 0;
    int filled = 0;
    for (int x = 0; x < kW; ++x) {
        for (int c = 0; c < Channels(p.type); ++c) {
            const unsigned s = Sample(p, x, y, c);
            if (p.depth == 16) {
                row.push_back(BYTE(s >> 8));
                row.push_back(BYTE(s));
            } else if (p.depth == 8) {
                row.push_back(BYTE(s));
            } else {
                // For the 1-bit grey case, row 0 alternates 0 and 1: the first eight samples give
                // 0x55, and the remaining 0, 1, 0 stay in `acc` as 2.
                acc = (acc << p.depth) | s;
                filled += p.depth;
                // Depths 1, 2 and 4 all divide 8, so `filled` meets 8 exactly and no sample is
                // split between two bytes.
                if (filled == 8) row.push_back(BYTE(acc)), acc = 0, filled = 0;
            }
        }
    }
    // The left-over bits move to the top of the last byte, where a reader looks first: three bits
    // of value 2 are shifted by 5 and give 0x40.
    if (filled) row.push_back(BYTE(acc << (8 - filled)));
    return row;
}

// The write callback handed to libpng. The pointer it fetches is the vector given to
// png_set_write_fn, which must stay alive until png_write_end has returned.
void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Builds the file with libpng directly and not with the tool's encoder, which makes only some of
// the colour types and depths in the table. The case must be a combination that libpng accepts.
std::vector<unsigned char> MakePng(const PngCase& p) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, kW, kH, p.depth, p.type, p.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[6];
    for (int i = 0; i < 6; ++i) palette[i] = PaletteColour(i);
    // The array holds six colours, but only as many as PaletteSize says go into the file, which is
    // the count the reader is then checked against.
    if (p.type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, PaletteSize(p.depth));
    // These must match the alpha that ExpectedBgra works out for indices 0 and 1.
    png_byte alphas[2] = {0, 128};
    png_byte opaque[2] = {255, 255};
    png_color_16 key{};
    // The samples of pixel (0, 0), so at least that pixel is transparent in a keyed picture. In
    // the 8-bit keyed cases it is the only one, as the sums grow with x and y without reaching
    // 256.
    key.gray = static_cast<png_uint_16>(Sample(p, 0, 0, 0));
    key.red = key.gray;
    key.green = static_cast<png_uint_16>(Sample(p, 0, 0, 1));
    key.blue = static_cast<png_uint_16>(Sample(p, 0, 0, 2));
    // For a palette picture the two alphas are what counts, for grey and RGB the key colour. Both
    // are passed and libpng stores the one that suits the colour type.
    if (p.trns) png_set_tRNS(png, info, p.trns == 1 ? alphas : opaque, 2, &key);
    png_write_info(png, info);
    std::vector<std::vector<unsigned char>> rows;
    std::vector<png_bytep> pointers;
    for (int y = 0; y < kH; ++y) rows.push_back(PackRow(p, y));
    for (auto& r : rows) pointers.push_back(r.data());
    // The picture is written in one call because an interlaced file needs several passes over the
    // same rows, which png_write_image makes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Checks the depth chosen, then every pixel against ExpectedBgra, so a wrong channel order, sample
// scale or interlace pass shows up at the pixel where it starts.
TEST(ImageFiles, PngReadsEveryColourTypeAndDepth) {
    for (const PngCase& p : kPngCases) {
        SCOPED_TRACE(p.name);
        const std::vector<unsigned char> file = MakePng(p);
        CKivObjImage image;
        std::string error;
        ASSERT_TRUE(kivimg::DecodePng(file.data(), file.size(), image, error)) << error;
        ASSERT_EQ(image.ColorBits(), p.bits);
        if (p.type == PNG_COLOR_TYPE_PALETTE && p.bits <= 8) {
            // The count is that of the file even when the depth grows: the 2-bit palette is read
            // as an 8-bit image that still has 3 entries.
            EXPECT_EQ(image.GetPaletteEntryCount(), PaletteSize(p.depth));
        }
        for (int y = 0; y < kH; ++y) {
            const auto row = Bgra(image, y);
            for (int x = 0; x < kW; ++x) {
                const std::vector<unsigned char> got(row.begin() + 4 * x, row.begin() + 4 * x + 4);
                ASSERT_EQ(got, ExpectedBgra(p, x, y)) << "pixel " << x << "," << y;
            }
        }
    }
}

// BMP files built field by field.
struct BmpLayout {
    // The defaults describe a plain 3 x 2 picture of 24 bits, so a case sets only what makes it
    // different. Nothing checks that the fields fit each other, which is what lets tests build odd
    // files.
    std::uint32_t headerSize = 40;
    // A negative height means that the rows are stored from the top down; a positive one starts
    // with the bottom row.
    std::int32_t width = 3, height = 2;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks;  // red, green, blue[, alpha]
    std::uint32_t clrUsed = 0, important = 0;
    std::vector<unsigned char> palette;
    std::vector<unsigned char> pixels;  // rows as stored, padded
};

// Writes the low `bytes` bytes of the value, lowest first, as BMP stores numbers: 300 in two bytes
// becomes 0x2C, 0x01. The vector is not enlarged, so the field must already lie inside it.
void Put(std::vector<unsigned char>& v, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) v[at + static_cast<std::size_t>(i)] = BYTE(value >> (8 * i));
}

std::vector<unsigned char> BuildBmp(const BmpLayout& s) {
    // After a 40-byte header the three masks are extra bytes that follow it. Longer headers hold
    // them inside, at the same offset 54, so only the position of what comes next differs.
    const bool masksAfter = s.headerSize == 40 && !s.masks.empty();
    // Where the pixels begin. The 16-bit 5-6-5 case gives 14 + 40 + 12 = 66, and the one with four
    // colours gives 14 + 40 + 16 = 70.
    const std::size_t offset = 14 + s.headerSize + (masksAfter ? 12 : 0) + s.palette.size();
    std::vector<unsigned char> f(offset);
    f[0] = 'B';
    f[1] = 'M';
    Put(f, 2, static_cast<std::uint32_t>(offset + s.pixels.size()), 4);
    Put(f, 10, static_cast<std::uint32_t>(offset), 4);
    Put(f, 14, s.headerSize, 4);
    Put(f, 18, static_cast<std::uint32_t>(s.width), 4);
    Put(f, 22, static_cast<std::uint32_t>(s.height), 4);
    Put(f, 26, 1, 2);
    Put(f, 28, s.bits, 2);
    Put(f, 30, s.compression, 4);
    Put(f, 46, s.clrUsed, 4);
    Put(f, 50, s.important, 4);
    // 54 is the 14-byte file header plus 40. A fourth mask needs a header of at least 56 bytes,
    // whose end, 14 + 56 = 70, is just where that mask stops.
    for (std::size_t i = 0; i < s.masks.size(); ++i) Put(f, 54 + 4 * i, s.masks[i], 4);
    // The table ends where the pixels begin, so its place is counted back from the offset and
    // needs no separate case for the masks.
    std::copy(s.palette.begin(), s.palette.end(), f.begin() + static_cast<long>(offset - s.palette.size()));
    f.insert(f.end(), s.pixels.begin(), s.pixels.end());
    return f;
}

// Bytes that depend on nothing but the length and the seed. Different seeds keep one block from
// being mistaken for another.
std::vector<unsigned char> Pattern(std::size_t n, std::uint32_t seed) {
    std::vector<unsigned char> v(n);
    FillPattern(v.data(), n, seed);
    return v;
}

// A layout with what the decoder should make of it: the depth, the value of GetBitField and the
// number of colours.
struct BmpReadCase {
    const char* name;
    BmpLayout layout;
    int bits;
    unsigned long bitField;
    int entries;
};

std::vector<BmpReadCase> BmpReadCases() {
    std::vector<BmpReadCase> cases;
    BmpLayout v4;
    v4.headerSize = 108;
    v4.height = -2;  // top-down
    // Three pixels of 3 bytes are 9, padded to 12 for each of the two rows.
    v4.pixels = Pattern(2 * 12, 1);
    cases.push_back({"V4 top-down 24-bit", v4, 24, 0, 0});
    BmpLayout v5;
    v5.headerSize = 124;
    v5.bits = 32;
    v5.compression = 3;
    v5.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    v5.pixels = Pattern(2 * 12, 2);
    cases.push_back({"V5 32-bit bit fields with alpha", v5, 32, 0, 0});
    BmpLayout f565;
    f565.bits = 16;
    f565.compression = 3;
    f565.masks = {0xF800, 0x07E0, 0x001F};
    // Three pixels of 2 bytes are 6, padded to 8. The expected bit field below is the green mask,
    // which is where 5-6-5 and 5-5-5 differ most plainly.
    f565.pixels = Pattern(2 * 8, 3);
    cases.push_back({"16-bit 5-6-5", f565, 16, 0x07E0, 0});
    BmpLayout f555 = f565;
    f555.headerSize = 56;
    // Four masks, the last one zero for "no alpha", as the 56-byte header has room for them. The
    // pixel bytes are those of the 5-6-5 case, read with another layout.
    f555.masks = {0x7C00, 0x03E0, 0x001F, 0};
    cases.push_back({"V3 16-bit 5-5-5", f555, 16, 0x03E0, 0});
    BmpLayout pal;
    pal.bits = 8;
    pal.clrUsed = 4;
    pal.important = 2;
    pal.palette = Pattern(16, 4);
    // Two rows of three indices and one padding byte. The indices stay below 4, since one past the
    // table would make the reader enlarge it and change the expected count.
    pal.pixels = {0, 1, 3, 0, 2, 3, 1, 0};
    cases.push_back({"8-bit four colours", pal, 8, 0, 4});
    return cases;
}

// Whatever the header in the file, the image in memory must have a 40-byte one and rows from the
// bottom up, since the fields checked first here are common to all the cases.
TEST(ImageFiles, BmpReadsHeaderVariantsAndRowOrders) {
    for (const BmpReadCase& c : BmpReadCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> file = BuildBmp(c.layout);
        CKivObjImage image;
        std::string error;
        ASSERT_TRUE(kivimg::DecodeBmp(file.data(), file.size(), image, error)) << error;
        const BITMAPINFOHEADER* h = image.GetImageBits();
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_GT(h->biHeight, 0);
        EXPECT_EQ(image.ColorBits(), c.bits);
        EXPECT_EQ(image.GetBitField(), c.bitField);
        EXPECT_EQ(image.GetPaletteEntryCount(), c.entries);
        EXPECT_EQ(h->biClrImportant, c.layout.important);
        const std::size_t stride = c.layout.pixels.size() / 2;
        for (int r = 0; r < 2; ++r) {
            // With a positive height, stored row 0 is the bottom one and so displayed row 1; with
            // a negative height the stored and the displayed order agree.
            const int y = c.layout.height < 0 ? r : 1 - r;  // stored row r as displayed
            const unsigned char* stored = c.layout.pixels.data() + stride * static_cast<std::size_t>(r);
            // The whole stride is compared, so the padding bytes must be carried over too.
            EXPECT_TRUE(std::equal(stored, stored + stride, image.GetBits(y))) << "stored row " << r;
        }
    }
}

TEST(ImageFiles, BmpRepairsWhatWouldMisleadTheLibrary) {
    BmpLayout s;
    s.bits = 32;
    s.pixels = std::vector<unsigned char>(24, 0x40);
    // Alpha is the fourth byte of each pixel. It has to be zero in the whole picture for the
    // reader to treat it as unused.
    for (std::size_t i = 3; i < 24; i += 4) s.pixels[i] = 0;  // alpha never written
    std::vector<unsigned char> file = BuildBmp(s);
    CKivObjImage image;
    std::string error;
    ASSERT_TRUE(kivimg::DecodeBmp(file.data(), file.size(), image, error)) << error;
    EXPECT_EQ(image.GetBits(0)[3], 255);  // read as opaque

    BmpLayout p;
    p.bits = 8;
    p.clrUsed = 3;
    p.important = 300;  // more than the table: would send the nearest-colour search past it
    p.palette = std::vector<unsigned char>(12, 0x80);
    // The first stored row is the bottom one, so these first indices are checked as displayed row
    // 1 below.
    p.pixels = {7, 0, 1, 0, 2, 0, 1, 0};  // index 7 lies past the three entries
    file = BuildBmp(p);
    ASSERT_TRUE(kivimg::DecodeBmp(file.data(), file.size(), image, error)) << error;
    // The table is enlarged to 256 entries, so that no 8-bit index can lie outside it, and the
    // added entries are black.
    EXPECT_EQ(image.GetPaletteEntryCount(), 256);
    // Zero means that all colours count as important, which holds for a table of any length.
    EXPECT_EQ(image.GetImageBits()->biClrImportant, 0u);
    EXPECT_EQ(Bgra(image, 1)[0], 0);     // index 7: black
    EXPECT_EQ(Bgra(image, 1)[4], 0x80);  // index 0: the file's colour
}

// Alpha 0 everywhere in a plain 32-bit file means "never written" and reads as
// opaque; a picture that really is wholly transparent is written so that it reads
// back transparent. Pictures with any visible pixel keep the 40-byte header.
// 32-bit pictures are written with the 124-byte header and an alpha mask, so
// viewers show their alpha and a wholly transparent one stays so; 24-bit pictures
// keep the 40-byte header.
TEST(ImageFiles, BmpCarriesAlphaInTheLongHeader) {
    // Alpha 0 is the hard case, as the same pixels in a file with the short header would be read
    // as opaque. Alpha 1 is barely visible and must not be rounded or repaired either.
    for (const unsigned char alpha : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(alpha));
        BITMAPINFOHEADER* h = NewDib(3, 2, 32);
        for (int y = 0; y < 2; ++y) {
            FillPattern(Row(h, y, 0), 12, 40u + y);
            // The pattern has filled the fourth byte of each pixel as well, so alpha is set after
            // it.
            for (int x = 0; x < 3; ++x) Row(h, y, 0)[4 * x + 3] = alpha;
        }
        CKivObjImage image(h, 0);
        std::vector<unsigned char> file;
        std::string error;
        ASSERT_TRUE(kivimg::EncodeBmp(image, file, error)) << error;
        EXPECT_EQ(file[14], 124);
        EXPECT_EQ(file[30], 3);  // bit fields
        // The four masks and the colour space field that follows them, from offset 54 to 73.
        const std::vector<unsigned char> masks(file.begin() + 54, file.begin() + 74);
        const std::vector<unsigned char> want{0, 0, 0xFF, 0, 0, 0xFF, 0,   0,   0xFF, 0,
                                              0, 0, 0,    0, 0, 0xFF, 'B', 'G', 'R',  's'};
        // Stored low byte first, so the red mask 0x00FF0000 reads 0, 0, 0xFF, 0. The colour space
        // is the tag 'sRGB', which comes out reversed for the same reason.
        EXPECT_EQ(masks, want);
        EXPECT_EQ(file[10], 14 + 124);  // the pixels follow the header
        CKivObjImage back;
        ASSERT_TRUE(kivimg::DecodeBmp(file.data(), file.size(), back, error)) << error;
        ExpectSameImage(image, back);
        for (int y = 0; y < 2; ++y) EXPECT_EQ(Bgra(back, y), Bgra(image, y));
    }
    std::vector<unsigned char> file;
    std::string error;
    ASSERT_TRUE(kivimg::EncodeBmp(PatternImage(3, 2, 24), file, error)) << error;
    EXPECT_EQ(file[14], 40);
}

// A valid file with one change, and the message it must give.
struct BrokenCase {
    // One way to spoil a file. `change` works on a fresh copy of ValidFile, chosen by `png`, and
    // `message` is a part of the line expected, not the whole.
    const char* name;
    bool png;
    std::function<void(std::vector<unsigned char>&)> change;
    const char* message;
};

// Writes a field of the PNG header, high byte first, and then makes the checksum right again;
// otherwise the CRC test would refuse the file before the new value was looked at. The checksum
// covers 17 bytes from offset 12, the chunk type and 13 bytes of data, and stands at 29.
void SetIhdr(std::vector<unsigned char>& f, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) f[at + static_cast<std::size_t>(bytes - 1 - i)] = BYTE(value >> (8 * i));
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, f.data() + 12, 17));
    for (int i = 0; i < 4; ++i) f[29 + static_cast<std::size_t>(i)] = BYTE(crc >> (24 - 8 * i));
}

const std::vector<BrokenCase>& BrokenCases() {
    using Bytes = std::vector<unsigned char>;
    // The BMP offsets used are 10 for the start of the pixels, 14 for the header size, 18 and 22
    // for width and height, 26 for planes, 28 for bits, 30 for compression and 46 for the colour
    // count. The table starts at 54, so a cut or an offset at 60 falls inside it. The case "PNG
    // bad CRC" changes a byte without SetIhdr, precisely to leave the checksum wrong.
    static const std::vector<BrokenCase> cases = {
        {"empty", false, [](Bytes& f) { f.clear(); }, "empty file"},
        {"not a picture", false, [](Bytes& f) { f = {'%', 'P', 'D', 'F', '-', '1'}; },
         "unsupported file format"},
        {"BMP magic only", false, [](Bytes& f) { f.resize(2); }, "truncated BMP header"},
        {"BMP cut in the header", false, [](Bytes& f) { f.resize(30); }, "truncated BMP header"},
        {"BMP cut in the pixels", false, [](Bytes& f) { f.resize(f.size() - 3); },
         "truncated BMP pixel data"},
        {"BMP cut in the colour table", false, [](Bytes& f) { f.resize(60); }, "truncated BMP colour table"},
        {"BMP zero width", false, [](Bytes& f) { Put(f, 18, 0, 4); }, "bad BMP size 0 x 3"},
        {"BMP zero height", false, [](Bytes& f) { Put(f, 22, 0, 4); }, "bad BMP size"},
        {"BMP negative width", false, [](Bytes& f) { Put(f, 18, 0xFFFFFFF0u, 4); }, "bad BMP size"},
        {"BMP huge width", false, [](Bytes& f) { Put(f, 18, 0x7FFFFFFF, 4); }, "image too large"},
        {"BMP smallest height", false, [](Bytes& f) { Put(f, 22, 0x80000000u, 4); }, "image too large"},
        {"BMP huge block", false,
         [](Bytes& f) { Put(f, 18, 30000, 4), Put(f, 22, 30000, 4), Put(f, 28, 32, 2); }, "image too large"},
        {"BMP sizes beyond the file", false, [](Bytes& f) { Put(f, 18, 300, 4); },
         "truncated BMP pixel data"},
        {"BMP offset past the end", false, [](Bytes& f) { Put(f, 10, 100000, 4); },
         "bad BMP pixel data offset"},
        {"BMP offset inside the table", false, [](Bytes& f) { Put(f, 10, 60, 4); },
         "bad BMP pixel data offset"},
        {"BMP bit count 7", false, [](Bytes& f) { Put(f, 28, 7, 2); }, "unsupported BMP bit count 7"},
        {"BMP bit count 2", false, [](Bytes& f) { Put(f, 28, 2, 2); }, "unsupported BMP bit count 2"},
        {"BMP 300 colours for 8 bits", false, [](Bytes& f) { Put(f, 46, 300, 4); },
         "bad BMP colour table size 300"},
        {"BMP 5 colours for 1 bit", false, [](Bytes& f) { Put(f, 28, 1, 2), Put(f, 46, 5, 4); },
         "bad BMP colour table size 5"},
        {"BMP run-length", false, [](Bytes& f) { Put(f, 30, 1, 4); },
         "unsupported BMP compression (run-length)"},
        {"BMP JPEG inside", false, [](Bytes& f) { Put(f, 30, 4, 4); }, "unsupported BMP compression 4"},
        {"BMP bit fields on 8 bits", false, [](Bytes& f) { Put(f, 30, 3, 4); }, "bad BMP bit fields"},
        {"BMP odd 16-bit masks", false,
         [](Bytes& f) { Put(f, 28, 16, 2), Put(f, 30, 3, 4), Put(f, 54, 0x0F00, 4); },
         "unsupported BMP bit fields"},
        {"BMP OS/2 header", false, [](Bytes& f) { Put(f, 14, 12, 4); }, "unsupported BMP header"},
        {"BMP header size 1000", false, [](Bytes& f) { Put(f, 14, 1000, 4); }, "bad BMP header size 1000"},
        {"BMP two planes", false, [](Bytes& f) { Put(f, 26, 2, 2); }, "bad BMP plane count 2"},
        {"PNG signature only", true, [](Bytes& f) { f.resize(8); }, "truncated PNG data"},
        {"PNG cut in half", true, [](Bytes& f) { f.resize(f.size() / 2); }, "truncated PNG data"},
        {"PNG bad CRC", true, [](Bytes& f) { f[17] ^= 1; }, "CRC error"},
        {"PNG zero width", true, [](Bytes& f) { SetIhdr(f, 16, 0, 4); }, "width"},
        {"PNG huge width", true, [](Bytes& f) { SetIhdr(f, 16, 1000000, 4); },
         "image too large (1000000 x 30; at most 32768"},
        {"PNG huge block", true, [](Bytes& f) { SetIhdr(f, 16, 30000, 4), SetIhdr(f, 20, 30000, 4); },
         "image too large"},
        {"PNG bit depth 3", true, [](Bytes& f) { SetIhdr(f, 24, 3, 1); }, "bit depth"},
        {"PNG colour type 5", true, [](Bytes& f) { SetIhdr(f, 25, 5, 1); }, "color type"},
    };
    return cases;
}

// The sizes are part of some expected messages: "0 x 3" comes from the BMP's height and "1000000 x
// 30" from the PNG's. Change them together.
std::vector<unsigned char> ValidFile(bool png) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (png)
        kivimg::EncodePng(PatternImage(40, 30, 32), bytes, error);
    else
        kivimg::EncodeBmp(PatternImage(4, 3, 8), bytes, error);
    return bytes;
}

TEST(ImageFiles, BrokenFilesGiveOneLineAndNoOutput) {
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that the listing at the end can be compared with the
        // input's name alone.
        ScratchDir dir;
        std::vector<unsigned char> file = ValidFile(c.png);
        c.change(file);
        const std::string in = dir / (c.png ? "in.png" : "in.bmp");
        WriteBytes(in, file);
        const ToolRun run = RunTool({"convert", in, dir / "out.png"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.ErrLines(), 1) << run.err;
        // rfind with position 0 asks whether the line starts with this text: the program, the file
        // at fault, then the reason.
        EXPECT_EQ(run.err.rfind("kivimg: " + in + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(dir.Files(), std::vector<std::string>{fs::path(in).filename().string()});
    }
}

// Reads `file` as BMP or PNG: either a consistent image, which can be written
// again, or a refusal with a one-line message.
void ExpectReadSafelyOrRefused(const std::vector<unsigned char>& file, bool png, const std::string& what) {
    // Used for damage whose outcome is not known in advance, so it asks for one of two sound
    // results and does not say which.
    CKivObjImage image;
    std::string error;
    const bool ok = png ? kivimg::DecodePng(file.data(), file.size(), image, error)
                        : kivimg::DecodeBmp(file.data(), file.size(), image, error);
    if (!ok) {
        EXPECT_FALSE(error.empty()) << what;
        EXPECT_EQ(error.find('\n'), std::string::npos) << what;
        return;
    }
    // The colours are thrown away. The point is to make the reader's image be walked through to
    // its last pixel, so that an index outside the table or a short pixel block is touched here.
    for (int y = 0; y < image.Height(); ++y) Bgra(image, y);
    std::vector<unsigned char> again;
    EXPECT_TRUE(kivimg::EncodePng(image, again, error)) << what << ": " << error;
    EXPECT_TRUE(kivimg::EncodeBmp(image, again, error)) << what << ": " << error;
}

// Four hundred damaged copies of each kind. The changes follow from the seed alone, so the seed in
// a failure message is enough to repeat it.
TEST(ImageFiles, RandomDamageIsReadSafelyOrRefused) {
    for (const bool png : {false, true}) {
        // The BMP has 5 x 3 pixels of 4 bits, stored top-down: 16 colours take 64 bytes, and each
        // row of 20 bits is padded to 4 bytes, 12 in all.
        const std::vector<unsigned char> valid =
            png ? ValidFile(true)
                : BuildBmp(BmpLayout{40, 5, -3, 4, 0, {}, 0, 0, Pattern(64, 9), Pattern(12, 8)});
        for (std::uint32_t seed = 0; seed < 400; ++seed) {
            std::vector<unsigned char> file = valid;
            std::uint32_t r = seed * 2654435761u + 1;
            // One to four bytes are changed, depending on the seed.
            for (int i = 0; i < 1 + static_cast<int>(seed % 4); ++i) {
                // One step gives both choices: the place comes from the bits above the lowest
                // eight and the new value from the top byte.
                r = r * 1664525u + 1013904223u;
                // Damage the headers more often than the pixels.
                const std::size_t at = (r >> 8) % (seed % 2 ? 64 : file.size());
                file[at] = static_cast<unsigned char>(r >> 24);
            }
            // Every fifth file is also cut, to between one and seven eighths of its length: seed 5
            // keeps 6 / 8 of it.
            if (seed % 5 == 0) file.resize(file.size() * (seed % 7 + 1) / 8);
            ExpectReadSafelyOrRefused(file, png, "seed " + std::to_string(seed));
        }
    }
}

TEST(ImageFiles, PngRowsTheFileCannotHoldAreRefusedBeforeAllocating) {
    // The most compressible picture there is still reads: all rows zero.
    CKivObjImage zeros;
    // Four million equal bytes pack into a very small file. It must still be read, so a check of
    // the file's length against the picture's size cannot be stricter than the compression allows.
    ASSERT_TRUE(kivimg::NewImage(zeros, 4096, 1024, 8, 256));
    kivimg::WriteGreyRamp(zeros, 256);
    std::vector<unsigned char> file;
    std::string error;
    ASSERT_TRUE(kivimg::EncodePng(zeros, file, error)) << error;
    CKivObjImage image;
    EXPECT_TRUE(kivimg::DecodePng(file.data(), file.size(), image, error)) << error;
    // A small file whose header claims 16000 x 16000 pixels: with no picture memory
    // to be had, the refusal shows that none was asked for.
    file = MakePng(kPngCases[20]);
    // At 4 bytes a pixel this would be 1,024,000,000 bytes of picture. Both sides are within the
    // limit of 32768, so the size check does not refuse it first.
    SetIhdr(file, 16, 16000, 4);
    SetIhdr(file, 20, 16000, 4);
    KivImageTransform::testing::SetBitmapAllocationBudget(0);
    const bool read = kivimg::DecodePng(file.data(), file.size(), image, error);
    // The budget is put back before anything is checked, so that pictures made later can be
    // allocated whatever this test finds.
    KivImageTransform::testing::SetBitmapAllocationBudget(-1);
    EXPECT_FALSE(read);
    // The exact text matters: a reader that had asked for the memory and been refused would fail
    // as well, but for another reason.
    EXPECT_EQ(error, "truncated PNG data");
}

// A chunk of `type` whose length field says `declared` and which carries `data`
// (and a CRC over it) only when `complete`.
std::vector<unsigned char> Chunk(const char* type, std::uint32_t declared,
                                 const std::vector<unsigned char>& data, bool complete) {
    // The declared length is written as given and need not match the data, which is how a chunk
    // can claim more than it has. Numbers in a PNG go high byte first.
    std::vector<unsigned char> c;
    for (int i = 0; i < 4; ++i) c.push_back(BYTE(declared >> (24 - 8 * i)));
    for (int i = 0; i < 4; ++i) c.push_back(static_cast<unsigned char>(type[i]));
    // An incomplete chunk is just its 8 bytes of length and type.
    if (!complete) return c;
    for (unsigned char b : data) c.push_back(b);
    // The checksum covers the type and the data but not the length, hence the start at byte 4.
    const auto crc = static_cast<std::uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4)));
    for (int i = 0; i < 4; ++i) c.push_back(BYTE(crc >> (24 - 8 * i)));
    return c;
}

// A chunk that claims more bytes than the rest of the file holds is refused with its
// type and length, whatever the chunk; complete text chunks are read past.
TEST(ImageFiles, PngChunksLongerThanTheFileAreRefusedByName) {
    const std::vector<unsigned char> valid = ValidFile(true);
    // Nine bytes, the length declared for both complete chunks below: a keyword, a zero byte and
    // the text.
    const std::vector<unsigned char> text = {'k', 'e', 'y', 0, 'v', 'a', 'l', 'u', 'e'};
    const struct {
        const char* name;
        std::vector<unsigned char> chunk;
        const char* message;  // null: the file reads
    } cases[] = {
        {"tEXt cut off", Chunk("tEXt", 0x7FFFFFF0u, {}, false),
         "truncated PNG data (tEXt chunk of 2147483632 bytes)"},
        {"unknown chunk cut off", Chunk("prVt", 5000, {}, false),
         "truncated PNG data (prVt chunk of 5000 bytes)"},
        {"length beyond 2^31", Chunk("zTXt", 0xFFFFFFFFu, {}, false),
         "truncated PNG data (zTXt chunk of 4294967295 bytes)"},
        {"type that is not letters", Chunk("\x01\x02\x03\x04", 70000, {}, false),
         "truncated PNG data (chunk of 70000 bytes)"},
        {"complete tEXt", Chunk("tEXt", 9, text, true), nullptr},
        {"complete sPLT", Chunk("sPLT", 9, text, true), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // After the signature and IHDR (8 + 25 bytes).
        std::vector<unsigned char> file(valid.begin(), valid.begin() + 33);
        file.insert(file.end(), c.chunk.begin(), c.chunk.end());
        // A file that should read gets the rest of the valid one after the added chunk. The
        // refused ones end with the chunk's head, so nothing is left to satisfy its claim.
        if (!c.message) file.insert(file.end(), valid.begin() + 33, valid.end());
        CKivObjImage image;
        std::string error;
        // Reading must succeed exactly when no message is expected.
        EXPECT_EQ(kivimg::DecodePng(file.data(), file.size(), image, error), c.message == nullptr) << error;
        if (c.message) {
            EXPECT_EQ(error, c.message);
        }
    }
}

// The hostile files: each is refused with its one line, in a child process whose
// peak memory shows that nothing near the declared 2 GB was allocated.
TEST(ImageFiles, HostilePngFilesAreRefusedInLittleMemory) {
    const char* source = std::getenv("KIV_SOURCE_DIR");
    // The sample files are found through this variable, so running the test by hand needs it set.
    ASSERT_NE(source, nullptr);
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"png-text-chunk-claims-2gb.png", "truncated PNG data (tEXt chunk of 2147483632 bytes)"},
        {"png-ztxt-chunk-claims-2gb.png", "truncated PNG data (zTXt chunk of 2147483632 bytes)"},
        {"png-splt-chunk-claims-2gb.png", "truncated PNG data (sPLT chunk of 2147483632 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<unsigned char> file =
            ReadBytes(std::string(source) + "/fuzz/regressions/PngReader/" + c.file);
        // 8 bytes of signature, 25 of header chunk and 8 of the next chunk's length and type: the
        // claimed 2 GB are not there at all.
        ASSERT_EQ(file.size(), 41u);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        // The reading is done in a child because peak memory is counted for a whole process; in
        // this one, earlier tests would already have raised it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CKivObjImage image;
            std::string error;
            kivimg::DecodePng(file.data(), file.size(), image, error);
            const ssize_t written = write(pipeFds[1], error.data(), error.size());
            // _exit and not exit, so that the child does not run the test program's exit handlers
            // or flush output buffers it inherited.
            _exit(written == static_cast<ssize_t>(error.size()) ? 0 : 1);
        }
        // The parent must close its own writing end; while it stayed open, the read loop below
        // would wait for more and not see the end of the pipe.
        close(pipeFds[1]);
        std::string message;
        char buffer[256];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            message.append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
        int status = 0;
        rusage usage{};
        // wait4 gives the resource use of this very child along with its status. It comes after
        // the loop has emptied the pipe.
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(message, c.message);
        // Linux counts this in kilobytes, so the bound is 100 MB, far below the claimed 2 GB but
        // with room for the test program itself.
        EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "peak resident kilobytes";
    }
}

// The values a hostile header likes to hold, besides the field's own value +-1.
const std::uint32_t kHostileValues[] = {0,    1,      2,     3,     7,          8,           16,
                                        0xFF, 0xFFFF, 32768, 32769, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};

// Field of `bytes` bytes at `at`, little-endian (BMP) or big-endian (PNG).
std::uint32_t Get(const std::vector<unsigned char>& f, std::size_t at, int bytes, bool bigEndian) {
    // The highest byte is taken first in either order. Little-endian 0x2C, 0x01 gives 1 and then 1
    // * 256 + 0x2C = 300. Up to four bytes fit.
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = v << 8 | f[at + static_cast<std::size_t>(bigEndian ? i : bytes - 1 - i)];
    }
    return v;
}

// Valid files of each palette depth besides the header variants, so that damaged fields meet
// small, short and full colour tables.
std::vector<std::vector<unsigned char>> BmpSamples() {
    std::vector<std::vector<unsigned char>> files;
    BmpLayout one;
    // Thirteen 1-bit pixels take 2 bytes, padded to 4 for each of two rows, with a table of two
    // colours.
    one.width = 13, one.bits = 1, one.palette = Pattern(8, 1), one.pixels = Pattern(8, 2);
    files.push_back(BuildBmp(one));
    BmpLayout shortTable;
    // A table with 5 of the 16 colours that 4 bits can address, so raising or lowering the count
    // by one is a real change.
    shortTable.width = 5, shortTable.bits = 4, shortTable.clrUsed = 5, shortTable.palette = Pattern(20, 3);
    shortTable.pixels = Pattern(8, 4);
    files.push_back(BuildBmp(shortTable));
    BmpLayout eight;
    eight.width = 4, eight.height = -2, eight.bits = 8, eight.palette = Pattern(1024, 5),
    eight.pixels = Pattern(8, 6);
    files.push_back(BuildBmp(eight));
    for (const BmpReadCase& c : BmpReadCases()) files.push_back(BuildBmp(c.layout));
    return files;
}

using Field = std::pair<std::size_t, int>;  // offset and width of a header field

// Each field set to every hostile value and to its own value +-1 (PNG: IHDR fields,
// big-endian, behind a correct CRC), then the file cut at every offset.
void ExpectHostileFieldsAndCutsHandled(const std::vector<unsigned char>& valid, bool png,
                                       const std::vector<Field>& fields) {
    for (const auto& [at, bytes] : fields) {
        // A short file may end before a field does; writing to it would go past the vector.
        if (at + static_cast<std::size_t>(bytes) > valid.size()) continue;
        const std::uint32_t own = Get(valid, at, bytes, png);
        std::vector<std::uint32_t> values(std::begin(kHostileValues), std::end(kHostileValues));
        // Unsigned numbers wrap, so a field of 0 also gets 0xFFFFFFFF. One more or one less than
        // the right value is where a comparison off by one would show.
        values.insert(values.end(), {own + 1, own - 1});
        for (const std::uint32_t v : values) {
            // Starting from the valid file each time keeps the damage to a single field.
            std::vector<unsigned char> file = valid;
            if (png)
                SetIhdr(file, at, v, bytes);
            else
                Put(file, at, v, bytes);
            ExpectReadSafelyOrRefused(file, png,
                                      "field at " + std::to_string(at) + " = " + std::to_string(v));
        }
    }
    // Every length from nothing up to one byte short, so each place where the reader expects more
    // data meets the end of the file once.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        ExpectReadSafelyOrRefused({valid.begin(), valid.begin() + static_cast<long>(n)}, png,
                                  "cut at " + std::to_string(n));
    }
}

// In files with a short header and no masks, the fields from offset 54 on fall into the colour
// table or the pixels; they are tried all the same, as harmless extra damage.
TEST(ImageFiles, HostileBmpHeaderFieldsAreReadSafelyOrRefused) {
    // Every header field and mask a reader looks at.
    const std::vector<Field> fields = {{2, 4},  {10, 4}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}, {30, 4},
                                       {34, 4}, {46, 4}, {50, 4}, {54, 4}, {58, 4}, {62, 4}, {66, 4}};
    for (const std::vector<unsigned char>& valid : BmpSamples())
        ExpectHostileFieldsAndCutsHandled(valid, false, fields);
}

// Position of each chunk's length field in a PNG file.
std::vector<std::size_t> PngChunks(const std::vector<unsigned char>& f) {
    // Walks from chunk to chunk by the length fields. The header chunk at 8 holds 13 bytes of
    // data, so the next one is at 8 + 12 + 13 = 33. The file must be a valid one.
    std::vector<std::size_t> at;
    for (std::size_t p = 8; p + 12 <= f.size();) {
        at.push_back(p);
        // 12 stands for the length, type and checksum around the data. The sum is made in size_t
        // so that a large length does not wrap at 32 bits.
        p += 12 + std::size_t{Get(f, p, 4, true)};
    }
    return at;
}

// Recomputes the CRC of the chunk at `at`, so that damage inside it reaches the checks behind the CRC.
void FixCrc(std::vector<unsigned char>& f, std::size_t at) {
    // The length is read from the file itself, so it must be intact and the whole chunk must lie
    // inside the vector; damage belongs in the data only.
    const std::size_t length = Get(f, at, 4, true);
    const auto crc = static_cast<std::uint32_t>(crc32(0, f.data() + at + 4, static_cast<uInt>(length + 4)));
    for (int i = 0; i < 4; ++i) f[at + 8 + length + static_cast<std::size_t>(i)] = BYTE(crc >> (24 - 8 * i));
}

// Goes further than the BMP test: after the header fields, the contents of each chunk are damaged
// too, with the checksum made right so that the deeper checks are reached.
TEST(ImageFiles, HostilePngHeaderFieldsAreReadSafelyOrRefused) {
    // IHDR fields (width, height, depth, colour type, compression, filter, interlace).
    const std::vector<Field> fields = {{16, 4}, {20, 4}, {24, 1}, {25, 1}, {26, 1}, {27, 1}, {28, 1}};
    for (const PngCase& p : kPngCases) {
        SCOPED_TRACE(p.name);
        const std::vector<unsigned char> valid = MakePng(p);
        ExpectHostileFieldsAndCutsHandled(valid, true, fields);
        // Seeded damage inside every chunk, behind a correct CRC.
        std::uint32_t r = 12345;
        for (const std::size_t chunk : PngChunks(valid)) {
            const std::size_t length = Get(valid, chunk, 4, true);
            // The test on the length passes over empty chunks such as IEND, which have no byte to
            // damage and would make the remainder below divide by zero.
            for (int trial = 0; trial < 40 && length > 0; ++trial) {
                std::vector<unsigned char> file = valid;
                for (int i = 0; i <= trial % 3; ++i) {
                    r = r * 1664525u + 1013904223u;
                    // The 8 skips the chunk's length and type, so the chunk keeps its place and
                    // FixCrc can still find its end.
                    file[chunk + 8 + (r >> 8) % length] = BYTE(r >> 24);
                }
                FixCrc(file, chunk);
                ExpectReadSafelyOrRefused(file, true, "chunk at " + std::to_string(chunk));
            }
        }
    }
}

// Sides past the tool's limit are refused in its own words, naming the size.
TEST(ImageFiles, PicturesPastTheSideLimitAreRefusedByTheirSize) {
    ScratchDir dir;
    std::vector<unsigned char> png = MakePng(kPngCases[0]);
    // 0x9C40 is 40000. The bytes are set directly and the checksum is repaired on the next line,
    // for the header chunk at offset 8.
    png[16] = 0, png[17] = 0, png[18] = 0x9C, png[19] = 0x40;  // 40000 wide
    FixCrc(png, 8);
    WriteBytes(dir / "wide.png", png);
    // The height in the message is read back from the file, so the check does not depend on kH.
    ExpectRefusals({{{"info", dir / "wide.png"},
                     1,
                     "wide.png: image too large (40000 x " + std::to_string(Get(png, 20, 4, true)) +
                         "; at most 32768 pixels a side)"}},
                   dir);
}

// The second path is the scratch folder itself, which can be opened but not read like a file, so
// it needs its own reason.
TEST(ImageFiles, MissingFilesAndDirectoriesAreReported) {
    ScratchDir dir;
    EXPECT_NE(RunTool({"info", dir / "nothing.png"}).err.find("No such file"), std::string::npos);
    EXPECT_NE(RunTool({"info", dir / ""}).err.find("is a directory"), std::string::npos);
}

// The permission bits without the file type. If stat fails the test is marked failed and the
// result is 0, as the structure starts out zeroed.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A new output follows the umask, a replaced one keeps its mode, a link has the
// file it points to replaced, and a directory or a device is named as such.
TEST(ImageFiles, OutputFilesKeepModesAndFollowLinks) {
    ScratchDir dir;
    const std::string in = dir / "in.bmp";
    std::string error;
    ASSERT_TRUE(kivimg::SaveImageFile(in, PatternImage(3, 2, 24), error)) << error;
    // A umask of 027 turns the usual 0666 for new files into 0640, which differs from what the
    // common 022 would give.
    const mode_t old = umask(027);
    const ToolRun fresh = RunTool({"convert", in, dir / "new.png"});
    // The umask belongs to the whole process, so it is put back before an ASSERT can leave the
    // test.
    umask(old);
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(ModeOf(dir / "new.png"), 0640u);

    WriteBytes(dir / "kept.png", {1, 2, 3});
    // 0604 comes from neither umask above, so finding it afterwards means it was kept from the old
    // file.
    ASSERT_EQ(chmod((dir / "kept.png").c_str(), 0604), 0);
    ASSERT_EQ(RunTool({"convert", in, dir / "kept.png"}).status, 0);
    EXPECT_EQ(ModeOf(dir / "kept.png"), 0604u);
    // The three bytes written before were no picture, so loading one here shows that the contents
    // really were replaced.
    EXPECT_EQ(LoadPicture(dir / "kept.png").Width(), 3);

    fs::create_directory(dir / "sub");
    // The target is relative to the link's folder and not to the one the tool runs in, and it does
    // not exist yet, so the tool has to follow the link without finding a file.
    fs::create_symlink("sub/target.png", dir / "link.png");  // dangling, relative
    ASSERT_EQ(RunTool({"convert", in, dir / "link.png"}).status, 0);
    // Had the output been moved over the link, the picture would be there but the link would be
    // gone.
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(LoadPicture(dir / "sub/target.png").Width(), 3);

    ExpectRefusals({{{"convert", in, dir / "sub"}, 1, "sub: is a directory"},
                    {{"convert", in, "/dev/null"}, 1, "/dev/null: is a device, not a file"}},
                   dir);
}

TEST(ImageFiles, PhotographsSurviveBothFormats) {
    const std::string photos = PhotoDir();
    // The photographs are optional, so without them the test is skipped, not failed.
    if (photos.empty() || !fs::is_directory(photos)) GTEST_SKIP() << "no sample photographs";
    ScratchDir dir;
    int seen = 0;
    for (const auto& e : fs::directory_iterator(photos)) {
        if (e.path().extension() != ".png") continue;
        SCOPED_TRACE(e.path().string());
        CKivObjImage photo, back;
        std::string error;
        ASSERT_TRUE(kivimg::LoadImageFile(e.path().string(), photo, error)) << error;
        for (const char* name : {"photo.bmp", "photo.png", "photo.gif"}) {
            // name[6] is the first letter of the extension, 'g' for the GIF alone.
            if (name[6] == 'g' && photo.ColorBits() > 8) continue;  // GIF holds palette photographs only
            ASSERT_TRUE(kivimg::SaveImageFile(dir / name, photo, error)) << error;
            ASSERT_TRUE(kivimg::LoadImageFile(dir / name, back, error)) << error;
            ExpectSameImage(photo, back);
        }
        ++seen;
    }
    // A folder that exists but holds no PNG would otherwise pass without a single comparison.
    EXPECT_GT(seen, 0);
}

// The file's bytes unchanged, or none when it cannot be opened, which then shows as a difference
// from the bytes expected.
std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // The stream is a temporary, so it is flushed and closed by the end of the statement, and the
    // bytes can be read as soon as the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Saving streams a format's file to disk: a BMP is the file built field by field, and
// every format that streams writes the bytes its encoder builds in memory, for every
// depth and for a picture larger than the sink's buffer, whose pixel block goes
// straight to the file.
TEST(ImageFiles, SavedFilesAreTheEncodedOnes) {
    ScratchDir dir;
    BmpLayout layout;
    layout.pixels = Pattern(2 * 12, 7);  // bottom row first, with its padding
    CKivObjImage small(3, 2, 24);
    // GetMemStart is the first stored row, the bottom one, so the block is copied in file order
    // and no row has to be turned round.
    std::copy(layout.pixels.begin(), layout.pixels.end(), small.GetMemStart());
    std::vector<unsigned char> expected = BuildBmp(layout);
    // BuildBmp leaves this field at 0, while the writer fills it in: two rows of 12 bytes make 24.
    Put(expected, 34, 24, 4);  // the size of the pixel block
    std::string error;
    ASSERT_TRUE(kivimg::SaveImageFile(dir / "small.bmp", small, error)) << error;
    EXPECT_EQ(FileBytes(dir / "small.bmp"), expected);

    std::vector<CKivObjImage> images;
    for (const ImageCase& c : kImageCases) images.push_back(CaseImage(c));
    // 400 x 300 pixels of 4 bytes are 480,000 bytes of pixels.
    images.push_back(PatternImage(400, 300, 32));
    for (const kivimg::FormatEntry& format : kivimg::Formats()) {
        // Formats without a streaming writer have no second path to compare with the encoder.
        if (!format.write) continue;
        SCOPED_TRACE(format.name);
        for (const CKivObjImage& image : images) {
            SCOPED_TRACE(image.ColorBits());
            std::vector<unsigned char> encoded;
            ASSERT_TRUE(format.encode(image, encoded, error)) << error;
            // The same name for every picture of a format, so each save replaces the last one and
            // one file per format remains for the count below.
            const std::string path = dir / ("x" + format.extensions[0]);
            ASSERT_TRUE(kivimg::SaveImageFile(path, image, error)) << error;
            EXPECT_EQ(FileBytes(path), encoded);
        }
    }
    // small.bmp and one file for each format that streams: no temporary file is left behind.
    const auto streaming = std::count_if(kivimg::Formats().begin(), kivimg::Formats().end(),
                                         [](const kivimg::FormatEntry& f) { return f.write != nullptr; });
    // The extra one is small.bmp.
    EXPECT_EQ(dir.Files().size(), static_cast<std::size_t>(streaming) + 1);
}

// A sink whose file refuses the bytes stops and says why, for bytes that were buffered
// and for a block written straight through.
TEST(ImageFiles, AFailedWriteStopsTheSink) {
    // This Linux device can be opened for writing but fails each write with ENOSPC, as a full disk
    // would.
    const int fd = open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    // Ten bytes can wait in the buffer, so their failure may come out only at Flush; a megabyte is
    // too large to wait and meets the error in Put.
    for (const std::size_t size : {std::size_t{10}, std::size_t{1} << 20}) {
        const std::vector<unsigned char> bytes(size, 1);
        kivimg::ByteSink sink(fd);
        sink.Put(bytes.data(), bytes.size());
        // A further byte after the failure must neither hide the error nor change its number.
        sink.PutByte(2);
        EXPECT_FALSE(sink.Flush()) << size;
        EXPECT_FALSE(sink.Ok());
        EXPECT_EQ(sink.Error(), ENOSPC);
    }
    // Both sinks used the one descriptor, so it is closed here after the loop.
    close(fd);
}

// Files are read mapped, pipes through a buffer; both give the file's bytes, and an
// empty file is refused as such.
TEST(ImageFiles, InputsAreMappedFilesOrReadPipes) {
    ScratchDir dir;
    BmpLayout layout;
    layout.pixels = Pattern(2 * 12, 8);
    const std::vector<unsigned char> file = BuildBmp(layout);
    WriteBytes(dir / "a.bmp", file);
    kivimg::InputFile mapped;
    std::string error;
    ASSERT_TRUE(mapped.Open(dir / "a.bmp", error)) << error;
    // The bytes are copied out while `mapped` is still in scope and compared with the file as it
    // was built.
    EXPECT_EQ(std::vector<unsigned char>(mapped.Data(), mapped.Data() + mapped.Size()), file);

    WriteBytes(dir / "empty.bmp", {});
    // The same image object is used for the refused file and then for the pipe, so it also shows
    // that a failed load does not stop the next one.
    CKivObjImage image;
    EXPECT_FALSE(kivimg::LoadImageFile(dir / "empty.bmp", image, error));
    EXPECT_EQ(error, "empty file");

    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe waits until the other end is opened too, so the writing has to happen in a
    // second thread.
    std::thread writer([&] { WriteBytes(pipe, file); });
    const bool loaded = kivimg::LoadImageFile(pipe, image, error);
    // The thread is joined before the ASSERT: leaving the test with it still joinable would end
    // the whole program.
    writer.join();
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(image.Width(), 3);
    // The stored block, padding included, must be the one in the file, though it came through a
    // pipe, whose size is not known beforehand.
    EXPECT_TRUE(std::equal(layout.pixels.begin(), layout.pixels.end(), image.GetMemStart()));
}

}  // namespace
