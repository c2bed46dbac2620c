#include "PngFile.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#include "Formats.h"
#include "ImageFile.h"
#include "PixelRows.h"
#include "Progress.h"

// libpng reports errors by longjmp. The functions that call setjmp (ReadCore and
// WriteCore) and the callbacks libpng jumps out of hold no objects with
// destructors: all their state lives in the plain structures below, and the C++
// wrappers around them own everything that needs releasing.

namespace kivimg {

using namespace KivImageTransform;

namespace {

// Where libpng's messages go: the error, and the last warning before it, which
// often says what exactly was wrong ("Image width is zero in IHDR").
struct PngMessages {
    char error[600];
    char warning[256];
};

struct PngRead {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos;
    PngMessages messages;
    CKivObjImage* out;
    png_bytep* rows;  // malloc'd, released by the wrapper
    int bits;
    int entries;
    int greyLevels;  // grey images: colour table is a ramp of this many levels
    png_color palette[256];
};

struct PngWrite {
    ByteSink* out;
    PngMessages messages;
    png_uint_32 width;
    png_uint_32 height;
    int colorType;
    int depth;
    int bgr;
    int entries;
    png_color palette[256];
    png_bytep* rows;
    const unsigned char* profile;  // null or an ICC profile of profileSize bytes
    png_uint_32 profileSize;
    int resolutionUnit;  // -1: none; else PNG_RESOLUTION_UNKNOWN or _METER
    png_uint_32 xPerUnit;
    png_uint_32 yPerUnit;
    int profileRefused;  // set when libpng would not store the profile
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* m = static_cast<PngMessages*>(png_get_error_ptr(png));
    if (m->warning[0])
        std::snprintf(m->error, sizeof m->error, "%s (%s)", message, m->warning);
    else
        std::snprintf(m->error, sizeof m->error, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
    auto* m = static_cast<PngMessages*>(png_get_error_ptr(png));
    std::snprintf(m->warning, sizeof m->warning, "%s", message);
}

void ReadData(png_structp png, png_bytep out, png_size_t n) {
    auto* st = static_cast<PngRead*>(png_get_io_ptr(png));
    // `pos` never exceeds `size`, so the subtraction cannot wrap, whereas `pos + n` could
    // overflow.
    if (n > st->size - st->pos) png_error(png, "truncated PNG data");
    std::memcpy(out, st->data + st->pos, n);
    st->pos += n;
}

void WriteData(png_structp png, png_bytep in, png_size_t n) {
    ByteSink& out = *static_cast<PngWrite*>(png_get_io_ptr(png))->out;
    out.Put(in, n);
    if (!out.Ok()) png_error(png, out.Error() == ENOMEM ? "out of memory" : std::strerror(out.Error()));
}

// The output is already in memory, so there is nothing to flush.
void FlushData(png_structp) {}

// Bytes of the file's rows as stored before compression: the rows and their filter bytes.
std::uint64_t FilteredBytes(png_structp png, png_infop info) {
    // Has to be asked before png_read_update_info, after which the row size describes the
    // transformed rows. A 24-bit row of 100 pixels counts as 301 bytes.
    return (std::uint64_t{png_get_rowbytes(png, info)} + 1) * png_get_image_height(png, info);
}

// Deflate makes at most 1032 bytes of one. A picture too large to hold, or one whose
// rows the rest of the file cannot hold, is refused before it is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;

void CheckBeforeAllocating(png_structp png, png_infop info, const PngRead* st, std::uint64_t filtered) {
    // Uses the depth and entry count of the image to be built, so ChooseLayout must have run.
    if (PlannedBlockBytes(png_get_image_width(png, info), png_get_image_height(png, info), st->bits,
                          st->entries, false) == 0) {
        png_error(png, "image too large");
    }
    // A 1000 x 1000 picture at 24 bits has 3001000 filtered bytes; divided by 1032 that is 2907,
    // so it is refused when fewer bytes than that remain in the file.
    if (filtered / kMaxInflateRatio > st->size - st->pos) png_error(png, "truncated PNG data");
}

void ChoosePalette(png_structp png, png_infop info, int depth, PngRead* st) {
    png_colorp pal = nullptr;
    int n = 0;
    if (!png_get_PLTE(png, info, &pal, &n) || n <= 0) png_error(png, "missing PNG palette");
    // A tRNS chunk whose alpha values are all 255 changes nothing, so such a picture keeps its
    // palette.
    bool transparent = false;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_bytep alpha = nullptr;
        int count = 0;
        png_color_16p colour = nullptr;
        png_get_tRNS(png, info, &alpha, &count, &colour);
        for (int i = 0; i < count && alpha; ++i) transparent = transparent || alpha[i] != 255;
    }
    // The image's colour table carries no alpha, so a palette with real transparency is expanded
    // to 32-bit pixels and no table is kept.
    if (transparent) {
        png_set_palette_to_rgb(png);
        png_set_tRNS_to_alpha(png);
        png_set_bgr(png);
        st->bits = 32;
        return;
    }
    // The tool's images have no 2-bit depth; packing makes libpng deliver one index per byte,
    // stored as an 8-bit image.
    if (depth == 2) png_set_packing(png);
    st->bits = depth == 2 ? 8 : depth;
    // At most 256, so the copy fits `palette`.
    st->entries = std::min(n, 1 << st->bits);
    std::memcpy(st->palette, pal, sizeof(png_color) * static_cast<std::size_t>(st->entries));
}

void ChooseGrey(png_structp png, png_infop info, int depth, PngRead* st) {
    // A transparent grey needs an alpha channel, hence 32 bits. Red, green and blue are equal
    // here, so their order does not matter.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        st->bits = 32;
        return;
    }
    if (depth == 2) png_set_packing(png);
    st->bits = depth == 2 || depth == 16 ? 8 : depth;
    // The ramp follows the file's depth, not the image's: 2-bit samples stay 0 to 3 in an 8-bit
    // image and look up 0, 85, 170 and 255. 16-bit samples arrive scaled to 8 bits and use all 256
    // levels.
    st->greyLevels = depth == 16 ? 256 : 1 << depth;
    st->entries = st->greyLevels;
}

// Picks the image depth for the file's colour type and sets up the transforms
// that deliver rows in that layout.
void ChooseLayout(png_structp png, png_infop info, PngRead* st) {
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_scale_16(png);
    switch (type) {
        case PNG_COLOR_TYPE_PALETTE:
            ChoosePalette(png, info, depth, st);
            break;
        case PNG_COLOR_TYPE_GRAY:
            ChooseGrey(png, info, depth, st);
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            png_set_gray_to_rgb(png);
            st->bits = 32;
            break;
        case PNG_COLOR_TYPE_RGB:
            if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
            st->bits = png_get_valid(png, info, PNG_INFO_tRNS) ? 32 : 24;
            png_set_bgr(png);
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            st->bits = 32;
            png_set_bgr(png);
            break;
        default:
            png_error(png, "unsupported PNG colour type");
    }
}

// Does nothing for 24- and 32-bit images, where both `greyLevels` and `entries` are zero.
void FillTable(PngRead* st) {
    CKivObjImage& image = *st->out;
    if (st->greyLevels) {
        WriteGreyRamp(image, st->greyLevels);
        return;
    }
    RGBQUAD* pal = image.GetPalette();
    for (int i = 0; i < st->entries && pal; ++i) {
        pal[i] = RGBQUAD{st->palette[i].blue, st->palette[i].green, st->palette[i].red, 0};
    }
}

// Ancillary chunks the tool makes no use of. libpng would allocate a buffer of the
// declared length for each of them, before finding whether the data is there.
constexpr png_byte kUnusedChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                      's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0, 'i', 'C', 'C', 'P', 0};

// Every chunk up to IEND must lie within the file: a length that claims more is
// refused here, before libpng sees the file, so no buffer is ever sized by it.
bool CheckChunkLengths(const unsigned char* data, std::size_t size, PngMessages& messages) {
    std::size_t pos = 8;
    PngChunk chunk;
    bool whole = true;
    while (NextPngChunk(data, size, pos, chunk, whole)) {
        if (!whole) {
            std::snprintf(messages.error, sizeof messages.error, "truncated PNG data (%s%schunk of %u bytes)",
                          chunk.type, chunk.type[0] ? " " : "", static_cast<unsigned>(chunk.length));
            return false;
        }
        if (std::memcmp(chunk.type, "IEND", 4) == 0) break;
    }
    return true;
}

bool ReadCore(PngRead* st) {
    if (!CheckChunkLengths(st->data, st->size, st->messages)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st->messages, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(st->messages.error, sizeof st->messages.error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, st, ReadData);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Damage is an error, not something to read past; chunks the tool does not use are
    // skipped unread, and no chunk buffer is larger than the file.
    png_set_benign_errors(png, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks,
                                static_cast<int>(sizeof kUnusedChunks / 5));
    png_set_chunk_malloc_max(png, st->size);
    png_read_info(png, info);
    const std::uint64_t filtered = FilteredBytes(png, info);
    ChooseLayout(png, info, st);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    CheckBeforeAllocating(png, info, st, filtered);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!NewImage(*st->out, static_cast<int>(width), static_cast<int>(height), st->bits, st->entries)) {
        png_error(png, "image too large");
    }
    if (png_get_rowbytes(png, info) > static_cast<png_size_t>(st->out->GetPitch())) {
        png_error(png, "unexpected PNG row size");
    }
    FillTable(st);
    st->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!st->rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) st->rows[y] = st->out->GetBits(static_cast<int>(y));
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, st->rows[y], nullptr);
            ReportFileRows(std::int64_t{pass} * height + y + 1, std::int64_t{passes} * height);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool WriteCore(PngWrite* st) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st->messages, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(st->messages.error, sizeof st->messages.error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, st, WriteData, FlushData);
    png_set_IHDR(png, info, st->width, st->height, st->depth, st->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (st->colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, st->palette, st->entries);
    if (st->resolutionUnit >= 0) png_set_pHYs(png, info, st->xPerUnit, st->yPerUnit, st->resolutionUnit);
    // A profile libpng finds wrong is left out (or written as it is) with a warning
    // rather than failing the file.
    png_set_benign_errors(png, 1);
    if (st->profile) {
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, st->profile, st->profileSize);
        st->profileRefused = !png_get_valid(png, info, PNG_INFO_iCCP);
    }
    png_write_info(png, info);
    png_set_benign_errors(png, 0);
    if (st->bgr) png_set_bgr(png);
    for (png_uint_32 y = 0; y < st->height; ++y) {
        png_write_row(png, st->rows[y]);
        ReportFileRows(y + 1, st->height);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Colour type, depth and palette for an image of 1, 4, 8, 24 or 32 bits.
void DescribeForWrite(const CKivObjImage& image, PngWrite& st) {
    const int bits = image.ColorBits();
    st.width = static_cast<png_uint_32>(image.Width());
    st.height = static_cast<png_uint_32>(image.Height());
    st.depth = 8;
    st.bgr = bits > 8;
    if (bits == 32) {
        st.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        return;
    }
    if (bits == 24) {
        st.colorType = PNG_COLOR_TYPE_RGB;
        return;
    }
    // Grey images are written without a palette, each pixel byte serving directly as the grey
    // value.
    if (bits == 8 && const_cast<CKivObjImage&>(image).IsGrayScale()) {
        st.colorType = PNG_COLOR_TYPE_GRAY;
        return;
    }
    st.colorType = PNG_COLOR_TYPE_PALETTE;
    st.depth = bits;
    const int entries = std::min(image.GetPaletteEntryCount(), 1 << bits);
    // Covers the highest index in use: with 10 entries and a pixel of index 12 the file gets 13
    // colours, the last three black from the zeroed structure. The lower bound of 1 avoids an
    // empty palette.
    st.entries = std::clamp(MaxIndexUsed(image) + 1, std::max(entries, 1), 1 << bits);
    const RGBQUAD* pal = image.GetPalette();
    for (int i = 0; i < entries && pal; ++i) {
        st.palette[i] = png_color{pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};
    }
}

// The job's profile (when it suits the colour type) and resolution for the file.
void DescribeDetails(WriteJob& job, PngWrite& st) {
    st.resolutionUnit = -1;
    const Resolution& r = job.details.resolution;
    if (r.Known() && r.x < 4e9 && r.y < 4e9) {
        st.resolutionUnit = r.Absolute() ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN;
        st.xPerUnit = static_cast<png_uint_32>(std::lround(r.x));
        st.yPerUnit = static_cast<png_uint_32>(std::lround(r.y));
    } else if (r.Known()) {
        job.Drop("resolution", "too fine for PNG");
    }
    const std::vector<unsigned char>& profile = job.details.profile;
    if (profile.empty()) return;
    const bool grey = st.colorType == PNG_COLOR_TYPE_GRAY || st.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (const std::string why = ProfileMismatch(profile, grey); !why.empty()) {
        job.Drop("colour profile", why);
        return;
    }
    st.profile = profile.data();
    st.profileSize = static_cast<png_uint_32>(profile.size());
}

// The profile of an iCCP chunk's data: a name, a compression byte and the deflated
// profile, inflated to at most kMaxProfileBytes. False when it is damaged.
bool InflateProfile(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out) {
    const auto* nameEnd =
        static_cast<const unsigned char*>(std::memchr(data, 0, std::min<std::size_t>(size, 80)));
    if (!nameEnd || nameEnd + 2 > data + size || nameEnd[1] != 0) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<unsigned char*>(nameEnd + 2);
    z.avail_in = static_cast<uInt>(data + size - (nameEnd + 2));
    out.clear();
    int status = Z_OK;
    unsigned char piece[16384];
    while (status == Z_OK && out.size() <= kMaxProfileBytes) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), piece, piece + (sizeof piece - z.avail_out));
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END && out.size() <= kMaxProfileBytes;
}

std::uint32_t ChunkNumber(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The pHYs and iCCP chunks before the first IDAT, where they must stand.
void ReadPngDetails(const unsigned char* data, std::size_t size, FileDetails& out) {
    std::size_t pos = 8;
    PngChunk chunk;
    bool whole = true;
    while (NextPngChunk(data, size, pos, chunk, whole) && whole && std::memcmp(chunk.type, "IDAT", 4) != 0) {
        const unsigned char* body = data + chunk.at + 8;
        if (std::memcmp(chunk.type, "pHYs", 4) == 0 && chunk.length == 9 && body[8] <= 1) {
            out.resolution.unit = body[8] == 1 ? Resolution::Unit::Metre : Resolution::Unit::Aspect;
            out.resolution.x = ChunkNumber(body);
            out.resolution.y = ChunkNumber(body + 4);
        } else if (std::memcmp(chunk.type, "iCCP", 4) == 0 && out.profile.empty()) {
            if (!InflateProfile(body, chunk.length, out.profile) || ProfileColourSpace(out.profile).empty())
                out.profile.clear();
        }
    }
}

}  // namespace

bool IsPngSignature(const unsigned char* data, std::size_t size) {
    // The size is tested first because png_sig_cmp reads eight bytes.
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool NextPngChunk(const unsigned char* data, std::size_t size, std::size_t& pos, PngChunk& chunk,
                  bool& whole) {
    if (pos > size || size - pos < 8) return false;
    chunk.at = pos;
    chunk.length = png_get_uint_32(data + pos);
    // The type as text when it is four letters, as chunk types are; empty otherwise.
    bool letters = true;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = data[pos + 4 + static_cast<std::size_t>(i)];
        letters = letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        chunk.type[i] = static_cast<char>(c);
    }
    if (!letters) chunk.type[0] = 0;
    chunk.type[4] = 0;
    const std::size_t left = size - pos - 8;
    whole = chunk.length <= left && left - chunk.length >= 4;
    pos = whole ? pos + 8 + chunk.length + 4 : size;
    return true;
}

namespace {

// The sides in the header (which comes first) when one is past the tool's limit, said
// in the tool's words rather than the decoder's; "" otherwise.
std::string SideLimitProblem(const unsigned char* data, std::size_t size) {
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return "";
    const auto side = [data](int at) {
        return std::uint64_t{data[at]} << 24 | std::uint64_t{data[at + 1]} << 16 |
               std::uint64_t{data[at + 2]} << 8 | data[at + 3];
    };
    const std::uint64_t width = side(16), height = side(20);
    if (width <= kMaxSide && height <= kMaxSide) return "";
    return "image too large (" + std::to_string(width) + " x " + std::to_string(height) + "; at most " +
           std::to_string(kMaxSide) + " pixels a side)";
}

}  // namespace

bool DecodePng(const unsigned char* data, std::size_t size, CKivObjImage& out, std::string& error) {
    if (!IsPngSignature(data, size)) return Fail(error, "not a PNG file");
    CKivObjImage image;
    PngRead st{};
    st.data = data;
    st.size = size;
    st.out = &image;
    const bool ok = ReadCore(&st);
    std::free(st.rows);
    if (!ok) {
        // The decoder refuses such sides once the header's CRC holds.
        const std::string limit = SideLimitProblem(data, size);
        const bool pastLimit = !limit.empty() && std::strstr(st.messages.error, "exceeds user limit");
        return Fail(error, pastLimit ? limit : std::string(st.messages.error));
    }
    if (!CoverUsedIndices(image)) return Fail(error, "out of memory");
    out.Transfer(image);
    return true;
}

bool WritePng(const CKivObjImage& image, WriteJob& job, ByteSink& out, std::string& error) {
    if (!image.IsValidImage()) return Fail(error, "no image to write");
    if (image.ColorBits() == 16) {
        CKivObjImage wide;
        if (!ConvertDepth(image, 24, wide)) return Fail(error, "out of memory");
        return WritePng(wide, job, out, error);
    }
    PngWrite st{};
    st.out = &out;
    DescribeForWrite(image, st);
    DescribeDetails(job, st);
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.Height()));
    for (int y = 0; y < image.Height(); ++y) rows[static_cast<std::size_t>(y)] = image.GetBits(y);
    st.rows = rows.data();
    if (!WriteCore(&st)) return Fail(error, st.messages.error);
    if (st.profileRefused) job.Drop("colour profile", std::string("libpng: ") + st.messages.warning);
    return true;
}

bool EncodePng(const CKivObjImage& image, std::vector<unsigned char>& out, std::string& error) {
    return EncodeThroughSink(WritePng, image, out, error);
}

KIVIMG_FORMAT(png) {
    FormatEntry entry{"PNG", {".png"}, IsPngSignature, DecodePng, EncodePng};
    entry.write = WritePng;
    entry.readDetails = ReadPngDetails;
    entry.holdsProfile = true;
    entry.holdsResolution = true;
    return entry;
}

}  // namespace kivimg
