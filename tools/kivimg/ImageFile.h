// Reading and writing picture files: the format (see Formats.h) is found from the
// file's first bytes when reading and from the extension when writing. Output goes
// to a temporary file beside the target that is renamed into place, so a failed or
// interrupted write never leaves a partial file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

#include "FileDetails.h"

namespace kivimg {

// Files larger than this are refused before they are read.
constexpr long long kMaxFileBytes = 1LL << 30;

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string& error);

// The bytes of a file for a decoder: a regular file is mapped into memory (read-only,
// its pages faulted in at once), so the pixels are copied once, from the system's file
// cache into the image; anything else (a pipe) is read into a buffer.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // False with a one-line message: a directory, a file that cannot be opened or read,
    // or one larger than kMaxFileBytes.
    bool Open(const std::string& path, std::string& error);
    const unsigned char* Data() const { return m_map ? m_map : m_bytes.data(); }
    std::size_t Size() const { return m_map ? m_size : m_bytes.size(); }

private:
    const unsigned char* m_map = nullptr;
    std::size_t m_size = 0;
    std::vector<unsigned char> m_bytes;
};
bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string& error);

// A fresh temporary file beside `target` that Commit renames onto it; otherwise it is
// removed when this object goes (or by Ctrl-C), so `target` is either replaced whole
// or left as it was.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& target);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    const std::string& Path() const { return m_temp; }
    // Why the file could not be made (when not open).
    const std::string& Error() const { return m_error; }
    // Closes the file and renames it onto the target; false with the reason otherwise.
    bool Commit(std::string& error);

private:
    void Discard();
    std::string m_target, m_temp, m_error;
    int m_fd = -1;
};

bool LoadImageFile(const std::string& path, KivImageTransform::CKivObjImage& out, std::string& error);
// Frame `frame` (from 0) of an animation; PNG and BMP files hold frame 0 only.
bool LoadImageFrame(const std::string& path, int frame, KivImageTransform::CKivObjImage& out,
                    std::string& error);
// Inside a DetailsScope the first picture loaded records its file's details, and
// every picture saved carries them where its format can; a line on stderr names each
// detail a saved file had to leave out.
bool SaveImageFile(const std::string& path, const KivImageTransform::CKivObjImage& image, std::string& error);

// While one lives, SaveImageFile keeps quiet about details a format cannot hold (the
// demo writes grey and GIF results of a picture with a colour profile by design).
class QuietDetailNotes {
public:
    QuietDetailNotes();
    QuietDetailNotes(const QuietDetailNotes&) = delete;
    QuietDetailNotes& operator=(const QuietDetailNotes&) = delete;
    ~QuietDetailNotes();

private:
    bool m_before;
};
// The colour profile and resolution the file at `path` states.
bool ReadFileDetails(const std::string& path, FileDetails& out, std::string& error);

// Why an output cannot go to `path` whatever its format ("is a directory", "is a
// device, not a file", ...), or "" when it can.
std::string OutputTargetProblem(const std::string& path);

// True when the extension of `path` names a format the tool writes.
bool IsWritableImagePath(const std::string& path);
// "unsupported output format (use .bmp or .png)", listing the extensions written.
std::string UnsupportedOutputMessage();

// Stores the message and returns false, for one-line failure returns.
inline bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

}  // namespace kivimg
