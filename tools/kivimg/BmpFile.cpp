#include "BmpFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace kivimg {

namespace {

void Put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, unsigned v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

bool WriteBmp(const std::string& path, const KivImageTransform::CKivObjImage& image,
              std::string& error) {
    if (!image.IsValidImage()) {
        error = "no image to write";
        return false;
    }
    const auto* h = image.GetImageBits();
    const std::size_t table = static_cast<std::size_t>(image.CalcuPaletteSize());
    const std::size_t pixels = static_cast<std::size_t>(image.GetPitch()) * image.Height();
    const std::size_t offset = 14 + 40 + table;
    std::vector<unsigned char> out;
    out.reserve(offset + pixels);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<unsigned>(offset + pixels));
    Put32(out, 0);
    Put32(out, static_cast<unsigned>(offset));
    const auto* bytes = reinterpret_cast<const unsigned char*>(h);
    out.insert(out.end(), bytes, bytes + 40);
    out[14] = 40;  // biSize of the written header
    out.insert(out.end(), bytes + 40, bytes + 40 + table);
    const unsigned char* start = image.GetMemStart();
    out.insert(out.end(), start, start + pixels);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot open for writing";
        return false;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) {
        error = "write failed";
        return false;
    }
    return true;
}

}  // namespace kivimg
