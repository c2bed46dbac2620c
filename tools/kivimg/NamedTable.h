// The one shape of kivimg's self-registering tables (processes, commands, file
// formats): entries with a `name`, kept sorted by it, added by static registrars from
// the entries' own files before main runs.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kivimg {

template <class Entry>
class NamedTable {
public:
    // The table of Entry; built on first use, so registrars in any unit may add to it.
    static std::vector<Entry>& Entries() {
        static std::vector<Entry> entries;
        return entries;
    }
    static void Add(Entry entry) {
        auto& all = Entries();
        const auto at = std::upper_bound(all.begin(), all.end(), entry.name,
                                         [](const std::string& n, const Entry& e) { return n < e.name; });
        all.insert(at, std::move(entry));
    }
    static const Entry* Find(const std::string& name) {
        for (const Entry& e : Entries())
            if (e.name == name) return &e;
        return nullptr;
    }
};

// Adds the entry made by `make` to its table when the unit is initialised.
template <class Entry>
struct TableRegistrar {
    explicit TableRegistrar(Entry (*make)()) { NamedTable<Entry>::Add(make()); }
};

}  // namespace kivimg

// Defines the function that makes an entry of type `Entry` under a unique id, and
// registers its result: KIVIMG_TABLE_ENTRY(ProcessEntry, brightness) { return ...; }
#define KIVIMG_TABLE_ENTRY(Entry, id)                                                       \
    static ::kivimg::Entry kivimg_make_##Entry##_##id();                                    \
    static const ::kivimg::TableRegistrar<::kivimg::Entry> kivimg_registrar_##Entry##_##id( \
        &kivimg_make_##Entry##_##id);                                                       \
    static ::kivimg::Entry kivimg_make_##Entry##_##id()
