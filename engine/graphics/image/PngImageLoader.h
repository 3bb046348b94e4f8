// PNG images through libpng, decoded row by row straight into the pixel rows.
#pragma once

#include <string>

#include "graphics/image/ImageLoader.h"

struct png_struct_def;
struct png_info_def;

namespace Vorn {

// One chunk of a PNG (or of MNG and JNG, which share its chunk layout) as PngChunkWalker finds it.
struct PngChunk {
    size_t offset = 0;        // of its length field
    u32 length = 0;           // as stored: a claim, which may run past the data
    u32 type = 0;             // its four type bytes, big-endian
    bool typeValid = false;   // four ASCII letters
    bool fits = false;        // its length is below 2^31 and its data and CRC lie inside the data
    bool crcMatches = false;  // taken only when it fits
    const u8* data = nullptr; // its data, when it fits
};

// Walks the chunks of bytes held in memory from a given offset (the end of the signature), as
// libpng reads them: each chunk in turn, reported whole or not. The walk ends at the end of the
// data, or after a chunk that does not fit (nothing after it can be told apart). It judges nothing:
// what a caller makes of an ending, an order or a copy is its own.
class PngChunkWalker {
public:
    PngChunkWalker(const u8* data, size_t size, size_t offset = 8) : m_data(data), m_size(data ? size : 0), m_at(offset) {}
    // The next chunk; false when the walk has ended. A chunk cut by the data's end is given (not
    // fitting) when at least its length and type are there; fewer bytes are told by Rest().
    bool Next(PngChunk& chunk);
    // Bytes left where the walk stands: after the last chunk given, or a cut of fewer than eight.
    size_t Rest() const { return m_at <= m_size ? m_size - m_at : 0; }
    size_t Offset() const { return m_at; }

    static constexpr u32 Type(const char (&name)[5])
    {
        return static_cast<u32>(static_cast<u8>(name[0])) << 24 | static_cast<u32>(static_cast<u8>(name[1])) << 16 |
               static_cast<u32>(static_cast<u8>(name[2])) << 8 | static_cast<u8>(name[3]);
    }

private:
    const u8* m_data;
    size_t m_size;
    size_t m_at;
    bool m_ended = false;
};

class PngImageLoader final : public ImageLoader {
public:
    static constexpr size_t FAILURE_SIZE = 128;

    PngImageLoader();
    // Reads the rest of the PNG up to its end chunk (so a stream that embeds the PNG stands right
    // after it), then frees libpng's state.
    ~PngImageLoader() override;

    // True when the stream starts with the first four bytes of the PNG signature.
    static bool CanLoad(SeekableStream* stream);

    // The check of a PNG known to be one and whole (as the data builder writes them): the exact
    // signature, IHDR first, and every chunk intact up to IEND.
    static bool CheckWhole(const u8* data, size_t size, std::string& why);

    Surface* Load() override;

    // Grey images become PF_A8 (the grey level is the alpha), RGB and palette images PF_RGB888,
    // anything with alpha or a transparency chunk PF_RGBA8888; 16-bit channels are cut to 8.
    // Every chunk's CRC is checked. What libpng refuses (a CRC that does not match, a malformed
    // stream) is told to the stream as damage, with libpng's message.
    bool ReadHeader() override;
    int Width() override { return static_cast<int>(m_width); }
    int Height() override { return static_cast<int>(m_height); }
    PixelFormat Format() override { return m_format; }
    // Not available for interlaced images, whose rows are complete only after the last pass:
    // ReadPixels decodes those whole.
    bool ReadLine(void* row) override;
    MemPixelData* ReadPixels() override;

private:
    enum State { STATE_NEW, STATE_READY, STATE_FAILED };

    // Tells the stream that libpng refused it, and why.
    void ReportFailure();

    u32 m_width;
    u32 m_height;
    PixelFormat m_format;
    png_struct_def* m_png;
    png_info_def* m_info;
    State m_state;
    bool m_interlaced;
    u32 m_rowsRead;
    char m_failure[FAILURE_SIZE]; // libpng's last error message
};

}  // namespace Vorn
