/*
 * Presents a pak archive as one continuous file of blockCount times blockSize bytes, whose blocks
 * are each stored either raw or as an LZMA1 stream. Open and OpenNative open the underlying file,
 * then ReadHeader reads the header, reads or decodes the block table and checks it before keeping
 * anything; OpenSibling opens a second handle that copies the table and shares the cache of
 * decoded blocks. Read maps the position to a block, and SelectBlock prepares it: coded blocks are
 * decoded whole through TakeDecoded, and raw ones are read through ReadStored's buffer. A block
 * that fails is noted by NoteFailure, said by DescribeFailure and tried afresh on the next read.
 */
#include "vfs/CompressedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/ByteReader.h"

namespace Vorn {

namespace {

// A table entry's top bit marks a coded block; its low 31 bits are where the block's stored bytes
// end, counted from dataOffset. With entries {100 | CODED_BIT, 4196} and blockSize 4096, block 0
// is 100 coded bytes and block 1 is 4096 raw bytes.
const u32 CODED_BIT = 0x80000000u;
const u32 END_MASK = 0x7FFFFFFFu;

} // namespace

CompressedFile::CompressedFile()
    : m_stream(LZMA_STREAM_INIT), m_decoderReady(false), m_totalSize(0), m_position(0),
      m_decodedBlock(NO_BLOCK), m_storedStart(0), m_storedCount(0), m_currentBlock(NO_BLOCK),
      m_blockFailed(false), m_coded(true),
      m_dataOffset(0), m_blockSize(0), m_blockCount(0), m_fileSize(0), m_inputNext(0),
      m_inputEnd(0), m_openError(0), m_readError(0), m_failure(FAILED_NONE), m_failedBlock(0)
{
    // Stays zeroed until ReadHeader decodes the header's LZMA properties into it.
    std::memset(&m_options, 0, sizeof m_options);
}

CompressedFile::~CompressedFile()
{
    lzma_end(&m_stream);
}

// Drops everything tied to an open archive. m_refusal, m_openError and m_fileSize are left alone,
// so a refusal outlives the Close that follows it. Resetting m_kept only drops this handle's
// reference; a sibling still holding the cache keeps it.
void CompressedFile::DropTables()
{
    m_table.reset();
    m_decoded.reset();
    m_decodedBlock = NO_BLOCK;
    m_kept.reset();
    m_storedCount = 0;
    m_blockCount = 0;
    m_totalSize = 0;
    m_position = 0;
    m_currentBlock = NO_BLOCK;
    m_blockFailed = false;
    m_coded = true;
    m_dataOffset = 0;
    m_blockSize = 0;
    m_inputNext = m_inputEnd = 0;
    m_readError = 0;
    m_failure = FAILED_NONE;
    m_failedBlock = 0;
}

bool CompressedFile::Close()
{
    DropTables();
    // Frees the decoder's dictionary and probabilities.
    lzma_end(&m_stream);
    // Leaves the stream freshly initialised, so the destructor's lzma_end and a later
    // RestartDecoder both find a stream with nothing allocated.
    m_stream = LZMA_STREAM_INIT;
    m_decoderReady = false;
    m_fileSize = 0;
    return PlaybookFile::Close();
}

bool CompressedFile::Open(const char* path)
{
    // Closing first lets an already open object be reopened without keeping its old table or
    // decoder.
    Close();
    m_openError = 0;
    m_refusal.clear();
    if (!PlaybookFile::Open(path)) {
        m_openError = errno != 0 ? errno : EIO;
        return false;
    }
    // When the header is refused, the Close below drops the file but not m_refusal, which still
    // says why.
    if (ReadHeader())
        return true;
    Close();
    return false;
}

bool CompressedFile::OpenNative(const char* path)
{
    Close();
    m_openError = 0;
    m_refusal.clear();
    if (!PosixFile::Open(path)) {
        m_openError = errno != 0 ? errno : EIO;
        return false;
    }
    if (ReadHeader())
        return true;
    Close();
    return false;
}

// The sibling gets its own copy of the table and its own decoder, started by RestartDecoder on its
// first coded block. It shares m_kept, so a block decoded by either handle is found by the other.
bool CompressedFile::OpenSibling(const CompressedFile& mounted)
{
    Close();
    m_openError = 0;
    if (!mounted.m_table || !OpenDuplicate(mounted)) {
        // EBADF when the mounted archive has no table; otherwise the errno left by OpenDuplicate.
        m_openError = mounted.m_table ? errno : EBADF;
        Close();
        return false;
    }
    m_table.reset(new (std::nothrow) u32[mounted.m_blockCount]);
    if (!m_table) {
        Close();
        return false;
    }
    std::memcpy(m_table.get(), mounted.m_table.get(), sizeof(u32) * mounted.m_blockCount);
    m_options = mounted.m_options;
    m_kept = mounted.m_kept;
    m_fileSize = mounted.m_fileSize;
    m_blockCount = mounted.m_blockCount;
    m_blockSize = mounted.m_blockSize;
    m_dataOffset = mounted.m_dataOffset;
    m_totalSize = mounted.m_totalSize;
    return true;
}

// Reads at an absolute file offset. On failure it keeps errno (EIO when errno is 0) in m_readError
// and returns 0, so a caller tells a failed read from a short file by m_readError.
u32 CompressedFile::ReadFile(u64 offset, void* buffer, u32 count)
{
    if (count == 0)
        return 0;
    const s64 n = ReadAt(offset, buffer, count);
    if (n < 0) {
        m_readError = errno != 0 ? errno : EIO;
        return 0;
    }
    return static_cast<u32>(n);
}

// A block starts where the previous entry ends. With entries {100 | CODED_BIT, 4196}, block 1
// gives fileOffset dataOffset + 100, storedSize 4096 and coded false.
bool CompressedFile::GetBlockStorage(u32 block, u64& fileOffset, u32& storedSize, bool& coded) const
{
    if (block >= m_blockCount)
        return false;
    const u32 start = block == 0 ? 0 : (m_table[block - 1] & END_MASK);
    fileOffset = static_cast<u64>(m_dataOffset) + start;
    storedSize = (m_table[block] & END_MASK) - start;
    coded = (m_table[block] & CODED_BIT) != 0;
    return true;
}

void CompressedFile::NoteFailure()
{
    m_blockFailed = true;
    m_failedBlock = m_currentBlock;
    // The order matters: a read error comes first, then a coded block that did not decode; a raw
    // block that came back short means the file ended.
    m_failure = m_readError != 0 ? FAILED_READ : m_coded ? FAILED_DECODE : FAILED_SHORT;
}

std::string CompressedFile::DescribeFailure() const
{
    const std::string block = "block " + std::to_string(m_failedBlock) + " of the archive";
    switch (m_failure) {
    case FAILED_READ: return "reading " + block + " failed: " + std::strerror(m_readError);
    case FAILED_DECODE: return block + " does not decode";
    case FAILED_SHORT: return block + " is cut short";
    default: return std::string();
    }
}

bool CompressedFile::ReadHeader()
{
    m_fileSize = PosixFile::GetSize();
    m_refusal = "it is not a pak archive, or its header or block table is damaged";
    u8 header[HEADER_SIZE];
    if (ReadFile(0, header, HEADER_SIZE) != HEADER_SIZE) {
        if (m_readError == 0)
            m_refusal = "it is cut short at " + std::to_string(m_fileSize) + " bytes, before the end of its header";
        return false;
    }
    u32 dataOffset = LoadLE32(header);
    u32 blockSize = LoadLE32(header + 4);
    // The table size is a signed 32-bit field: negative means a raw table, positive a coded one.
    // Widening to s64 before negating keeps INT_MIN from overflowing.
    s64 tableBytes = static_cast<s32>(LoadLE32(header + 8));
    if (blockSize == 0 || blockSize > MAX_BLOCK_SIZE || dataOffset < HEADER_SIZE ||
        dataOffset > m_fileSize)
        return false;

    // liblzma refuses lc + lp > 4, which the format would allow: such a file cannot be read here.
    lzma_filter filter = {LZMA_FILTER_LZMA1, nullptr};
    if (lzma_properties_decode(&filter, nullptr, header + 12, 5) != LZMA_OK)
        return false;
    m_options = *static_cast<lzma_options_lzma*>(filter.options);
    std::free(filter.options);

    const bool rawTable = tableBytes < 0;
    const u64 storedBytes = static_cast<u64>(rawTable ? -tableBytes : tableBytes);
    // In both cases the field's magnitude is the table's decoded size, four bytes per block.
    const u64 blockCount = storedBytes / 4;
    if (blockCount == 0)
        return false;
    // Bounds before allocating: a raw table lies between the header and the data; every block
    // stores at least one byte, so a coded table cannot list more blocks than there are data bytes.
    if (rawTable ? HEADER_SIZE + storedBytes > dataOffset : blockCount > m_fileSize - dataOffset)
        return false;
    // Content sizes and positions are u32. A blockSize of 2^20 with 4096 blocks gives exactly 2^32
    // and is refused.
    if (blockCount * blockSize > 0xFFFFFFFFull)
        return false;

    // nothrow: a table too large to allocate refuses the archive instead of throwing.
    std::unique_ptr<u32[]> table(new (std::nothrow) u32[blockCount]);
    if (!table)
        return false;
    // The raw bytes land in the table's own storage and are turned into host-order entries in
    // place further down, each entry read before it is written.
    u8* tableBytesOut = reinterpret_cast<u8*>(table.get());
    const u32 tableSize = static_cast<u32>(blockCount * 4);
    if (rawTable) {
        if (ReadFile(HEADER_SIZE, tableBytesOut, tableSize) != tableSize)
            return false;
    } else {
        // The coded table fills the space up to the data, and decodes to whole entries.
        if (storedBytes % 4 != 0 || !RestartDecoder(tableSize, tableSize))
            return false;
        // The coded table's input is everything between the header and the data; DecodeWhole then
        // requires all of it to be consumed.
        m_inputNext = HEADER_SIZE;
        m_inputEnd = dataOffset;
        if (!DecodeWhole(tableBytesOut, tableSize))
            return false;
    }
    if (!CheckTable(tableBytesOut, blockCount, dataOffset, blockSize))
        return false;
    for (u64 i = 0; i < blockCount; ++i)
        table[i] = LoadLE32(tableBytesOut + 4 * i);

    m_refusal.clear();
    m_table = std::move(table);
    // A fresh cache for this archive; OpenSibling later shares it.
    m_kept = std::make_shared<DecodedBlocks>(blockSize);
    m_blockCount = static_cast<u32>(blockCount);
    m_blockSize = blockSize;
    m_dataOffset = dataOffset;
    m_totalSize = static_cast<u32>(blockCount * blockSize);
    m_position = 0;
    m_currentBlock = NO_BLOCK;
    return true;
}

// Example: with blockSize 4096, entries {100 | CODED_BIT, 4196} pass, but a raw entry of 4000
// after 100 fails because its 3900 bytes are not one block.
bool CompressedFile::CheckTable(const u8* entries, u64 blockCount, u32 dataOffset, u32 blockSize)
{
    // Blocks follow one another, each at least one byte long, and a raw block holds exactly one
    // block of content. They must end inside the file: a truncated archive is refused here instead
    // of reading short later. A table that is whole in itself but runs past the file's end is
    // said as the cut it most likely is, with the size it gives.
    u32 previousEnd = 0;
    bool pastEnd = false;
    for (u64 i = 0; i < blockCount; ++i) {
        const u32 entry = LoadLE32(entries + 4 * i);
        const u32 end = entry & END_MASK;
        if (end <= previousEnd || (!(entry & CODED_BIT) && end - previousEnd != blockSize))
            return false;
        // The sum is done in u64 so a large dataOffset plus end cannot wrap.
        pastEnd |= dataOffset + static_cast<u64>(end) > m_fileSize;
        previousEnd = end;
    }
    if (pastEnd) {
        m_refusal = "it is cut short at " + std::to_string(m_fileSize) + " of " +
                    std::to_string(dataOffset + static_cast<u64>(previousEnd)) + " bytes";
        return false;
    }
    return true;
}

// With a 400-byte table, the dictionary is clamped to LZMA_DICT_SIZE_MIN (4096) even when the
// header asks for more. Clearing next_in and avail_in drops any input left over from the previous
// stream.
bool CompressedFile::RestartDecoder(u32 dictionaryNeed, u32 outputSize)
{
    // A stream never refers further back than its own output, so a dictionary larger than what it
    // decodes is never used: the header's dictionary size is not trusted beyond that. Told the size
    // it must yield, the decoder also checks that the stream's range coder ends cleanly there.
    lzma_options_lzma options = m_options;
    options.dict_size = std::max<u32>(LZMA_DICT_SIZE_MIN, std::min(m_options.dict_size, dictionaryNeed));
    options.ext_flags = 0;
    options.ext_size_low = outputSize;
    options.ext_size_high = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    m_decoderReady = lzma_raw_decoder(&m_stream, filters) == LZMA_OK;
    m_stream.next_in = nullptr;
    m_stream.avail_in = 0;
    return m_decoderReady;
}

// Takes at most INPUT_BUFFER_SIZE bytes from the range [m_inputNext, m_inputEnd). Returns false at
// the range's end, or when the read yields nothing because of a failure or a short file.
bool CompressedFile::FillInput()
{
    if (m_inputNext >= m_inputEnd)
        return false;
    u32 want = static_cast<u32>(std::min<u64>(INPUT_BUFFER_SIZE, m_inputEnd - m_inputNext));
    u32 got = ReadFile(m_inputNext, m_input, want);
    if (got == 0)
        return false;
    m_inputNext += got;
    m_stream.next_in = m_input;
    m_stream.avail_in = got;
    return true;
}

bool CompressedFile::DecodeWhole(u8* out, u32 count)
{
    if (!m_decoderReady)
        return false;
    m_stream.next_out = out;
    m_stream.avail_out = count;
    for (;;) {
        // Checked before lzma_code, so a pass that moves nothing while no further input exists
        // means the stream is cut short.
        const bool moreInput = m_stream.avail_in > 0 || FillInput();
        const size_t inBefore = m_stream.avail_in;
        const size_t outBefore = m_stream.avail_out;
        const lzma_ret ret = lzma_code(&m_stream, LZMA_RUN);
        if (ret == LZMA_STREAM_END)
            break;
        if (ret != LZMA_OK)
            return false;
        if (m_stream.avail_in == inBefore && m_stream.avail_out == outBefore && !moreInput)
            return false;
    }
    // Ended at its size; bytes stored after that end belong to no stream.
    return m_stream.avail_out == 0 && m_stream.avail_in == 0 && m_inputNext == m_inputEnd;
}

u32 CompressedFile::CopyDecoded(u32 offset, u8* out, u32 count)
{
    // An offset past the block yields 0 bytes, which Read takes as a short block.
    const u32 n = offset < m_blockSize ? std::min(count, m_blockSize - offset) : 0;
    std::memcpy(out, m_decoded.get() + offset, n);
    return n;
}

// Serves the current raw block; CheckTable guarantees its stored size is exactly blockSize.
u32 CompressedFile::ReadRaw(u32 offset, u8* out, u32 count)
{
    u32 start = m_currentBlock == 0 ? 0 : (m_table[m_currentBlock - 1] & END_MASK);
    u32 stored = (m_table[m_currentBlock] & END_MASK) - start;
    if (offset >= stored)
        return 0;
    u32 n = std::min(count, stored - offset);
    return ReadStored(static_cast<u64>(m_dataOffset) + start + offset, out, n);
}

// m_stored holds a window of the file starting at m_storedStart. Reads are served from it where
// they overlap it. A remainder of at least STORED_BUFFER_SIZE, or a failed allocation, goes
// straight to the file.
u32 CompressedFile::ReadStored(u64 offset, u8* out, u32 count)
{
    u32 done = 0;
    while (done < count) {
        const u64 at = offset + done;
        if (at >= m_storedStart && at - m_storedStart < m_storedCount) {
            const u32 n = static_cast<u32>(std::min<u64>(count - done, m_storedStart + m_storedCount - at));
            std::memcpy(out + done, m_stored.get() + (at - m_storedStart), n);
            done += n;
            continue;
        }
        if (!m_stored)
            m_stored.reset(new (std::nothrow) u8[STORED_BUFFER_SIZE]);
        if (count - done >= STORED_BUFFER_SIZE || !m_stored)
            return done + ReadFile(at, out + done, count - done);
        // The buffer may run on past the block: the bytes are the file's all the same, and the
        // next stored block often follows.
        const u32 want = static_cast<u32>(std::min<u64>(STORED_BUFFER_SIZE, m_fileSize > at ? m_fileSize - at : 0));
        m_storedStart = at;
        m_storedCount = ReadFile(at, m_stored.get(), want);
        if (m_storedCount == 0)
            return done;
    }
    return done;
}

// The failure flags and m_readError are cleared so the block is judged afresh. A coded block
// already in m_decoded is reused without a lookup.
bool CompressedFile::SelectBlock(u32 block)
{
    m_currentBlock = block;
    m_blockFailed = false;
    m_readError = 0;
    u32 entry = m_table[block];
    m_coded = (entry & CODED_BIT) != 0;
    if (!m_coded || (m_decoded && m_decodedBlock == block))
        return true;
    if (!TakeDecoded(block)) {
        NoteFailure();
        return false;
    }
    return true;
}

// The shared cache is tried first. Otherwise the input range is set to the block's stored bytes
// and the block is decoded whole, with blockSize as both dictionary need and output size.
bool CompressedFile::TakeDecoded(u32 block)
{
    DecodedBlocks::Bytes kept = m_kept->Find(block);
    if (!kept) {
        const u32 start = block == 0 ? 0 : (m_table[block - 1] & END_MASK);
        m_inputNext = static_cast<u64>(m_dataOffset) + start;
        m_inputEnd = static_cast<u64>(m_dataOffset) + (m_table[block] & END_MASK);
        std::shared_ptr<u8[]> bytes(new (std::nothrow) u8[m_blockSize]);
        // Only a block that decodes whole is kept: a damaged one is tried afresh each time.
        if (!bytes || !RestartDecoder(m_blockSize, m_blockSize) || !DecodeWhole(bytes.get(), m_blockSize))
            return false;
        kept = std::move(bytes);
        m_kept->Keep(block, kept);
    }
    m_decoded = std::move(kept);
    m_decodedBlock = block;
    return true;
}

// The result never exceeds 0x7FFFFFFF, so it fits s32. Example: with blockSize 4096 and position
// 5000, the read starts in block 1 at offset 904, taking at most 3192 bytes from it.
s32 CompressedFile::Read(void* buffer, u32 count)
{
    if (!m_table || m_position >= m_totalSize)
        return 0;
    u32 remaining = std::min(count, m_totalSize - m_position);
    remaining = std::min<u32>(remaining, 0x7FFFFFFFu);
    u8* out = static_cast<u8*>(buffer);
    u32 delivered = 0;
    while (remaining > 0) {
        u32 block = m_position / m_blockSize;
        u32 offset = m_position % m_blockSize;
        // A block that failed is selected again even when it is current, so it is retried instead
        // of serving stale state.
        if (block != m_currentBlock || m_blockFailed) {
            if (!SelectBlock(block))
                break;
        }
        u32 chunk = std::min(m_blockSize - offset, remaining);
        u32 got = m_coded ? CopyDecoded(offset, out, chunk) : ReadRaw(offset, out, chunk);
        delivered += got;
        m_position += got;
        out += got;
        remaining -= got;
        if (got < chunk) {
            // Damaged block: deliver what came before it, and start the block afresh next time.
            NoteFailure();
            break;
        }
    }
    return static_cast<s32>(delivered);
}

// The target is clamped to [0, total size] and the call always succeeds; an unknown whence leaves
// the position where it is.
bool CompressedFile::Seek(int offset, int whence)
{
    s64 target;
    switch (whence) {
    case FROM_START: target = offset; break;
    case FROM_CURRENT: target = static_cast<s64>(m_position) + offset; break;
    case FROM_END: target = static_cast<s64>(m_totalSize) + offset; break;
    default: target = m_position; break;
    }
    target = std::max<s64>(0, std::min<s64>(target, m_totalSize));
    m_position = static_cast<u32>(target);
    return true;
}

void CompressedFile::SeekTo(u32 position)
{
    // Like Seek, never moves past the end of the content.
    m_position = std::min(position, m_totalSize);
}

} // namespace Vorn
