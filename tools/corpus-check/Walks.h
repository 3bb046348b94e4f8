// Where a file's PNG chunks or Ogg pages lie, as vorn-corpus-check finds them to judge where damage
// lands: walks written apart from the checks they judge, from the formats' own rules.
#pragma once

#include <cstddef>
#include <vector>

#include "CorpusCheck.h"

namespace CorpusCheck {

inline u32 BE32(const u8* p)
{
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}

inline u32 LE32(const u8* p)
{
    return static_cast<u32>(p[3]) << 24 | static_cast<u32>(p[2]) << 16 | static_cast<u32>(p[1]) << 8 | p[0];
}

// One chunk or page, and its type (PNG) or stream (Ogg).
struct Unit {
    size_t start, end;
    u32 tag;
};

// Where a file's chunks or pages lie: from begin (the signature, or the first page) to end.
struct Layout {
    size_t begin = 0, end = 0;
    std::vector<Unit> units;
};

// The chunks of a PNG, MNG or JNG from its signature to its end chunk, every one intact; false
// when they do not reach it.
bool WalkPng(const Bytes& d, Layout& out);
// The intact pages from the first one (at the start, behind an ID3v2 tag, or the first intact page
// found) on; false when there is none.
bool WalkOgg(const Bytes& d, Layout& out);

// The length of an intact page at at, or 0.
size_t OggPageAt(const Bytes& d, size_t at);
// The size of the ID3v2 tag at the start of d, or 0.
size_t Id3v2Size(const Bytes& d);

} // namespace CorpusCheck
