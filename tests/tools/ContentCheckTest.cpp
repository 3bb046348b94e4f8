// The check of members of archives without checksums: damage the formats prove is refused, and
// whatever a program may write (chunks and pages in any order, copies, tags) passes.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ContentCheck.h"
#include "OggPageWalker.h"
#include "graphics/image/PngImageLoader.h"
#include "support/ImageEncode.h"
#include "support/Sandbox.h"
#include "support/SoundSupport.h"

using Vorn::u32;
using Vorn::u8;
typedef std::vector<u8> Bytes;

namespace {

bool Passes(const std::string& name, const Bytes& bytes)
{
    std::string why;
    return VornPak::CheckContent(name, bytes.data(), bytes.size(), why);
}

Bytes Chunk(const char* type, const Bytes& data)
{
    Bytes out(12 + data.size());
    std::memcpy(&out[4], type, 4);
    std::copy(data.begin(), data.end(), out.begin() + 8);
    const u32 crc = static_cast<u32>(crc32(0, out.data() + 4, static_cast<uInt>(4 + data.size())));
    for (int i = 0; i < 4; ++i) {
        out[i] = u8(data.size() >> (24 - 8 * i));
        out[8 + data.size() + i] = u8(crc >> (24 - 8 * i));
    }
    return out;
}

// The chunks of a PNG, each whole, behind its signature.
std::vector<Bytes> Chunks(const Bytes& png)
{
    std::vector<Bytes> chunks;
    Vorn::PngChunkWalker walker(png.data(), png.size());
    for (Vorn::PngChunk c; walker.Next(c);)
        chunks.emplace_back(png.begin() + c.offset, png.begin() + c.offset + 12 + c.length);
    return chunks;
}

Bytes Join(const std::vector<Bytes>& parts, Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})
{
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

enum CopyFault { REMOVED, TWICE, SWAPPED };

// Each part removed, written twice, and swapped with the next: what a faulty copy leaves.
template <typename F> void ForEachCopyFault(const std::vector<Bytes>& parts, const F& f)
{
    for (size_t i = 0; i < parts.size(); ++i) {
        std::vector<Bytes> removed = parts, twice = parts, swapped = parts;
        removed.erase(removed.begin() + i);
        twice.insert(twice.begin() + i, parts[i]);
        f(i, REMOVED, removed);
        f(i, TWICE, twice);
        if (i + 1 < parts.size()) {
            std::swap(swapped[i], swapped[i + 1]);
            f(i, SWAPPED, swapped);
        }
    }
}

// The pages of an Ogg file, each whole.
std::vector<Bytes> Pages(const Bytes& ogg)
{
    std::vector<Bytes> pages;
    VornPak::OggPageWalker walker(ogg.data(), ogg.size());
    VornPak::OggPage page;
    for (size_t at = 0; walker.PageAt(at, page) && page.length > 0; at += page.length)
        pages.emplace_back(ogg.begin() + at, ogg.begin() + at + page.length);
    return pages;
}

} // namespace

// Any chunk of a PNG lost, written twice or swapped with the next passes where the image data stays
// whole before the end chunk (a lost tRNS too: the archive's checksums tell that); what breaks the
// zlib stream (an IDAT lost, repeated or moved), or the end chunk lost, is refused.
TEST(ContentCheck, PngChunksLostRepeatedOrSwappedPassUnlessTheImageDataBreaks)
{
    VornTest::PngParams params;
    params.width = params.height = 128;
    params.colorType = PNG_COLOR_TYPE_PALETTE;
    params.rows = VornTest::RandomBytes(128 * 128, 3);
    params.palette = Bytes(params.rows.begin(), params.rows.begin() + 768);
    params.withTransparency = true;
    params.transparency = {0, 128, 255};
    std::vector<Bytes> chunks = Chunks(VornTest::EncodePng(params));
    chunks.insert(chunks.end() - 1, Chunk("tEXt", {'a', 0, 'b'}));
    ASSERT_GE(chunks.size(), 7u); // IHDR PLTE tRNS, two IDAT chunks or more, tEXt, IEND
    ASSERT_TRUE(Passes("a.png", Join(chunks)));
    auto type = [&](size_t i) { return i < chunks.size() ? std::string(chunks[i].begin() + 4, chunks[i].begin() + 8) : ""; };
    ForEachCopyFault(chunks, [&](size_t i, CopyFault fault, const std::vector<Bytes>& parts) {
        // The last IDAT written twice comes after the stream's end, which libpng does not read on.
        const bool breaks = type(i) == "IDAT" ? fault == REMOVED || (fault == TWICE && type(i + 1) == "IDAT") ||
                                                    (fault == SWAPPED && type(i + 1) == "IDAT")
                                              : type(i) == "IEND" && fault == REMOVED;
        EXPECT_EQ(Passes("a.png", Join(parts)), !breaks) << type(i) << " " << i << " fault " << fault;
    });
}

// Any single byte changed anywhere in a PNG or in an Ogg stream's pages, the signature and the
// capture patterns among them, is refused; so is every cut inside a chunk or page, and a PNG cut
// between chunks (its end chunk lost). An Ogg stream cut between pages passes.
TEST(ContentCheck, AnyByteChangedOrCutInsideIsRefused)
{
    std::mt19937 rng(5);
    const Bytes png = VornTest::EncodePngRgb(20, 10, VornTest::RandomBytes(600, 5), false);
    VornTest::TempDir dir;
    ASSERT_TRUE(VornTest::MakeOggTone(dir / "tone.ogg", "--seconds 2"));
    const Bytes ogg = VornTest::ReadBytes(dir / "tone.ogg");
    const std::vector<Bytes> pages = Pages(ogg);
    for (const auto& file : {std::make_pair(std::string("a.png"), png), std::make_pair(std::string("a.ogg"), ogg)}) {
        const Bytes& good = file.second;
        ASSERT_TRUE(Passes(file.first, good));
        for (size_t at = 0; at < good.size(); at += at < 300 || good.size() - at < 300 ? 1 : 61) {
            Bytes bad = good;
            bad[at] ^= static_cast<u8>(1 + rng() % 255);
            EXPECT_FALSE(Passes(file.first, bad)) << file.first << " byte " << at;
        }
    }
    for (size_t n = 8; n < png.size(); ++n)
        EXPECT_FALSE(Passes("a.png", Bytes(png.begin(), png.begin() + n))) << n;
    // Its start overwritten: the end chunk outside any whole PNG tells a damaged one.
    Bytes overwritten = png;
    std::generate(overwritten.begin(), overwritten.begin() + 40, [&rng] { return static_cast<u8>(rng()); });
    EXPECT_FALSE(Passes("a.png", overwritten));
    std::vector<size_t> ends = {0}; // where each page ends: a cut there, or in the next capture pattern, passes
    for (const Bytes& page : pages)
        ends.push_back(ends.back() + page.size());
    for (size_t n = 1; n < ogg.size(); n += n < 200 ? 1 : 37) {
        const size_t last = *(std::upper_bound(ends.begin(), ends.end(), n) - 1);
        EXPECT_EQ(Passes("a.ogg", Bytes(ogg.begin(), ogg.begin() + n)), n - last < 5) << n;
    }
}

// Pages lost, repeated or swapped pass (their CRCs hold), as do what programs write: a stream
// behind two ID3v2 tags, one cut between pages followed by another, two streams interleaved, a
// tag after the last page. Bytes that are no page between pages, with pages after them, are
// refused.
TEST(ContentCheck, OggPagesInAnyOrderPassWhereTheirCrcsHold)
{
    VornTest::TempDir dir;
    ASSERT_TRUE(VornTest::MakeOggTone(dir / "a.ogg", "--seconds 1 --then-channels 1"));
    const Bytes ogg = VornTest::ReadBytes(dir / "a.ogg");
    std::vector<Bytes> pages = Pages(ogg), other; // the two links apart
    while (std::memcmp(&pages.back()[14], &pages[0][14], 4) != 0) {
        other.insert(other.begin(), pages.back());
        pages.pop_back();
    }
    ForEachCopyFault(pages, [&](size_t i, CopyFault, const std::vector<Bytes>& parts) {
        EXPECT_TRUE(Passes("a.ogg", Join(parts, {}))) << i;
    });
    std::vector<Bytes> merged = {pages[0], other[0]}; // the second stream begun while the first is open
    merged.insert(merged.end(), pages.begin() + 1, pages.end());
    merged.insert(merged.end(), other.begin() + 1, other.end());
    const Bytes tags = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 2, 0, 0, 'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 0,
                        '3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 0};
    const Bytes cut = Join(other, Join(std::vector<Bytes>(pages.begin(), pages.end() - 1), {}));
    const Bytes tagged = Join({{'T', 'A', 'G', 0, 0, 0, 0, 0}}, ogg);
    for (const Bytes& good : {Join(pages, tags), cut, Join(merged, {}), tagged})
        EXPECT_TRUE(Passes("a.ogg", good));
    for (const Bytes& junk : {Join({pages[0], {'x', 'y', 'z', 'z', 'y', 'x'}, pages[1]}, {}), Join(pages, {'x', 'y', 'z'})})
        EXPECT_FALSE(Passes("a.ogg", junk));
}

// What common writers make passes: image data deflated stored (compression 0) in 8 KiB IDAT
// chunks that repeat one another, the same zTXt twice, sRGB after the palette, bytes after the
// zlib stream inside the last IDAT. A stream cut short of its end
// before IEND, or one whose Adler-32 fails, is refused; image data that goes on past what the
// header asks for is not judged past that.
TEST(ContentCheck, WhatWritersMakePassesAndBrokenImageDataIsRefused)
{
    const u32 width = 4096, height = 64;
    Bytes raw;
    for (u32 y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), width, static_cast<u8>(y / 16));
    }
    auto png = [&](const Bytes& stream, size_t piece, std::vector<Bytes> before, std::vector<Bytes> after) {
        const Bytes header = {0, 0, u8(width >> 8), 0, 0, 0, 0, height, 8, 3, 0, 0, 0};
        std::vector<Bytes> chunks = {Chunk("IHDR", header)};
        chunks.insert(chunks.end(), before.begin(), before.end());
        for (size_t at = 0; at < stream.size(); at += piece)
            chunks.push_back(Chunk("IDAT", Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + piece))));
        chunks.insert(chunks.end(), after.begin(), after.end());
        chunks.push_back(Chunk("IEND", {}));
        return Join(chunks);
    };
    auto deflated = [&](int level) {
        Bytes out(compressBound(static_cast<uLong>(raw.size())));
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level);
        out.resize(size);
        return out;
    };
    const Bytes stored = deflated(0), packed = deflated(9);
    const Bytes palette = Chunk("PLTE", Bytes(12, 7)), text = Chunk("zTXt", {'c', 0, 0, 0x78, 0x9c, 3, 0, 0, 0, 0, 1});
    const Bytes trailing = Join({packed, Bytes(5, 0)}, {});
    const std::vector<Bytes> repeats = Chunks(png(stored, 8192, {palette}, {}));
    EXPECT_TRUE(std::adjacent_find(repeats.begin(), repeats.end()) != repeats.end());
    for (const Bytes& good : {png(stored, 8192, {palette}, {}), png(packed, 100, {palette, Chunk("sRGB", {0})}, {text, text}),
                              png(trailing, 7, {palette}, {})})
        EXPECT_TRUE(Passes("a.png", good));
    Bytes adler = packed;
    adler.back() ^= 1;
    EXPECT_FALSE(Passes("a.png", png(adler, 50, {palette}, {})));
    EXPECT_FALSE(Passes("a.png", png(Bytes(packed.begin(), packed.end() - 4), 50, {palette}, {})));
    EXPECT_FALSE(Passes("a.png", png(Bytes(stored.begin(), stored.end() - 8192), 8192, {palette}, {})));
    raw.insert(raw.end(), raw.begin(), raw.end());
    EXPECT_TRUE(Passes("a.png", png(deflated(6), 100, {palette}, {}))); // twice the rows the header asks for
}
