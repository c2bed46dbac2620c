#include "ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Formats.h"
#include "Interrupt.h"

namespace kivimg {

using KivImageTransform::CKivObjImage;

namespace {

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
    const bool stream = path == kStandardStream;
    if (!stream && std::filesystem::is_directory(path, ec)) return Fail(error, "is a directory");
    std::FILE* f = stream ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) return Fail(error, std::strerror(errno));
    out.clear();
    unsigned char chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (out.size() + n > static_cast<std::size_t>(kMaxFileBytes)) {
            if (!stream) std::fclose(f);
            return Fail(error, "file too large");
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(f) != 0;
    if (!stream) std::fclose(f);
    return !failed || Fail(error, "read error");
}

namespace {

// The file a path names: symbolic links followed to their end (the last link's
// target when that does not exist yet). Empty when the links loop.
std::string FollowLinks(const std::string& target) {
    std::filesystem::path path(target);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(path, ec)) return path.string();
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) return path.string();
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return {};
}

// Why `path` cannot be replaced by a picture ("" when it can); `mode` gets the
// permissions the new file takes: the old file's, or those the umask leaves.
std::string CheckTarget(const std::string& path, mode_t& mode) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
        return "";
    }
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a file";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    mode = st.st_mode & 07777;
    return "";
}

}  // namespace

std::string OutputTargetProblem(const std::string& path) {
    if (path == kStandardStream) return "";
    const std::string target = FollowLinks(path);
    if (target.empty()) return "too many levels of symbolic links";
    mode_t mode = 0;
    return CheckTarget(target, mode);
}

ReplacementFile::ReplacementFile(const std::string& target) : m_target(FollowLinks(target)) {
    if (m_target.empty()) {
        m_error = "too many levels of symbolic links";
        return;
    }
    mode_t mode = 0644;
    m_error = CheckTarget(m_target, mode);
    if (!m_error.empty()) return;
    const std::filesystem::path path(m_target);
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    std::string name = path.filename().string();
    name.insert(0, 1, '.');
    name += ".tmp-XXXXXX";
    m_temp = (dir / name).string();
    m_fd = mkstemp(m_temp.data());
    if (m_fd < 0) {
        m_error = std::strerror(errno);
        m_temp.clear();
        return;
    }
    SetPendingTempFile(m_temp.c_str());
    fchmod(m_fd, mode);
}

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Discard() {
    if (m_temp.empty()) return;
    if (m_fd >= 0) close(m_fd);
    unlink(m_temp.c_str());
    SetPendingTempFile(nullptr);
    m_fd = -1;
    m_temp.clear();
}

bool ReplacementFile::Commit(std::string& error) {
    if (m_temp.empty()) return Fail(error, m_error.empty() ? "not open" : m_error);
    const bool closed = m_fd < 0 || close(m_fd) == 0;
    const int closeError = errno;
    m_fd = -1;
    if (!closed || Interrupted()) {
        Discard();
        return Fail(error, Interrupted() ? "interrupted" : std::strerror(closeError));
    }
    if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int renameError = errno;
        Discard();
        return Fail(error, std::strerror(renameError));
    }
    SetPendingTempFile(nullptr);
    m_temp.clear();
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string& error) {
    if (path == kStandardStream) {
        std::fflush(stdout);
        return WriteAll(STDOUT_FILENO, bytes) || Fail(error, std::strerror(errno));
    }
    ReplacementFile file(path);
    if (!file.IsOpen()) return Fail(error, file.Error());
    if (!WriteAll(file.Descriptor(), bytes))
        return Fail(error, Interrupted() ? "interrupted" : std::strerror(errno));
    return file.Commit(error);
}

bool LoadImageFrame(const std::string& path, int frame, CKivObjImage& out, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes, error)) return false;
    if (bytes.empty()) return Fail(error, "empty file");
    const FormatEntry* format = FormatOfBytes(bytes.data(), bytes.size());
    if (!format) return Fail(error, "unsupported file format (not " + ReadFormatNames() + ")");
    if (format->decodeFrame) return format->decodeFrame(bytes.data(), bytes.size(), frame, out, error);
    CKivObjImage image;
    if (!format->decode(bytes.data(), bytes.size(), image, error)) return false;
    if (frame != 0) return Fail(error, "no frame " + std::to_string(frame) + " (the file has 1 frame)");
    out.Transfer(image);
    return true;
}

bool LoadImageFile(const std::string& path, CKivObjImage& out, std::string& error) {
    return LoadImageFrame(path, 0, out, error);
}

bool IsWritableImagePath(const std::string& path) { return FormatForWriting(path) != nullptr; }

std::string UnsupportedOutputMessage() {
    return "unsupported output format (use " + WrittenExtensions() + ")";
}

bool SaveImageFile(const std::string& path, const CKivObjImage& image, std::string& error) {
    const FormatEntry* format = FormatForWriting(path);
    if (!format) return Fail(error, UnsupportedOutputMessage());
    std::vector<unsigned char> bytes;
    return format->encode(image, bytes, error) && WriteFileAtomically(path, bytes, error);
}

}  // namespace kivimg
