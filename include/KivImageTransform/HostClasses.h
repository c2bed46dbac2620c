// Stand-ins for the host class library: the file classes that carry stored data,
// and the hash map template behind ColorIndexMap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Export.h"

namespace KivImageTransform {

// A byte stream. Read returns the number of bytes actually read.
class KIV_API CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
    };

    CFile() = default;
    CFile(const char* path, unsigned flags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Opens a file on disk; false when it cannot be opened.
    bool Open(const char* path, unsigned flags);
    virtual void Close();
    bool IsOpen() const { return m_file != nullptr; }
    // True when any Write since opening failed to store all its bytes.
    bool HasWriteError() const { return m_writeError; }

    virtual unsigned Read(void* buffer, unsigned count);
    virtual void Write(const void* buffer, unsigned count);

protected:
    bool m_writeError = false;

private:
    std::FILE* m_file = nullptr;
};

// A growable file in memory.
class KIV_API CMemFile : public CFile {
public:
    CMemFile() = default;
    // A file holding a copy of the bytes; empty when the copy cannot be held.
    CMemFile(const void* data, std::size_t size);

    unsigned Read(void* buffer, unsigned count) override;
    void Write(const void* buffer, unsigned count) override;
    void Close() override {}

    void SeekToBegin() { m_position = 0; }
    std::size_t GetLength() const { return m_data.size(); }
    std::size_t GetPosition() const { return m_position; }
    const unsigned char* GetData() const { return m_data.data(); }

private:
    std::vector<unsigned char> m_data;
    std::size_t m_position = 0;
};

struct __POSITION;
using POSITION = __POSITION*;

template <class KEY>
struct CMapHash {
    std::size_t operator()(const KEY& key) const {
        // Fibonacci hashing mixes the low bits of colour keys well.
        return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 16);
    }
};

// Hash map with the host class library's interface, on open addressing with linear
// probing. Iteration order is unspecified.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
public:
    struct CPair {
        KEY key;
        VALUE value;
    };

    CMap() = default;

    int GetCount() const { return static_cast<int>(m_count); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_count == 0; }

    bool Lookup(ARG_KEY key, VALUE& value) const {
        const std::size_t i = Find(key);
        if (i == kNone) return false;
        value = m_slots[i].value;
        return true;
    }

    const CPair* PLookup(ARG_KEY key) const {
        const std::size_t i = Find(key);
        return i == kNone ? nullptr : &m_slots[i];
    }

    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }

    // When the table cannot grow for want of memory, the key still goes into a free
    // slot of the table it has, as long as one more stays free to end every probe;
    // past that the returned value belongs to no key (and SetAt stores nothing).
    VALUE& operator[](ARG_KEY key) {
        if ((m_count + 1) * 4 > m_slots.size() * 3 && !Grow() && m_count + 1 >= m_slots.size()) {
            const std::size_t held = Find(key);
            if (held != kNone) return m_slots[held].value;
            static thread_local VALUE unstored;
            unstored = VALUE();
            return unstored;
        }
        std::size_t i = Slot(key);
        while (m_used[i]) {
            if (m_slots[i].key == key) return m_slots[i].value;
            i = (i + 1) & (m_slots.size() - 1);
        }
        m_used[i] = 1;
        m_slots[i] = CPair{KEY(key), VALUE()};
        ++m_count;
        return m_slots[i].value;
    }

    bool RemoveKey(ARG_KEY key) {
        std::size_t i = Find(key);
        if (i == kNone) return false;
        // Backward-shift deletion keeps every probe chain unbroken.
        const std::size_t mask = m_slots.size() - 1;
        std::size_t j = i;
        for (;;) {
            j = (j + 1) & mask;
            if (!m_used[j]) break;
            const std::size_t home = Slot(m_slots[j].key);
            if (((j - home) & mask) >= ((j - i) & mask)) {
                m_slots[i] = std::move(m_slots[j]);
                i = j;
            }
        }
        m_used[i] = 0;
        m_slots[i] = CPair{};
        --m_count;
        return true;
    }

    void RemoveAll() {
        m_slots.clear();
        m_used.clear();
        m_count = 0;
    }

    POSITION GetStartPosition() const { return PositionFrom(0); }

    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        const std::size_t i = reinterpret_cast<std::uintptr_t>(pos) - 1;
        key = m_slots[i].key;
        value = m_slots[i].value;
        pos = PositionFrom(i + 1);
    }

    template <class Pair, class Map>
    class Iterator {
    public:
        Iterator(Map* map, std::size_t i) : m_map(map), m_i(i) { Skip(); }
        Pair& operator*() const { return m_map->m_slots[m_i]; }
        Pair* operator->() const { return &m_map->m_slots[m_i]; }
        Iterator& operator++() {
            ++m_i;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const Iterator& o) const { return m_i != o.m_i; }

    private:
        void Skip() {
            while (m_i < m_map->m_used.size() && !m_map->m_used[m_i]) ++m_i;
        }
        Map* m_map;
        std::size_t m_i;
    };
    using iterator = Iterator<CPair, CMap>;
    using const_iterator = Iterator<const CPair, const CMap>;

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_used.size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_used.size()); }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t Slot(const KEY& key) const { return CMapHash<KEY>()(key) & (m_slots.size() - 1); }

    std::size_t Find(const KEY& key) const {
        if (m_count == 0) return kNone;
        std::size_t i = Slot(key);
        while (m_used[i]) {
            if (m_slots[i].key == key) return i;
            i = (i + 1) & (m_slots.size() - 1);
        }
        return kNone;
    }

    POSITION PositionFrom(std::size_t i) const {
        while (i < m_used.size() && !m_used[i]) ++i;
        if (i >= m_used.size()) return nullptr;
        return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(i + 1));
    }

    // Doubles the table; false, with the table as it was, when the memory is not there.
    bool Grow() {
        const std::size_t size = m_slots.empty() ? 16 : m_slots.size() * 2;
        std::vector<CPair> slots;
        std::vector<unsigned char> used;
        try {
            slots.assign(size, CPair{});
            used.assign(size, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        std::vector<CPair> old = std::exchange(m_slots, std::move(slots));
        std::vector<unsigned char> oldUsed = std::exchange(m_used, std::move(used));
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (!oldUsed[i]) continue;
            std::size_t j = Slot(old[i].key);
            while (m_used[j]) j = (j + 1) & (size - 1);
            m_used[j] = 1;
            m_slots[j] = std::move(old[i]);
        }
        return true;
    }

    std::vector<CPair> m_slots;
    std::vector<unsigned char> m_used;
    std::size_t m_count = 0;
};

// Colour key (a colour-table entry read as a little-endian 32-bit number) to a
// palette index.
using ColorIndexMap = CMap<std::uint32_t, std::uint32_t, int, int>;
using PaletteIndexMap = CMap<int, int, int, int>;

}  // namespace KivImageTransform
