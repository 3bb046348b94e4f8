// The image data of a PNG as the content check inflates it, apart from the engine's loader (which
// leaves it to libpng).
#pragma once

#include <string>

#include "system/Types.h"

struct z_stream_s;

namespace VornPak {

// The zlib stream that a PNG's IDAT chunks carry together, inflated as the chunks come into a
// buffer thrown away, and what became of it: as libpng inflates it, but never further than the
// size the header asks for (more output than that is not read by libpng, so it is not looked at).
// The work is linear in the data given whatever it holds: deflate gives at most 1032 bytes a byte.
class PngImageData {
public:
    enum State { GOING, ENDED, FAILED, FULL };

    // inflated: the exact size of the image data the header asks for (InflatedSize).
    explicit PngImageData(Vorn::u64 inflated);
    ~PngImageData();
    PngImageData(const PngImageData&) = delete;
    PngImageData& operator=(const PngImageData&) = delete;

    // Takes the data of the next IDAT chunk. Data after the stream's end is left alone, as libpng
    // leaves it. Without the memory to inflate, the state stays GOING and Spent() is true.
    State Take(const Vorn::u8* data, size_t size);
    State GetState() const { return m_state; }
    bool Spent() const { return m_spent; }
    // zlib's word for a FAILED stream (a data error, an Adler-32 that does not match).
    const std::string& Failure() const { return m_failure; }

    // The inflated size of an image of the header's 13 bytes (width, height, bit depth, colour
    // type, compression, filter, interlace): a filter byte and the packed samples of each row of
    // each pass. 0 when the header is no valid one; saturated at the largest u64.
    static Vorn::u64 InflatedSize(const Vorn::u8* header, size_t size);

private:
    z_stream_s* m_stream = nullptr;
    Vorn::u64 m_limit;
    State m_state = GOING;
    bool m_spent = false;
    std::string m_failure;
};

} // namespace VornPak
