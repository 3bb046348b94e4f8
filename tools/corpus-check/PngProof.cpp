/*
 * Judges damaged PNG, MNG or JNG data apart from the content check, and decodes PNG pictures to
 * compare them. PngProvesDamage walks the chunks behind a signature, checking lengths, CRCs and
 * type letters. It feeds the IDAT bodies to ImageData, which inflates them with zlib only as far
 * as the IHDR size and, at the end chunk, reports whether the stream broke or stopped short. Data
 * without a signature goes to DamagedStartProves. PngPicture decodes through an in-memory reader;
 * libpng errors jump back to DecodeRgba's setjmp.
 */
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstring>

#include "Proof.h"
#include "Walks.h"

namespace CorpusCheck {

namespace {

const char* const SIGNATURES[] = {"\x89PNG\r\n\x1a\n", "\x8aMNG\r\n\x1a\n", "\x8bJNG\r\n\x1a\n"};

// An intact header chunk of the type at at.
bool HeaderChunkAt(const Bytes& d, size_t at, const char* type)
{
    // A 13-byte chunk takes 25 bytes: length, type, data and CRC. The CRC covers the 17 bytes of
    // type and data from at+4, and the stored value sits at at+21.
    return d.size() >= at + 25 && BE32(&d[at]) == 13 && crc32(0, &d[at + 4], 17) == BE32(&d[at + 21]) &&
           std::memcmp(&d[at + 4], type, 4) == 0;
}

// For data that starts with no signature: whether its start is a signature damaged.
bool DamagedStartProves(const Bytes& d)
{
    for (const char* signature : SIGNATURES) {
        // off counts bytes that differ or are missing, wiped counts bytes that are zero or
        // correct, and erased counts bytes that are 0xFF or correct; two zeroed bytes give off=2,
        // which proves the damage.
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
    if (HeaderChunkAt(d, 8, "IHDR") || HeaderChunkAt(d, 8, "MHDR") || HeaderChunkAt(d, 8, "JHDR"))
        return true;
    // The end chunk before any whole PNG start that the data holds.
    static const char END[] = "\0\0\0\0IEND\xae\x42\x60\x82";
    const auto end = std::search(d.begin(), d.end(), END, END + 12);
    // A signature followed by an intact IHDR before the first end chunk means the data holds a
    // whole PNG start, so nothing is proven; with no such start, finding the end chunk is the
    // proof.
    for (auto at = d.begin(); (at = std::search(at, end, SIGNATURES[0], SIGNATURES[0] + 8)) != end; ++at) {
        if (HeaderChunkAt(d, static_cast<size_t>(at - d.begin()) + 8, "IHDR"))
            return false;
    }
    return end != d.end();
}

// The size the IHDR chunk at at asks the image data to inflate to: a filter byte and the packed
// samples of each row of each pass; 0 for a colour type it does not know.
unsigned long long ImageDataSize(const Bytes& d, size_t at)
{
    // Offsets are counted from the chunk's length field: width at +8, height +12, depth +16,
    // colour type +17, interlace +20. A 10x2 non-interlaced 8-bit RGB image gives
    // 2*(1+(10*3*8+7)/8) = 62.
    const u32 w = BE32(&d[at + 8]), h = BE32(&d[at + 12]);
    const int depth = d[at + 16], colour = d[at + 17];
    const int channels = colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
    unsigned long long expected = 0;
    // An interlaced image adds its seven passes, skipping empty ones; an unknown colour type gives
    // 0, which leaves ImageData unsized.
    for (int pass = 0; channels && pass < (d[at + 20] ? 7 : 1); ++pass) {
        const unsigned long long cols = d[at + 20] ? PNG_PASS_COLS(w, pass) : w;
        const unsigned long long rows = d[at + 20] ? PNG_PASS_ROWS(h, pass) : h;
        if (cols && rows)
            expected += rows * (1 + (cols * channels * depth + 7) / 8);
    }
    return expected;
}

// The zlib stream the IDAT chunks carry, inflated as they come, no further than one byte past the
// header's size: more is not read by libpng.
class ImageData {
public:
    ImageData() : m_out(1 << 16) {}
    ~ImageData()
    {
        if (m_inflating)
            inflateEnd(&m_z);
    }
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    bool Sized() const { return m_expected != 0; }
    void Size(unsigned long long expected) { m_expected = expected; }

    void Take(const u8* data, u32 length)
    {
        // Nothing is inflated before sizing or after the stream ended, overflowed or broke. If
        // inflateInit fails, m_inflating stays false and the loop does not run.
        if (!m_expected || m_ended || m_full || m_broken)
            return;
        if (!m_inflating)
            m_inflating = inflateInit(&m_z) == Z_OK;
        m_z.next_in = const_cast<u8*>(data);
        m_z.avail_in = length;
        while (m_inflating && !m_ended && !m_full && !m_broken) {
            m_z.next_out = m_out.data();
            // Output is capped at expected+1 minus what was already produced, so inflation stops
            // one byte past the header's size; m_out is scratch space whose contents are
            // discarded.
            m_z.avail_out = static_cast<uInt>(std::min<unsigned long long>(m_out.size(), m_expected + 1 - m_z.total_out));
            const int r = inflate(&m_z, Z_NO_FLUSH);
            m_ended = r == Z_STREAM_END;
            m_broken = r == Z_DATA_ERROR || r == Z_NEED_DICT;
            m_full = m_z.total_out > m_expected;
            // Z_BUF_ERROR means no progress was made, and spent input with room left over means
            // the next IDAT is needed.
            if (r == Z_BUF_ERROR || (m_z.avail_in == 0 && m_z.avail_out > 0))
                break;
        }
    }

    // At the end chunk: zlib refused the stream, or it has not ended as far as the header's size.
    bool ProvesDamage() const { return m_broken || (m_expected && !m_ended && !m_full); }

private:
    z_stream m_z{};
    std::vector<u8> m_out;
    unsigned long long m_expected = 0;
    bool m_inflating = false, m_ended = false, m_full = false, m_broken = false;
};

struct PngRead {
    const Bytes* data;
    size_t at;
};

// Jumps back to DecodeRgba's setjmp; warnings are ignored.
void PngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarn(png_structp, png_const_charp) {}

void PngFeed(png_structp png, png_bytep out, size_t n)
{
    PngRead* r = static_cast<PngRead*>(png_get_io_ptr(png));
    // A read past the data becomes a libpng error and so a longjmp.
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
    // Palettes, low bit depths and tRNS are expanded, grey becomes RGB, and an opaque filler alpha
    // is added where none exists; 16-bit samples are not stripped.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // Pictures over 512 MiB are refused.
    if (static_cast<double>(rowBytes) * height > 512.0 * (1 << 20))
        return false;
    // The big-endian width and height in front make pictures of different sizes differ even when
    // their samples match.
    out.resize(8 + rowBytes * height);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<u8>(width >> (24 - 8 * i));
        out[4 + i] = static_cast<u8>(height >> (24 - 8 * i));
    }
    // With interlace handling, each pass reads every row into the same buffer, and libpng merges
    // the passes into the full image.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, &out[8 + y * rowBytes], nullptr);
    }
    return true;
}

} // namespace

bool PngProvesDamage(const Bytes& d)
{
    // which: 0 is PNG, 1 MNG, 2 JNG, 3 none; MNG ends at MEND and the others at IEND. Image data
    // is only followed for PNG.
    int which = 0;
    while (which < 3 && (d.size() < 8 || std::memcmp(d.data(), SIGNATURES[which], 8) != 0))
        ++which;
    if (which == 3)
        return DamagedStartProves(d);
    const u32 end = BE32(reinterpret_cast<const u8*>(which == 1 ? "MEND" : "IEND"));
    ImageData image;
    for (size_t at = 8;;) {
        if (d.size() < at + 12)
            break;
        const u32 length = BE32(&d[at]), type = BE32(&d[at + 4]);
        // A chunk that is cut, oversized or failing its CRC stops the walk, which then returns
        // true because no end chunk was reached.
        if (length > 0x7fffffffu || length > d.size() - at - 12 || crc32(0, &d[at + 4], length + 4) != BE32(&d[at + 8 + length]))
            break;
        if (!std::all_of(&d[at + 4], &d[at + 8], [](u8 c) { return std::isalpha(c); }))
            break;
        // Only the first 13-byte IHDR sets the expected size.
        if (which == 0 && type == BE32(reinterpret_cast<const u8*>("IHDR")) && length == 13 && !image.Sized())
            image.Size(ImageDataSize(d, at));
        if (which == 0 && type == BE32(reinterpret_cast<const u8*>("IDAT")))
            image.Take(&d[at + 8], length);
        at += 12 + length;
        if (type == end)
            return image.ProvesDamage();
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
        // Every CRC error, in critical and ancillary chunks alike, is fatal.
        png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
        // Width and height above 32768 are refused.
        png_set_user_limits(png, 1u << 15, 1u << 15);
        if (!DecodeRgba(png, info, picture))
            picture.clear();
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return picture;
}

} // namespace CorpusCheck
