// Bytes on their way out of an encoder. Written to a file, they gather in a buffer that
// goes out whenever it fills, and a span larger than the buffer (a block of pixel rows)
// goes straight to the file; without a file they gather in memory. A failed write or
// allocation stops the sink: later bytes are dropped and Ok() turns false, so an
// encoder can write freely and look once at the end.
#pragma once

#include <cstddef>
#include <vector>

namespace kivimg {

class ByteSink {
public:
    // Collects the bytes in memory (Bytes()).
    ByteSink() = default;
    // Writes the bytes to the open file descriptor `fd`.
    explicit ByteSink(int fd);
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void Put(const void* data, std::size_t size);
    void PutByte(unsigned char b) { Put(&b, 1); }
    // Little-endian numbers of 2 and 4 bytes.
    void Put16(unsigned v);
    void Put32(unsigned v);
    // Writes out what is buffered; false when any write (or allocation) failed.
    bool Flush();
    bool Ok() const { return m_error == 0; }
    // The errno of the failed write (ENOMEM for an allocation).
    int Error() const { return m_error; }
    // The bytes collected by a sink without a file.
    std::vector<unsigned char>& Bytes() { return m_buffer; }

private:
    bool WriteOut(const unsigned char* data, std::size_t size);
    int m_fd = -1;
    int m_error = 0;
    std::vector<unsigned char> m_buffer;
};

}  // namespace kivimg
