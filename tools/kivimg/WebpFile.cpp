/*
 * Reads and writes still WebP pictures through libwebp and registers both directions, with the
 * colour profile, as one format entry. Reading checks the signature, the header and the claimed
 * size before any pixels are allocated, then feeds the file piece by piece to a decoder that
 * writes straight into the image's rows. Writing brings the picture to 24 or 32 bits, encodes it
 * into a memory writer, wraps the result in a new container when a profile goes along, and only
 * then hands the bytes to the sink. Profiles are read on their own through the demuxer, without
 * decoding pixels.
 */
#include "WebpFile.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdint>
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

// The file goes to the decoder in pieces of this size, so the rows done can be shown.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// VP8_STATUS_SUSPENDED counts as truncated because DecodeInto returns it when every byte has been
// handed over and the decoder still waits for more.
std::string StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
        case VP8_STATUS_SUSPENDED:
            return "truncated WebP data";
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "unsupported WebP feature";
        default:
            return "damaged WebP data";
    }
}

struct IncrementalDecoder {
    void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};

// Decodes into the image's rows (bottom-up in memory: the decoder flips its output).
VP8StatusCode DecodeInto(const unsigned char* data, std::size_t size, CKivObjImage& image, bool alpha) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return VP8_STATUS_INVALID_PARAM;
    // Row 1 lying before row 0 in memory means the rows are stored bottom-up. A picture of one row
    // has no second row to compare and is taken as top-down.
    const bool bottomUp = image.Height() > 1 && image.GetBits(1) < image.GetBits(0);
    config.options.flip = bottomUp;
    config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
    // The decoder writes into the image's own memory and does not free it, so the image must
    // outlive the decoder. The buffer address given below is the start of the block; with flip
    // set, libwebp fills it from the last row upwards.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = bottomUp ? image.GetMemStart() : image.GetBits(0);
    config.output.u.RGBA.stride = image.GetPitch();
    config.output.u.RGBA.size =
        static_cast<std::size_t>(image.GetPitch()) * static_cast<std::size_t>(image.Height());
    const std::unique_ptr<WebPIDecoder, IncrementalDecoder> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder) return VP8_STATUS_OUT_OF_MEMORY;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    // VP8_STATUS_SUSPENDED means the decoder wants more, so anything else, success or error, ends
    // the loop. A file of 2.5 MiB goes in as 1, 1 and 0.5 MiB.
    for (std::size_t at = 0; at < size && status == VP8_STATUS_SUSPENDED; at += kPiece) {
        status = WebPIAppend(decoder.get(), data + at, std::min(kPiece, size - at));
        int rows = 0;
        // The call gives null until some output exists; after that, rows is the number of rows
        // decoded so far.
        if (WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr))
            ReportFileRows(rows, image.Height());
    }
    return status;
}

// Whether a lossy file is too short for the macroblocks it claims, so that the picture
// is refused before it is allocated. Every 16 x 16 macroblock of a key frame codes its
// luma and chroma modes with fixed probabilities, which costs well over one bit; a
// lossless file can code a whole picture in a few bytes and is not measured.
bool ClaimsMoreThanItHolds(const WebPBitstreamFeatures& features, std::size_t size) {
    // Format 1 is lossy; lossless and mixed files pass without a measurement.
    if (features.format != 1) return false;
    // Rounds up to whole macroblocks: 16 pixels give 1, 17 give 2. The 64-bit type keeps the
    // product below from overflowing.
    const auto side = [](int pixels) { return (static_cast<std::uint64_t>(pixels) + 15) / 16; };
    // Asks for one bit per macroblock: 1600 x 1600 pixels are 100 x 100 macroblocks, so a file
    // under 1250 bytes is refused. The division rounds down, in favour of the file.
    return size < side(features.width) * side(features.height) / 8;
}

}  // namespace

bool IsWebpSignature(const unsigned char* data, std::size_t size) {
    // The size test comes first so that the comparisons stay inside the data. Bytes 4 to 7 hold
    // the RIFF length and are not compared.
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

bool DecodeWebp(const unsigned char* data, std::size_t size, CKivObjImage& out, std::string& error) {
    if (!IsWebpSignature(data, size)) return Fail(error, "not a WebP file");
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK) return Fail(error, StatusText(status));
    if (features.has_animation) return Fail(error, "animated WebP files are not read");
    // Planned at 32 bits, the larger of the two depths used below, even when the picture will be
    // 24-bit.
    if (PlannedBlockBytes(features.width, features.height, 32, 0, false) == 0)
        return Fail(error, TooLargeMessage(features.width, features.height));
    if (ClaimsMoreThanItHolds(features, size))
        return Fail(error, "truncated WebP data (" + std::to_string(features.width) + " x " +
                               std::to_string(features.height) + " pixels claimed in " +
                               std::to_string(size) + " bytes)");
    // Decoding goes into a local image, so a damaged file leaves `out` untouched; it is handed
    // over only after full success.
    CKivObjImage image;
    const bool alpha = features.has_alpha;
    if (!NewImage(image, features.width, features.height, alpha ? 32 : 24, 0))
        return Fail(error, "out of memory");
    const VP8StatusCode decoded = DecodeInto(data, size, image, alpha);
    if (decoded != VP8_STATUS_OK) return Fail(error, StatusText(decoded));
    out.Transfer(image);
    return true;
}

// Details are optional: a file that cannot be parsed, has no ICCP chunk or has a profile over
// kMaxProfileBytes leaves `out.profile` as it was, with no error.
void ReadWebpDetails(const unsigned char* data, std::size_t size, FileDetails& out) {
    const WebPData file{data, size};
    WebPDemuxer* demux = WebPDemux(&file);
    if (!demux) return;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        const unsigned char* p = chunk.chunk.bytes;
        if (chunk.chunk.size <= kMaxProfileBytes)
            KivCommon::Completed([&] { out.profile.assign(p, p + chunk.chunk.size); });
        // The iterator must be released before the demuxer it came from is deleted.
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
}

namespace {

struct PictureCloser {
    void operator()(WebPPicture* p) const { WebPPictureFree(p); }
};

// The percentage is reported as rows out of 100. Returning 0 would make libwebp abort the
// encoding.
int OnEncodeProgress(int percent, const WebPPicture*) {
    ReportFileRows(percent, 100);
    return 1;
}

// The picture in libwebp's form: rows taken top row first, with alpha when it has some.
bool ImportPicture(const CKivObjImage& image, bool alpha, WebPPicture& picture) {
    picture.width = image.Width();
    picture.height = image.Height();
    // Must be set before the import, which otherwise converts to YUV and loses the exact colours
    // that lossless files need.
    picture.use_argb = 1;
    // The stride is signed: bottom-up rows 300 bytes apart give -300, so the import starts at the
    // top row and walks backwards through memory.
    const int stride =
        image.Height() > 1 ? static_cast<int>(image.GetBits(1) - image.GetBits(0)) : image.GetPitch();
    const unsigned char* top = image.GetBits(0);
    if (image.ColorBits() == 24) return WebPPictureImportBGR(&picture, top, stride);
    return alpha ? WebPPictureImportBGRA(&picture, top, stride)
                 : WebPPictureImportBGRX(&picture, top, stride);
}

// The encoded picture with the profile as its ICCP chunk.
bool AddProfile(const std::vector<unsigned char>& profile, WebPMemoryWriter& encoded, WebPData& assembled) {
    // The 0 passed to the mux calls means the data is not copied, so the encoded picture and the
    // profile must stay alive until the assembly is done. The assembled file has its own memory,
    // which the caller clears.
    WebPMux* mux = WebPMuxNew();
    if (!mux) return false;
    const WebPData picture{encoded.mem, encoded.size};
    const WebPData icc{profile.data(), profile.size()};
    const bool ok = WebPMuxSetImage(mux, &picture, 0) == WEBP_MUX_OK &&
                    WebPMuxSetChunk(mux, "ICCP", &icc, 0) == WEBP_MUX_OK &&
                    WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    return ok;
}

bool Encode(const CKivObjImage& image, WriteJob& job, WebPMemoryWriter& writer, std::string& error) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) return Fail(error, "WebP encoder unavailable");
    config.quality = static_cast<float>(std::clamp(job.quality, 1, 100));
    config.lossless = job.lossless;
    config.exact = job.lossless;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return Fail(error, "WebP encoder unavailable");
    // Frees the pixel buffers libwebp allocates at every return below; the struct itself stays on
    // the stack.
    const std::unique_ptr<WebPPicture, PictureCloser> owned(&picture);
    if (!ImportPicture(image, AnyTranslucent(image), picture)) return Fail(error, "out of memory");
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    picture.progress_hook = OnEncodeProgress;
    if (!WebPEncode(&config, &picture))
        return Fail(error, picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ? "out of memory"
                                                                             : "WebP encoding failed");
    ReportFileRows(100, 100);
    return true;
}

}  // namespace

bool WriteWebp(const CKivObjImage& image, WriteJob& job, ByteSink& out, std::string& error) {
    if (!image.IsValidImage()) return Fail(error, "no image to write");
    if (image.Width() > WEBP_MAX_DIMENSION || image.Height() > WEBP_MAX_DIMENSION)
        return Fail(error, "image too large for a WebP file (at most " + std::to_string(WEBP_MAX_DIMENSION) +
                               " pixels a side)");
    CKivObjImage scratch;
    const int bits = image.ColorBits();
    // 24- and 32-bit pictures are encoded in place; other depths go through a 24-bit copy, and
    // null means that copy failed.
    const CKivObjImage* use = bits == 24 || bits == 32           ? &image
                              : ConvertDepth(image, 24, scratch) ? &scratch
                                                                 : nullptr;
    if (!use) return Fail(error, "out of memory");
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    // A failure is kept in `ok` instead of returning, because the writer's memory must be cleared
    // at the end either way.
    bool ok = Encode(*use, job, writer, error);
    const std::vector<unsigned char>& profile = job.details.profile;
    const std::string mismatch = profile.empty() ? "" : ProfileMismatch(profile, false);
    // A profile that does not suit the picture does not fail the job: it is reported as dropped
    // and the file is written without it.
    if (!mismatch.empty()) job.Drop("colour profile", mismatch);
    if (ok && !profile.empty() && mismatch.empty()) {
        WebPData assembled;
        WebPDataInit(&assembled);
        ok = AddProfile(profile, writer, assembled) || Fail(error, "out of memory");
        if (ok) out.Put(assembled.bytes, assembled.size);
        WebPDataClear(&assembled);
    } else if (ok) {
        out.Put(writer.mem, writer.size);
    }
    WebPMemoryWriterClear(&writer);
    return ok;
}

bool EncodeWebp(const CKivObjImage& image, std::vector<unsigned char>& out, std::string& error) {
    return EncodeThroughSink(WriteWebp, image, out, error);
}

KIVIMG_FORMAT(webp) {
    FormatEntry entry{"WebP", {".webp"}, IsWebpSignature, DecodeWebp, EncodeWebp};
    entry.write = WriteWebp;
    entry.readDetails = ReadWebpDetails;
    entry.holdsProfile = true;
    return entry;
}

}  // namespace kivimg
