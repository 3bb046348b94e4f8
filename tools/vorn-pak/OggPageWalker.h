// Ogg pages read out of bytes held in memory, for the content check: apart from the engine's
// decoder, which reads pages through libogg.
#pragma once

#include <cstddef>

#include "system/Types.h"

namespace VornPak {

// One Ogg page as OggPageWalker reads it.
struct OggPage {
    size_t offset = 0;
    size_t length = 0;       // its header, segment table and body; 0 when they run past the data's end
    bool captured = false;   // "OggS" and version 0 at its start
    bool crcMatches = false; // taken over the page with a capture pattern of its own, so that it also
                             // matches for a page whose start alone is damaged
    Vorn::u8 flags = 0;      // FIRST_PAGE, LAST_PAGE, continued packet
    Vorn::u32 serial = 0;
    Vorn::u32 sequence = 0;
};

// Reads Ogg pages out of bytes held in memory, as libogg's page seek does, and judges nothing:
// what a caller makes of the pages' order, sequence numbers or the bytes between them is its own.
class OggPageWalker {
public:
    static const Vorn::u8 FIRST_PAGE = 0x02;
    static const Vorn::u8 LAST_PAGE = 0x04;
    static const size_t HEADER = 27;
    static const size_t CAPTURE = 5; // "OggS" and version 0

    OggPageWalker(const Vorn::u8* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    // The page whose header would start at at, read whatever its first bytes hold (captured tells);
    // false when fewer than a header's bytes are left there.
    bool PageAt(size_t at, OggPage& page) const;
    // Where the next capture pattern lies at or after at; the size when none does. Linear.
    size_t FindCapture(size_t at) const;

private:
    const Vorn::u8* m_data;
    size_t m_size;
};

} // namespace VornPak
