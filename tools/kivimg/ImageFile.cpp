#include "ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "BmpFile.h"
#include "Interrupt.h"
#include "PngFile.h"

namespace kivimg {

using KivImageTransform::CKivObjImage;

namespace {

std::string Extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return Fail(error, "is a directory");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Fail(error, std::strerror(errno));
    out.clear();
    unsigned char chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (static_cast<long long>(out.size() + n) > kMaxFileBytes) {
            std::fclose(f);
            return Fail(error, "file too large");
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return !failed || Fail(error, "read error");
}

bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string& error) {
    const std::filesystem::path target(path);
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    std::string name = target.filename().string();
    name.insert(0, 1, '.');
    name += ".tmp-XXXXXX";
    std::string temp = (dir / name).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return Fail(error, std::strerror(errno));
    SetPendingTempFile(temp.c_str());
    fchmod(fd, 0644);
    const bool written = WriteAll(fd, bytes);
    const int saved = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed || Interrupted()) {
        const std::string why = Interrupted() ? "interrupted" : std::strerror(written ? errno : saved);
        unlink(temp.c_str());
        SetPendingTempFile(nullptr);
        return Fail(error, why);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        unlink(temp.c_str());
        SetPendingTempFile(nullptr);
        return Fail(error, std::strerror(renameError));
    }
    SetPendingTempFile(nullptr);
    return true;
}

bool LoadImageFile(const std::string& path, CKivObjImage& out, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes, error)) return false;
    if (bytes.empty()) return Fail(error, "empty file");
    if (IsPngSignature(bytes.data(), bytes.size())) return DecodePng(bytes.data(), bytes.size(), out, error);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        return DecodeBmp(bytes.data(), bytes.size(), out, error);
    }
    return Fail(error, "unsupported file format (not PNG or BMP)");
}

bool IsWritableImagePath(const std::string& path) {
    const std::string ext = Extension(path);
    return ext == ".png" || ext == ".bmp";
}

bool SaveImageFile(const std::string& path, const CKivObjImage& image, std::string& error) {
    std::vector<unsigned char> bytes;
    const std::string ext = Extension(path);
    bool ok;
    if (ext == ".png") ok = EncodePng(image, bytes, error);
    else if (ext == ".bmp") ok = EncodeBmp(image, bytes, error);
    else return Fail(error, "unsupported output format (use .png or .bmp)");
    return ok && WriteFileAtomically(path, bytes, error);
}

}  // namespace kivimg
