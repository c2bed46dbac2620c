// The picture file formats of kivimg. Each format lives in its own file and registers
// itself like the processes and commands do, with its name, the extensions it writes
// and reads by, a test of a file's first bytes, and its decoder and encoder:
//
//   KIVIMG_FORMAT(png) {
//       return FormatEntry{"PNG", {".png"}, IsPngSignature, DecodePng, EncodePng};
//   }
//
// Reading picks the format whose signature test accepts the file; writing picks the
// format by the extension of the output path. A decoder receives the whole file as one
// span (mapped from the file where it can be: see InputFile) and should place its rows
// straight into the image. A format may also give a `write` function, which streams the
// file into a ByteSink with rows taken straight from the image; saving then uses it
// instead of building the whole file in memory, and EncodeThroughSink makes `encode`
// from it. A format that states a colour profile or a resolution gives `readDetails`,
// and its `write` puts into the file what of the job's details it holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

#include "ByteSink.h"
#include "FileDetails.h"
#include "NamedTable.h"

namespace kivimg {

struct FormatEntry {
    std::string name;                     // upper case, as messages show it: "PNG"
    std::vector<std::string> extensions;  // lower case with the dot: ".png"
    // True when the file's first bytes are this format's signature.
    bool (*matches)(const unsigned char* data, std::size_t size) = nullptr;
    // Decodes a whole file; false with a one-line message.
    bool (*decode)(const unsigned char* data, std::size_t size, KivImageTransform::CKivObjImage& out,
                   std::string& error) = nullptr;
    // Encodes an image as a whole file; null for a format the tool only reads.
    bool (*encode)(const KivImageTransform::CKivObjImage& image, std::vector<unsigned char>& out,
                   std::string& error) = nullptr;
    // Decodes frame `frame` (from 0) of a file that holds several; null when a file
    // holds one picture (frame 0, read by `decode`).
    bool (*decodeFrame)(const unsigned char* data, std::size_t size, int frame,
                        KivImageTransform::CKivObjImage& out, std::string& error) = nullptr;
    // Writes an image as a whole file into `out`, with what it holds of the job's
    // details and settings, and names in `job.dropped` what it had to leave out; null
    // where the format gives only `encode`. A false return or a failed sink leaves no
    // file behind.
    bool (*write)(const KivImageTransform::CKivObjImage& image, WriteJob& job, ByteSink& out,
                  std::string& error) = nullptr;
    // The colour profile and resolution a file states (its pixels are not decoded);
    // null for a format that states neither. Details it cannot read are left out.
    void (*readDetails)(const unsigned char* data, std::size_t size, FileDetails& out) = nullptr;
    // Whether `write` can store a colour profile and a resolution at all.
    bool holdsProfile = false;
    bool holdsResolution = false;
};

using WriteFunction = bool (*)(const KivImageTransform::CKivObjImage&, WriteJob&, ByteSink&, std::string&);

// `encode` of a format that gives `write`: the file collected in memory, written
// with the default settings and no details.
bool EncodeThroughSink(WriteFunction write, const KivImageTransform::CKivObjImage& image,
                       std::vector<unsigned char>& out, std::string& error);

void RegisterFormat(FormatEntry entry);
// Every format, sorted by name.
const std::vector<FormatEntry>& Formats();
// The format that reads a file starting with these bytes, or null.
const FormatEntry* FormatOfBytes(const unsigned char* data, std::size_t size);
// "-" as a file name: standard input when reading, standard output when writing.
inline constexpr const char* kStandardStream = "-";
// The extension (without the dot, as "png") standard output is written in.
void SetStreamFormat(const std::string& extension);
// The format that writes files with the extension of `path` (any case; for "-" the
// stream format), or null.
const FormatEntry* FormatForWriting(const std::string& path);
// "PNG or BMP" style lists of the formats read and of the extensions written.
std::string ReadFormatNames();
std::string WrittenExtensions();
// A help text with "{formats}" replaced by ReadFormatNames(): the commands' texts are
// made before every format has registered, so they name the list this way.
std::string WithFormatNames(std::string text);

#define KIVIMG_FORMAT(id) KIVIMG_TABLE_ENTRY(FormatEntry, id)

}  // namespace kivimg
