// The checksum record a pak archive carries of its own, as the archive writer (tools/pakwriter)
// makes it and the engine's PakChecksums reads it. Header-only and free of the engine's types, so
// that the writer, which does not link the engine, includes the same layout and the same way of
// summing the directory.
//
// Record, little-endian: "VornSums", u32 version (1), u32 algorithm (1: XXH3-64, seed 0), u32
// member count n, u32 reserved (0), u64 sum of the directory (the content's bytes from its start
// to the name table's end), n u64 member sums in directory order (each of the member's name as
// stored, one NUL, then its bytes), then the footer: u32 the record's size (48 + 8n, all of it),
// "SUMS", u64 sum of the record's bytes before this one. The footer lets a copy that ends the file
// be found from the file's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include <xxhash.h>

namespace PakSumsRecord {

inline constexpr char MAGIC[] = "VornSums";  // its 8 characters, no NUL
inline constexpr char FOOTER_MAGIC[] = "SUMS"; // its 4 characters, no NUL
inline constexpr uint32_t VERSION = 1;
inline constexpr uint32_t ALGORITHM_XXH3_64 = 1;

// Where the fields lie.
inline constexpr uint32_t VERSION_AT = 8;
inline constexpr uint32_t ALGORITHM_AT = 12;
inline constexpr uint32_t COUNT_AT = 16;
inline constexpr uint32_t RESERVED_AT = 20;
inline constexpr uint32_t DIRECTORY_SUM_AT = 24;
inline constexpr uint32_t HEADER_SIZE = 32; // the member sums start here
inline constexpr uint32_t FOOTER_SIZE = 16; // size, "SUMS", self-sum
inline constexpr uint32_t FIXED_SIZE = HEADER_SIZE + FOOTER_SIZE; // a record of no members

inline constexpr uint64_t Size(uint32_t memberCount)
{
    return FIXED_SIZE + 8ull * memberCount;
}

// The sum of a directory of count entries, each given by entryAt(i, fields) as its three u32
// fields (name offset, data offset, size), and its name table: the bytes the directory is stored
// as, summed without being laid out whole.
template <class EntryAt>
uint64_t DirectorySum(uint32_t count, EntryAt entryAt, uint32_t nameTableSize, const void* nameTable)
{
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(),
                                                                        XXH3_freeState);
    if (!state)
        throw std::bad_alloc();
    XXH3_64bits_reset(state.get());
    uint8_t word[12];
    auto put = [&word](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            word[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(0, count);
    XXH3_64bits_update(state.get(), word, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t fields[3] = {0, 0, 0};
        entryAt(i, fields);
        put(0, fields[0]);
        put(4, fields[1]);
        put(8, fields[2]);
        XXH3_64bits_update(state.get(), word, 12);
    }
    put(0, nameTableSize);
    XXH3_64bits_update(state.get(), word, 4);
    if (nameTableSize > 0)
        XXH3_64bits_update(state.get(), nameTable, nameTableSize);
    return XXH3_64bits_digest(state.get());
}

} // namespace PakSumsRecord
