// Byte tables applied to the blue, green and red bytes of rows of 3- or 4-byte
// pixels: the row path of the lookup-table tone filters and the channel offsets.
#pragma once

#include <cstddef>

namespace KivCommon {

// One 256-entry table per channel, blue first; a null table leaves its channel as it
// is. Alpha (the fourth byte) is never changed.
struct ChannelTables {
    const unsigned char* table[3] = {nullptr, nullptr, nullptr};
};

// Maps the `width` pixels of `step` (3 or 4) bytes at `row` through the tables.
void MapChannels(const ChannelTables& tables, unsigned char* row, int width, int step) noexcept;

// The scalar rows MapChannels runs where the processor has no AVX-512 byte permutes.
void MapChannelsPlain(const ChannelTables& tables, unsigned char* row, int width, int step) noexcept;

// The same kernel built for processors with AVX-512 byte permutes: the whole row in
// blocks of 64 bytes, each byte looked up in registers. Chosen by MapChannels.
void MapChannelsAvx512(const ChannelTables& tables, unsigned char* row, std::size_t bytes, int step) noexcept;

}  // namespace KivCommon
