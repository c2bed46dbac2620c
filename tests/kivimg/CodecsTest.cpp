// JPEG, TIFF and WebP files: round trips at every depth, TIFF layouts and a CMYK
// JPEG written here with the libraries themselves, damaged files, and the rows'
// progress while reading and writing.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <tiffio.h>

#include <cmath>
#include <functional>

#include "Formats.h"
#include "KivimgSupport.h"
#include "PixelRows.h"
#include "Progress.h"

namespace {

using namespace kivtest;

// One row as four bytes a pixel, whatever the depth of the image, so pictures stored at different
// depths can be compared byte for byte. Row 0 is the top one, as the TIFF cases show by listing
// their first row first.
std::vector<unsigned char> Bgra(const CKivObjImage& image, int y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(image.Width()) * 4);
    kivimg::DecodeRowBgra(image, y, row.data());
    return row;
}

// Peak signal to noise ratio of blue, green and red over the whole picture, in dB.
double Psnr(const CKivObjImage& a, const CKivObjImage& b) {
    // The sizes are taken from `a` alone, so both pictures must have the same sides; callers
    // assert that first or write and read back the same picture.
    double squares = 0;
    std::size_t n = 0;
    for (int y = 0; y < a.Height(); ++y) {
        const auto p = Bgra(a, y), q = Bgra(b, y);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // Every fourth byte is alpha and stays out of the sum, so a translucent picture can be
            // measured against its JPEG, which has none.
            if (i % 4 == 3) continue;
            const double d = double(p[i]) - double(q[i]);
            squares += d * d;
            ++n;
        }
    }
    // Identical pictures would divide by zero, so they get a fixed 99. For scale: an error of one
    // level in every sample makes squares equal to n and gives 10 * log10(65025), about 48.1 dB.
    return squares == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / squares);
}

// A photograph-like picture: smooth ramps, so a lossy coder does it justice.
CKivObjImage Smooth(int width, int height, int bits) {
    BITMAPINFOHEADER* h = NewDib(width, height, bits, bits == 8 ? 256 : 0, 0, bits == 8 ? 256 : 0);
    // The colour table starts right after the 40-byte BITMAPINFOHEADER, four bytes an entry.
    unsigned char* table = Bytes(h) + 40;
    // Entry i is the grey i, so at 8 bits the index written below is also the brightness. Other
    // depths have no table and skip the loop.
    for (int i = 0; bits == 8 && i < 256; ++i)
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = (unsigned char)i;
    // Bytes a pixel, and the 256 * 4 bytes of table that Row has to step over at 8 bits. Depths
    // below 8 would give a step of 0, so callers ask for 8, 24 or 32 only.
    const int step = bits / 8, tableBytes = bits == 8 ? 1024 : 0;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = Row(h, y, tableBytes);
        for (int x = 0; x < width; ++x) {
            unsigned char* p = row + x * step;
            // Runs from 0 to just under 255: at width 64 the last column gets 63 * 255 / 64 = 251.
            // At 8 bits this is the whole pixel, so the picture is a plain ramp from left to
            // right.
            p[0] = static_cast<unsigned char>(x * 255 / width);
            if (step == 1) continue;
            p[1] = static_cast<unsigned char>(y * 255 / height);
            // The wave stays between 28 and 228, so the cast never wraps and leaves no hard edge
            // for a lossy coder to blur.
            p[2] = static_cast<unsigned char>(128 + 100 * std::sin((x + y) / 9.0));
            // Opaque on the left half, 90 on the right: alpha has a single step, which the WebP
            // alpha check can find again.
            if (step == 4) p[3] = static_cast<unsigned char>(x < width / 2 ? 255 : 90);
        }
    }
    return CKivObjImage(h, 0);
}

// Encodes with the writer that the extension selects. The job goes both ways: it brings the
// quality and lossless settings in and takes the list of dropped features out. Failures are noted
// with EXPECT because ASSERT cannot be used in a function that returns a value; the caller then
// gets whatever reached the sink.
std::vector<unsigned char> Write(const std::string& ext, const CKivObjImage& image, kivimg::WriteJob& job) {
    const kivimg::FormatEntry* format = kivimg::FormatForWriting("x" + ext);
    EXPECT_TRUE(format && format->write) << ext;
    kivimg::ByteSink sink;
    std::string error;
    EXPECT_TRUE(format && format->write(image, job, sink, error)) << error;
    return sink.Bytes();
}

// The decoder is picked from the bytes, not from an extension, so each round trip also checks that
// the written file is recognised. If decoding fails the image is returned as it stands, which is
// why callers assert that it is valid or check its depth.
CKivObjImage Read(const std::vector<unsigned char>& file) {
    CKivObjImage image;
    std::string error;
    const kivimg::FormatEntry* format = kivimg::FormatOfBytes(file.data(), file.size());
    EXPECT_TRUE(format && format->decode(file.data(), file.size(), image, error)) << error;
    return image;
}

// One trip through a format: what to write, how, and what must come back. The ".jpeg" row is an
// exception to the meaning of minPsnr 0, since only its depth is checked.
struct RoundTrip {
    const char* ext;
    bool lossless;
    int bits, entries;  // the picture written (random pixels where the trip is exact)
    int backBits;       // the depth read back
    double minPsnr;     // 0: every pixel the same
};

// Each format at each depth it writes: the depth read back, and the same pixels (or a
// PSNR bound for lossy writes at the default quality).
TEST(Codecs, RoundTripsKeepPixelsOrComeClose) {
    // Depths may change on the way: a 4-bit or 1-bit palette comes back from TIFF as 24 bits, a
    // grey ramp stays 8 bits in TIFF and JPEG but becomes 24 in WebP, and 32 bits come back as 24
    // from JPEG.
    const RoundTrip cases[] = {
        {".tif", true, 8, 256, 8, 0},                                  // grey ramp
        {".tif", true, 24, 0, 24, 0},   {".tif", true, 32, 0, 32, 0},  // translucent
        {".tif", true, 4, 16, 24, 0},                                  // palette: written as colour
        {".tif", true, 1, 2, 24, 0},    {".webp", true, 24, 0, 24, 0},   {".webp", true, 32, 0, 32, 0},
        {".webp", true, 8, 256, 24, 0}, {".webp", false, 24, 0, 24, 32}, {".webp", false, 32, 0, 32, 32},
        {".jpg", false, 24, 0, 24, 36}, {".jpg", false, 8, 256, 8, 40},  {".jpg", false, 32, 0, 24, 36},
        {".jpeg", false, 4, 16, 24, 0},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + (c.lossless ? " lossless " : " ") + std::to_string(c.bits));
        // The ".jpeg" case has no PSNR bound but is lossy too, so its extension keeps it out of
        // the exact comparison.
        const bool exact = c.minPsnr == 0 && std::string(c.ext) != ".jpeg";
        // Exact trips use random pixels and odd sides: a 24-bit row of 37 pixels is 111 bytes and
        // is padded to 112 in the bitmap, so a mix-up of row length and stride would show. Bounded
        // trips need the smooth picture, as noise would fail a PSNR limit.
        CKivObjImage image =
            exact || c.bits < 8 ? PatternImage(37, 23, c.bits, c.entries) : Smooth(64, 48, c.bits);
        // With a grey ramp as its table, the 8-bit picture counts as grey, which the 8-bit
        // read-back of the TIFF and JPEG cases depends on.
        if (c.bits == 8 && c.entries == 256) kivimg::WriteGreyRamp(image, 256);
        kivimg::WriteJob job;
        job.lossless = c.lossless;
        const CKivObjImage back = Read(Write(c.ext, image, job));
        ASSERT_TRUE(back.IsValidImage());
        EXPECT_EQ(back.ColorBits(), c.backBits);
        // Checked before any pixels are compared, because the loops below index both pictures by
        // the size of the first.
        ASSERT_EQ(back.Width(), image.Width());
        ASSERT_EQ(back.Height(), image.Height());
        if (c.minPsnr > 0) {
            EXPECT_GE(Psnr(image, back), c.minPsnr);
            continue;
        }
        if (!exact) continue;  // a palette of random colours through JPEG: depth only
        // All four bytes are compared, so at 32 bits alpha must survive exactly too, as must the
        // colours under it.
        for (int y = 0; y < image.Height(); ++y) ASSERT_EQ(Bgra(image, y), Bgra(back, y)) << "row " << y;
    }
}

// Lossy writers follow the quality; a lossy WebP of a translucent picture keeps its alpha.
TEST(Codecs, QualityTradesSizeForFidelity) {
    const CKivObjImage image = Smooth(96, 64, 32);
    for (const char* ext : {".jpg", ".webp"}) {
        SCOPED_TRACE(ext);
        kivimg::WriteJob low, high;
        low.quality = 10;
        high.quality = 95;
        const std::vector<unsigned char> small = Write(ext, image, low), large = Write(ext, image, high);
        EXPECT_LT(small.size(), large.size());
        // Psnr leaves alpha out, so the comparison holds for JPEG as well, although this picture
        // is translucent.
        EXPECT_LT(Psnr(image, Read(small)), Psnr(image, Read(large)));
    }
    kivimg::WriteJob job;
    const CKivObjImage back = Read(Write(".webp", image, job));
    for (int y = 0; y < image.Height(); ++y) {
        const auto a = Bgra(image, y), b = Bgra(back, y);
        // Starting at 3 and stepping by 4 visits the alpha bytes only. They were written as 255 or
        // 90 and may come back at most 2 off.
        for (std::size_t i = 3; i < a.size(); i += 4) ASSERT_NEAR(a[i], b[i], 2) << y;
    }
    EXPECT_TRUE(job.dropped.empty());
    // A fresh job, so that `dropped` can only hold what this JPEG write reported.
    kivimg::WriteJob jpeg;
    Write(".jpg", image, jpeg);
    EXPECT_EQ(jpeg.dropped, std::vector<std::string>{"alpha dropped (JPEG holds none)"});
}

// A TIFF file made with libtiff from rows of samples, first row first.
struct TiffCase {
    // The cases fill these fields by position, so their order matters. The height is not stored:
    // it is the number of rows.
    const char* name;
    std::uint16_t photometric, bps, spp, planar;
    int extra;                       // 0 none; else the EXTRASAMPLE kind of the last sample
    int tile;                        // 0: strips; else square tiles of this side
    // All reds, then all greens, then all blues, 16 bits each, with 2^bps values in each third.
    std::vector<std::uint16_t> map;  // the colour map (palette files)
    std::vector<std::vector<unsigned char>>
        rows;  // samples (or packed bits) per row, planes one after another
    int width;
    int bits;                                      // the depth read back
    // Four bytes a pixel as Bgra gives them, so opaque pictures list 255 for alpha even where the
    // depth read back has none.
    std::vector<std::vector<unsigned char>> bgra;  // what the rows read as
};

// Writes the case to `path`, replacing what was there, and returns the file's bytes. The tags come
// first because libtiff needs the layout before it takes any pixels, and TIFFTileSize below is
// worked out from them.
std::vector<unsigned char> MakeTiff(const TiffCase& c, const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    if (!tif) return {};
    const auto height = static_cast<std::uint32_t>(c.rows.size());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(c.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (c.extra) {
        const std::uint16_t kind = static_cast<std::uint16_t>(c.extra);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (!c.map.empty()) {
        // libtiff takes the three thirds as separate pointers: for the 4-bit case 48 / 3 = 16
        // entries each, starting at 0, 16 and 32.
        const std::size_t n = c.map.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, c.map.data(), c.map.data() + n, c.map.data() + 2 * n);
    }
    if (c.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tile);
        // Bytes a pixel, here 54 / 18 = 3. This holds only for interleaved samples of whole bytes,
        // so a tiled case must be of that kind.
        const std::size_t rowBytes = c.rows[0].size(), px = rowBytes / static_cast<std::size_t>(c.width);
        std::vector<unsigned char> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
        // The 18 x 20 picture takes four 16 x 16 tiles. Those on the right hold 2 columns of it
        // and those at the bottom 4 rows, so the reader has to clip at both edges.
        for (std::uint32_t ty = 0; ty < height; ty += c.tile) {
            for (int tx = 0; tx < c.width; tx += c.tile) {
                // Edge tiles are written at full size; clearing keeps pixels of the tile before
                // out of their unused part.
                std::fill(tile.begin(), tile.end(), 0);
                for (int r = 0; r < c.tile && ty + r < height; ++r) {
                    // Copies only the columns inside the picture: 16 * 3 = 48 bytes for the left
                    // tile, 2 * 3 = 6 for the right. Rows in the tile are still 48 bytes apart.
                    const std::size_t n = std::min<std::size_t>(c.tile, c.width - tx) * px;
                    std::memcpy(tile.data() + r * c.tile * px, c.rows[ty + r].data() + tx * px, n);
                }
                TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
            }
        }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
        const int planes = c.planar == PLANARCONFIG_SEPARATE ? c.spp : 1;
        // With separate planes each row holds one run of bytes per sample: {1, 2, 3, 4, 5, 6} over
        // 3 planes is red 1 2, green 3 4, blue 5 6.
        const std::size_t planeBytes = c.rows[0].size() / planes;
        // One plane is finished before the next starts, since rows of a compressed strip have to
        // be written in order.
        for (int s = 0; s < planes; ++s)
            for (std::uint32_t y = 0; y < height; ++y)
                TIFFWriteScanline(tif, const_cast<unsigned char*>(c.rows[y].data()) + s * planeBytes, y,
                                  static_cast<std::uint16_t>(s));
    }
    // Closing writes out the last strip and the directory, so the file may be read back only after
    // this.
    TIFFClose(tif);
    return ReadBytes(path);
}

// Every layout the reader takes sample by sample, and some it leaves to libtiff's
// RGBA image, each read back to the colours written.
TEST(Codecs, TiffLayoutsReadAsWritten) {
    using V = std::vector<unsigned char>;
    // How some expected bytes arise: associated alpha is divided out, so 10 at alpha 51 becomes 10
    // * 255 / 51 = 50, and alpha 0 stays black. Unassociated colours are kept even at alpha 0.
    // White is zero turns 200 into 255 - 200 = 55, and the bits of 0xA0, 1 0 1, into black, white,
    // black. Of a 16-bit sample the high byte is kept: 0x34, 0x12 is 0x1234 on a little-endian
    // machine and reads as 0x12.
    const TiffCase cases[] = {
        {"RGB in tiles",
         PHOTOMETRIC_RGB,
         8,
         3,
         PLANARCONFIG_CONTIG,
         0,
         16,
         {},
         std::vector<V>(20, V{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                              19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                              37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54}),
         18,
         24,
         std::vector<V>(20,
                        V{3,  2,   1,  255, 6,  5,   4,  255, 9,  8,   7,  255, 12, 11,  10, 255, 15, 14,
                          13, 255, 18, 17,  16, 255, 21, 20,  19, 255, 24, 23,  22, 255, 27, 26,  25, 255,
                          30, 29,  28, 255, 33, 32,  31, 255, 36, 35,  34, 255, 39, 38,  37, 255, 42, 41,
                          40, 255, 45, 44,  43, 255, 48, 47,  46, 255, 51, 50,  49, 255, 54, 53,  52, 255})},
        {"associated alpha",
         PHOTOMETRIC_RGB,
         8,
         4,
         PLANARCONFIG_CONTIG,
         EXTRASAMPLE_ASSOCALPHA,
         0,
         {},
         {{10, 20, 30, 51, 0, 0, 0, 0, 200, 100, 50, 255}},
         3,
         32,
         {{150, 100, 50, 51, 0, 0, 0, 0, 50, 100, 200, 255}}},
        {"unassociated alpha",
         PHOTOMETRIC_RGB,
         8,
         4,
         PLANARCONFIG_CONTIG,
         EXTRASAMPLE_UNASSALPHA,
         0,
         {},
         {{10, 20, 30, 51, 7, 8, 9, 0}},
         2,
         32,
         {{30, 20, 10, 51, 9, 8, 7, 0}}},
        {"grey and alpha",
         PHOTOMETRIC_MINISBLACK,
         8,
         2,
         PLANARCONFIG_CONTIG,
         EXTRASAMPLE_UNASSALPHA,
         0,
         {},
         {{40, 255, 90, 0}},
         2,
         32,
         {{40, 40, 40, 255, 90, 90, 90, 0}}},
        {"grey, white is zero",
         PHOTOMETRIC_MINISWHITE,
         8,
         1,
         PLANARCONFIG_CONTIG,
         0,
         0,
         {},
         {{0, 200, 255}},
         3,
         8,
         {{255, 255, 255, 255, 55, 55, 55, 255, 0, 0, 0, 255}}},
        {"1-bit, white is zero",
         PHOTOMETRIC_MINISWHITE,
         1,
         1,
         PLANARCONFIG_CONTIG,
         0,
         0,
         {},
         {{0xA0}, {0x40}},
         3,
         1,
         {{0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255},
          {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}}},
        {"4-bit palette",
         PHOTOMETRIC_PALETTE,
         4,
         1,
         PLANARCONFIG_CONTIG,
         0,
         0,
         [] {
             // The row 0x12, 0xF0 holds the indices 1, 2 and 15, high half first; the last half
             // byte is padding. Each of them has a single colour set, and the high byte is
             // expected back: 255 red, 128 green, 64 blue.
             std::vector<std::uint16_t> map(48, 0);
             map[1] = 0xFF00;        // red of entry 1
             map[16 + 2] = 0x8000;   // green of entry 2
             map[32 + 15] = 0x4000;  // blue of entry 15
             return map;
         }(),
         {{0x12, 0xF0}},
         3,
         4,
         {{0, 0, 255, 255, 0, 128, 0, 255, 64, 0, 0, 255}}},
        {"planes apart",
         PHOTOMETRIC_RGB,
         8,
         3,
         PLANARCONFIG_SEPARATE,
         0,
         0,
         {},
         {{1, 2, 3, 4, 5, 6}},
         2,
         24,
         {{5, 3, 1, 255, 6, 4, 2, 255}}},
        {"16 bits a sample",
         PHOTOMETRIC_RGB,
         16,
         3,
         PLANARCONFIG_CONTIG,
         0,
         0,
         {},
         {{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}},
         1,
         24,
         {{0x9A, 0x56, 0x12, 255}}},
    };
    ScratchDir dir;
    for (const TiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> file = MakeTiff(c, dir / "in.tif");
        const CKivObjImage image = Read(file);
        ASSERT_TRUE(image.IsValidImage());
        EXPECT_EQ(image.ColorBits(), c.bits);
        // Guards the lookup in c.bgra below. The width needs no check of its own, because vectors
        // of different lengths compare unequal.
        ASSERT_EQ(image.Height(), static_cast<int>(c.bgra.size()));
        for (int y = 0; y < image.Height(); ++y)
            EXPECT_EQ(Bgra(image, y), c.bgra[static_cast<std::size_t>(y)]) << y;
    }
}

// A CMYK JPEG as Adobe's programs write it (inverted: 255 is no ink) reads as colour.
TEST(Codecs, CmykJpegReadsAsColour) {
    // C, M, Y, K for four blocks of 16 columns: white, cyan, yellow darkened by black, and full
    // ink. Being inverted, each colour is ink * K / 255, so the third block has red and green 255
    // * 128 / 255 = 128 and blue 0.
    const unsigned char inks[4][4] = {
        {255, 255, 255, 255}, {0, 255, 255, 255}, {255, 255, 0, 128}, {0, 0, 0, 0}};
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) pixels.insert(pixels.end(), inks[x / 16], inks[x / 16] + 4);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // A null buffer makes jpeg_mem_dest allocate and grow its own, which is left to the caller to
    // free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 64;
    cinfo.image_height = 16;
    cinfo.input_components = 4;
    // Set before jpeg_set_defaults, which picks the file's colour space from it. For CMYK that
    // means four unconverted components and an Adobe marker.
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < 16) {
        // A row is 64 pixels of 4 bytes, hence 256.
        JSAMPROW row = pixels.data() + cinfo.next_scanline * 256;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The size is final only after jpeg_finish_compress, and the bytes are copied before the
    // buffer is freed.
    const std::vector<unsigned char> file(buffer, buffer + size);
    std::free(buffer);
    const CKivObjImage image = Read(file);
    ASSERT_EQ(image.ColorBits(), 24);
    const unsigned char expected[4][3] = {
        {255, 255, 255}, {255, 255, 0}, {0, 128, 128}, {0, 0, 0}};  // B, G, R
    // Samples come from the middle row and the middle of each block, columns 8, 24, 40 and 56,
    // away from the edges between inks.
    const auto row = Bgra(image, 8);
    for (int block = 0; block < 4; ++block)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(row[(block * 16 + 8) * 4 + k], expected[block][k], 3) << block;
}

// Overwrites two bytes in place, high byte first if `big`: 40000 is 0x9C40 and becomes 9C 40, or
// 40 9C otherwise. JPEG sizes need the first form, WebP sizes the second.
void Poke16(std::vector<unsigned char>& f, std::size_t at, unsigned v, bool big) {
    f[at + (big ? 0 : 1)] = static_cast<unsigned char>(v >> 8);
    f[at + (big ? 1 : 0)] = static_cast<unsigned char>(v);
}

// The offset of the first JPEG frame header's height, or 0.
std::size_t JpegSizeAt(const std::vector<unsigned char>& f) {
    // The search starts after the two-byte start marker and looks for FF C0, the baseline frame.
    // Marker, length and precision take 2 + 2 + 1 bytes, so the height is at i + 5 and the width
    // at i + 7; the loop bound keeps both inside the file.
    for (std::size_t i = 2; i + 9 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == 0xC0) return i + 5;
    return 0;
}

// A small uncompressed grey TIFF laid out by hand: header, directory, then rows.
std::vector<unsigned char> PlainTiff(std::uint32_t width, std::uint32_t height) {
    std::vector<unsigned char> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // The pixels follow the 8-byte header, the entry count, eight entries of 12 bytes and the
    // offset of the next directory: 8 + 2 + 96 + 4 = 110.
    const std::uint32_t entries = 8, pixelsAt = 8 + 2 + entries * 12 + 4;
    // Tag, type (3 is a 16-bit value, 4 a 32-bit one) and value, in the ascending order TIFF asks
    // for. The strip is 256 bytes whatever the sides, so only 64 x 4 matches its pixels; other
    // sides are merely claimed.
    const std::uint32_t tags[8][3] = {{256, 4, width},  {257, 4, height}, {258, 3, 8},
                                      {259, 3, 1},      {262, 3, 1},      {273, 4, pixelsAt},
                                      {278, 4, height}, {279, 4, 64 * 4}};
    // Appends the low n bytes of v, lowest first, as the "II" header announces.
    const auto put = [&f](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put(entries, 2);
    for (const auto& t : tags) {
        put(t[0], 2);
        put(t[1], 2);
        put(1, 4);
        // Four bytes suit both types: a 16-bit value sits in the first two, and the rest are zero.
        put(t[2], 4);
    }
    // A next-directory offset of 0 ends the list.
    put(0, 4);
    for (int i = 0; i < 64 * 4; ++i) f.push_back(static_cast<unsigned char>(i));
    return f;
}

// `make` runs only when its case comes up. Most of the lambdas refer to the intact files by
// reference, so those must outlive the table.
struct BrokenFile {
    const char* name;
    std::function<std::vector<unsigned char>()> make;
    std::string message;  // the whole message after "kivimg: IN: "
};

// Damaged, truncated and oversized files are refused with one line naming what is
// wrong, exit status 1, and no output file.
TEST(Codecs, BrokenFilesAreRefusedInOneLine) {
    kivimg::WriteJob job;
    const std::vector<unsigned char> jpeg = Write(".jpg", Smooth(64, 48, 24), job);
    const std::vector<unsigned char> webp = Write(".webp", Smooth(64, 48, 24), job);
    const std::vector<unsigned char> tiff = Write(".tif", PatternImage(64, 48, 24), job);
    // Takes its file by value, so the intact original stays usable for later cases.
    const auto cut = [](std::vector<unsigned char> f, std::size_t n) {
        f.resize(n);
        return f;
    };
    // The JPEG with the sides in its frame header set to `side`.
    const auto jpegOfSide = [&](unsigned side) {
        auto f = jpeg;
        Poke16(f, JpegSizeAt(f), side, true);
        Poke16(f, JpegSizeAt(f) + 2, side, true);
        return f;
    };
    // The JPEG sides are chosen to meet one limit each. 40000 is over 32768 a side. 30000 is
    // within that, but 30000 * 30000 * 3 is 2.7 billion bytes, over 1024 MiB. 18000 needs
    // 972,000,000 bytes, under the 1,073,741,824 allowed, so only the comparison with the file's
    // length can refuse it.
    const BrokenFile cases[] = {
        {"JPEG cut in its data", [&] { return cut(jpeg, jpeg.size() / 2); }, "truncated JPEG data"},
        {"JPEG cut in its header", [&] { return cut(jpeg, 40); }, "truncated JPEG data"},
        {"JPEG too large", [&] { return jpegOfSide(40000); },
         "image too large (40000 x 40000; at most 32768 pixels a side)"},
        // A header that claims far more blocks than the rest of the file can code is
        // refused before the picture is allocated (and before libjpeg would report it).
        {"JPEG claiming more than it holds", [&] { return jpegOfSide(18000); },
         "truncated JPEG data (18000 x 18000 pixels claimed in " + std::to_string(jpeg.size()) + " bytes)"},
        {"JPEG of too many pixel bytes", [&] { return jpegOfSide(30000); },
         "image too large (30000 x 30000; at most 1024 MiB of pixels)"},
        {"JPEG of no frame",
         [] {
             return std::vector<unsigned char>{0xFF, 0xD8, 0xFF, 0xD9};
         },
         "damaged JPEG data (JPEG datastream contains no image)"},
        {"WebP cut in its data", [&] { return cut(webp, webp.size() / 2); }, "truncated WebP data"},
        {"WebP header only", [&] { return cut(webp, 12); }, "truncated WebP data"},
        {"WebP claiming more than it holds",
         [&] {
             // The RIFF header takes 12 bytes, the chunk header 8, the frame tag and start code 3
             // each, so the width is at 26 and the height at 28. Each side has 14 bits, at most
             // 16383, so 16000 fits and leaves the two scaling bits above it at zero.
             auto f = webp;
             // The sides of a plain lossy file's key frame, after its RIFF and chunk headers.
             Poke16(f, 26, 16000, false);
             Poke16(f, 28, 16000, false);
             return f;
         },
         "truncated WebP data (16000 x 16000 pixels claimed in " + std::to_string(webp.size()) + " bytes)"},
        {"WebP bad chunk",
         [&] {
             auto f = webp;
             // The first chunk's four-letter name comes right after the 12 bytes of the RIFF
             // header.
             std::memcpy(f.data() + 12, "XXXX", 4);
             return f;
         },
         "damaged WebP data"},
        {"TIFF cut before its directory", [&] { return cut(tiff, tiff.size() / 2); },
         "truncated or damaged TIFF file (Can not read TIFF directory count)"},
        {"TIFF cut in its rows", [&] { return cut(PlainTiff(64, 4), 8 + 2 + 96 + 4 + 100); },
         "truncated or damaged TIFF data (row 0)"},
        {"TIFF too large", [] { return PlainTiff(100000, 4); },
         "image too large (100000 x 4; at most 32768 pixels a side)"},
    };
    ScratchDir dir;
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir / "in.bin";
        WriteBytes(in, c.make());
        const ToolRun run = RunTool({"convert", in, dir / "out.png"});
        EXPECT_EQ(run.status, 1);
        // The whole error output is compared, so an extra line, such as a library's own warning,
        // fails the case too.
        EXPECT_EQ(run.err, "kivimg: " + in + ": " + c.message + "\n");
        // Only the input may remain: neither the output nor a temporary file. The next case
        // overwrites in.bin.
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.bin"});
    }
}

// Keeps each reported fraction in the order of the calls, so the test can look at the whole
// sequence and not just its end.
struct Recorder : KivImageTransform::CKivCommonProgress {
    std::vector<float> seen;
    void SetProgress(float fraction) override { seen.push_back(fraction); }
};

// Reading and writing report the rows done, up to the whole picture.
TEST(Codecs, RowsDoneAreReported) {
    const CKivObjImage image = Smooth(40, 300, 24);
    for (const char* ext : {".png", ".jpg", ".tif", ".webp"}) {
        SCOPED_TRACE(ext);
        Recorder writing, reading;
        std::vector<unsigned char> file;
        {
            // Write takes no progress argument: reports reach the recorder while this object is
            // alive. The block ends its life before reading starts, so the two recorders stay
            // apart.
            const kivimg::FileProgress rows(&writing);
            kivimg::WriteJob job;
            file = Write(ext, image, job);
        }
        {
            const kivimg::FileProgress rows(&reading);
            Read(file);
        }
        for (const Recorder* r : {&writing, &reading}) {
            // Asserted first, because back() on an empty vector is undefined.
            ASSERT_FALSE(r->seen.empty());
            EXPECT_FLOAT_EQ(r->seen.back(), 1.0f);
            // Progress may repeat a value but must never go back.
            EXPECT_TRUE(std::is_sorted(r->seen.begin(), r->seen.end()));
        }
    }
}

}  // namespace
