#include "OggPageWalker.h"

#include <array>
#include <cstring>

#include "base/ByteReader.h"

using Vorn::ByteReader;
using Vorn::LoadLE32;
using Vorn::u32;
using Vorn::u8;

namespace VornPak {

namespace {

// Ogg's page CRC: polynomial 0x04c11db7 taken most significant bit first, starting from 0, with
// no final inversion (unlike zlib's). Eight bytes at a time, by eight tables: table k gives the
// CRC of a byte followed by k zero bytes.
u32 OggCrc(u32 crc, const u8* data, size_t size)
{
    static const std::array<std::array<u32, 256>, 8> TABLES = [] {
        std::array<std::array<u32, 256>, 8> tables{};
        for (u32 i = 0; i < 256; ++i) {
            u32 r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            tables[0][i] = r;
        }
        for (size_t k = 1; k < 8; ++k) {
            for (u32 i = 0; i < 256; ++i)
                tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
        }
        return tables;
    }();
    const auto& t = TABLES;
    for (; size >= 8; data += 8, size -= 8) {
        const u32 a = crc ^ (static_cast<u32>(data[0]) << 24 | static_cast<u32>(data[1]) << 16 |
                             static_cast<u32>(data[2]) << 8 | data[3]);
        crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xff] ^ t[5][(a >> 8) & 0xff] ^ t[4][a & 0xff] ^ t[3][data[4]] ^
              t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    }
    for (; size > 0; ++data, --size)
        crc = (crc << 8) ^ t[0][(crc >> 24) ^ *data];
    return crc;
}

// A page: "OggS", version 0 (at 4), flags, granule position, serial, sequence number, CRC (at 22),
// the segment count (at 26), the segment table, then the body the table sizes.
const char PAGE_START[] = "OggS"; // with the version's 0 after it: five bytes

// The length of the page at data, or 0 when its header, segment table or body runs past size.
size_t PageLength(const u8* data, size_t size)
{
    if (size < OggPageWalker::HEADER)
        return 0;
    const size_t segments = data[26];
    if (size - OggPageWalker::HEADER < segments)
        return 0;
    size_t length = OggPageWalker::HEADER + segments;
    for (size_t i = 0; i < segments; ++i)
        length += data[OggPageWalker::HEADER + i];
    return length <= size ? length : 0;
}

// Whether the CRC of the page of length bytes at data matches, taken over a page start of its own
// ("OggS" and version 0), so that it also tells a page whose start alone is damaged.
bool PageCrcMatches(const u8* data, size_t length)
{
    const size_t CRC_AT = 22;
    static const u8 ZEROS[4] = {};
    u32 crc = OggCrc(0, reinterpret_cast<const u8*>(PAGE_START), OggPageWalker::CAPTURE);
    crc = OggCrc(crc, data + OggPageWalker::CAPTURE, CRC_AT - OggPageWalker::CAPTURE);
    crc = OggCrc(crc, ZEROS, sizeof(ZEROS));
    crc = OggCrc(crc, data + CRC_AT + 4, length - CRC_AT - 4);
    return crc == LoadLE32(data + CRC_AT);
}

} // namespace

bool OggPageWalker::PageAt(size_t at, OggPage& page) const
{
    if (at > m_size || m_size - at < HEADER)
        return false;
    const u8* p = m_data + at;
    page = OggPage();
    page.offset = at;
    page.length = PageLength(p, m_size - at);
    page.captured = std::memcmp(p, PAGE_START, CAPTURE) == 0;
    page.crcMatches = page.length > 0 && PageCrcMatches(p, page.length);
    page.flags = p[5];
    page.serial = LoadLE32(p + 14);
    page.sequence = LoadLE32(p + 18);
    return true;
}

size_t OggPageWalker::FindCapture(size_t at) const
{
    return ByteReader(m_data, m_size).Find(at, PAGE_START, CAPTURE);
}

} // namespace VornPak
