#include "PngImageData.h"

#include <zlib.h>

#include <algorithm>

using Vorn::u32;
using Vorn::u64;
using Vorn::u8;

namespace VornPak {

namespace {

u32 LoadBE32(const u8* p)
{
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) |
           p[3];
}

} // namespace

PngImageData::PngImageData(u64 inflated) : m_limit(inflated)
{
    m_stream = new z_stream();
    if (inflateInit(m_stream) != Z_OK) {
        delete m_stream;
        m_stream = nullptr;
        m_spent = true;
    }
}

PngImageData::~PngImageData()
{
    if (m_stream) {
        inflateEnd(m_stream);
        delete m_stream;
    }
}

PngImageData::State PngImageData::Take(const u8* data, size_t size)
{
    if (m_state != GOING || m_spent)
        return m_state;
    u8 out[65536];
    while (size > 0) {
        const uInt piece = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        m_stream->next_in = const_cast<Bytef*>(data);
        m_stream->avail_in = piece;
        do {
            // Never more than the header asks for, and one byte over it to tell that there is more.
            const u64 room = m_limit - std::min<u64>(m_limit, m_stream->total_out) + 1;
            m_stream->next_out = out;
            m_stream->avail_out = static_cast<uInt>(std::min<u64>(sizeof(out), room));
            // Z_FINISH: a stream that ends within one call (a small image's) needs no window kept.
            // Short of its end it says Z_BUF_ERROR, whether the input or the room ran out.
            const uInt before = m_stream->avail_in;
            const int result = inflate(m_stream, Z_FINISH);
            if (result == Z_STREAM_END)
                return m_state = ENDED;
            if (result == Z_MEM_ERROR) {
                m_spent = true;
                return m_state;
            }
            if (result != Z_OK && result != Z_BUF_ERROR) {
                m_failure = m_stream->msg ? m_stream->msg : "not a zlib stream";
                return m_state = FAILED;
            }
            if (m_stream->total_out > m_limit)
                return m_state = FULL;
            if (m_stream->avail_in == before && m_stream->next_out == out)
                break;  // no way on: nothing taken, nothing given
        } while (m_stream->avail_out == 0 || m_stream->avail_in > 0);
        data += piece;
        size -= piece;
    }
    return m_state;
}

u64 PngImageData::InflatedSize(const u8* header, size_t size)
{
    if (size < 13)
        return 0;
    const u64 width = LoadBE32(header), height = LoadBE32(header + 4);
    const unsigned depth = header[8], colour = header[9], interlace = header[12];
    static const unsigned CHANNELS[] = {1, 0, 3, 1, 2, 0, 4};
    const unsigned channels = colour < 7 ? CHANNELS[colour] : 0;
    const bool depthValid = depth == 8 || (depth == 16 && colour != 3) ||
                            ((depth == 1 || depth == 2 || depth == 4) && (colour == 0 || colour == 3));
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu || channels == 0 || !depthValid ||
        header[10] != 0 || header[11] != 0 || interlace > 1)
        return 0;
    // Adam7's passes: where each starts in an 8x8 tile and its steps.
    static const unsigned PASSES[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const u64 bits = static_cast<u64>(channels) * depth;
    u64 total = 0;
    for (int pass = 0; pass < (interlace ? 7 : 1); ++pass) {
        const unsigned* p = interlace ? PASSES[pass] : PASSES[6];
        const u64 columns = interlace ? (width + p[2] - 1 - p[0]) / p[2] : width;
        const u64 rows = interlace ? (height + p[3] - 1 - p[1]) / p[3] : height;
        if (columns == 0 || rows == 0)
            continue;
        // Below 2^31 * 64 bits a row: no overflow before the product with the rows.
        const u64 row = 1 + (columns * bits + 7) / 8;
        if (row > (~0ull - total) / rows)
            return ~0ull;
        total += row * rows;
    }
    return total;
}

} // namespace VornPak
