/*
 * Moves pictures between files or the standard streams and the decoders and writers of the format
 * table. Loading maps the file, or reads it through where mapping does not work, finds the format
 * from the bytes, decodes, and keeps the details of the run's first picture. Saving finds the
 * format from the path, prepares a job with settings and details, and either encodes in memory or
 * streams through a sink. Output to a file goes into a temporary one beside the target, and a
 * commit renames it into place, so the old file stays until the new one is complete.
 */
#include "ImageFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Formats.h"
#include "Interrupt.h"
#include "Progress.h"
#include "common/NoThrow.h"

namespace kivimg {

using KivImageTransform::CKivObjImage;

namespace {

// write may take only part of the bytes, so the loop goes on from where it stopped and repeats a
// call that a signal cut short. A result of 0 counts as failure, or the loop might never end.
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

// Reads what is left of an open file, in pieces, up to kMaxFileBytes.
bool ReadRest(int fd, std::vector<unsigned char>& out, std::string& error) {
    out.clear();
    unsigned char chunk[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(error, "read error");
        if (n == 0) return true;
        // Tested before the piece is added, so `out` never grows past the limit, even for a pipe
        // whose length is not known beforehand.
        if (out.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxFileBytes)) {
            return Fail(error, "file too large");
        }
        out.insert(out.end(), chunk, chunk + n);
    }
}

// Opens a file to read ("-": standard input); a directory is refused by name.
int OpenToRead(const std::string& path, std::string& error) {
    if (path == kStandardStream) {
        // A duplicate lets callers close the descriptor they get without closing standard input
        // itself.
        const int fd = dup(STDIN_FILENO);
        if (fd < 0) Fail(error, std::strerror(errno));
        return fd;
    }
    std::error_code ec;
    // Opening a directory for reading succeeds on Linux and only the later read fails, so it is
    // caught here. A missing path is not a directory and gets its message from open.
    if (std::filesystem::is_directory(path, ec)) return Fail(error, "is a directory"), -1;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(error, std::strerror(errno));
    return fd;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string& error) {
    const int fd = OpenToRead(path, error);
    if (fd < 0) return false;
    const bool ok = ReadRest(fd, out, error);
    close(fd);
    return ok;
}

InputFile::~InputFile() {
    // Only a mapping needs releasing here; bytes that were read through belong to m_bytes.
    if (m_map) munmap(const_cast<unsigned char*>(m_map), m_size);
}

bool InputFile::Open(const std::string& path, std::string& error) {
    const int fd = OpenToRead(path, error);
    if (fd < 0) return false;
    struct stat st {};
    // Asked of the descriptor rather than the path, so standard input redirected from a file
    // counts as regular too.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && st.st_size > kMaxFileBytes) {
        close(fd);
        return Fail(error, "file too large");
    }
    // Size 0 goes to the reading path: an empty mapping is refused, and some special files report
    // 0 though they have content.
    if (regular && st.st_size > 0) {
        void* map =
            mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            // The mapping stays valid after its descriptor is closed.
            close(fd);
            m_map = static_cast<const unsigned char*>(map);
            m_size = static_cast<std::size_t>(st.st_size);
            return true;
        }
    }
    // Not a regular file, or one that cannot be mapped: read it through.
    const bool ok = ReadRest(fd, m_bytes, error);
    close(fd);
    return ok;
}

namespace {

// The file a path names: symbolic links followed to their end (the last link's
// target when that does not exist yet). Empty when the links loop.
std::string FollowLinks(const std::string& target) {
    std::filesystem::path path(target);
    // The bound ends loops, but a chain of 40 links or more also comes out empty, and callers
    // report it as too many levels.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(path, ec)) return path.string();
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) return path.string();
        // A relative link counts from the directory that holds it: /a/b pointing to c/d leads to
        // /a/c/d.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return {};
}

// Why `path` cannot be replaced by a picture ("" when it can); `mode` gets the
// permissions the new file takes: the old file's, or those the umask leaves.
std::string CheckTarget(const std::string& path, mode_t& mode) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        // umask can only be read by setting it, so it is set to 0 and put straight back. The mask
        // belongs to the whole process, so a file another thread creates in between would miss it.
        // A mask of 022 gives mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
        return "";
    }
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a file";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    // Keeps the permission bits, with set-id and sticky bits, and drops the file type.
    mode = st.st_mode & 07777;
    return "";
}

}  // namespace

// Makes the same checks as the ReplacementFile constructor but creates nothing, so a bad target
// can be reported before any work is done.
std::string OutputTargetProblem(const std::string& path) {
    if (path == kStandardStream) return "";
    const std::string target = FollowLinks(path);
    if (target.empty()) return "too many levels of symbolic links";
    mode_t mode = 0;
    return CheckTarget(target, mode);
}

// Links are resolved first, because rename would replace the link itself instead of the file it
// points to. A failure leaves m_temp empty and its reason in m_error, which Commit reports.
ReplacementFile::ReplacementFile(const std::string& target) : m_target(FollowLinks(target)) {
    if (m_target.empty()) {
        m_error = "too many levels of symbolic links";
        return;
    }
    mode_t mode = 0644;
    m_error = CheckTarget(m_target, mode);
    if (!m_error.empty()) return;
    const std::filesystem::path path(m_target);
    // The temporary file sits in the target's own directory, as rename cannot cross file systems.
    // For out.gif the name is .out.gif.tmp- and six characters that mkstemp fills in.
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    std::string name = path.filename().string();
    name.insert(0, 1, '.');
    name += ".tmp-XXXXXX";
    m_temp = (dir / name).string();
    m_fd = mkstemp(m_temp.data());
    if (m_fd < 0) {
        m_error = std::strerror(errno);
        // Nothing was created, and an empty m_temp tells Discard there is nothing to remove.
        m_temp.clear();
        return;
    }
    // The registration gets m_temp's own characters, so Discard and Commit withdraw it before they
    // clear the string.
    SetPendingTempFile(m_temp.c_str());
    // mkstemp creates the file for its owner only, so the mode found by CheckTarget has to be set
    // afterwards.
    fchmod(m_fd, mode);
}

ReplacementFile::~ReplacementFile() { Discard(); }

// An empty m_temp means done, which makes repeated calls harmless and lets the destructor run
// after a Commit without touching the new file.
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
    // close can report a write error that came late, so its result decides whether the file may
    // replace the target.
    const bool closed = m_fd < 0 || close(m_fd) == 0;
    const int closeError = errno;
    // Cleared whatever close returned, so that Discard does not close the same number again.
    m_fd = -1;
    if (!closed || Interrupted()) {
        Discard();
        return Fail(error, Interrupted() ? "interrupted" : std::strerror(closeError));
    }
    if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        // errno is saved first, as the calls in Discard may change it.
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
        // Text still buffered in stdout has to go out before the bytes written straight to the
        // descriptor.
        std::fflush(stdout);
        return WriteAll(STDOUT_FILENO, bytes) || Fail(error, std::strerror(errno));
    }
    ReplacementFile file(path);
    if (!file.IsOpen()) return Fail(error, file.Error());
    // Returning without Commit lets the destructor of `file` remove the temporary file, and the
    // old target stays.
    if (!WriteAll(file.Descriptor(), bytes))
        return Fail(error, Interrupted() ? "interrupted" : std::strerror(errno));
    return file.Commit(error);
}

namespace {

// Files from this size on (read) and pictures from this size on (written) show their
// rows' progress on a terminal.
constexpr std::size_t kLargeFileBytes = std::size_t{4} << 20;
constexpr std::int64_t kLargePictureBytes = std::int64_t{32} << 20;

// Takes "-" for standard input; SaveImageFile names standard output itself before it would call
// this.
std::string BaseName(const std::string& path) {
    return path == kStandardStream ? "standard input" : std::filesystem::path(path).filename().string();
}

// The first picture a run loads gives the details its saved pictures carry.
void RecordDetails(const FormatEntry& format, const unsigned char* data, std::size_t size) {
    DetailsScope* scope = CurrentDetailsScope();
    if (!scope || scope->loaded) return;
    // Set before the details are read, so a first picture with none, or whose details fail, still
    // counts and later pictures do not replace it.
    scope->loaded = true;
    scope->details = FileDetails{};
    // Without the memory for them the details are left out, not the picture.
    if (format.readDetails && !KivCommon::Completed([&] { format.readDetails(data, size, scope->details); }))
        scope->details = FileDetails{};
}

}  // namespace

// Reads the details without decoding the picture, and leaves the run's recorded details alone.
bool ReadFileDetails(const std::string& path, FileDetails& out, std::string& error) {
    InputFile file;
    if (!file.Open(path, error)) return false;
    const FormatEntry* format = FormatOfBytes(file.Data(), file.Size());
    if (!format) return Fail(error, "unsupported file format (not " + ReadFormatNames() + ")");
    out = FileDetails{};
    if (format->readDetails) format->readDetails(file.Data(), file.Size(), out);
    return true;
}

bool LoadImageFrame(const std::string& path, int frame, CKivObjImage& out, std::string& error) {
    InputFile file;
    if (!file.Open(path, error)) return false;
    const unsigned char* data = file.Data();
    const std::size_t size = file.Size();
    if (size == 0) return Fail(error, "empty file");
    const FormatEntry* format = FormatOfBytes(data, size);
    if (!format) return Fail(error, "unsupported file format (not " + ReadFormatNames() + ")");
    TerminalProgress bar("reading " + BaseName(path));
    // Below 4 MiB the rows report to no bar. `rows` is declared after `bar` and so goes first,
    // never outliving the bar it points to.
    const FileProgress rows(size >= kLargeFileBytes ? &bar : nullptr);
    CKivObjImage image;
    if (format->decodeFrame) {
        if (!format->decodeFrame(data, size, frame, image, error)) return false;
    } else {
        if (!format->decode(data, size, image, error)) return false;
        // Tested after decoding, so a damaged file reports its damage rather than a missing frame.
        if (frame != 0) return Fail(error, "no frame " + std::to_string(frame) + " (the file has 1 frame)");
    }
    // Reached only after a successful decode, so a picture that fails does not use up the run's
    // one recording.
    RecordDetails(*format, data, size);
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

namespace {

// The job for a picture saved in `format`: the settings, the run's details, and a
// note for each detail the format cannot hold at all.
WriteJob JobFor(const FormatEntry& format) {
    WriteJob job;
    job.quality = CurrentWriteSettings().quality;
    job.lossless = CurrentWriteSettings().lossless;
    // A copy: clearing what this format cannot hold leaves the run's details whole for pictures
    // saved later in other formats.
    if (const FileDetails* details = LoadedDetails()) job.details = *details;
    if (!job.details.profile.empty() && !format.holdsProfile) {
        job.details.profile.clear();
        job.Drop("colour profile", format.name + " holds none");
    }
    if (job.details.resolution.Known() && !format.holdsResolution) {
        job.details.resolution = Resolution{};
        job.Drop("resolution", format.name + " holds none");
    }
    return job;
}

// The format's writer; running out of memory in it (its notes, its buffers) fails the
// file rather than the tool.
bool CallWriter(const FormatEntry& format, const CKivObjImage& image, WriteJob& job, ByteSink& sink,
                std::string& error) {
    // An empty message after a failure is taken to mean lack of memory, so old text in `error`
    // must go first.
    error.clear();
    if (KivCommon::NoThrow(false, [&] { return format.write(image, job, sink, error); })) return true;
    return Fail(error, error.empty() ? "out of memory" : error);
}

bool WriteThroughSink(const std::string& path, const FormatEntry& format, const CKivObjImage& image,
                      WriteJob& job, std::string& error) {
    if (path == kStandardStream) {
        // As in WriteFileAtomically, buffered text goes out before the picture's bytes.
        std::fflush(stdout);
        ByteSink sink(STDOUT_FILENO);
        if (!CallWriter(format, image, job, sink, error)) return false;
        return sink.Flush() || Fail(error, std::strerror(sink.Error()));
    }
    ReplacementFile file(path);
    if (!file.IsOpen()) return Fail(error, file.Error());
    ByteSink sink(file.Descriptor());
    if (!CallWriter(format, image, job, sink, error)) return false;
    // The sink is flushed before Commit, which closes the descriptor. A return before Commit drops
    // the temporary file and keeps the old target.
    if (!sink.Flush()) return Fail(error, Interrupted() ? "interrupted" : std::strerror(sink.Error()));
    return file.Commit(error);
}

}  // namespace

namespace {
std::atomic<bool> g_detailNotes{true};
}  // namespace

// Switches the notes off and remembers the earlier state, so an inner object ending inside an
// outer one leaves them off.
QuietDetailNotes::QuietDetailNotes() : m_before(g_detailNotes.exchange(false)) {}
QuietDetailNotes::~QuietDetailNotes() { g_detailNotes = m_before; }

bool SaveImageFile(const std::string& path, const CKivObjImage& image, std::string& error) {
    const FormatEntry* format = FormatForWriting(path);
    if (!format) return Fail(error, UnsupportedOutputMessage());
    WriteJob job;
    // Copying the details and adding notes allocates memory, so a shortage here becomes a message.
    if (!KivCommon::Completed([&] { job = JobFor(*format); })) return Fail(error, "out of memory");
    bool saved = false;
    // Formats without a streaming writer encode the whole file in memory first, and show no
    // progress.
    if (!format->write) {
        std::vector<unsigned char> bytes;
        saved = format->encode(image, bytes, error) && WriteFileAtomically(path, bytes, error);
    } else {
        // Multiplied in 64 bits, since pitch times height can pass the range of int. Rows of
        // 16,384 bytes reach the 32 MiB limit at 2,048 rows.
        const bool large = std::int64_t{image.GetPitch()} * image.Height() >= kLargePictureBytes;
        TerminalProgress bar("writing " +
                             (path == kStandardStream ? std::string("standard output") : BaseName(path)));
        const FileProgress rows(large ? &bar : nullptr);
        saved = WriteThroughSink(path, *format, image, job, error);
    }
    if (!saved) return false;
    // Notes come only after a successful save, and go to stderr so they cannot mix with a picture
    // written to standard output.
    if (!g_detailNotes) return true;
    for (const std::string& note : job.dropped)
        std::fprintf(stderr, "kivimg: %s: %s\n", path.c_str(), note.c_str());
    return true;
}

}  // namespace kivimg
