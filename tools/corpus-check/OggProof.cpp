/*
 * Judges damaged Ogg data by walking it. It skips leading ID3v2 tags and follows intact pages; if
 * they run to the end, nothing is proven. Where they stop, it looks for a damaged page start,
 * either by a bytewise comparison or by repairing the capture bytes and checking the CRC. After
 * that it looks for any later page.
 */
#include <algorithm>
#include <cstring>

#include "Proof.h"
#include "Walks.h"

namespace CorpusCheck {

bool OggProvesDamage(const Bytes& d)
{
    size_t at = 0;
    for (size_t tag; at < d.size() && (tag = Id3v2Size(Bytes(d.begin() + at, d.begin() + std::min(d.size(), at + 10)))) > 0 &&
                     tag <= d.size() - at;)
        at += tag;
    const size_t start = at;
    for (size_t length; (length = OggPageAt(d, at)) > 0;)
        at += length;
    if (at == d.size())
        return false;
    // off counts bytes of "OggS" and the version byte that differ or are missing; two or fewer
    // means a damaged page start.
    int off = 0;
    for (size_t i = 0; i < 5; ++i)
        off += at + i >= d.size() || d[at + i] != static_cast<u8>("OggS"[i]);
    if (d.size() - at >= 5 && off <= 2)
        return true;
    // Only at the very start do four bytes that are each zero, 0xFF or correct count as a damaged
    // start.
    if (at == start && d.size() - at >= 4 &&
        std::all_of(&d[at], &d[at + 4], [&](const u8& c) { return c == 0 || c == 0xff || c == static_cast<u8>("OggS"[&c - &d[at]]); }))
        return true;
    if (d.size() - at >= 27) {
        Bytes fixed(d.begin() + at, d.end());
        std::memcpy(fixed.data(), "OggS", 5);
        if (OggPageAt(fixed, 0))
            return true;
    }
    for (size_t from = at; from < d.size();) {
        const void* next = memmem(&d[from], d.size() - from, "OggS", 5);
        if (!next)
            return false;
        const size_t found = static_cast<size_t>(static_cast<const u8*>(next) - d.data());
        // Past the start any later capture pattern proves damage; at the start only an intact page
        // found there does.
        if (at != start || OggPageAt(d, found))
            return true;
        from = found + 1;
    }
    return false;
}

} // namespace CorpusCheck
