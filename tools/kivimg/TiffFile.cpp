/*
 * Decodes the first picture of an in-memory TIFF into a CKivObjImage and turns an image back into
 * TIFF bytes, with libtiff working through callbacks on a TiffStream. Reading checks the
 * signature, opens the handle, settles a TiffLayout and then runs one of three readers: strips,
 * tiles or libtiff's RGBA conversion. Writing sets the tags, then the rows, then the directory,
 * and closes the handle before the bytes are passed on. libtiff keeps a pointer to the TiffStream,
 * so the stream must outlive the handle; it also collects the first error for the messages.
 */
#include "TiffFile.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Formats.h"
#include "ImageFile.h"
#include "PixelRows.h"
#include "Progress.h"
#include "common/NoThrow.h"

namespace kivimg {

using namespace KivImageTransform;

namespace {

// A tile larger than this is refused before its buffer is allocated.
constexpr std::uint64_t kMaxTileBytes = std::uint64_t{64} << 20;

// The file libtiff reads (a span) or writes (a growing buffer), and its first error.
struct TiffStream {
    // Borrowed from the caller and not freed here; it must stay valid while the TIFF handle is
    // open.
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // Also the mode switch: when set, Data and Size describe this buffer, WriteProc accepts data
    // and MapProc refuses.
    std::vector<unsigned char>* bytes = nullptr;  // when writing
    // May lie past the end after a seek: a read there gives 0 bytes, and a write there grows the
    // buffer.
    std::uint64_t pos = 0;
    // An empty string means that no error has been reported yet.
    char message[512] = {};

    const unsigned char* Data() const { return bytes ? bytes->data() : data; }
    std::uint64_t Size() const { return bytes ? bytes->size() : size; }
};

TiffStream& StreamOf(thandle_t handle) { return *static_cast<TiffStream*>(handle); }

// Gives what is left when less remains than was asked: with 10 bytes left, a request for 16 copies
// 10 and the next one returns 0. The test against the size comes first because the unsigned
// subtraction would wrap for a position past the end.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t n) {
    TiffStream& s = StreamOf(handle);
    if (n <= 0 || s.pos >= s.Size()) return 0;
    const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), s.Size() - s.pos);
    std::memcpy(buffer, s.Data() + s.pos, count);
    s.pos += count;
    return static_cast<tmsize_t>(count);
}

// Overwrites inside the buffer and grows it only when the write ends past its size, since libtiff
// goes back to fill in offsets it could not know earlier. With 100 bytes held, 8 bytes at position
// 96 end at 104 and grow the buffer to 104. A failed growth returns -1 and leaves the position
// where it was.
tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t n) {
    TiffStream& s = StreamOf(handle);
    if (!s.bytes || n < 0) return -1;
    const std::uint64_t end = s.pos + static_cast<std::uint64_t>(n);
    if (end > s.bytes->size() && !KivCommon::TryResize(*s.bytes, end)) return -1;
    std::memcpy(s.bytes->data() + s.pos, buffer, static_cast<std::size_t>(n));
    s.pos = end;
    return n;
}

// The offset is unsigned, so a step backwards arrives as a huge number and the sum wraps round to
// the right place: -4 from position 100 gives 96.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    TiffStream& s = StreamOf(handle);
    const std::uint64_t base = whence == SEEK_CUR ? s.pos : whence == SEEK_END ? s.Size() : 0;
    s.pos = base + offset;
    return s.pos;
}

// The stream and its buffer belong to the caller, which still needs the bytes after the handle is
// closed.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) { return StreamOf(handle).Size(); }

// A file being read is already in memory: libtiff reads it in place.
int MapProc(thandle_t handle, void** base, toff_t* size) {
    TiffStream& s = StreamOf(handle);
    // A buffer being written can move when it grows, so no address inside it may be handed out; 0
    // refuses the mapping.
    if (s.bytes) return 0;
    *base = const_cast<unsigned char*>(s.data);
    *size = s.size;
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the first message only, because later ones are often consequences of it. Text beyond 511
// characters is cut off. The result 1 tells libtiff that the message is dealt with, so it does not
// go on to the process-wide handler.
int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
    TiffStream& s = *static_cast<TiffStream*>(user);
    if (s.message[0]) return 1;
    std::vsnprintf(s.message, sizeof s.message, format, args);
    // Some messages run over several lines: the tool's are one line.
    for (char* c = s.message; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20) *c = ' ';
    return 1;
}

// Returning 1 without storing anything drops the warning, so a file with odd but readable tags
// still decodes quietly.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The process-wide handlers stay silent too, for the messages no file is named in.
void SilenceGlobalHandlers() {
    // A function-local static runs the lambda once, even when several threads arrive together;
    // later calls cost only a check.
    static const bool silenced = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)silenced;
}

// For a file being written TIFFClose also flushes what is pending, so the moment the handle is
// destroyed matters to WriteTiff.
struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Returns null on failure, where the stream's message may hold the reason. The address of `stream`
// goes into the handle both as client data and as the error handler's user data, so the stream
// must not move or die before the handle.
TiffHandle OpenTiff(TiffStream& stream, const char* mode) {
    SilenceGlobalHandlers();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    // Caps any single allocation inside libtiff, so a damaged size field in a small file cannot
    // ask for an enormous block.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxBlockBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &stream);
    TIFF* tif = TIFFClientOpenExt("TIFF", mode, &stream, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                  MapProc, UnmapProc, options);
    // libtiff has copied the settings by now, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    return TiffHandle(tif);
}

// How the first picture's samples are laid out, and the image they become.
struct TiffLayout {
    std::uint32_t width = 0, height = 0;
    // These match the values TIFF prescribes for absent tags: one bit, one sample, samples side by
    // side.
    std::uint16_t bps = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    // `associated` means the file's colour is already multiplied by alpha; `inverted` means that
    // sample value 0 is white.
    bool alpha = false, associated = false, inverted = false;
    bool direct = false;  // read sample by sample; otherwise through libtiff's RGBA image
    // `bits` is the depth of the image to be made, not of the file; `entries` is its palette size
    // and stays 0 for 24 and 32 bits.
    int bits = 0, entries = 0;
};

// `what`, with libtiff's first error (less the file name it starts with) in brackets.
std::string Why(const TiffStream& s, const char* what) {
    // With the message "TIFF: bad offset", the text "cannot open" becomes "cannot open (bad
    // offset)"; with no message it stays as it is.
    if (!s.message[0]) return what;
    const char* text = std::strncmp(s.message, "TIFF: ", 6) == 0 ? s.message + 6 : s.message;
    return std::string(what) + " (" + text + ")";
}

// Only the first extra sample can be alpha here. One of unspecified kind leaves `alpha` false, so
// an RGB picture with such a fourth sample becomes 24-bit. The `kinds` array belongs to libtiff
// and is not freed.
void ReadAlpha(TIFF* tif, TiffLayout& l) {
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds) return;
    l.alpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA;
    l.associated = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
}

// The layouts read sample by sample: 8 bits a sample grey, grey+alpha, RGB and RGBA
// (samples side by side), palette and grey at 1, 4 or 8 bits.
void ChooseDirect(TiffLayout& l) {
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    // With a single sample per pixel there is only one plane, so the planar tag makes no
    // difference.
    const bool contiguous = l.planar == PLANARCONFIG_CONTIG || l.spp == 1;
    l.inverted = l.photometric == PHOTOMETRIC_MINISWHITE;
    l.direct = true;
    if ((l.photometric == PHOTOMETRIC_PALETTE || grey) && l.spp == 1 &&
        (l.bps == 1 || l.bps == 4 || l.bps == 8)) {
        // The file's packing is kept, so 4 bits a sample gives a 4-bit image with 16 entries.
        l.bits = l.bps;
        l.entries = 1 << l.bps;
    } else if (grey && l.bps == 8 && l.spp == 2 && l.alpha && contiguous) {
        // Grey with alpha is widened: ConvertRow repeats the grey in all three colour channels
        // beside the alpha.
        l.bits = 32;
    } else if (l.photometric == PHOTOMETRIC_RGB && l.bps == 8 && l.spp >= 3 && contiguous) {
        // Further samples do not rule out this route, because ConvertRow steps over them: five
        // samples with alpha first among the extras still give 32 bits.
        l.bits = l.spp >= 4 && l.alpha ? 32 : 24;
    } else {
        // `entries` stays 0 here, so DecodeTiff fills no colour table for pictures that go through
        // RGBA.
        l.direct = false;
        l.bits = l.alpha ? 32 : 24;
    }
}

// The order matters: ChooseDirect needs the alpha found by ReadAlpha, and the size test needs the
// depth that ChooseDirect settles.
bool ReadLayout(TIFF* tif, TiffLayout& l, std::string& error) {
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height))
        return Fail(error, "TIFF picture without a size");
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    // This tag has no default. 0xFFFF matches none of the kinds ChooseDirect knows, so the picture
    // goes to the RGBA route, where libtiff decides.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) l.photometric = 0xFFFF;
    ReadAlpha(tif, l);
    ChooseDirect(l);
    // The RGBA route is measured at 32 bits even when the result is 24-bit, since its raster takes
    // four bytes a pixel. The test comes before the sizes are cast to int and before the image is
    // allocated.
    if (PlannedBlockBytes(l.width, l.height, l.direct ? l.bits : 32, l.entries, false) == 0) {
        return Fail(error, TooLargeMessage(l.width, l.height));
    }
    return true;
}

// Straight alpha from associated (premultiplied) colour.
unsigned char Unassociate(unsigned c, unsigned a) {
    // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128.
    // Colour greater than its alpha would pass 255 and is capped, and alpha 0 gives black instead
    // of a division by zero.
    return static_cast<unsigned char>(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
}

// One file row of samples into image row `out`.
void ConvertRow(const TiffLayout& l, const unsigned char* in, unsigned char* out, std::size_t inBytes) {
    // Indexed rows keep their bytes. White-is-zero at 1 and 4 bits is handled by FillTable's
    // palette, while 8-bit grey uses a plain ramp and so has its pixels inverted here. `inBytes`
    // matters only on this path.
    if (l.bits <= 8) {
        std::memcpy(out, in, inBytes);
        if (l.inverted && l.bits == 8)
            for (std::size_t i = 0; i < inBytes; ++i) out[i] = static_cast<unsigned char>(255 - out[i]);
        return;
    }
    const bool grey = l.spp == 2;
    for (std::uint32_t x = 0; x < l.width; ++x, in += l.spp) {
        // Alpha follows the colour, at index 1 for grey and 3 for RGB. Rows without it use 255,
        // which leaves colour unchanged in Unassociate. The image takes blue first, so the samples
        // go out in reverse.
        const unsigned a = l.bits == 32 ? in[grey ? 1 : 3] : 255;
        const unsigned char r = in[0], g = grey ? in[0] : in[1], b = grey ? in[0] : in[2];
        const auto keep = [&](unsigned char c) { return l.associated ? Unassociate(c, a) : c; };
        *out++ = keep(b);
        *out++ = keep(g);
        *out++ = keep(r);
        if (l.bits == 32) *out++ = static_cast<unsigned char>(a);
    }
}

void FillTable(TIFF* tif, const TiffLayout& l, CKivObjImage& image) {
    if (l.photometric != PHOTOMETRIC_PALETTE) {
        if (l.bits == 8) return WriteGreyRamp(image, 256);
        RGBQUAD* pal = image.GetPalette();
        for (int i = 0; i < l.entries; ++i) {
            // Spreads the levels evenly over 0 to 255: at 4 bits, entry 5 becomes 255 * 5 / 15 =
            // 85, or 170 when inverted. At 1 bit the inverted table is white, then black.
            const int v = 255 * (l.inverted ? l.entries - 1 - i : i) / (l.entries - 1);
            pal[i] = RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v), 0};
        }
        return;
    }
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) return;
    // Some writers store 8-bit entries; the rest use 16 bits.
    bool eight = true;
    // One value of 256 or more in any channel marks the whole map as 16-bit. A 16-bit entry of
    // 65535 is then shifted down to 255, while an 8-bit map is taken unshifted.
    for (int i = 0; i < l.entries; ++i) eight = eight && r[i] < 256 && g[i] < 256 && b[i] < 256;
    const int shift = eight ? 0 : 8;
    RGBQUAD* pal = image.GetPalette();
    for (int i = 0; i < l.entries; ++i)
        pal[i] = RGBQUAD{static_cast<BYTE>(b[i] >> shift), static_cast<BYTE>(g[i] >> shift),
                         static_cast<BYTE>(r[i] >> shift), 0};
}

// The row or tile that could not be read, for the message.
struct ReadPlace {
    std::uint32_t x = 0, y = 0;
    bool tile = false;
};

bool ReadStrips(TIFF* tif, const TiffLayout& l, CKivObjImage& image, ReadPlace& at) {
    // The file's row length, which need not equal the image's pitch; the smaller of the two limits
    // each copy below.
    const std::uint64_t line = TIFFScanlineSize64(tif);
    std::vector<unsigned char> row;
    if (line == 0 || !KivCommon::TryResize(row, line)) return false;
    for (std::uint32_t y = 0; y < l.height; ++y) {
        // Set before the read, so that a failure is reported with the row that caused it.
        at.y = y;
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) return false;
        ConvertRow(l, row.data(), image.GetBits(static_cast<int>(y)),
                   std::min<std::size_t>(line, image.GetPitch()));
        ReportFileRows(y + 1, l.height);
    }
    return true;
}

// A band of tile rows at a time, copied tile by tile into rows of the whole width.
bool ReadTiles(TIFF* tif, const TiffLayout& l, CKivObjImage& image, ReadPlace& at) {
    std::uint32_t tw = 0, tl = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl);
    const std::uint64_t tileBytes = TIFFTileSize64(tif), tileRow = TIFFTileRowSize64(tif);
    const std::uint64_t line = TIFFScanlineSize64(tif);
    // The copying below reads tl rows of tileRow bytes from one tile, so a tile buffer too small
    // for that is refused, as are zero sizes, which would keep the loops from advancing.
    if (tw == 0 || tl == 0 || tileBytes == 0 || tileBytes > kMaxTileBytes || tileRow * tl > tileBytes)
        return false;
    // A tile may be taller than the picture; the band then needs only the picture's rows.
    const std::uint32_t bandRows = std::min(tl, l.height);
    std::vector<unsigned char> tile, band;
    if (!KivCommon::TryResize(tile, tileBytes) || !KivCommon::TryResize(band, line * bandRows)) return false;
    const std::uint64_t bitsPerPixel = std::uint64_t{l.bps} * l.spp;
    for (std::uint32_t ty = 0; ty < l.height; ty += tl) {
        for (std::uint32_t tx = 0; tx < l.width; tx += tw) {
            at = ReadPlace{tx, ty, true};
            if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) return false;
            // This `at` is a byte offset in the row and hides the ReadPlace set just above. TIFF
            // tile widths are multiples of 16, so even 1-bit tiles start on a whole byte: column
            // 16 is byte 2.
            const std::uint64_t at = tx * bitsPerPixel / 8;
            // Tiles in the last column are padded to full width, and the padding must not run into
            // the next row. For RGB 100 pixels wide with 64-pixel tiles, the second tile starts at
            // byte 192 and gives min(192, 300 - 192) = 108 bytes.
            const std::uint64_t n = std::min(tileRow, line - at);
            for (std::uint32_t r = 0; r < bandRows && ty + r < l.height; ++r)
                std::memcpy(band.data() + r * line + at, tile.data() + r * tileRow, n);
        }
        // Conversion waits until all tiles across the band are in, because ConvertRow takes
        // whole-width rows.
        for (std::uint32_t r = 0; r < bandRows && ty + r < l.height; ++r) {
            const int y = static_cast<int>(ty + r);
            ConvertRow(l, band.data() + r * line, image.GetBits(y),
                       std::min<std::size_t>(line, image.GetPitch()));
        }
        ReportFileRows(std::min(ty + tl, l.height), l.height);
    }
    return true;
}

// Any other layout through libtiff's RGBA image, which gives associated alpha.
bool ReadThroughRgba(TIFF* tif, const TiffLayout& l, CKivObjImage& image) {
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tif, why)) return false;
    std::vector<std::uint32_t> raster;
    if (!KivCommon::TryResize(raster, std::size_t{l.width} * l.height)) return false;
    // The top-left orientation makes raster row 0 the top row, as GetBits expects, and the final 1
    // stops at the first read error instead of giving a partly filled picture.
    if (!TIFFReadRGBAImageOriented(tif, l.width, l.height, raster.data(), ORIENTATION_TOPLEFT, 1))
        return false;
    for (std::uint32_t y = 0; y < l.height; ++y) {
        unsigned char* out = image.GetBits(static_cast<int>(y));
        for (std::uint32_t x = 0; x < l.width; ++x) {
            const std::uint32_t p = raster[std::size_t{y} * l.width + x];
            const unsigned a = TIFFGetA(p);
            // A 32-bit result has its colour divided by alpha again; a 24-bit one has no alpha to
            // undo and takes the colour as it is.
            const auto keep = [&](unsigned c) {
                return l.bits == 32 ? Unassociate(c, a) : static_cast<unsigned char>(c);
            };
            *out++ = keep(TIFFGetB(p));
            *out++ = keep(TIFFGetG(p));
            *out++ = keep(TIFFGetR(p));
            if (l.bits == 32) *out++ = static_cast<unsigned char>(a);
        }
    }
    return true;
}

}  // namespace

// "II" marks little-endian files and "MM" big-endian ones; the number after it is 42 for classic
// TIFF and 43 for BigTIFF, stored in the file's own byte order.
bool IsTiffSignature(const unsigned char* data, std::size_t size) {
    if (size < 4) return false;
    return (data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
           (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43));
}

bool DecodeTiff(const unsigned char* data, std::size_t size, CKivObjImage& out, std::string& error) {
    if (!IsTiffSignature(data, size)) return Fail(error, "not a TIFF file");
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    // The "m" turns libtiff's file mapping off, so the bytes arrive through ReadProc. The handle
    // is declared after the stream and is therefore closed before it.
    const TiffHandle tif = OpenTiff(stream, "rm");
    if (!tif) return Fail(error, Why(stream, "truncated or damaged TIFF file"));
    TiffLayout l;
    if (!ReadLayout(tif.get(), l, error)) return false;
    CKivObjImage image;
    if (!NewImage(image, static_cast<int>(l.width), static_cast<int>(l.height), l.bits, l.entries))
        return Fail(error, "out of memory");
    if (l.entries) FillTable(tif.get(), l, image);
    ReadPlace at;
    const bool tiled = TIFFIsTiled(tif.get());
    const bool read = !l.direct ? ReadThroughRgba(tif.get(), l, image)
                      : tiled   ? ReadTiles(tif.get(), l, image, at)
                                : ReadStrips(tif.get(), l, image, at);
    // The RGBA route has no row or tile to name, so it quotes libtiff instead; the direct readers
    // report the place they stopped at.
    if (!read && !l.direct) return Fail(error, Why(stream, "unsupported or damaged TIFF picture"));
    if (!read) {
        return Fail(error, "truncated or damaged TIFF data (" +
                               (tiled ? "tile at " + std::to_string(at.x) + "," + std::to_string(at.y)
                                      : "row " + std::to_string(at.y)) +
                               ")");
    }
    if (!CoverUsedIndices(image)) return Fail(error, "out of memory");
    // Last on purpose: a failure before this point leaves the caller's image untouched.
    out.Transfer(image);
    return true;
}

// Details are optional, so nothing here reports an error: what is absent or unusable just leaves
// its field in `out` as it was.
void ReadTiffDetails(const unsigned char* data, std::size_t size, FileDetails& out) {
    if (!IsTiffSignature(data, size)) return;
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    const TiffHandle tif = OpenTiff(stream, "rm");
    if (!tif) return;
    std::uint32_t count = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &count, &profile) && profile &&
        count <= kMaxProfileBytes) {
        // The profile lies in libtiff's memory and goes when the handle closes, so it is copied
        // out now.
        const auto* p = static_cast<const unsigned char*>(profile);
        KivCommon::Completed([&] { out.profile.assign(p, p + count); });
    }
    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    // Written as !(x > 0) so that a NaN is turned away together with zero and negative values.
    // Both directions are needed.
    if (!TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &x) ||
        !TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &y) || !(x > 0) || !(y > 0))
        return;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    // Real units are turned into pixels per metre, so 100 per centimetre and 254 per inch both
    // become 10000. Without a unit the two numbers are kept as a bare ratio.
    if (unit == RESUNIT_CENTIMETER)
        out.resolution =
            Resolution{Resolution::Unit::Centimetre, PerMetreOfCentimetre(x), PerMetreOfCentimetre(y)};
    else if (unit == RESUNIT_INCH)
        out.resolution = Resolution{Resolution::Unit::Inch, PerMetreOfInch(x), PerMetreOfInch(y)};
    else
        out.resolution = Resolution{Resolution::Unit::Aspect, x, y};
}

namespace {

void SetDetails(TIFF* tif, const CKivObjImage& image, WriteJob& job) {
    const Resolution& r = job.details.resolution;
    if (r.Known()) {
        const bool cm = r.unit == Resolution::Unit::Centimetre, aspect = r.unit == Resolution::Unit::Aspect;
        // The way back from pixels per metre: 10000 gives 100 per centimetre or 254 per inch. A
        // bare ratio is written unchanged.
        const double scale = aspect ? 1.0 : cm ? 0.01 : 0.0254;
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(r.x * scale));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(r.y * scale));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT,
                     aspect ? RESUNIT_NONE
                     : cm   ? RESUNIT_CENTIMETER
                            : RESUNIT_INCH);
    }
    const std::vector<unsigned char>& profile = job.details.profile;
    if (profile.empty()) return;
    // A profile that does not suit grey or colour pixels is dropped with its reason, and the file
    // is still written.
    if (const std::string why = ProfileMismatch(profile, image.ColorBits() == 8); !why.empty())
        return job.Drop("colour profile", why);
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()), profile.data());
}

// Must run before WriteRows, because libtiff refuses to change the layout tags once row data has
// been written. The image has to be 8-, 24- or 32-bit, which gives 1, 3 or 4 samples.
void SetLayout(TIFF* tif, const CKivObjImage& image) {
    const int bits = image.ColorBits();
    const std::uint16_t spp = static_cast<std::uint16_t>(bits / 8);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.Width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.Height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, bits == 8 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // The predictor tag belongs to the compression codec, so it can be set only after the
    // compression.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // The default strip size is worked out from the row length, so width, depth and samples must
    // be set already.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (bits == 32) {
        // The pixels' colour is not multiplied by their alpha.
        const std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
}

// Rows in the file's sample order: red first.
bool WriteRows(TIFF* tif, const CKivObjImage& image) {
    // Works on a copy of each row: the image is const, and the reordering below happens in place.
    const int bits = image.ColorBits();
    std::vector<unsigned char> row;
    if (!KivCommon::TryResize(row,
                              static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(bits / 8)))
        return false;
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* in = image.GetBits(y);
        std::memcpy(row.data(), in, row.size());
        if (bits > 8) {
            const std::size_t step = static_cast<std::size_t>(bits / 8);
            // Swaps blue and red and leaves green, and any alpha at index 3, where they are. The
            // row is a whole number of pixels, so i + 2 stays inside it.
            for (std::size_t i = 0; i < row.size(); i += step) std::swap(row[i], row[i + 2]);
        }
        if (TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0) return false;
        ReportFileRows(y + 1, image.Height());
    }
    return true;
}

}  // namespace

bool WriteTiff(const CKivObjImage& image, WriteJob& job, ByteSink& out, std::string& error) {
    if (!image.IsValidImage()) return Fail(error, "no image to write");
    CKivObjImage scratch;
    // The result may point to `scratch`, which therefore has to live until the rows are written.
    const CKivObjImage* use = AtChannelDepth(image, scratch);
    std::vector<unsigned char> bytes;
    if (!use) return Fail(error, "out of memory");
    TiffStream stream;
    stream.bytes = &bytes;
    TiffHandle tif = OpenTiff(stream, "w");
    if (!tif) return Fail(error, Why(stream, "cannot start a TIFF file"));
    SetLayout(tif.get(), *use);
    SetDetails(tif.get(), *use, job);
    // The directory is written explicitly because TIFFClose returns nothing, so a failure there
    // could not be reported.
    if (!WriteRows(tif.get(), *use) || !TIFFWriteDirectory(tif.get()))
        return Fail(error, Why(stream, "cannot write the TIFF file"));
    // Closing can still write to `bytes`, so it has to come before the buffer is passed on.
    tif.reset();
    out.Put(bytes.data(), bytes.size());
    return true;
}

bool EncodeTiff(const CKivObjImage& image, std::vector<unsigned char>& out, std::string& error) {
    return EncodeThroughSink(WriteTiff, image, out, error);
}

KIVIMG_FORMAT(tiff) {
    FormatEntry entry{"TIFF", {".tif", ".tiff"}, IsTiffSignature, DecodeTiff, EncodeTiff};
    entry.write = WriteTiff;
    entry.readDetails = ReadTiffDetails;
    // These two flags match what SetDetails writes and ReadTiffDetails reads back.
    entry.holdsProfile = true;
    entry.holdsResolution = true;
    return entry;
}

}  // namespace kivimg
