/*
 * Gathers an encoder's bytes in one vector and, when there is a descriptor, passes them on in
 * large blocks. The first failure is kept in m_error, which turns later Put and Flush calls into
 * no-ops. A sink on a file needs a Flush after the last Put, since nothing else sends the
 * remainder; the descriptor is not closed here.
 */
#include "ByteSink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace kivimg {

namespace {

// Large enough that the writes of headers and compressed data are few, small enough to
// stay in the cache.
constexpr std::size_t kFileBuffer = std::size_t{1} << 18;

}  // namespace

ByteSink::ByteSink(int fd) : m_fd(fd) {
    try {
        m_buffer.reserve(kFileBuffer);
    } catch (const std::bad_alloc&) {
        m_error = ENOMEM;
    }
}

bool ByteSink::WriteOut(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(m_fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is treated as an error, as retrying it could loop forever.
        if (n <= 0) {
            m_error = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void ByteSink::Put(const void* data, std::size_t size) {
    if (m_error != 0 || size == 0) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Flushing first keeps the bytes in order. What is buffered afterwards fits the reserved
    // space, so a file sink's vector need not grow.
    if (m_fd >= 0 && m_buffer.size() + size > kFileBuffer) {
        if (!Flush()) return;
        if (size >= kFileBuffer) {
            WriteOut(bytes, size);
            return;
        }
    }
    try {
        m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        m_error = ENOMEM;
    } catch (const std::length_error&) {
        m_error = ENOMEM;
    }
}

void ByteSink::Put16(unsigned v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    Put(b, 2);
}

void ByteSink::Put32(unsigned v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    Put(b, 4);
}

bool ByteSink::Flush() {
    if (m_error == 0 && m_fd >= 0 && !m_buffer.empty()) {
        if (WriteOut(m_buffer.data(), m_buffer.size())) m_buffer.clear();
    }
    return m_error == 0;
}

}  // namespace kivimg
