/*
 * Finds a file's units, its chunks or pages. WalkPng lists the chunks behind a PNG, MNG or JNG
 * signature up to the end chunk, each tagged with its type and each CRC checked with zlib. WalkOgg
 * finds the first intact page, at offset 0, after an ID3v2 tag or by scanning for the capture
 * pattern, and lists pages while they stay intact, each tagged with its serial. OggPageAt and
 * Id3v2Size are also used by OggProof.
 */
#include "Walks.h"

#include <zlib.h>

#include <cstring>

namespace CorpusCheck {

namespace {

const char* const SIGNATURES[] = {"\x89PNG\r\n\x1a\n", "\x8aMNG\r\n\x1a\n", "\x8bJNG\r\n\x1a\n"};

u32 OggCrc(const u8* p, size_t n)
{
    static const std::vector<u32> TABLE = [] {
        std::vector<u32> t(256);
        for (u32 i = 0; i < 256; ++i) {
            u32 r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    u32 crc = 0;
    for (size_t i = 0; i < n; ++i)
        crc = (crc << 8) ^ TABLE[(crc >> 24) ^ ((i >= 22 && i < 26) ? 0 : p[i])];
    return crc;
}

} // namespace

bool WalkPng(const Bytes& d, Layout& out)
{
    int which = 0;
    while (which < 3 && (d.size() < 8 || std::memcmp(d.data(), SIGNATURES[which], 8) != 0))
        ++which;
    if (which == 3)
        return false;
    const u32 end = BE32(reinterpret_cast<const u8*>(which == 1 ? "MEND" : "IEND"));
    for (size_t at = 8;;) {
        if (d.size() - at < 12)
            return false;
        const u32 length = BE32(&d[at]);
        if (length > 0x7fffffffu || length > d.size() - at - 12 ||
            crc32(0, &d[at + 4], length + 4) != BE32(&d[at + 8 + length]))
            return false;
        out.units.push_back({at, at + 12 + length, BE32(&d[at + 4])});
        at += 12 + length;
        // Only end is set here; begin stays as the caller's Layout holds it.
        if (out.units.back().tag == end) {
            out.end = at;
            return true;
        }
    }
}

size_t OggPageAt(const Bytes& d, size_t at)
{
    if (at > d.size() || d.size() - at < 27 || std::memcmp(&d[at], "OggS", 5) != 0)
        return 0;
    // 27 header bytes plus the segment table, plus one body length per lacing value: segments 255,
    // 255 and 10 give 27+3+520 = 550.
    size_t length = 27 + d[at + 26];
    if (length > d.size() - at)
        return 0;
    for (size_t i = 0; i < d[at + 26]; ++i)
        length += d[at + 27 + i];
    return length <= d.size() - at && OggCrc(&d[at], length) == LE32(&d[at + 22]) ? length : 0;
}

size_t Id3v2Size(const Bytes& d)
{
    if (d.size() < 10 || std::memcmp(d.data(), "ID3", 3) != 0 || ((d[6] | d[7] | d[8] | d[9]) & 0x80))
        return 0;
    // Each size byte carries 7 bits; bytes 0, 0, 2, 1 give 257, so 267 with the 10-byte header,
    // and the flag 0x10 adds 10 more.
    return 10 + (d[5] & 0x10 ? 10 : 0) + (size_t(d[6]) << 21 | size_t(d[7]) << 14 | size_t(d[8]) << 7 | d[9]);
}

bool WalkOgg(const Bytes& d, Layout& out)
{
    size_t first = d.size();
    const size_t tag = Id3v2Size(d);
    if (OggPageAt(d, 0))
        first = 0;
    else if (tag && OggPageAt(d, tag))
        first = tag;
    // The scan runs only when neither fixed start held a page; after a failed match, the loop's
    // ++at moves past it.
    for (size_t at = 0; first == d.size() && at + 27 <= d.size(); ++at) {
        const void* next = memmem(&d[at], d.size() - at, "OggS", 5);
        if (!next)
            break;
        at = static_cast<size_t>(static_cast<const u8*>(next) - d.data());
        if (OggPageAt(d, at))
            first = at;
    }
    if (first == d.size())
        return false;
    size_t at = first;
    // Pages are listed until the first one that is cut or fails its CRC, and end is set where that
    // happens.
    for (size_t length; (length = OggPageAt(d, at)) > 0; at += length)
        out.units.push_back({at, at + length, LE32(&d[at + 14])});
    out.begin = first;
    out.end = at;
    return true;
}

} // namespace CorpusCheck
