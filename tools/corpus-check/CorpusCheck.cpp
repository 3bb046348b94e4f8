// vorn-corpus-check: holds the checks `vorn-pak extract` makes of members of archives without
// checksums against a folder of real files (CORPUS/png.txt, ogg.txt and other.txt, one path a line,
// as scripts/corpus/gather.sh writes them). Every PNG and Ogg file must pass under its own name;
// every other file is checked as if named .png and as if named .ogg, and what is refused is
// counted. Then each damage model is applied to each PNG and Ogg file a few times, one event at a
// time. An event that changes a byte inside the file's chunks or pages (as a walk of its own finds
// them) and passes is judged apart from the checks: silent when its format proves the damage (a
// chunk or page that fails its CRC or is cut, a PNG without its end chunk or whose image data does
// not inflate as far as the header's size, a damaged signature or page start); otherwise alike when it decodes to the
// same picture (RGBA samples, transparency among them), or unproven: changed, with nothing in the
// format to tell it (the archive's checksums tell it). The exit status is 1 when a file is refused
// or unreadable, or an event is silent.
//
// With --archives it judges archives made now instead: the files packed with checksums (under
// their own names, with no ending and as .bin; coded as the writer chooses or stored raw), the
// damage models applied to each archive's bytes, and every member judged as `vorn-pak extract`
// judges it. A member given out changed is silent, one withheld intact is withheld; either makes
// the exit status 1.
//
//   vorn-corpus-check [--sample N] [--png-events N] [--ogg-events N] [--jobs N] [--seed S]
//                     [--examples N] [--archives [--archive-files N] [--archive-events N]] CORPUS
#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveCheck.h"
#include "ContentCheck.h"
#include "base/SmartPtr.h"
#include "pakwriter/PakWriter.h"
#include "vfs/PakMount.h"
#include "vfs/VirtualFile.h"

using Vorn::u32;
using Vorn::u8;

namespace {

typedef std::vector<u8> Bytes;

enum Kind { PNG, OGG, OTHER, KINDS };
const char* const KIND_NAMES[] = {"PNG", "Ogg", "other"};
const char* const LISTS[] = {"png.txt", "ogg.txt", "other.txt"};

enum Model {
    BIT, TWO_BITS, OVERWRITTEN, ZERO_SPAN, RANDOM_SPAN, FF_SPAN, ZERO_SECTOR, SECTOR_REPEATED, SECTOR_LOST,
    FIRST_ZEROED, SIGNATURE_ZEROED, UNIT_START_ZEROED, UNIT_REPEATED, UNIT_REMOVED, UNIT_SWAPPED, MODELS
};
const char* const MODEL_NAMES[] = {
    "one bit", "two bits", "4 bytes overwritten", "zeroed span (2-4096)", "random span (2-4096)",
    "0xFF span (2-4096)", "zeroed 512-byte sector", "512-byte sector repeated", "512-byte sector lost",
    "first 16 bytes zeroed", "2 signature/capture bytes zeroed", "first 4 bytes of a unit zeroed",
    "unit repeated", "unit removed", "unit swapped with the next"};

u32 BE32(const u8* p)
{
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}

u32 LE32(const u8* p)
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

// The walks that judge where damage lands: written apart from the checks they judge.
bool WalkPng(const Bytes& d, Layout& out)
{
    static const char* const SIGNATURES[] = {"\x89PNG\r\n\x1a\n", "\x8aMNG\r\n\x1a\n", "\x8bJNG\r\n\x1a\n"};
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
        if (out.units.back().tag == end) {
            out.end = at;
            return true;
        }
    }
}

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

// The length of an intact page at at, or 0.
size_t OggPageAt(const Bytes& d, size_t at)
{
    if (at > d.size() || d.size() - at < 27 || std::memcmp(&d[at], "OggS", 5) != 0)
        return 0;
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
    for (size_t length; (length = OggPageAt(d, at)) > 0; at += length)
        out.units.push_back({at, at + length, LE32(&d[at + 14])});
    out.begin = first;
    out.end = at;
    return true;
}

// The picture as libpng decodes it, apart from the checks: every sample as RGBA (the palette
// and low bit depths expanded, transparency as alpha, 16-bit samples kept), with its size in front.
// Empty when libpng refuses it (every CRC error taken as fatal) or it is too large to hold here.
struct PngRead {
    const Bytes* data;
    size_t at;
};

void PngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarn(png_structp, png_const_charp) {}

void PngFeed(png_structp png, png_bytep out, size_t n)
{
    PngRead* r = static_cast<PngRead*>(png_get_io_ptr(png));
    if (n > r->data->size() - r->at)
        png_error(png, "short");
    std::memcpy(out, r->data->data() + r->at, n);
    r->at += n;
}

bool DecodeRgba(png_structp png, png_infop info, Bytes& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (static_cast<double>(rowBytes) * height > 512.0 * (1 << 20))
        return false;
    out.resize(8 + rowBytes * height);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<u8>(width >> (24 - 8 * i));
        out[4 + i] = static_cast<u8>(height >> (24 - 8 * i));
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, &out[8 + y * rowBytes], nullptr);
    }
    return true;
}

Bytes PngPicture(const Bytes& d)
{
    PngRead source = {&d, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngFail, &PngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    Bytes picture;
    if (info) {
        png_set_read_fn(png, &source, &PngFeed);
        png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
        png_set_user_limits(png, 1u << 15, 1u << 15);
        if (!DecodeRgba(png, info, picture))
            picture.clear();
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return picture;
}

// Whether PNG proves the data damaged, judged apart from the checks: a start that is the
// signature damaged (at most two bytes off, wiped, or followed by an intact header chunk, or the
// end chunk before any whole PNG start the data holds); behind the signature, a chunk cut, failing its CRC or of a type that is
// not four letters before the end chunk, no end chunk, or image data that does not inflate (zlib
// refuses it, or it has not ended at the end chunk) as far as the size the header gives.
bool PngProvesDamage(const Bytes& d)
{
    static const char* const SIGNATURES[] = {"\x89PNG\r\n\x1a\n", "\x8aMNG\r\n\x1a\n", "\x8bJNG\r\n\x1a\n"};
    int which = 0;
    while (which < 3 && (d.size() < 8 || std::memcmp(d.data(), SIGNATURES[which], 8) != 0))
        ++which;
    if (which == 3) {
        for (const char* signature : SIGNATURES) {
            int off = 0, wiped = 0;
            for (size_t i = 0; i < 8; ++i) {
                off += i >= d.size() || d[i] != static_cast<u8>(signature[i]);
                wiped += i < d.size() && (d[i] == 0 || d[i] == static_cast<u8>(signature[i]));
            }
            int erased = 0;
            for (size_t i = 0; i < 8; ++i)
                erased += i < d.size() && (d[i] == 0xff || d[i] == static_cast<u8>(signature[i]));
            if (off <= 2 || wiped == 8 || erased == 8)
                return true;
        }
        auto header = [&d](size_t at, const char* type) {
            return d.size() >= at + 25 && BE32(&d[at]) == 13 && crc32(0, &d[at + 4], 17) == BE32(&d[at + 21]) &&
                   std::memcmp(&d[at + 4], type, 4) == 0;
        };
        if (header(8, "IHDR") || header(8, "MHDR") || header(8, "JHDR"))
            return true;
        // The end chunk before any whole PNG start that the data holds.
        static const char END[] = "\0\0\0\0IEND\xae\x42\x60\x82";
        const auto end = std::search(d.begin(), d.end(), END, END + 12);
        for (auto at = d.begin(); (at = std::search(at, end, SIGNATURES[0], SIGNATURES[0] + 8)) != end; ++at) {
            if (header(static_cast<size_t>(at - d.begin()) + 8, "IHDR"))
                return false;
        }
        return end != d.end();
    }
    const u32 end = BE32(reinterpret_cast<const u8*>(which == 1 ? "MEND" : "IEND"));
    z_stream z{};
    bool inflating = false, ended = false, full = false, broken = false;
    unsigned long long expected = 0;
    std::vector<u8> out(1 << 16);
    for (size_t at = 8;;) {
        if (d.size() < at + 12)
            break;
        const u32 length = BE32(&d[at]), type = BE32(&d[at + 4]);
        if (length > 0x7fffffffu || length > d.size() - at - 12 || crc32(0, &d[at + 4], length + 4) != BE32(&d[at + 8 + length]))
            break;
        if (!std::all_of(&d[at + 4], &d[at + 8], [](u8 c) { return std::isalpha(c); }))
            break;
        if (which == 0 && type == BE32(reinterpret_cast<const u8*>("IHDR")) && length == 13 && !expected) {
            const u32 w = BE32(&d[at + 8]), h = BE32(&d[at + 12]);
            const int depth = d[at + 16], colour = d[at + 17];
            const int channels = colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
            for (int pass = 0; channels && pass < (d[at + 20] ? 7 : 1); ++pass) {
                const unsigned long long cols = d[at + 20] ? PNG_PASS_COLS(w, pass) : w;
                const unsigned long long rows = d[at + 20] ? PNG_PASS_ROWS(h, pass) : h;
                if (cols && rows)
                    expected += rows * (1 + (cols * channels * depth + 7) / 8);
            }
        }
        if (which == 0 && type == BE32(reinterpret_cast<const u8*>("IDAT")) && expected && !ended && !full && !broken) {
            if (!inflating)
                inflating = inflateInit(&z) == Z_OK;
            z.next_in = const_cast<u8*>(&d[at + 8]);
            z.avail_in = length;
            while (inflating && !ended && !full && !broken) {
                // No further than one byte past the header's size: more is not read by libpng.
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(std::min<unsigned long long>(out.size(), expected + 1 - z.total_out));
                const int r = inflate(&z, Z_NO_FLUSH);
                ended = r == Z_STREAM_END;
                broken = r == Z_DATA_ERROR || r == Z_NEED_DICT;
                full = z.total_out > expected;
                if (r == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out > 0))
                    break;
            }
        }
        at += 12 + length;
        if (type == end) {
            if (inflating)
                inflateEnd(&z);
            return broken || (expected && !ended && !full);
        }
    }
    if (inflating)
        inflateEnd(&z);
    return true;
}

// Whether Ogg proves the data damaged, judged apart from the checks: behind any ID3v2 tags, pages
// follow one another, and where they stop no page is cut or failing its CRC, no page start is
// damaged (at most two of "OggS" and its version off, zeroed or set to 0xFF bytes at the very
// start, or a CRC that matches with them put right), and no intact page comes later.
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
    int off = 0;
    for (size_t i = 0; i < 5; ++i)
        off += at + i >= d.size() || d[at + i] != static_cast<u8>("OggS"[i]);
    if (d.size() - at >= 5 && off <= 2)
        return true;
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
        if (at != start || OggPageAt(d, found))
            return true;
        from = found + 1;
    }
    return false;
}

// One damage event: the damaged bytes, and whether they differ inside the chunks or pages.
struct Event {
    Bytes bytes;
    bool counted = false;
    size_t at = 0;
    std::string what; // the unit the event reached, for the report
};

size_t UnitAt(const Layout& l, size_t at)
{
    size_t i = 0;
    while (i + 1 < l.units.size() && l.units[i].end <= at)
        ++i;
    return i;
}

// A unit as the report names it: its number of all, its type or its stream's flags.
std::string UnitName(Kind kind, const Bytes& d, const Layout& l, size_t i)
{
    const Unit& u = l.units[i];
    std::string name = "unit " + std::to_string(i) + " of " + std::to_string(l.units.size()) + " ";
    if (kind == PNG)
        return name + std::string(reinterpret_cast<const char*>(&d[u.start + 4]), 4);
    return name + "flags " + std::to_string(d[u.start + 5]) + " serial " + std::to_string(u.tag) + " sequence " +
           std::to_string(LE32(&d[u.start + 18]));
}

// The models that change bytes where they lie: in b, a copy of the file, over [from, to).
void Overwrite(int model, Kind kind, const Layout& l, size_t p, const Unit& u, Bytes& b, size_t& from, size_t& to,
               std::mt19937& rng)
{
    from = p;
    to = p + 1;
    auto fill = [&](size_t at, size_t n, int value) {
        from = at;
        to = std::min(b.size(), at + n);
        for (size_t i = from; i < to; ++i)
            b[i] = static_cast<u8>(value < 0 ? rng() : value);
    };
    const size_t span = 2 + rng() % 4095;
    const size_t spanStart = p - std::min(p, rng() % span);
    switch (model) {
    case BIT: b[p] ^= static_cast<u8>(1u << rng() % 8); break;
    case TWO_BITS: {
        const size_t q = l.begin + rng() % (l.end - l.begin);
        b[p] ^= static_cast<u8>(1u << rng() % 8);
        b[q] ^= static_cast<u8>(1u << rng() % 8);
        from = std::min(p, q);
        to = std::max(p, q) + 1;
        break;
    }
    case OVERWRITTEN: fill(p, 4, -1); break;
    case ZERO_SPAN: fill(spanStart, span, 0); break;
    case RANDOM_SPAN: fill(spanStart, span, -1); break;
    case FF_SPAN: fill(spanStart, span, 0xff); break;
    case ZERO_SECTOR: fill(p / 512 * 512, 512, 0); break;
    case FIRST_ZEROED: fill(l.begin, 16, 0); break;
    case SIGNATURE_ZEROED: {
        const size_t at = kind == PNG ? 0 : u.start, n = kind == PNG ? 8 : 4;
        const size_t i = rng() % n, j = (i + 1 + rng() % (n - 1)) % n;
        b[at + i] = b[at + j] = 0;
        from = at;
        to = at + n;
        break;
    }
    case UNIT_START_ZEROED: fill(u.start, 4, 0); break;
    default: break;
    }
}

// The models that move bytes: a sector repeated or lost, a unit repeated, removed or swapped with
// the next. Each is counted where it reaches the chunks or pages.
void Move(int model, const Bytes& d, const Layout& l, size_t p, size_t ui, Event& e)
{
    Bytes& b = e.bytes;
    const Unit& u = l.units[ui];
    const size_t s = p / 512 * 512, t = std::min(d.size(), s + 512);
    e.at = model == SECTOR_REPEATED || model == SECTOR_LOST ? s : u.start;
    if (model == SECTOR_REPEATED) {
        b.insert(b.begin() + t, d.begin() + s, d.begin() + t);
        e.counted = t > l.begin && t < l.end;
    } else if (model == SECTOR_LOST) {
        b.erase(b.begin() + s, b.begin() + t);
        e.counted = s < l.end && t > l.begin;
    } else if (model == UNIT_REPEATED) {
        b.insert(b.begin() + u.end, d.begin() + u.start, d.begin() + u.end);
        e.counted = u.end < l.end;
    } else if (model == UNIT_REMOVED) {
        b.erase(b.begin() + u.start, b.begin() + u.end);
        e.counted = true;
    } else if (model == UNIT_SWAPPED && ui + 1 < l.units.size()) {
        const Unit& v = l.units[ui + 1];
        std::copy(d.begin() + v.start, d.begin() + v.end, b.begin() + u.start);
        std::copy(d.begin() + u.start, d.begin() + u.end, b.begin() + u.start + (v.end - v.start));
        e.counted = b != d;
    }
}

// One event of a model on the file d, somewhere inside its chunks or pages.
Event Damage(int model, Kind kind, const Bytes& d, const Layout& l, std::mt19937& rng)
{
    Event e;
    e.bytes = d;
    const size_t p = l.begin + rng() % (l.end - l.begin);
    const size_t ui = rng() % (model == UNIT_SWAPPED && l.units.size() > 1 ? l.units.size() - 1 : l.units.size());
    if (model == SECTOR_REPEATED || model == SECTOR_LOST || model >= UNIT_REPEATED) {
        Move(model, d, l, p, ui, e);
        e.what = UnitName(kind, d, l, model >= UNIT_REPEATED ? ui : UnitAt(l, e.at));
        return e;
    }
    size_t from, to;
    Overwrite(model, kind, l, p, l.units[ui], e.bytes, from, to, rng);
    e.at = from;
    e.what = UnitName(kind, d, l, model >= SIGNATURE_ZEROED ? ui : UnitAt(l, from));
    for (size_t i = std::max(from, l.begin); i < std::min(to, l.end) && !e.counted; ++i)
        e.counted = e.bytes[i] != d[i];
    return e;
}

// What the threads found, counted under names ("PNG refused", "Ogg one bit events") and said in
// lines (refusals, silent events), added up once they end.
struct Counts {
    std::map<std::string, long> n;
    std::vector<std::string> refusals;
    std::vector<std::string> silent;  // "KIND MODEL: where"

    void Add(const Counts& o)
    {
        for (const auto& count : o.n)
            n[count.first] += count.second;
        refusals.insert(refusals.end(), o.refusals.begin(), o.refusals.end());
        silent.insert(silent.end(), o.silent.begin(), o.silent.end());
    }
    long operator[](const std::string& name) const { return n.count(name) ? n.at(name) : 0; }
};

struct Options {
    unsigned long sample = 0;
    unsigned long events[2] = {2, 10};
    unsigned long jobs = 0;
    unsigned long seed = 1;
    unsigned long examples = 5;
    bool archives = false;
    unsigned long archiveFiles = 6;  // corpus files packed into one archive
    unsigned long archiveEvents = 3; // events of each model on each archive
    std::string corpus;
};

bool ReadFile(const std::string& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string Leaf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Each damage model's events on one file, judged: refused, silent (the format proves the damage),
// alike (the same picture) or unproven.
void DamageFile(Kind kind, size_t index, const std::string& path, const Bytes& d, const Options& o, Counts& c)
{
    Layout layout;
    if (!(kind == PNG ? WalkPng(d, layout) : WalkOgg(d, layout)) || layout.units.empty()) {
        ++c.n[std::string(KIND_NAMES[kind]) + " unwalked"];
        return;
    }
    std::seed_seq seeds = {static_cast<unsigned>(o.seed), static_cast<unsigned>(kind), static_cast<unsigned>(index)};
    std::mt19937 rng(seeds);
    std::string why;
    Bytes picture;
    bool decoded = false;
    for (int model = 0; model < MODELS; ++model) {
        const std::string named = std::string(KIND_NAMES[kind]) + " " + MODEL_NAMES[model];
        for (unsigned long i = 0; i < o.events[kind]; ++i) {
            const Event e = Damage(model, kind, d, layout, rng);
            if (!e.counted)
                continue;
            ++c.n[named + " events"];
            if (!VornPak::CheckContent(Leaf(path), e.bytes.data(), e.bytes.size(), why))
                continue;
            if (kind == PNG ? PngProvesDamage(e.bytes) : OggProvesDamage(e.bytes)) {
                ++c.n[named + " silent"];
                c.silent.push_back(named + ": " + path + " at byte " + std::to_string(e.at) + ", " + e.what);
                continue;
            }
            if (kind == PNG && !decoded) {
                picture = PngPicture(d);
                decoded = true;
            }
            const bool same = kind == PNG && !picture.empty() && PngPicture(e.bytes) == picture;
            ++c.n[named + (same ? " alike" : " unproven")];
        }
    }
}

void CheckFile(Kind kind, size_t index, const std::string& path, const Options& o, Counts& c)
{
    Bytes d;
    if (!ReadFile(path, d)) {
        ++c.n["unreadable"];
        c.refusals.push_back("unreadable: " + path);
        return;
    }
    ++c.n[std::string(KIND_NAMES[kind]) + " files"];
    std::string why;
    // Under its own name and the other format's; other files under both formats' names.
    static const char* const NAMES[KINDS][2] = {{"", ".ogg"}, {"", ".png"}, {".png", ".ogg"}};
    for (const char* as : NAMES[kind]) {
        if (!VornPak::CheckContent(Leaf(path) + as, d.data(), d.size(), why)) {
            ++c.n[std::string(KIND_NAMES[kind]) + " refused" + as];
            c.refusals.push_back(std::string("refused") + (*as ? " as " : "") + as + ": " + path + ": " + why);
        }
    }
    if (kind != OTHER)
        DamageFile(kind, index, path, d, o, c);
}

void Print(const Counts& c, const Options& o)
{
    std::printf("Checked under their own names:\n");
    for (int k = 0; k < 2; ++k)
        std::printf("  %s: %ld files, %ld refused\n", KIND_NAMES[k], c[std::string(KIND_NAMES[k]) + " files"],
                    c[std::string(KIND_NAMES[k]) + " refused"]);
    std::printf("Under another format's name: other files (%ld) as .png %ld refused, as .ogg %ld refused; "
                "PNG files as .ogg %ld refused, Ogg files as .png %ld refused\n",
                c["other files"], c["other refused.png"], c["other refused.ogg"], c["PNG refused.ogg"],
                c["Ogg refused.png"]);
    std::vector<std::string> lines = c.refusals;
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::printf("  %s\n", line.c_str());
    std::printf("Damage, events that change a byte inside the chunks or pages (left out, no chunk or page walk "
                "from the start: %ld PNG, %ld Ogg):\n",
                c["PNG unwalked"], c["Ogg unwalked"]);
    std::printf("  %-36s %10s %7s %8s %7s | %10s %7s %8s\n", "model", "PNG events", "silent", "unproven", "alike",
                "Ogg events", "silent", "unproven");
    const char* const WHAT[] = {" events", " silent", " unproven", " alike"};
    long total[8] = {};
    for (int m = 0; m <= MODELS; ++m) {
        std::printf("  %-36s", m < MODELS ? MODEL_NAMES[m] : "all");
        for (int k = 0; k < 7; ++k) {
            const long n = m < MODELS ? c[std::string(KIND_NAMES[k / 4]) + " " + MODEL_NAMES[m] + WHAT[k % 4]] : total[k];
            total[k] += n;
            std::printf(" %*ld%s", k % 4 == 0 ? 10 : k % 4 == 2 ? 8 : 7, n, k == 3 ? " |" : k == 6 ? "\n" : "");
        }
    }
    std::printf("Unproven: changed with nothing in the format to tell it (the archive's checksums tell it);\n"
                "alike: the PNG decodes to the same RGBA samples.\n");
    lines = c.silent;
    std::sort(lines.begin(), lines.end());
    std::map<std::string, unsigned long> said;
    for (const std::string& line : lines) {
        if (++said[line.substr(0, line.find(": "))] <= o.examples)
            std::printf("silent: %s\n", line.c_str());
    }
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    const std::pair<const char*, unsigned long*> VALUES[] = {
        {"--sample", &o.sample}, {"--png-events", &o.events[PNG]}, {"--ogg-events", &o.events[OGG]},
        {"--jobs", &o.jobs},     {"--seed", &o.seed},              {"--examples", &o.examples},
        {"--archive-files", &o.archiveFiles}, {"--archive-events", &o.archiveEvents}};
    for (int i = 1; i < argc; ++i) {
        const auto value = std::find_if(std::begin(VALUES), std::end(VALUES),
                                        [&](const std::pair<const char*, unsigned long*>& v) { return !std::strcmp(v.first, argv[i]); });
        if (value != std::end(VALUES) && i + 1 < argc)
            *value->second = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--archives"))
            o.archives = true;
        else if (argv[i][0] != '-' && o.corpus.empty())
            o.corpus = argv[i];
        else
            return false;
    }
    return !o.corpus.empty() && o.archiveFiles > 0;
}

// Archives made now: the sampled files packed by the writer with checksums, each under its own
// name, with no ending and as .bin, in archives coded as the writer chooses or stored raw (so
// that damage lands in the members' own bytes). Each damage model is applied to an archive's
// bytes one event at a time, and every member is judged as `vorn-pak extract` judges it.

// The archive models: those of the files that apply to any bytes, a cut, and the chunk and page
// models inside a member stored raw.
const int CUT = MODELS;
const int ARCHIVE_MODELS[] = {BIT,         TWO_BITS,        OVERWRITTEN, ZERO_SPAN,     RANDOM_SPAN,
                              FF_SPAN,     ZERO_SECTOR,     SECTOR_REPEATED, SECTOR_LOST, CUT,
                              UNIT_REPEATED, UNIT_REMOVED,  UNIT_SWAPPED};
const char* const ARCHIVE_OUTCOMES[] = {" events", " refused", " named", " unchanged", " silent", " withheld"};

std::string ArchiveModelName(int model)
{
    return model == CUT ? "cut" : model >= UNIT_REPEATED ? std::string("member's ") + MODEL_NAMES[model]
                                                         : MODEL_NAMES[model];
}

struct Member {
    std::string name;
    Bytes bytes;
};

// A member's chunks or pages where they lie in the archive's file: only for members stored raw
// whose bytes follow one another there.
struct RawUnits {
    size_t member;
    Layout layout; // in file offsets
};

// The archive, through a descriptor the engine's reader opens by path: a memory file of the
// thread's own.
class MemoryArchive {
public:
    MemoryArchive() : m_fd(memfd_create("vorn-corpus-check", MFD_CLOEXEC)) {}
    ~MemoryArchive()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Put(const Bytes& bytes)
    {
        if (m_fd < 0 || ftruncate(m_fd, 0) != 0)
            return false;
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

// Whether the entry reads whole, as the bytes given, through the reader alone.
bool ReadsAs(Vorn::PakMount& pak, const Vorn::PakMount::Entry& entry, const Bytes& bytes)
{
    if (entry.size != bytes.size())
        return false;
    Vorn::SmartPtr<Vorn::File> file(new Vorn::VirtualFile(&pak, &entry));
    Bytes data(bytes.size());
    for (size_t done = 0; done < data.size();) {
        const Vorn::s32 got = file->Read(data.data() + done, static_cast<Vorn::u32>(data.size() - done));
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return data == bytes;
}

enum ArchiveOutcome { A_REFUSED = 1, A_NAMED, A_UNCHANGED, A_SILENT, A_WITHHELD };

// What `vorn-pak extract` makes of the archive now in file: refused at open; a member given out
// whose bytes are not the original's (or one not stored, or one gone from the directory with
// nothing said), silent; a member withheld whose bytes are the original's; named when it said
// something; unchanged when it gave every member back as stored. detail names the member.
ArchiveOutcome Judge(const MemoryArchive& file, const std::vector<Member>& members,
                     const std::map<std::string, size_t>& byName, std::string& detail)
{
    Vorn::SmartPtr<Vorn::PakMount> pak(new Vorn::PakMount(file.Path().c_str(), "", 0, Vorn::PakMount::NATIVE_PATH));
    if (!pak->IsValid())
        return A_REFUSED;
    VornPak::ArchiveCheck check(*pak);
    bool said = !check.GetArchiveProblems().empty();
    std::vector<bool> seen(members.size());
    Bytes data;
    for (Vorn::u32 i = 0; i < pak->GetEntryCount(); ++i) {
        const Vorn::PakMount::Entry& entry = *pak->GetEntry(i);
        const std::string name = pak->GetName(entry);
        const auto found = byName.find(name);
        const Bytes* original = found == byName.end() ? nullptr : &members[found->second].bytes;
        const bool given = check.ReadMember(entry, data);
        if (given && (!original || data != *original)) {
            detail = name + (original ? " given out changed" : " given out, a name not stored");
            return A_SILENT;
        }
        if (!given && original && ReadsAs(*pak, entry, *original)) {
            detail = name + " withheld intact";
            return A_WITHHELD;
        }
        said |= !given;
        if (original)
            seen[found->second] = true;
    }
    const auto lost = std::find(seen.begin(), seen.end(), false);
    if (lost != seen.end() && !said) {
        detail = members[static_cast<size_t>(lost - seen.begin())].name + " gone from the directory unsaid";
        return A_SILENT;
    }
    return said ? A_NAMED : A_UNCHANGED;
}

// The raw members' chunks and pages (any member, whatever its name, that walks as PNG or Ogg).
std::vector<RawUnits> FindRawUnits(const MemoryArchive& file, const Bytes& archive, const std::vector<Member>& members,
                                   const std::map<std::string, size_t>& byName)
{
    std::vector<RawUnits> found;
    Vorn::SmartPtr<Vorn::PakMount> pak(new Vorn::PakMount(file.Path().c_str(), "", 0, Vorn::PakMount::NATIVE_PATH));
    const Vorn::CompressedFile& container = pak->GetContainer();
    const Vorn::u32 blockSize = container.GetBlockSize();
    for (Vorn::u32 i = 0; pak->IsValid() && blockSize && i < pak->GetEntryCount(); ++i) {
        const Vorn::PakMount::Entry& entry = *pak->GetEntry(i);
        const Member& m = members[byName.at(pak->GetName(entry))];
        Vorn::u64 at = 0;
        Vorn::u32 stored = 0;
        bool coded = true;
        if (m.bytes.empty() || !container.GetBlockStorage(entry.dataOffset / blockSize, at, stored, coded) || coded)
            continue;
        at += entry.dataOffset % blockSize;
        if (at > archive.size() || archive.size() - at < m.bytes.size() ||
            !std::equal(m.bytes.begin(), m.bytes.end(), archive.begin() + static_cast<std::ptrdiff_t>(at)))
            continue;
        RawUnits r{byName.at(m.name), Layout()};
        if (!WalkPng(m.bytes, r.layout)) {
            r.layout = Layout();
            if (!WalkOgg(m.bytes, r.layout))
                continue;
        }
        if (r.layout.units.size() < 2)
            continue;
        r.layout.begin += at;
        r.layout.end += at;
        for (Unit& u : r.layout.units) {
            u.start += at;
            u.end += at;
        }
        found.push_back(std::move(r));
    }
    return found;
}

// One event of a model on the archive's bytes d; not counted when it changes nothing.
Event DamageArchive(int model, const Bytes& d, const std::vector<RawUnits>& raw, std::mt19937& rng)
{
    Event e;
    e.bytes = d;
    Layout whole;
    whole.end = d.size();
    whole.units.push_back({0, d.size(), 0});
    const size_t p = rng() % d.size();
    if (model == CUT) {
        e.bytes.resize(p);
        e.at = p;
    } else if (model >= UNIT_REPEATED) {
        if (raw.empty())
            return e;
        const RawUnits& r = raw[rng() % raw.size()];
        const size_t ui = rng() % (r.layout.units.size() - (model == UNIT_SWAPPED ? 1 : 0));
        Move(model, d, r.layout, p, ui, e);
        e.what = "in member " + std::to_string(r.member);
    } else if (model == SECTOR_REPEATED || model == SECTOR_LOST) {
        Move(model, d, whole, p, 0, e);
    } else {
        size_t from, to;
        Overwrite(model, OTHER, whole, p, whole.units[0], e.bytes, from, to, rng);
        e.at = from;
    }
    e.counted = e.bytes != d;
    return e;
}

// Packs the files of one archive, checks that the intact archive gives every member back, then
// applies each model's events.
void CheckArchive(size_t index, const std::vector<std::string>& paths, const Options& o, MemoryArchive& file,
                  Counts& c)
{
    VornTools::PakWriter::Options options;
    options.threads = 1;
    const bool raw = index % 2 == 1;
    if (raw)
        options.blocks = VornTools::BlockFileWriter::STORE_RAW;
    VornTools::PakWriter writer(options);
    std::vector<Member> members;
    for (size_t i = 0; i < paths.size(); ++i) {
        Bytes d;
        if (!ReadFile(paths[i], d)) {
            ++c.n["unreadable"];
            c.refusals.push_back("unreadable: " + paths[i]);
            continue;
        }
        std::string leaf = Leaf(paths[i]);
        if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('\\') != std::string::npos)
            leaf = "file";
        // Its name with the ending taken off (or "_" added when it has none), and with .bin in
        // place of the ending (after it, when that is .bin already).
        const size_t dot = leaf.rfind('.');
        const std::string stem = dot != std::string::npos && dot > 0 ? leaf.substr(0, dot) : leaf;
        const bool bin = VornTools::PakWriter::HasEnding({".bin"}, leaf);
        const std::string folder = std::to_string(i) + "/";
        for (const std::string& name :
             {folder + leaf, folder + stem + (stem == leaf ? "_" : ""), folder + (bin ? leaf : stem) + ".bin"})
            members.push_back({name, d});
    }
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < members.size(); ++i) {
        byName[members[i].name] = i;
        if (!writer.AddFile(members[i].name, members[i].bytes.data(), members[i].bytes.size())) {
            c.refusals.push_back("not packed: " + writer.GetError());
            ++c.n["archive failures"];
            return;
        }
    }
    Bytes archive;
    std::string detail;
    const std::string where = "archive " + std::to_string(index) + (raw ? " (raw)" : " (auto)") + " of " + paths.front();
    if (!writer.WriteToMemory(archive) || !file.Put(archive) || Judge(file, members, byName, detail) != A_UNCHANGED) {
        c.refusals.push_back("not given back whole: " + where + ": " + (detail.empty() ? writer.GetError() : detail));
        ++c.n["archive failures"];
        return;
    }
    ++c.n[raw ? "archives raw" : "archives auto"];
    c.n["archive members"] += static_cast<long>(members.size());
    const std::vector<RawUnits> units = FindRawUnits(file, archive, members, byName);
    std::seed_seq seeds = {static_cast<unsigned>(o.seed), 7u, static_cast<unsigned>(index)};
    std::mt19937 rng(seeds);
    for (const int model : ARCHIVE_MODELS) {
        const std::string named = "archive " + ArchiveModelName(model);
        for (unsigned long i = 0; i < o.archiveEvents; ++i) {
            const Event e = DamageArchive(model, archive, units, rng);
            if (!e.counted)
                continue;
            if (!file.Put(e.bytes)) {
                ++c.n["archive failures"];
                c.refusals.push_back("cannot hold a damaged copy of " + where);
                return;
            }
            ++c.n[named + ARCHIVE_OUTCOMES[0]];
            const ArchiveOutcome outcome = Judge(file, members, byName, detail);
            ++c.n[named + ARCHIVE_OUTCOMES[outcome]];
            if (outcome == A_SILENT || outcome == A_WITHHELD)
                c.silent.push_back(named + ": " + where + " at byte " + std::to_string(e.at) + (e.what.empty() ? "" : " ") +
                                   e.what + ": " + detail);
        }
    }
}

void PrintArchives(const Counts& c, const Options& o)
{
    std::printf("Archives made now: %ld coded as the writer chooses, %ld stored raw, %ld members (each file under "
                "its own name, with no ending and as .bin), %ld not made or not given back whole\n",
                c["archives auto"], c["archives raw"], c["archive members"], c["archive failures"]);
    std::vector<std::string> lines = c.refusals;
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::printf("  %s\n", line.c_str());
    std::printf("  %-40s %8s %8s %8s %9s %7s %9s\n", "model", "events", "refused", "named", "unchanged", "silent",
                "withheld");
    long total[6] = {};
    for (size_t m = 0; m <= std::size(ARCHIVE_MODELS); ++m) {
        const std::string named = m < std::size(ARCHIVE_MODELS) ? ArchiveModelName(ARCHIVE_MODELS[m]) : "all";
        std::printf("  %-40s", named.c_str());
        for (int k = 0; k < 6; ++k) {
            const long n = m < std::size(ARCHIVE_MODELS) ? c["archive " + named + ARCHIVE_OUTCOMES[k]] : total[k];
            total[k] += n;
            std::printf(" %*ld", k == 3 ? 9 : k == 4 ? 7 : k == 5 ? 9 : 8, n);
        }
        std::printf("\n");
    }
    std::printf("Refused: the archive does not open; named: a member withheld or the archive's damage said;\n"
                "unchanged: every member given back as stored, nothing said; silent: a member given out changed\n"
                "(or lost unsaid); withheld: a member withheld whose bytes are the ones stored.\n");
    lines = c.silent;
    std::sort(lines.begin(), lines.end());
    std::map<std::string, unsigned long> said;
    for (const std::string& line : lines) {
        if (++said[line.substr(0, line.find(": "))] <= o.examples)
            std::printf("%s: %s\n", line.find(" withheld intact") != std::string::npos ? "withheld" : "silent",
                        line.c_str());
    }
}

// The archive mode: the work's files in archives of o.archiveFiles, drawn in an order of the seed's
// so that each archive mixes the lists. Says nothing on stderr while it runs (each damaged member
// the reader finds would be a line). The exit status.
// Runs each(i, counts) for i below count on jobs threads, each with counts of its own, and adds
// them up.
template <typename Each>
Counts InParallel(size_t count, unsigned long jobs, Each each)
{
    std::atomic<size_t> next(0);
    std::mutex lock;
    Counts all;
    std::vector<std::thread> threads;
    for (unsigned long j = 0; j < jobs; ++j) {
        threads.emplace_back([&] {
            Counts mine;
            for (size_t i; (i = next++) < count;)
                each(i, mine);
            std::lock_guard<std::mutex> hold(lock);
            all.Add(mine);
        });
    }
    for (std::thread& t : threads)
        t.join();
    return all;
}

int RunArchives(const std::vector<std::pair<Kind, std::string>>& work, const Options& o, unsigned long jobs)
{
    std::vector<std::string> paths;
    for (const auto& w : work)
        paths.push_back(w.second);
    std::mt19937 rng(static_cast<unsigned>(o.seed));
    std::shuffle(paths.begin(), paths.end(), rng);
    std::vector<std::vector<std::string>> archives;
    for (size_t i = 0; i < paths.size(); i += o.archiveFiles)
        archives.emplace_back(paths.begin() + static_cast<std::ptrdiff_t>(i),
                              paths.begin() + static_cast<std::ptrdiff_t>(std::min(paths.size(), i + o.archiveFiles)));
    std::fflush(stderr);
    const int saved = dup(2), quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0)
        dup2(quiet, 2);
    const Counts all = InParallel(archives.size(), jobs, [&](size_t i, Counts& counts) {
        thread_local MemoryArchive file;
        CheckArchive(i, archives[i], o, file, counts);
    });
    if (saved >= 0) {
        dup2(saved, 2);
        close(saved);
    }
    if (quiet >= 0)
        close(quiet);
    PrintArchives(all, o);
    return all["archive failures"] + all["unreadable"] + static_cast<long>(all.silent.size()) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: vorn-corpus-check [--sample N] [--png-events N] [--ogg-events N] [--jobs N] "
                             "[--seed S] [--examples N] [--archives [--archive-files N] [--archive-events N]] CORPUS\n");
        return 2;
    }
    std::vector<std::pair<Kind, std::string>> work;
    for (int k = 0; k < KINDS; ++k) {
        std::ifstream list(o.corpus + "/" + LISTS[k]);
        if (!list) {
            std::fprintf(stderr, "vorn-corpus-check: cannot read %s/%s\n", o.corpus.c_str(), LISTS[k]);
            return 1;
        }
        std::vector<std::string> paths;
        for (std::string line; std::getline(list, line);) {
            if (!line.empty())
                paths.push_back(line[0] == '/' ? line : o.corpus + "/" + line);
        }
        if (o.sample > 0 && o.sample < paths.size()) {
            std::mt19937 rng(static_cast<unsigned>(o.seed));
            std::shuffle(paths.begin(), paths.end(), rng);
            paths.resize(o.sample);
        }
        for (std::string& path : paths)
            work.emplace_back(static_cast<Kind>(k), std::move(path));
    }
    const unsigned long jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (o.archives)
        return RunArchives(work, o, jobs);
    const Counts all = InParallel(work.size(), jobs, [&](size_t i, Counts& counts) {
        CheckFile(work[i].first, i, work[i].second, o, counts);
    });
    Print(all, o);
    return all["PNG refused"] + all["Ogg refused"] + all["unreadable"] + static_cast<long>(all.silent.size()) ? 1 : 0;
}
