#include "graphics/image/PngImageLoader.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ByteReader.h"

namespace Vorn {

namespace {

// libpng reports errors through these. An error leaves libpng's state unusable, so control goes
// back by longjmp to the guarded call that started the work; nothing is printed here, the message
// is kept in the loader's failure buffer (the error pointer) for the report.
void OnPngError(png_structp png, png_const_charp message)
{
    char* failure = static_cast<char*>(png_get_error_ptr(png));
    if (failure)
        std::snprintf(failure, PngImageLoader::FAILURE_SIZE, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp)
{
}

// Read callback: libpng asks for exactly length bytes; a short stream is an error.
void ReadFromStream(png_structp png, png_bytep data, size_t length)
{
    SeekableStream* stream = static_cast<SeekableStream*>(png_get_io_ptr(png));
    while (length > 0) {
        const u32 want = length > 0x40000000u ? 0x40000000u : static_cast<u32>(length);
        const s32 got = stream->Read(data, want);
        if (got <= 0 || static_cast<u32>(got) > want)
            png_error(png, "truncated");
        data += got;
        length -= static_cast<size_t>(got);
    }
}

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    int interlace;
    bool transparency;
};

// The guarded calls: each sets libpng's return point and makes one call that may fail. These
// frames hold no C++ objects, so the longjmp skips no destructor.
bool GuardedReadInfo(png_structp png, png_infop info, PngHeader* header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colorType,
                 &header->interlace, nullptr, nullptr);
    header->transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    png_set_strip_16(png);
    if (header->colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (header->colorType == PNG_COLOR_TYPE_GRAY && header->bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (header->transparency)
        png_set_tRNS_to_alpha(png);
    if (header->colorType & PNG_COLOR_MASK_COLOR)
        png_set_bgr(png);
    // Grey with a transparency chunk has an alpha channel that one alpha byte cannot carry beside
    // the grey level: it is read as colour with alpha, like grey-and-alpha images.
    if (header->colorType == PNG_COLOR_TYPE_GRAY_ALPHA ||
        (header->colorType == PNG_COLOR_TYPE_GRAY && header->transparency))
        png_set_gray_to_rgb(png);
    if (header->interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool GuardedReadRow(png_structp png, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

bool GuardedReadImage(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

bool GuardedReadEnd(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_end(png, info);
    return true;
}

u32 LoadBE32(const u8* p)
{
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) |
           p[3];
}

bool IsChunkType(const u8* type)
{
    for (int i = 0; i < 4; ++i) {
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
            return false;
    }
    return true;
}

const size_t SIGNATURE_SIZE = 8;
const char PNG_SIGNATURE[] = "\x89PNG\r\n\x1a\n";
// A chunk: u32 length (big-endian, below 2^31), four letters of type, the data, and the CRC of
// type and data.
const size_t CHUNK_FRAME = 12;

PixelFormat FormatOf(const PngHeader& header)
{
    switch (header.colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return header.transparency ? PF_RGBA8888 : PF_A8;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_PALETTE:
        return header.transparency ? PF_RGBA8888 : PF_RGB888;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return PF_RGBA8888;
    default:
        return PF_NONE;
    }
}

}  // namespace

PngImageLoader::PngImageLoader()
    : m_width(0), m_height(0), m_format(PF_NONE), m_png(nullptr), m_info(nullptr), m_state(STATE_NEW),
      m_interlaced(false), m_rowsRead(0), m_failure{}
{
}

PngImageLoader::~PngImageLoader()
{
    if (!m_png)
        return;
    if (m_state == STATE_READY)
        GuardedReadEnd(m_png, m_info);
    png_destroy_read_struct(&m_png, &m_info, nullptr);
}

bool PngImageLoader::CanLoad(SeekableStream* stream)
{
    png_byte signature[4];
    return stream->Read(signature, 4) == 4 && png_sig_cmp(signature, 0, 4) == 0;
}

bool PngChunkWalker::Next(PngChunk& chunk)
{
    if (m_ended || m_at > m_size || m_size - m_at < 8)
        return false;
    chunk = PngChunk();
    chunk.offset = m_at;
    chunk.length = LoadBE32(m_data + m_at);
    chunk.type = LoadBE32(m_data + m_at + 4);
    chunk.typeValid = IsChunkType(m_data + m_at + 4);
    chunk.fits = chunk.length <= 0x7fffffffu && chunk.length <= m_size - m_at - 8 &&
                 m_size - m_at - 8 - chunk.length >= 4;
    if (!chunk.fits) {
        m_ended = true;
        return true;
    }
    chunk.data = m_data + m_at + 8;
    chunk.crcMatches = crc32(crc32(0, Z_NULL, 0), m_data + m_at + 4, static_cast<uInt>(4 + chunk.length)) ==
                       LoadBE32(chunk.data + chunk.length);
    m_at += CHUNK_FRAME + chunk.length;
    return true;
}

bool PngImageLoader::CheckWhole(const u8* data, size_t size, std::string& why)
{
    if (!ByteReader(data, size).IdAt(0, PNG_SIGNATURE, SIGNATURE_SIZE)) {
        why = "it does not start with the PNG signature";
        return false;
    }
    PngChunkWalker walker(data, size);
    PngChunk chunk;
    while (walker.Next(chunk)) {
        const std::string at = " at byte " + std::to_string(chunk.offset);
        if (!chunk.fits || !chunk.crcMatches) {
            why = "its PNG chunk" + at + (chunk.fits ? " fails its CRC" : " runs past the end");
            return false;
        }
        if (chunk.offset == SIGNATURE_SIZE && chunk.type != PngChunkWalker::Type("IHDR")) {
            why = "its first PNG chunk is not IHDR";
            return false;
        }
        if (chunk.type == PngChunkWalker::Type("IEND"))
            return true;
    }
    why = walker.Rest() ? "its PNG chunk at byte " + std::to_string(walker.Offset()) + " runs past the end"
                        : "its PNG chunks end before IEND";
    return false;
}

Surface* PngImageLoader::Load()
{
    return MakeSurface(ReadPixels());
}

bool PngImageLoader::ReadHeader()
{
    if (m_state != STATE_NEW)
        return m_state == STATE_READY;
    m_state = STATE_FAILED;
    if (!m_stream)
        return false;
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, m_failure, &OnPngError, &OnPngWarning);
    if (!m_png)
        return false;
    m_info = png_create_info_struct(m_png);
    if (!m_info)
        return false;
    png_set_read_fn(m_png, m_stream.Get(), &ReadFromStream);
    png_set_sig_bytes(m_png, 0);
    // Every chunk carries a CRC, the only check an image stored raw in an archive has: a mismatch
    // refuses the image, also in an ancillary chunk (a lost transparency chunk would show the
    // image wrong), where libpng would otherwise drop the chunk with a warning.
    png_set_crc_action(m_png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // libpng refuses larger headers itself, before it allocates for them.
    const png_uint_32 limit = static_cast<png_uint_32>(GetSizeLimit());
    png_set_user_limits(m_png, limit, limit);
    // Text, colour profiles and suggested palettes change nothing here, and libpng would allocate
    // each one's stated length before reading it (also at the end, after the rows), a length that
    // is only a claim: they are skipped as they are read, their CRCs checked all the same.
    static const png_byte SKIPPED[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
    png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, SKIPPED, 6);

    PngHeader header = {};
    if (!GuardedReadInfo(m_png, m_info, &header)) {
        ReportFailure();
        return false;
    }
    const PixelFormat format = FormatOf(header);
    if (format == PF_NONE || !IsSizeAllowed(header.width, header.height))
        return false;
    // The transforms must give exactly the rows the format describes; anything else would write
    // past the end of a row.
    const size_t expected = static_cast<size_t>(header.width) * GetPixelFormatInfo(format).bytes;
    if (png_get_rowbytes(m_png, m_info) != expected)
        return false;
    m_width = header.width;
    m_height = header.height;
    m_format = format;
    m_interlaced = header.interlace != PNG_INTERLACE_NONE;
    m_state = STATE_READY;
    return true;
}

bool PngImageLoader::ReadLine(void* row)
{
    if (m_state != STATE_READY || m_interlaced || m_rowsRead >= m_height)
        return false;
    if (!GuardedReadRow(m_png, static_cast<png_bytep>(row))) {
        m_state = STATE_FAILED;
        ReportFailure();
        return false;
    }
    ++m_rowsRead;
    return true;
}

MemPixelData* PngImageLoader::ReadPixels()
{
    if (!ReadHeader())
        return nullptr;
    if (!m_interlaced)
        return ImageLoader::ReadPixels();

    std::unique_ptr<MemPixelData> pixels(new MemPixelData(Width(), Height(), m_format));
    std::vector<png_bytep> rows(m_height);
    for (u32 y = 0; y < m_height; ++y)
        rows[y] = pixels->Lock() + static_cast<size_t>(y) * pixels->GetPitch();
    if (!GuardedReadImage(m_png, rows.data())) {
        m_state = STATE_FAILED;
        ReportFailure();
        return nullptr;
    }
    m_rowsRead = m_height;
    return pixels.release();
}

void PngImageLoader::ReportFailure()
{
    if (m_stream)
        m_stream->ReportDamage(("it does not decode as PNG: " + std::string(m_failure)).c_str());
}

}  // namespace Vorn
