#include "ContentCheck.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "OggPageWalker.h"
#include "PngImageData.h"
#include "base/ByteReader.h"
#include "graphics/image/PngImageLoader.h"

using Vorn::u32;
using Vorn::u64;
using Vorn::u8;

namespace {

typedef bool (*Check)(const u8* data, size_t size, std::string& why);

// The formats that carry checksums of their own, by every ending their files go by and by their
// signature.
struct CheckedFormat {
    const char* endings[8];
    const char* signature;
    size_t signatureSize;
    Check check;
};

const CheckedFormat CHECKED_FORMATS[] = {
    {{".png", ".apng"}, "\x89PNG\r\n\x1a\n", 8, &VornPak::CheckPngFamily},
    {{".mng"}, "\x8aMNG\r\n\x1a\n", 8, &VornPak::CheckPngFamily},
    {{".jng"}, "\x8bJNG\r\n\x1a\n", 8, &VornPak::CheckPngFamily},
    {{".ogg", ".oga", ".ogv", ".ogx", ".ogm", ".opus", ".spx"}, "OggS", 4, &VornPak::CheckOgg},
};

bool EndsWithNoCase(const std::string& text, const char* ending)
{
    const size_t n = std::strlen(ending);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, ending) == 0;
}

bool NamedAs(const std::string& name, const CheckedFormat& format)
{
    for (const char* ending : format.endings) {
        if (ending && EndsWithNoCase(name, ending))
            return true;
    }
    return false;
}

// PNG and the two formats that share its chunks behind signatures of their own, with their header
// and end chunks. Only PNG's image data is a zlib stream of its own.
const struct PngFamily {
    const char* signature;
    u32 header;
    u32 end;
    const char* endName;
} PNG_FAMILY[] = {
    {"\x89PNG\r\n\x1a\n", Vorn::PngChunkWalker::Type("IHDR"), Vorn::PngChunkWalker::Type("IEND"), "IEND"},
    {"\x8aMNG\r\n\x1a\n", Vorn::PngChunkWalker::Type("MHDR"), Vorn::PngChunkWalker::Type("MEND"), "MEND"},
    {"\x8bJNG\r\n\x1a\n", Vorn::PngChunkWalker::Type("JHDR"), Vorn::PngChunkWalker::Type("IEND"), "IEND"},
};
const size_t SIGNATURE = 8;

std::string ChunkName(const Vorn::PngChunk& chunk)
{
    if (!chunk.typeValid)
        return "its PNG chunk at byte " + std::to_string(chunk.offset);
    const char type[4] = {char(chunk.type >> 24), char(chunk.type >> 16), char(chunk.type >> 8), char(chunk.type)};
    return "its PNG chunk " + std::string(type, 4) + " at byte " + std::to_string(chunk.offset);
}

// Whether an intact header chunk of 13 bytes, the size every header of the family has, lies at at.
// The length is looked at first: a CRC is never taken over what a length merely claims.
bool HeaderAt(const u8* data, size_t size, size_t at, u32 type)
{
    Vorn::PngChunk chunk;
    return Vorn::ByteReader(data, size).IdAt(at, "\0\0\0\x0d", 4) && Vorn::PngChunkWalker(data, size, at).Next(chunk) &&
           chunk.fits && chunk.type == type && chunk.crcMatches;
}

// Whether data that starts with no signature of the family starts with a damaged one: at most two
// bytes off (six there at least), wiped, or ahead of an intact header chunk; or the data holds PNG's
// end chunk (which holds nothing, so its bytes are always the same) before any whole PNG start (a
// signature and an intact header chunk). Other data passes, whatever it holds: an icon or an
// archive that holds whole PNGs is no damaged one. Each place looked at costs the same few bytes,
// so the work is linear.
bool DamagedSignature(const u8* data, size_t size)
{
    const Vorn::ByteReader bytes(data, size);
    for (const PngFamily& family : PNG_FAMILY) {
        if (bytes.DifferencesAt(0, family.signature, SIGNATURE) <= 2 || bytes.IdWipedAt(0, family.signature, SIGNATURE) ||
            HeaderAt(data, size, SIGNATURE, family.header))
            return true;
    }
    const char END[] = "\0\0\0\0IEND\xae\x42\x60\x82";
    const size_t end = bytes.Find(0, END, 12);
    size_t held = 0;
    while ((held = bytes.Find(held, PNG_FAMILY[0].signature, SIGNATURE)) < end &&
           !HeaderAt(data, size, held + SIGNATURE, PNG_FAMILY[0].header))
        ++held;
    return end < size && end < held;
}

// The size of the ID3v2 tag that starts the data (its header, the size it gives in seven bits a
// byte, and a footer if flagged), or 0 when the data does not start with one that fits.
size_t Id3v2TagSize(const u8* data, size_t size)
{
    const size_t HEADER = 10;
    if (size < HEADER || std::memcmp(data, "ID3", 3) != 0 || ((data[6] | data[7] | data[8] | data[9]) & 0x80))
        return 0;
    const size_t tag = HEADER + (data[5] & 0x10 ? HEADER : 0) +
                       (static_cast<size_t>(data[6]) << 21 | static_cast<size_t>(data[7]) << 14 |
                        static_cast<size_t>(data[8]) << 7 | data[9]);
    return tag <= size ? tag : 0;
}

bool OggDamaged(size_t at, const std::string& what, std::string& why)
{
    why = "its Ogg page at byte " + std::to_string(at) + what;
    return false;
}

// A page whose start alone is damaged: most of its capture pattern and version there, or a CRC
// that matches once they are put right.
bool DamagedPageStart(const VornPak::OggPageWalker& walker, const Vorn::ByteReader& bytes, size_t at)
{
    VornPak::OggPage page;
    return bytes.DifferencesAt(at, "OggS", VornPak::OggPageWalker::CAPTURE) <= 2 ||
           (walker.PageAt(at, page) && page.crcMatches);
}

} // namespace

bool VornPak::CheckPngFamily(const u8* data, size_t size, std::string& why)
{
    const Vorn::ByteReader bytes(data, size);
    const PngFamily* family = nullptr;
    for (const PngFamily& member : PNG_FAMILY) {
        if (bytes.IdAt(0, member.signature, SIGNATURE))
            family = &member;
    }
    if (!family) {
        if (!DamagedSignature(data, size))
            return true;
        why = "its PNG signature is damaged";
        return false;
    }
    const bool png = family == &PNG_FAMILY[0];
    Vorn::PngChunkWalker walker(data, size, SIGNATURE);
    Vorn::PngChunk chunk;
    u64 inflated = 0;  // the image data's size, once a header has told it
    bool header = false;
    std::unique_ptr<VornPak::PngImageData> image;
    while (walker.Next(chunk)) {
        const char* wrong = !chunk.fits          ? " runs past the end"
                            : !chunk.typeValid   ? " has a type that is not four letters"
                            : !chunk.crcMatches  ? " fails its CRC"
                                                 : nullptr;
        if (wrong) {
            why = ChunkName(chunk) + wrong;
            return false;
        }
        if (png && chunk.type == family->header && !header) {
            header = true;
            inflated = VornPak::PngImageData::InflatedSize(chunk.data, chunk.length);
        }
        if (png && chunk.type == Vorn::PngChunkWalker::Type("IDAT") && inflated > 0) {
            if (!image)
                image.reset(new VornPak::PngImageData(inflated));
            if (image->Take(chunk.data, chunk.length) == VornPak::PngImageData::FAILED) {
                why = ChunkName(chunk) + ": its image data does not inflate (" + image->Failure() + ")";
                return false;
            }
        }
        if (chunk.type == family->end) {
            if (inflated > 0 && (!image || (image->GetState() == VornPak::PngImageData::GOING && !image->Spent()))) {
                why = ChunkName(chunk) + (image ? " comes before its image data's zlib stream ends"
                                                : " comes before any image data");
                return false;
            }
            return true;
        }
    }
    why = walker.Rest() > 0 ? "its PNG chunk at byte " + std::to_string(walker.Offset()) + " runs past the end"
                            : "its PNG chunks end before " + std::string(family->endName);
    return false;
}

bool VornPak::CheckOgg(const u8* data, size_t size, std::string& why)
{
    const Vorn::ByteReader bytes(data, size);
    const VornPak::OggPageWalker walker(data, size);
    const size_t CAPTURE = VornPak::OggPageWalker::CAPTURE;
    size_t at = 0;
    for (size_t tag; at < size && (tag = Id3v2TagSize(data + at, size - at)) > 0;)
        at += tag;
    VornPak::OggPage page;
    if (!bytes.IdAt(at, "OggS", CAPTURE)) {
        // No stream starts here: a damaged start, a stream behind bytes that are no page, or data
        // that holds no Ogg stream (nothing, or "OggS" by chance).
        if (size - at >= CAPTURE && (bytes.IdWipedAt(at, "OggS", 4) || DamagedPageStart(walker, bytes, at)))
            return OggDamaged(at, " has a damaged capture pattern or version", why);
        const size_t first = walker.FindCapture(at);
        if (walker.PageAt(first, page) && page.crcMatches)
            return OggDamaged(at, " is damaged: the first intact page lies at byte " + std::to_string(first), why);
        return true;
    }
    for (; bytes.IdAt(at, "OggS", CAPTURE); at += page.length) {
        if (!walker.PageAt(at, page) || page.length == 0)
            return OggDamaged(at, " runs past the end", why);
        if (!page.crcMatches)
            return OggDamaged(at, " fails its CRC", why);
    }
    // Where the pages stop, what follows is no page: a tag or padding up to the end, or a cut
    // inside a capture pattern, pass; a damaged page, or pages again further on, do not.
    if (size - at >= CAPTURE && DamagedPageStart(walker, bytes, at))
        return OggDamaged(at, " has a damaged capture pattern or version", why);
    const size_t again = walker.FindCapture(at);
    if (again < size)
        return OggDamaged(at, " is damaged: pages start again at byte " + std::to_string(again), why);
    return true;
}

bool VornPak::CheckContent(const std::string& name, const u8* data, size_t size, std::string& why)
{
    const Vorn::ByteReader reader(data, size);
    Check done = nullptr;
    for (const CheckedFormat& format : CHECKED_FORMATS) {
        if (format.check != done &&
            (NamedAs(name, format) || reader.DifferencesAt(0, format.signature, format.signatureSize) <= 1)) {
            if (!format.check(data, size, why))
                return false;
            done = format.check;
        }
    }
    return true;
}
