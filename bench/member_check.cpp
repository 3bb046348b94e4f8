// What `vorn-pak extract` does for each PNG or Ogg member of an archive without checksums: read it
// whole out of its archive, check it by its chunks or pages, and write it to a file. Members made
// to cost the check the most, of 1 MiB and of 2 MiB, are timed side by side in alternating rounds
// by this thread's CPU time:
// - the check alone, in memory, over the check of a plain member of the same size and format: a
//   picture (its image data inflates about three times) for PNG, pages of 64 KiB for Ogg;
// - the extract, over the extract of the same bytes stored alike under another name and not
//   checked: the check's share.
// A picture's image data is inflated as far as its header asks, which the input bounds (deflate
// gives at most 1032 bytes a byte): the member of image data that inflates a thousand times costs
// what a flat picture of its size costs, and is also compared with one.
//
//   bench_member_check
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "ContentCheck.h"
#include "SideBySide.h"
#include "base/SmartPtr.h"
#include "pakwriter/PakWriter.h"
#include "vfs/PakMount.h"

using namespace Vorn;

namespace {

typedef std::vector<u8> Bytes;
size_t SIZE = 1u << 20;

Bytes Repeat(const std::string& unit)
{
    Bytes out;
    while (out.size() + unit.size() <= SIZE)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

Bytes RandomBytes(size_t n, std::mt19937& rng)
{
    Bytes out(n);
    for (u8& b : out)
        b = static_cast<u8>(rng());
    return out;
}

void Put32(Bytes& out, size_t at, u32 v, bool big)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<u8>(v >> (big ? 24 - 8 * i : 8 * i));
}

u32 OggCrc(const Bytes& page)
{
    u32 crc = 0;
    for (u8 b : page) {
        crc ^= static_cast<u32>(b) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Intact pages up to SIZE, of 255-byte segments of random body; serial(i) gives page i's stream
// and flags(i) its flags, each stream numbering its pages from 0.
template <typename Serial, typename Flags>
Bytes OggPages(size_t segments, std::mt19937& rng, Serial serial, Flags flags)
{
    Bytes out;
    std::unordered_map<u32, u32> sequences;
    for (u32 i = 0;; ++i) {
        Bytes page = {'O', 'g', 'g', 'S', 0, flags(i)};
        page.resize(27, 0);
        const u32 stream = serial(i);
        Put32(page, 14, stream, false);
        u32& sequence = sequences[stream];
        if (page[5] & 2)
            sequence = 0;
        Put32(page, 18, sequence++, false);
        page[26] = static_cast<u8>(segments);
        page.insert(page.end(), segments, 255);
        const Bytes body = RandomBytes(segments * 255, rng);
        page.insert(page.end(), body.begin(), body.end());
        if (out.size() + page.size() > SIZE)
            return out;
        Put32(page, 22, OggCrc(page), false);
        out.insert(out.end(), page.begin(), page.end());
    }
}

void PutChunk(Bytes& out, const char* type, const Bytes& data)
{
    const size_t at = out.size();
    out.resize(at + 8);
    Put32(out, at, static_cast<u32>(data.size()), true);
    std::memcpy(&out[at + 4], type, 4);
    out.insert(out.end(), data.begin(), data.end());
    out.resize(out.size() + 4);
    Put32(out, out.size() - 4, static_cast<u32>(crc32(0, &out[at + 4], static_cast<uInt>(4 + data.size()))), true);
}

// A grey PNG whose one IDAT chunk holds image data of rows that fill gives, deflated until it
// fills SIZE; then IEND. Its header asks for width x height (its height, when 0, as far as the
// image data goes: a picture whose header is exact).
template <typename Fill>
Bytes PngWithImageData(Fill fill, u32 width = 65535, u32 height = 65535)
{
    // Room kept for what the stream's end flushes, so that the stream ends whole.
    const size_t END_ROOM = 64u << 10;
    Bytes raw(1u << 20), deflated(SIZE - 8 - 25 - 24);
    z_stream z{};
    deflateInit(&z, 9);
    z.next_out = deflated.data();
    z.avail_out = static_cast<uInt>(deflated.size() - END_ROOM);
    while (z.avail_out > 0) {
        fill(raw);
        z.next_in = raw.data();
        z.avail_in = static_cast<uInt>(raw.size());
        deflate(&z, Z_NO_FLUSH);
    }
    z.avail_out = static_cast<uInt>(END_ROOM);
    z.avail_in = 0;
    deflate(&z, Z_FINISH);
    deflated.resize(z.total_out);
    if (height == 0)
        height = static_cast<u32>(z.total_in / (width + 1));
    deflateEnd(&z);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header(13, 0);
    Put32(header, 0, width, true);
    Put32(header, 4, height, true);
    header[8] = 8;
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", deflated);
    PutChunk(png, "IEND", Bytes());
    return png;
}

struct Member {
    const char* what;
    std::string name;
    Bytes bytes;
    const char* reference; // what it is compared with
    Bytes like;
    const char* goal = "goal <= 3";
};

bool Check(const Member& member, const Bytes& bytes)
{
    std::string why;
    return VornPak::CheckContent(member.name, bytes.data(), bytes.size(), why);
}

// Reads the member named name out of the archive, checks it (when checked) and writes it to out
// as vorn-pak does; the output is its size.
double Extract(PakMount& pak, const std::string& name, bool checked, Bytes& buffer, const std::string& out)
{
    SmartPtr<File> file(pak.Open(name.c_str()));
    if (!file)
        return 0;
    buffer.resize(file->GetSize());
    file->Read(buffer.data(), static_cast<u32>(buffer.size()));
    std::string why;
    if (checked)
        VornPak::CheckContent(name, buffer.data(), buffer.size(), why);
    if (FILE* written = std::fopen(out.c_str(), "wb")) {
        std::fwrite(buffer.data(), 1, buffer.size(), written);
        std::fclose(written);
    }
    return static_cast<double>(buffer.size());
}

// frame repeated to fill SIZE behind lead.
Bytes Frames(const std::string& lead, const Bytes& frame, const std::string& tail = std::string())
{
    Bytes out(lead.begin(), lead.end());
    while (out.size() + frame.size() + tail.size() <= SIZE)
        out.insert(out.end(), frame.begin(), frame.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

std::vector<Member> Members()
{
    std::mt19937 rng(3);
    const Bytes random = RandomBytes(SIZE, rng);
    const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    auto one = [](u32) { return 7u; };
    auto first = [](u32 i) { return static_cast<u8>(i == 0 ? 2 : 0); };
    auto alone = [](u32) { return static_cast<u8>(6); };
    auto serial = [&rng](u32) { return static_cast<u32>(rng()); };
    const Bytes pages = OggPages(255, rng, one, first);
    // Behind the header chunk, empty chunks of two types in turn.
    Bytes chunks = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(chunks, "IHDR", Bytes(13, 1));
    for (bool text = true; chunks.size() + 12 <= SIZE; text = !text)
        PutChunk(chunks, text ? "tEXt" : "tIME", Bytes());
    auto zeros = [](Bytes&) {};
    auto levels = [&rng](Bytes& raw) {
        for (u8& b : raw)
            b = static_cast<u8>(rng() % 4 * 60);
    };
    // A picture's image data: samples of four levels, which inflate about three times.
    const Bytes picture = PngWithImageData(levels, 4096, 0);
    const Bytes flat = PngWithImageData(zeros, 65535, 0);
    // A PNG start, whole: the signature and an intact header chunk; and one whose header chunk
    // claims the rest of the data.
    Bytes whole(signature.begin(), signature.end()), claims = whole, unmatched;
    Bytes header(13, 0);
    Put32(header, 0, 64, true);
    Put32(header, 4, 64, true);
    header[8] = 8;
    PutChunk(whole, "IHDR", header);
    PutChunk(claims, "IHDR", header);
    // Each header chunk claiming the rest of the data, as far as it fits: a CRC taken over what a
    // claim covers costs the rest of the data at each of them.
    Bytes claiming = Frames("x", claims);
    for (size_t at = 1; at + claims.size() <= claiming.size(); at += claims.size())
        Put32(claiming, at + 8, static_cast<u32>(claiming.size() - at - 8 - 12), true);
    unmatched = whole;
    unmatched.back() ^= 1;
    // The picture's image data again, one byte an IDAT chunk.
    Bytes bytewise(picture.begin(), picture.begin() + 33);
    for (size_t at = 33 + 8; bytewise.size() + 13 + 12 <= SIZE; ++at)
        PutChunk(bytewise, "IDAT", Bytes(1, picture[at]));
    PutChunk(bytewise, "IEND", Bytes());
    const char* plainPng = "a picture of its size";
    const char* plainOgg = "pages of 64 KiB";
    return {
        {"capture pattern with version 1 every 10 bytes", "v1.ogg", Repeat(std::string("OggS\x01\xff\xff\xff\xff\xff", 10)),
         plainOgg, pages},
        {"capture pattern one byte off every 5 bytes", "near.ogg", Repeat(std::string("OggT\0", 5)), plainOgg, pages},
        {"the capture pattern's first letter, end to end", "o.ogg", Bytes(SIZE, 'O'), plainOgg, pages},
        {"intact pages of 27 bytes", "tiny.ogg", OggPages(0, rng, one, first), plainOgg, pages},
        {"27-byte pages each a stream of its own", "alone.ogg", OggPages(0, rng, serial, alone), plainOgg, pages},
        {"the end chunk but its last byte, end to end", "end.png", Repeat(end.substr(0, 11)), plainPng, picture},
        {"the end chunk's type and CRC, end to end", "type.png", Repeat(end.substr(4)), plainPng, picture},
        {"signatures and header chunks claiming the rest, behind a byte", "claims.png", claiming, plainPng, picture},
        {"whole PNG starts held behind a byte, the end chunk last", "held.png", Frames("x", whole, end), plainPng,
         picture},
        {"the end chunk, then whole PNG starts held", "after.png", Frames("x" + end, whole), plainPng, picture},
        {"signatures and header chunks failing their CRCs, behind a byte", "unmatched.png", Frames("x", unmatched),
         plainPng, picture},
        {"intact empty chunks behind the header chunk", "tiny.png", chunks, plainPng, picture},
        {"image data one byte an IDAT chunk", "bytewise.png", bytewise, plainPng, picture},
        {"image data that inflates a thousand times, its header asking more", "deflated.png", PngWithImageData(zeros),
         "a flat picture of its size", flat, "goal <= 3; inflated as far as the header asks, which the input bounds"},
        {"a flat picture (image data that inflates a thousand times, its header exact)", "flat.png", flat, plainPng,
         picture, "a plain member, inflated as a decoder would"},
    };
}

} // namespace

int Run()
{
    const std::vector<Member> members = Members();
    char folder[] = "/tmp/bench_member_check.XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string archive = std::string(folder) + "/members.pak";
    VornTools::PakWriter writer;
    for (const Member& member : members) {
        writer.AddFile(member.name, Bytes(member.bytes));
        writer.AddFile(member.name + ".bin", Bytes(member.bytes));
    }
    int status = 0;
    if (!writer.Write(archive)) {
        std::fprintf(stderr, "cannot write the archive: %s\n", writer.GetError().c_str());
        status = 1;
    }
    SmartPtr<PakMount> pak(new PakMount(archive.c_str(), "", 0, PakMount::NATIVE_PATH));
    Bytes a, b;
    const std::string out = std::string(folder) + "/member";
    for (const Member& member : members) {
        if (status != 0)
            break;
        auto check = [&](const Bytes& bytes) {
            return [&] {
                Check(member, bytes);
                return 1.0 * SIZE;
            };
        };
        const SideBySide::Ratio alone = SideBySide::Compare(check(member.like), check(member.bytes));
        auto extract = [&](const std::string& name, bool checked, Bytes& buffer) {
            return [&, name, checked] { return Extract(*pak, name, checked, buffer, out); };
        };
        const SideBySide::Ratio share =
            SideBySide::Compare(extract(member.name + ".bin", false, a), extract(member.name, true, b));
        std::printf("%s (%s): check %.2f ms per MiB (plain %.2f), extract %.2f ms per MiB%s\n", member.what,
                    member.name.c_str(), 1e3 * (1 << 20) / alone.rateB, 1e3 * (1 << 20) / alone.rateA,
                    1e3 * (1 << 20) / share.rateB, Check(member, member.bytes) ? "" : " (refused)");
        SideBySide::Print(("  check over " + std::string(member.reference)).c_str(), alone,
                          member.goal);
        SideBySide::Print("  extract over its bytes unchecked", share, "the check's share");
    }
    pak = nullptr;
    std::remove(out.c_str());
    std::remove(archive.c_str());
    rmdir(folder);
    return status;
}

int main()
{
    int status = 0;
    for (const size_t size : {size_t(1) << 20, size_t(2) << 20}) {
        SIZE = size;
        std::printf("Members of %zu MiB:\n", size >> 20);
        status |= Run();
    }
    return status;
}
