// File classes of the host class library: a file on disk and a file in memory.
#include <algorithm>
#include <cstring>

#include "KivImageTransform/HostClasses.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

CFile::CFile(const char* path, unsigned flags) { Open(path, flags); }

CFile::~CFile() { Close(); }

bool CFile::Open(const char* path, unsigned flags) {
    Close();
    if (!path) return false;
    const char* mode = "rb";
    if (flags & modeReadWrite)
        mode = (flags & modeCreate) ? "w+b" : "r+b";
    else if (flags & modeWrite)
        mode = "wb";
    m_file = std::fopen(path, mode);
    m_writeError = false;
    return m_file != nullptr;
}

void CFile::Close() {
    if (m_file) {
        if (std::fclose(m_file) != 0) m_writeError = true;
        m_file = nullptr;
    }
}

unsigned CFile::Read(void* buffer, unsigned count) {
    if (!m_file || !buffer) return 0;
    return static_cast<unsigned>(std::fread(buffer, 1, count, m_file));
}

void CFile::Write(const void* buffer, unsigned count) {
    if (!m_file || (!buffer && count)) {
        m_writeError = true;
        return;
    }
    if (std::fwrite(buffer, 1, count, m_file) != count) m_writeError = true;
}

// Without memory for the copy the file is empty, so that reading it fails.
CMemFile::CMemFile(const void* data, std::size_t size) {
    if (!data) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    KivCommon::Completed([&] { m_data.assign(bytes, bytes + size); });
}

unsigned CMemFile::Read(void* buffer, unsigned count) {
    if (!buffer || m_position >= m_data.size()) return 0;
    const std::size_t n = std::min<std::size_t>(count, m_data.size() - m_position);
    std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return static_cast<unsigned>(n);
}

void CMemFile::Write(const void* buffer, unsigned count) {
    if (!buffer || count == 0) return;
    if (m_position + count > m_data.size()) {
        // Growth that cannot be had is a failed write, like a full disk for a file.
        const bool grown = KivCommon::NoThrow(false, [&] {
            m_data.resize(m_position + count);
            return true;
        });
        if (!grown) {
            m_writeError = true;
            return;
        }
    }
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position += count;
}

}  // namespace KivImageTransform
