// The content check's own inflating of a PNG's image data.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <vector>

#include "PngImageData.h"
#include "graphics/image/PngImageLoader.h"
#include "support/ImageEncode.h"

using Vorn::u64;
using Vorn::u8;
typedef std::vector<u8> Bytes;

// The image data of every kind of header libpng writes, interlaced or not, inflates to exactly the
// size InflatedSize gives; the chunk walker gives each chunk libpng wrote, intact.
TEST(PngImageData, ImageDataOfEveryKindOfHeaderInflatesToInflatedSize)
{
    // Each row is a color type, a bit depth and the samples per pixel; the row size below is width
    // × depth × samples.
    const int KINDS[][3] = {{0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 8, 1}, {0, 16, 1}, {2, 8, 3}, {2, 16, 3},
                            {3, 1, 1}, {3, 4, 1}, {3, 8, 1}, {4, 8, 2}, {4, 16, 2}, {6, 8, 4}, {6, 16, 4}};
    // A fixed seed keeps the sizes and pixel bytes the same on every run.
    std::mt19937 rng(7);
    for (const auto& kind : KINDS) {
        for (bool interlaced : {false, true}) {
            VornTest::PngParams params;
            params.width = 1 + static_cast<int>(rng() % 13);
            params.height = 1 + static_cast<int>(rng() % 11);
            params.colorType = kind[0];
            params.bitDepth = kind[1];
            // Each row is rounded up to whole bytes: width 5 at depth 1 with one sample gives (5 +
            // 7) / 8 = 1 byte.
            params.rows = Bytes(static_cast<size_t>(params.height * ((params.width * kind[1] * kind[2] + 7) / 8)));
            for (u8& b : params.rows)
                b = static_cast<u8>(rng());
            if (kind[0] == 3)
                params.palette = Bytes(3u << std::min(kind[1], 8), 9);
            params.interlaced = interlaced;
            const Bytes png = VornTest::EncodePng(params);
            Vorn::PngChunkWalker walker(png.data(), png.size());
            Bytes stream;
            u64 size = 0;
            // The IDAT chunks are joined in order, since together they form one zlib stream.
            for (Vorn::PngChunk c; walker.Next(c);) {
                ASSERT_TRUE(c.fits && c.crcMatches && c.typeValid) << c.offset;
                if (c.type == Vorn::PngChunkWalker::Type("IHDR"))
                    size = VornPak::PngImageData::InflatedSize(c.data, c.length);
                if (c.type == Vorn::PngChunkWalker::Type("IDAT"))
                    stream.insert(stream.end(), c.data, c.data + c.length);
            }
            EXPECT_EQ(walker.Rest(), 0u);
            // The 64 spare bytes let a stream that inflates a little past the expected size show
            // up as a wrong n rather than as an uncompress error.
            Bytes inflated(static_cast<size_t>(size) + 64);
            uLongf n = static_cast<uLongf>(inflated.size());
            ASSERT_EQ(uncompress(inflated.data(), &n, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
            EXPECT_EQ(n, size) << kind[0] << "/" << kind[1] << (interlaced ? " interlaced" : "");
        }
    }
}
