#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>

#include "Decode.h"
#include "graphics/image/PngImageLoader.h"
#include "support/ImageEncode.h"

using namespace Vorn;
using namespace VornTest;

namespace {

typedef std::vector<u8> Bytes8;

u32 Crc32(const u8* data, size_t size)
{
    u32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

PngParams Params(int w, int h, int colorType, int depth, Bytes8 rows)
{
    PngParams params;
    params.width = w;
    params.height = h;
    params.colorType = colorType;
    params.bitDepth = depth;
    params.rows = std::move(rows);
    return params;
}

}  // namespace

TEST(PngLoader, GreyBecomesAlphaOnly)
{
    SmartPtr<MemPixelData> grey = Decode(EncodePng(Params(3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 100, 255})));
    ASSERT_TRUE(grey);
    EXPECT_EQ(PF_A8, grey->GetFormat());
    EXPECT_EQ((Bytes8{0, 100, 255}), VornTest::Bytes(*grey));

    // 1-bit grey: the bits 1, 0, 1 expand to 255, 0, 255.
    SmartPtr<MemPixelData> bits = Decode(EncodePng(Params(3, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0})));
    ASSERT_TRUE(bits);
    EXPECT_EQ(PF_A8, bits->GetFormat());
    EXPECT_EQ((Bytes8{255, 0, 255}), VornTest::Bytes(*bits));

    // 16-bit grey keeps the high byte.
    SmartPtr<MemPixelData> deep = Decode(EncodePng(Params(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xFE, 0xFF})));
    ASSERT_TRUE(deep);
    EXPECT_EQ((Bytes8{0x12, 0xFE}), VornTest::Bytes(*deep));
}

TEST(PngLoader, GreyWithTransparencyKeepsBothGreyAndAlpha)
{
    PngParams params = Params(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 200});
    params.withTransparency = true;
    params.transparency = {7};
    SmartPtr<MemPixelData> image = Decode(EncodePng(params));
    ASSERT_TRUE(image);
    EXPECT_EQ(PF_RGBA8888, image->GetFormat());
    EXPECT_EQ((Bytes8{7, 7, 7, 0, 200, 200, 200, 255}), VornTest::Bytes(*image));
}

TEST(PngLoader, ColourRowsComeOutBlueGreenRed)
{
    SmartPtr<MemPixelData> rgb = Decode(EncodePngRgb(2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3}, false));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(PF_RGB888, rgb->GetFormat());
    EXPECT_EQ(6, rgb->GetPitch());
    EXPECT_EQ((Bytes8{0, 0, 255, 0, 255, 0, 255, 0, 0, 3, 2, 1}), VornTest::Bytes(*rgb));

    SmartPtr<MemPixelData> rgba = Decode(EncodePngRgb(1, 1, {10, 20, 30, 40}, true));
    ASSERT_TRUE(rgba);
    EXPECT_EQ(PF_RGBA8888, rgba->GetFormat());
    EXPECT_EQ((Bytes8{30, 20, 10, 40}), VornTest::Bytes(*rgba));

    // 16-bit RGB is cut to 8 bits per channel.
    SmartPtr<MemPixelData> deep = Decode(EncodePng(Params(1, 1, PNG_COLOR_TYPE_RGB, 16, {0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78})));
    ASSERT_TRUE(deep);
    EXPECT_EQ(PF_RGB888, deep->GetFormat());
    EXPECT_EQ((Bytes8{0x56, 0x12, 0xAB}), VornTest::Bytes(*deep));
}

TEST(PngLoader, RgbWithColourKeyGainsAlpha)
{
    PngParams params = Params(2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 255, 1, 2, 3});
    params.withTransparency = true;
    params.transparency = {255, 0, 255};
    SmartPtr<MemPixelData> image = Decode(EncodePng(params));
    ASSERT_TRUE(image);
    EXPECT_EQ(PF_RGBA8888, image->GetFormat());
    EXPECT_EQ((Bytes8{255, 0, 255, 0, 3, 2, 1, 255}), VornTest::Bytes(*image));
}

TEST(PngLoader, PaletteWithAndWithoutTransparency)
{
    PngParams params = Params(4, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x20});
    params.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    SmartPtr<MemPixelData> opaque = Decode(EncodePng(params));
    ASSERT_TRUE(opaque);
    EXPECT_EQ(PF_RGB888, opaque->GetFormat());
    EXPECT_EQ((Bytes8{30, 20, 10, 60, 50, 40, 90, 80, 70, 30, 20, 10}), VornTest::Bytes(*opaque));

    params.withTransparency = true;
    params.transparency = {0, 128};  // entry 2 has no alpha listed: opaque
    SmartPtr<MemPixelData> clear = Decode(EncodePng(params));
    ASSERT_TRUE(clear);
    EXPECT_EQ(PF_RGBA8888, clear->GetFormat());
    EXPECT_EQ((Bytes8{30, 20, 10, 0, 60, 50, 40, 128, 90, 80, 70, 255, 30, 20, 10, 0}), VornTest::Bytes(*clear));
}

TEST(PngLoader, GreyAndAlphaCopiesGreyToColour)
{
    SmartPtr<MemPixelData> image = Decode(EncodePng(Params(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 60, 250, 255})));
    ASSERT_TRUE(image);
    EXPECT_EQ(PF_RGBA8888, image->GetFormat());
    EXPECT_EQ((Bytes8{50, 50, 50, 60, 250, 250, 250, 255}), VornTest::Bytes(*image));
}

TEST(PngLoader, InterlacedEqualsProgressiveRows)
{
    std::mt19937 rng(3);
    Bytes8 pixels(13 * 9 * 4);
    for (u8& b : pixels)
        b = static_cast<u8>(rng());
    PngParams params = Params(13, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, pixels);
    SmartPtr<MemPixelData> plain = Decode(EncodePng(params));
    params.interlaced = true;
    SmartPtr<MemPixelData> interlaced = Decode(EncodePng(params));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(interlaced);
    EXPECT_EQ(VornTest::Bytes(*plain), VornTest::Bytes(*interlaced));
}

TEST(PngLoader, RowInterfaceMatchesWholeImage)
{
    Bytes8 pixels;
    for (int i = 0; i < 5 * 4 * 3; ++i)
        pixels.push_back(static_cast<u8>(i * 11));
    const Bytes8 file = EncodePngRgb(5, 4, pixels, false);
    SmartPtr<CachedFile> stream = MemoryFile(file);
    SmartPtr<PngImageLoader> loader(new PngImageLoader());
    loader->SetStream(stream.Get());
    ASSERT_TRUE(loader->ReadHeader());
    EXPECT_EQ(5, loader->Width());
    EXPECT_EQ(4, loader->Height());
    EXPECT_EQ(PF_RGB888, loader->Format());
    Bytes8 rows(5 * 4 * 3);
    for (int y = 0; y < 4; ++y)
        ASSERT_TRUE(loader->ReadLine(rows.data() + y * 15));
    EXPECT_FALSE(loader->ReadLine(rows.data()));  // no fifth row
    SmartPtr<MemPixelData> whole = Decode(file);
    ASSERT_TRUE(whole);
    EXPECT_EQ(VornTest::Bytes(*whole), rows);
}

TEST(PngLoader, StreamStandsAfterTheImageWhenTheLoaderIsGone)
{
    Bytes8 file = EncodePngRgb(2, 2, Bytes8(12, 9), false);
    const size_t pngSize = file.size();
    file.insert(file.end(), {1, 2, 3, 4, 5});
    SmartPtr<CachedFile> stream = MemoryFile(file);
    {
        SmartPtr<PngImageLoader> loader(new PngImageLoader());
        loader->SetStream(stream.Get());
        SmartPtr<MemPixelData> pixels(loader->ReadPixels());
        ASSERT_TRUE(pixels);
    }
    EXPECT_EQ(pngSize, stream->Tell());
}

TEST(PngLoader, DamagedFilesYieldNothing)
{
    Bytes8 pixels(16 * 16 * 4);
    std::mt19937 rng(5);
    for (u8& b : pixels)
        b = static_cast<u8>(rng() % 4 * 60);  // compressible but not trivial
    const Bytes8 good = EncodePngRgb(16, 16, pixels, true);
    ASSERT_TRUE(Decode(good));

    // Cut anywhere before the end chunk: the image is incomplete, and not whole.
    std::string why;
    for (size_t n = 0; n + 12 < good.size(); n += (n < 64 ? 1 : 7)) {
        const Bytes8 cut(good.begin(), good.begin() + n);
        EXPECT_FALSE(Decode(cut)) << "cut at " << n;
        EXPECT_FALSE(PngImageLoader::CheckWhole(cut.data(), cut.size(), why)) << "cut at " << n;
    }
    // A flipped byte inside the image data fails its checksum.
    Bytes8 flipped(good);
    flipped[good.size() / 2] ^= 0x55;
    EXPECT_FALSE(Decode(flipped));
    // Random damage must never crash or overrun.
    for (int i = 0; i < 500; ++i) {
        Bytes8 bad(good);
        for (int k = 0; k < 3; ++k)
            bad[8 + rng() % (bad.size() - 8)] = static_cast<u8>(rng());
        Decode(bad);
    }
}

TEST(PngLoader, OversizedHeadersAreRefusedBeforeAllocation)
{
    // A 1x1 image whose header is rewritten to claim a huge size, with a fixed checksum, so that
    // only the size check can refuse it.
    Bytes8 file = EncodePngRgb(1, 1, {1, 2, 3}, false);
    auto claim = [&](u32 w, u32 h) {
        Bytes8 bad(file);
        const u8 size[8] = {u8(w >> 24), u8(w >> 16), u8(w >> 8), u8(w), u8(h >> 24), u8(h >> 16), u8(h >> 8), u8(h)};
        std::copy(size, size + 8, bad.begin() + 16);
        const u32 crc = Crc32(bad.data() + 12, 17);
        const u8 sum[4] = {u8(crc >> 24), u8(crc >> 16), u8(crc >> 8), u8(crc)};
        std::copy(sum, sum + 4, bad.begin() + 29);
        return bad;
    };
    const u32 limit = static_cast<u32>(ImageLoader::GetSizeLimit());
    EXPECT_FALSE(Decode(claim(limit + 1, 1)));
    EXPECT_FALSE(Decode(claim(1, limit + 1)));
    EXPECT_FALSE(Decode(claim(0x7FFFFFFF, 0x7FFFFFFF)));
    // Within the limit the header is believed, but the data runs out: still nothing.
    EXPECT_FALSE(Decode(claim(limit, 2)));
}

// Every chunk's CRC is the only check a PNG stored raw in an archive has. One flipped bit
// anywhere after the signature, in a critical or an ancillary chunk (here the transparency),
// either leaves the pixels as they were or refuses the image and tells the stream why, with
// libpng's message; the pixels never come out different. The whole-file check, which inflates
// nothing, refuses every one of them, the end chunk's and the signature's too.
TEST(PngLoader, AnyFlippedBitIsRefusedAndSaidOrChangesNothing)
{
    struct RecordingFile : CachedFile {
        using CachedFile::CachedFile;
        void ReportDamage(const char* why) override { said.push_back(why); }
        std::vector<std::string> said;
    };
    PngParams params = Params(6, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 1, 0, 2, 2, 2, 1, 0, 0, 1});
    params.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    params.withTransparency = true;
    params.transparency = {0, 128, 255};
    const Bytes8 good = EncodePng(params);
    const Bytes8 expected = VornTest::Bytes(*Decode(good));
    std::string why;
    EXPECT_TRUE(PngImageLoader::CheckWhole(good.data(), good.size(), why)) << why;
    int refused = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        Bytes8 bad(good);
        bad[at] ^= static_cast<u8>(1u << (at % 8));
        EXPECT_FALSE(PngImageLoader::CheckWhole(bad.data(), bad.size(), why)) << at;
        if (at < 8)
            continue;
        SmartPtr<RecordingFile> file(new RecordingFile(bad.data(), static_cast<u32>(bad.size()), true));
        SmartPtr<ImageLoader> loader(ImageLoader::GetLoader(file.Get()));
        ASSERT_TRUE(loader) << at;
        SmartPtr<MemPixelData> pixels(loader->ReadPixels());
        if (pixels) {
            EXPECT_EQ(VornTest::Bytes(*pixels), expected) << "flip at " << at;
            EXPECT_TRUE(file->said.empty()) << at;
        } else {
            ++refused;
            ASSERT_EQ(file->said.size(), 1u) << at;
            EXPECT_EQ(file->said[0].rfind("it does not decode as PNG: ", 0), 0u) << file->said[0];
        }
    }
    // All but the end chunk, which nothing after the last row reads.
    EXPECT_EQ(refused, static_cast<int>(good.size() - 8 - 12));

    // Damage of more than one byte is refused as one bit is, wherever it lies:
    // spans zeroed (the signature with the header chunk, all from some byte on, as a lost sector
    // leaves a small file), runs of bytes overwritten, and two bits flipped far apart. (Random
    // bytes over nearly all of it would leave no PNG to tell.)
    std::mt19937 rng(11);
    for (int i = 0; i < 3000; ++i) {
        Bytes8 bad(good);
        const size_t at = rng() % good.size();
        const size_t span = 2 + rng() % (i % 6 == 0 ? good.size() : 15);
        for (size_t k = at; k < std::min(good.size(), at + span); ++k)
            bad[k] = i % 3 == 0 ? 0 : static_cast<u8>(rng());
        if (i % 3 == 2) {
            bad = good;
            bad[at] ^= static_cast<u8>(1u << (i % 8));
            bad[rng() % good.size()] ^= static_cast<u8>(0x80u >> (i % 8));
        }
        if (bad == good)
            continue;
        EXPECT_FALSE(PngImageLoader::CheckWhole(bad.data(), bad.size(), why)) << i;
    }
}

// A chunk's length is a claim: a text chunk after the image data that claims half a gigabyte, in
// a file of a few hundred bytes, leaves the peak memory of a process that reads the image as it
// was (libpng would allocate and clear the claim).
TEST(PngLoader, AChunksClaimIsNeverAllocated)
{
    Bytes8 png = EncodePngRgb(4, 4, Bytes8(48, 7), false);
    const Bytes8 claim = {0x20, 0, 0, 0, 't', 'E', 'X', 't', 'a', 0, 'b'};
    png.insert(png.end() - 12, claim.begin(), claim.end());
    const pid_t child = fork();
    if (child == 0) {
        rusage before, after;
        getrusage(RUSAGE_SELF, &before);
        const bool decoded = Decode(png) != nullptr;
        getrusage(RUSAGE_SELF, &after);
        _exit(decoded && after.ru_maxrss - before.ru_maxrss < 64 * 1024 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
