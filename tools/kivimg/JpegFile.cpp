#include "JpegFile.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Formats.h"
#include "common/NoThrow.h"
#include "ImageFile.h"
#include "PixelRows.h"
#include "Progress.h"

// libjpeg reports errors through error_exit, which here jumps back to the function
// that called setjmp (ReadCore, WriteCore). Those functions and the callbacks hold no
// objects with destructors: their state lives in the plain structures below, and the
// callers own everything that needs releasing. Warnings (damaged or missing data that
// libjpeg would paper over) are errors too.

namespace kivimg {

using namespace KivImageTransform;

namespace {

// libjpeg's working memory beyond the picture itself (a progressive file keeps every
// coefficient); past it a file is refused as too large.
constexpr long kMaxWorkingMemory = 1L << 30;

struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 64];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JERR_INPUT_EOF)
        std::snprintf(e->message, sizeof e->message, "truncated JPEG data");
    else if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
        std::snprintf(e->message, sizeof e->message, "image too large to decode");
    else
        std::snprintf(e->message, sizeof e->message, "damaged JPEG data (%s)", text);
    std::longjmp(e->jump, 1);
}

// Level -1 is a warning: the data is damaged, and the file is refused.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0) OnError(cinfo);
}

void NoOutput(j_common_ptr) {}

void UseErrors(JpegErrors& errors, jpeg_error_mgr*& err) {
    err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnError;
    errors.pub.emit_message = OnMessage;
    errors.pub.output_message = NoOutput;
}

struct JpegRead {
    const unsigned char* data;
    std::size_t size;
    JpegErrors errors;
    CKivObjImage* out;    // null: the header only (details)
    unsigned char* cmyk;  // malloc'd row of a CMYK file, released by the caller
    JOCTET* profile;      // malloc'd by libjpeg, released by the caller
    unsigned profileSize;
    Resolution resolution;
};

// CMYK samples as Adobe's files store them (inverted: 255 is no ink) to blue, green, red.
void CmykToBgr(const unsigned char* cmyk, int width, bool inverted, unsigned char* bgr) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const auto ink = [&](int i) { return inverted ? cmyk[i] : 255 - cmyk[i]; };
        const int k = ink(3);
        bgr[0] = static_cast<unsigned char>((ink(2) * k + 127) / 255);
        bgr[1] = static_cast<unsigned char>((ink(1) * k + 127) / 255);
        bgr[2] = static_cast<unsigned char>((ink(0) * k + 127) / 255);
    }
}

// Output colour space and image depth for the file's colour space.
bool ChooseLayout(jpeg_decompress_struct& cinfo, int& bits, JpegRead* st) {
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            cinfo.out_color_space = JCS_GRAYSCALE;
            bits = 8;
            return true;
        case JCS_YCbCr:
        case JCS_RGB:
            cinfo.out_color_space = JCS_EXT_BGR;
            bits = 24;
            return true;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo.out_color_space = JCS_CMYK;
            bits = 24;
            return true;
        default:
            std::snprintf(st->errors.message, sizeof st->errors.message,
                          "unsupported JPEG colour space (%d components)", cinfo.num_components);
            return false;
    }
}

void KeepDensity(const jpeg_decompress_struct& cinfo, Resolution& r) {
    if (!cinfo.saw_JFIF_marker || cinfo.X_density == 0 || cinfo.Y_density == 0) return;
    if (cinfo.density_unit == 0) {
        // 1:1 is what writers put when they know nothing.
        if (cinfo.X_density == cinfo.Y_density) return;
        r = Resolution{Resolution::Unit::Aspect, double(cinfo.X_density), double(cinfo.Y_density)};
    } else if (cinfo.density_unit == 1) {
        r = Resolution{Resolution::Unit::Inch, PerMetreOfInch(cinfo.X_density),
                       PerMetreOfInch(cinfo.Y_density)};
    } else if (cinfo.density_unit == 2) {
        r = Resolution{Resolution::Unit::Centimetre, PerMetreOfCentimetre(cinfo.X_density),
                       PerMetreOfCentimetre(cinfo.Y_density)};
    }
}

// Whether the entropy-coded data left after the first scan's header is too short
// for the blocks the frame claims, so that the picture is refused before it is
// allocated. Huffman codes are at least one bit long: a sequential file spends at
// least one bit on every block of every component, a progressive one at least one
// bit on every block of the component it codes in a DC scan (the smallest, at
// worst). An arithmetic-coded file can spend less than a bit on a block and is not
// measured.
bool ClaimsMoreThanItHolds(const jpeg_decompress_struct& cinfo) {
    if (cinfo.arith_code || cinfo.num_components <= 0) return false;
    const auto blocks = [&](const jpeg_component_info& c) {
        const auto side = [](std::uint64_t pixels, int factor, int maxFactor) {
            return ((pixels * factor + maxFactor - 1) / maxFactor + 7) / 8;
        };
        return side(cinfo.image_width, c.h_samp_factor, cinfo.max_h_samp_factor) *
               side(cinfo.image_height, c.v_samp_factor, cinfo.max_v_samp_factor);
    };
    std::uint64_t all = 0, fewest = UINT64_MAX;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const std::uint64_t n = blocks(cinfo.comp_info[i]);
        all += n;
        fewest = std::min(fewest, n);
    }
    const std::uint64_t leastBits = cinfo.progressive_mode ? fewest : all;
    return cinfo.src->bytes_in_buffer < leastBits / 8;
}

bool ReadRows(jpeg_decompress_struct& cinfo, JpegRead* st) {
    CKivObjImage& image = *st->out;
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    if (cmyk) {
        st->cmyk = static_cast<unsigned char*>(std::malloc(4 * std::size_t{cinfo.output_width}));
        if (!st->cmyk) return false;
    }
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = cmyk ? st->cmyk : image.GetBits(y);
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) CmykToBgr(st->cmyk, image.Width(), inverted, image.GetBits(y));
        ReportFileRows(y + 1, cinfo.output_height);
    }
    return true;
}

bool ReadCore(JpegRead* st) {
    jpeg_decompress_struct cinfo;
    UseErrors(st->errors, cinfo.err);
    if (setjmp(st->errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
    jpeg_mem_src(&cinfo, st->data, static_cast<unsigned long>(st->size));
    if (!st->out) jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    if (!st->out) {
        KeepDensity(cinfo, st->resolution);
        if (!jpeg_read_icc_profile(&cinfo, &st->profile, &st->profileSize)) st->profile = nullptr;
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    int bits = 0;
    bool ok = ChooseLayout(cinfo, bits, st);
    if (ok && PlannedBlockBytes(cinfo.image_width, cinfo.image_height, bits, 256, false) == 0) {
        std::snprintf(st->errors.message, sizeof st->errors.message, "%s",
                      TooLargeMessage(cinfo.image_width, cinfo.image_height).c_str());
        ok = false;
    }
    if (ok && ClaimsMoreThanItHolds(cinfo)) {
        std::snprintf(st->errors.message, sizeof st->errors.message,
                      "truncated JPEG data (%u x %u pixels claimed in %zu bytes)", cinfo.image_width,
                      cinfo.image_height, st->size);
        ok = false;
    }
    if (ok) {
        jpeg_start_decompress(&cinfo);
        ok = NewImage(*st->out, static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                      bits, bits == 8 ? 256 : 0);
        if (ok && bits == 8) WriteGreyRamp(*st->out, 256);
        ok = ok && ReadRows(cinfo, st);
        if (!ok) std::snprintf(st->errors.message, sizeof st->errors.message, "out of memory");
        if (ok) jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

}  // namespace

bool IsJpegSignature(const unsigned char* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpeg(const unsigned char* data, std::size_t size, CKivObjImage& out, std::string& error) {
    if (!IsJpegSignature(data, size)) return Fail(error, "not a JPEG file");
    CKivObjImage image;
    JpegRead st{};
    st.data = data;
    st.size = size;
    st.out = &image;
    const bool ok = ReadCore(&st);
    std::free(st.cmyk);
    if (!ok) return Fail(error, st.errors.message);
    out.Transfer(image);
    return true;
}

void ReadJpegDetails(const unsigned char* data, std::size_t size, FileDetails& out) {
    if (!IsJpegSignature(data, size)) return;
    JpegRead st{};
    st.data = data;
    st.size = size;
    const bool ok = ReadCore(&st);
    if (ok) out.resolution = st.resolution;
    if (ok && st.profile && st.profileSize <= kMaxProfileBytes) {
        KivCommon::Completed([&] { out.profile.assign(st.profile, st.profile + st.profileSize); });
    }
    std::free(st.profile);
}

namespace {

struct JpegWrite {
    ByteSink* out;
    JpegErrors errors;
    jpeg_destination_mgr destination;
    const CKivObjImage* image;
    int quality;
    J_COLOR_SPACE space;
    int components;
    const unsigned char* profile;
    unsigned profileSize;
    int densityUnit;  // -1: no density
    UINT16 xDensity;
    UINT16 yDensity;
    JOCTET buffer[1 << 15];
};

JpegWrite* WriteOf(j_compress_ptr cinfo) { return static_cast<JpegWrite*>(cinfo->client_data); }

void StartDestination(j_compress_ptr cinfo) {
    JpegWrite* st = WriteOf(cinfo);
    st->destination.next_output_byte = st->buffer;
    st->destination.free_in_buffer = sizeof st->buffer;
}

boolean EmptyDestination(j_compress_ptr cinfo) {
    JpegWrite* st = WriteOf(cinfo);
    st->out->Put(st->buffer, sizeof st->buffer);
    if (!st->out->Ok()) {
        std::snprintf(st->errors.message, sizeof st->errors.message, "%s",
                      st->out->Error() == ENOMEM ? "out of memory" : std::strerror(st->out->Error()));
        std::longjmp(st->errors.jump, 1);
    }
    StartDestination(cinfo);
    return TRUE;
}

void EndDestination(j_compress_ptr cinfo) {
    JpegWrite* st = WriteOf(cinfo);
    st->out->Put(st->buffer, sizeof st->buffer - st->destination.free_in_buffer);
}

bool WriteCore(JpegWrite* st) {
    jpeg_compress_struct cinfo;
    UseErrors(st->errors, cinfo.err);
    if (setjmp(st->errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.client_data = st;
    st->destination.init_destination = StartDestination;
    st->destination.empty_output_buffer = EmptyDestination;
    st->destination.term_destination = EndDestination;
    cinfo.dest = &st->destination;
    cinfo.image_width = static_cast<JDIMENSION>(st->image->Width());
    cinfo.image_height = static_cast<JDIMENSION>(st->image->Height());
    cinfo.input_components = st->components;
    cinfo.in_color_space = st->space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, st->quality, TRUE);
    if (st->densityUnit >= 0) {
        cinfo.density_unit = static_cast<UINT8>(st->densityUnit);
        cinfo.X_density = st->xDensity;
        cinfo.Y_density = st->yDensity;
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (st->profile) jpeg_write_icc_profile(&cinfo, st->profile, st->profileSize);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = st->image->GetBits(static_cast<int>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
        ReportFileRows(cinfo.next_scanline, cinfo.image_height);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// The JFIF density for the job's resolution: per centimetre when the file it came
// from said so, else per inch (or the aspect alone).
void DescribeDensity(WriteJob& job, JpegWrite& st) {
    st.densityUnit = -1;
    const Resolution& r = job.details.resolution;
    if (!r.Known()) return;
    const bool cm = r.unit == Resolution::Unit::Centimetre;
    const double x = r.unit == Resolution::Unit::Aspect ? r.x : cm ? r.x / 100.0 : r.XPerInch();
    const double y = r.unit == Resolution::Unit::Aspect ? r.y : cm ? r.y / 100.0 : r.YPerInch();
    if (std::lround(x) < 1 || std::lround(y) < 1 || x > 65535 || y > 65535) {
        job.Drop("resolution", "out of JPEG's range");
        return;
    }
    st.densityUnit = r.unit == Resolution::Unit::Aspect ? 0 : cm ? 2 : 1;
    st.xDensity = static_cast<UINT16>(std::lround(x));
    st.yDensity = static_cast<UINT16>(std::lround(y));
}

}  // namespace

bool WriteJpeg(const CKivObjImage& image, WriteJob& job, ByteSink& out, std::string& error) {
    if (!image.IsValidImage()) return Fail(error, "no image to write");
    if (image.Width() > JPEG_MAX_DIMENSION || image.Height() > JPEG_MAX_DIMENSION)
        return Fail(error, "image too large for a JPEG file");
    CKivObjImage scratch;
    const CKivObjImage* use = AtChannelDepth(image, scratch);
    if (!use) return Fail(error, "out of memory");
    std::unique_ptr<JpegWrite> st(new (std::nothrow) JpegWrite{});
    if (!st) return Fail(error, "out of memory");
    st->out = &out;
    st->image = use;
    st->quality = std::clamp(job.quality, 1, 100);
    const int bits = use->ColorBits();
    st->space = bits == 8 ? JCS_GRAYSCALE : bits == 24 ? JCS_EXT_BGR : JCS_EXT_BGRX;
    st->components = bits / 8;
    if (AnyTranslucent(*use)) job.Drop("alpha", "JPEG holds none");
    DescribeDensity(job, *st);
    if (!job.details.profile.empty()) {
        if (const std::string why = ProfileMismatch(job.details.profile, bits == 8); !why.empty()) {
            job.Drop("colour profile", why);
        } else {
            st->profile = job.details.profile.data();
            st->profileSize = static_cast<unsigned>(job.details.profile.size());
        }
    }
    return WriteCore(st.get()) || Fail(error, st->errors.message);
}

bool EncodeJpeg(const CKivObjImage& image, std::vector<unsigned char>& out, std::string& error) {
    return EncodeThroughSink(WriteJpeg, image, out, error);
}

KIVIMG_FORMAT(jpeg) {
    FormatEntry entry{"JPEG", {".jpg", ".jpeg"}, IsJpegSignature, DecodeJpeg, EncodeJpeg};
    entry.write = WriteJpeg;
    entry.readDetails = ReadJpegDetails;
    entry.holdsProfile = true;
    entry.holdsResolution = true;
    return entry;
}

}  // namespace kivimg
