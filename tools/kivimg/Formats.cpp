/*
 * Answers two questions about picture formats from one table of entries: which format reads these
 * bytes, and which writes this path. RegisterFormat fills the table and the lookups scan it in
 * order, so the first fitting entry wins. The name lists for messages are built from the same
 * table at each call, so they hold just the formats registered by then.
 */
#include "Formats.h"

#include <algorithm>
#include <filesystem>

namespace kivimg {

namespace {

std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// One item stands alone, two give "PNG or BMP", three give "PNG, BMP or GIF"; an empty list gives
// "".
std::string OrList(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
        out += items[i];
    }
    return out;
}

}  // namespace

bool EncodeThroughSink(WriteFunction write, const KivImageTransform::CKivObjImage& image,
                       std::vector<unsigned char>& out, std::string& error) {
    ByteSink sink;
    WriteJob job;
    if (!write(image, job, sink, error)) return false;
    // A writer can return true although the sink ran out of room, so the sink is asked as well;
    // `out` stays untouched on either failure.
    if (!sink.Ok()) {
        error = "out of memory";
        return false;
    }
    out.swap(sink.Bytes());
    return true;
}

void RegisterFormat(FormatEntry entry) { NamedTable<FormatEntry>::Add(std::move(entry)); }

const std::vector<FormatEntry>& Formats() { return NamedTable<FormatEntry>::Entries(); }

const FormatEntry* FormatOfBytes(const unsigned char* data, std::size_t size) {
    for (const auto& f : Formats())
        if (f.matches && f.decode && f.matches(data, size)) return &f;
    return nullptr;
}

namespace {

std::string& StreamFormat() {
    static std::string format;
    return format;
}

}  // namespace

void SetStreamFormat(const std::string& name) { StreamFormat() = name; }

const FormatEntry* FormatForWriting(const std::string& path) {
    // "-" has no extension of its own, so a stream format "png" becomes ".png"; a path such as
    // "out/Photo.PNG" gives ".png" too.
    const std::string ext = path == kStandardStream ? "." + StreamFormat() : LowerExtension(path);
    for (const auto& f : Formats())
        if (f.encode && std::find(f.extensions.begin(), f.extensions.end(), ext) != f.extensions.end())
            return &f;
    return nullptr;
}

std::string ReadFormatNames() {
    std::vector<std::string> names;
    for (const auto& f : Formats())
        if (f.decode) names.push_back(f.name);
    return OrList(names);
}

std::string WithFormatNames(std::string text) {
    static const std::string placeholder = "{formats}";
    const std::string names = ReadFormatNames();
    // The search goes on behind the inserted names, so inserted text is never searched again.
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + names.size()))
        text.replace(at, placeholder.size(), names);
    return text;
}

std::string WrittenExtensions() {
    std::vector<std::string> extensions;
    for (const auto& f : Formats())
        if (f.encode) extensions.insert(extensions.end(), f.extensions.begin(), f.extensions.end());
    return OrList(extensions);
}

}  // namespace kivimg
