// Little-endian encoding of the stored gradient definition. Every item (a field or
// a whole array) goes through one Write call and, when it fits a chunk, one Read
// call of the host's file object.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KivImageTransform/GradientsDefine.h"
#include "KivImageTransform/HostClasses.h"
#include "common/NoThrow.h"

namespace KivImageTransform::stored {

inline void Put(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

inline std::uint32_t Get(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

// The stops in their stored layouts, which are also their sizes in memory.
inline void Encode(std::vector<unsigned char>& out, const KivGradientColorStop& s) {
    Put(out, static_cast<std::uint32_t>(s.location), 4);
    Put(out, static_cast<std::uint32_t>(s.midpoint), 4);
    Put(out, s.color, 4);
    Put(out, static_cast<std::uint32_t>(s.kind), 4);
}

inline void Encode(std::vector<unsigned char>& out, const KivGradientTransparencyStop& s) {
    Put(out, static_cast<std::uint32_t>(s.location), 4);
    Put(out, static_cast<std::uint32_t>(s.midpoint), 4);
    Put(out, static_cast<std::uint16_t>(s.opacity), 2);
    Put(out, s.reserved, 2);
}

inline void Decode(const unsigned char* p, KivGradientColorStop& s) {
    s.location = static_cast<std::int32_t>(Get(p, 4));
    s.midpoint = static_cast<std::int32_t>(Get(p + 4, 4));
    s.color = Get(p + 8, 4);
    s.kind = static_cast<std::int32_t>(Get(p + 12, 4));
}

inline void Decode(const unsigned char* p, KivGradientTransparencyStop& s) {
    s.location = static_cast<std::int32_t>(Get(p, 4));
    s.midpoint = static_cast<std::int32_t>(Get(p + 4, 4));
    s.opacity = static_cast<std::int16_t>(Get(p + 8, 2));
    s.reserved = static_cast<std::uint16_t>(Get(p + 10, 2));
}

class Writer {
public:
    explicit Writer(CFile& file) : m_file(file) {}

    // Takes the buffer for items of up to `bytes` bytes before anything is written,
    // so that writing them allocates nothing. False when it cannot be held.
    bool Reserve(std::size_t bytes) {
        return KivCommon::Completed([&] { m_buffer.reserve(bytes); });
    }

    void I32(std::int32_t v) {
        Item([&](auto& b) { Put(b, static_cast<std::uint32_t>(v), 4); });
    }
    void I16(std::int16_t v) {
        Item([&](auto& b) { Put(b, static_cast<std::uint16_t>(v), 2); });
    }
    void Label(const char16_t* label, int length) {
        Item([&](auto& b) {
            for (int i = 0; i < length; ++i) Put(b, label[i], 2);
        });
    }
    template <class Stop>
    void Stops(const Stop* stops, int count) {
        Item([&](auto& b) {
            for (int i = 0; i < count; ++i) Encode(b, stops[i]);
        });
    }

private:
    template <class Encode>
    void Item(Encode encode) {
        m_buffer.clear();
        encode(m_buffer);
        m_file.Write(m_buffer.data(), static_cast<unsigned>(m_buffer.size()));
    }

    CFile& m_file;
    std::vector<unsigned char> m_buffer;
};

// Reads items and fails on the first short read. Arrays are read in chunks, so the
// memory taken grows only with bytes that the stream actually delivered; a file in
// memory is checked against its remaining length before anything is read.
class Reader {
public:
    explicit Reader(CFile& file) : m_file(file) {}

    bool I32(std::int32_t& v) {
        if (!Bytes(4)) return false;
        v = static_cast<std::int32_t>(Get(m_buffer.data(), 4));
        return true;
    }
    bool I16(std::int16_t& v) {
        if (!Bytes(2)) return false;
        v = static_cast<std::int16_t>(Get(m_buffer.data(), 2));
        return true;
    }
    bool Label(std::vector<char16_t>& label, int length) {
        if (!Bytes(2 * static_cast<std::size_t>(length))) return false;
        label.resize(static_cast<std::size_t>(length));
        for (std::size_t i = 0; i < label.size(); ++i)
            label[i] = static_cast<char16_t>(Get(&m_buffer[2 * i], 2));
        return true;
    }
    template <class Stop>
    bool Stops(Stop* stops, int count) {
        if (!Bytes(sizeof(Stop) * static_cast<std::size_t>(count))) return false;
        for (int i = 0; i < count; ++i)
            Decode(&m_buffer[sizeof(Stop) * static_cast<std::size_t>(i)], stops[i]);
        return true;
    }

private:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;

    bool Bytes(std::size_t count) {
        m_buffer.clear();
        if (const auto* mem = dynamic_cast<const CMemFile*>(&m_file)) {
            if (mem->GetPosition() > mem->GetLength() || mem->GetLength() - mem->GetPosition() < count)
                return false;
        }
        while (m_buffer.size() < count) {
            const std::size_t part = std::min(kChunk, count - m_buffer.size());
            const std::size_t done = m_buffer.size();
            m_buffer.resize(done + part);
            if (m_file.Read(m_buffer.data() + done, static_cast<unsigned>(part)) != part) return false;
        }
        return true;
    }

    CFile& m_file;
    std::vector<unsigned char> m_buffer;
};

}  // namespace KivImageTransform::stored
