/*
 * Turns content into a block archive: the content is cut into blocks of one size, each block is
 * LZMA-coded where its mode and the gain decide, and the blocks are written one after another
 * behind a front holding the header, the block table and an optional gap. StreamEncoder drives the
 * work in a fixed order (Prepare, then CodeBlocks window by window, then Finish), pulling bytes
 * from a Source and handing every write to a Sink. The front is written only at the end, once the
 * table's stored size is known, and the blocks are moved if that size differs from the room kept
 * for it. The memory sink keeps everything in a vector, while the file sink gathers contiguous
 * writes and flushes them before any read-back or truncation.
 */
#include "BlockFileWriter.h"

#include <lzma.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace VornTools {

namespace {

// The top bit of a table entry marks a coded block, so a stored end has only the low 31 bits,
// which is why MAX_STORED_END stops at 0x7FFFFFFF.
const uint32_t CODED_BIT = 0x80000000u;
const uint64_t MAX_STORED_END = 0x7FFFFFFFu;
const unsigned MAX_AUTO_THREADS = 4;
// The content is read and coded this many bytes at a time (a block per thread at least): enough
// blocks that the threads rarely wait for the slowest of them, few enough that memory stays small.
const uint64_t WINDOW_BYTES = 8u << 20;
// A file sink gathers writes into pieces of this size; a move goes in pieces of it too.
const size_t FILE_PIECE = 1u << 20;

// Little-endian, as every number in the header and table is stored.
void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The dictionary is the smallest power of two from liblzma's minimum that holds a whole block. For
// a block size of 65536 it is 65536, and for 100000 it doubles past 65536 to 131072.
uint32_t DictionarySize(uint32_t blockSize)
{
    // A block is decoded from a fresh decoder, so nothing older than the block itself is ever
    // referenced: a dictionary the size of a block is all any stream can use.
    uint32_t size = LZMA_DICT_SIZE_MIN;
    while (size < blockSize)
        size <<= 1;
    return size;
}

bool MakeOptions(const BlockFileWriter::Options& options, lzma_options_lzma& lzma)
{
    // lzma_lzma_preset returns true on failure, such as a level it does not know.
    if (lzma_lzma_preset(&lzma, static_cast<uint32_t>(options.level)))
        return false;
    lzma.dict_size = DictionarySize(options.blockSize);
    lzma.ext_flags = 0; // no end marker: the reader knows every stream's length
    return true;
}

// One LZMA stream without header or end marker. The encoder is kept in stream between calls so
// that its tables are allocated once per thread.
bool Compress(lzma_stream& stream, const lzma_options_lzma& options, const uint8_t* in, size_t size,
              std::vector<uint8_t>& out)
{
    // The filter takes its options through a non-const pointer, so the shared options are copied
    // for each call and threads can encode at the same time.
    lzma_options_lzma copy = options;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &copy}, {LZMA_VLI_UNKNOWN, nullptr}};
    // Setting up the raw encoder again on a stream that was already used reuses what it allocated
    // before and resets its state, so each block is coded on its own.
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return false;
    // This first guess leaves room for data that does not shrink. If the output fills anyway, the
    // buffer is doubled and coding goes on from where it stopped.
    out.resize(size + size / 8 + 256);
    stream.next_in = in;
    stream.avail_in = size;
    stream.next_out = out.data();
    stream.avail_out = out.size();
    for (;;) {
        lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
        if (ret == LZMA_STREAM_END)
            break;
        if (ret != LZMA_OK)
            return false;
        if (stream.avail_out == 0) {
            size_t used = out.size();
            out.resize(used * 2);
            stream.next_out = out.data() + used;
            stream.avail_out = out.size() - used;
        }
    }
    // The buffer is cut back to the bytes actually produced.
    out.resize(static_cast<size_t>(stream.next_out - out.data()));
    return true;
}

bool Pays(size_t codedSize, size_t rawSize, BlockFileWriter::StoreMode mode)
{
    if (mode == BlockFileWriter::STORE_CODED)
        return true;
    if (mode == BlockFileWriter::STORE_RAW)
        return false;
    // When left to choose, a block is stored coded only if coding saves more than 1/32 of it. For
    // a 65536-byte block the limit is 65536 - 2048 = 63488, so 63487 coded bytes pay and 63488 do
    // not.
    return codedSize < rawSize - rawSize / 32;
}

// The table as it is stored: coded when the options ask for it or, left to choose, when that is
// smaller.
bool StoreTable(const std::vector<uint8_t>& table, const BlockFileWriter::Options& options,
                const lzma_options_lzma& lzma, std::vector<uint8_t>& stored, bool& tableCoded,
                std::string& error)
{
    tableCoded = false;
    stored = table;
    if (options.table == BlockFileWriter::STORE_RAW)
        return true;
    std::vector<uint8_t> codedTable;
    lzma_stream stream = LZMA_STREAM_INIT;
    const bool ok = Compress(stream, lzma, table.data(), table.size(), codedTable);
    lzma_end(&stream);
    if (!ok) {
        error = "the LZMA encoder failed";
        return false;
    }
    // The table uses a plain "smaller" test, not the 1/32 rule that blocks use.
    tableCoded = options.table == BlockFileWriter::STORE_CODED || codedTable.size() < table.size();
    if (tableCoded)
        stored = std::move(codedTable);
    return true;
}

} // namespace


bool BlockFileWriter::CheckOptions(const Options& options, std::string& error)
{
    if (options.blockSize < MIN_BLOCK_SIZE || options.blockSize > MAX_BLOCK_SIZE) {
        error = "block size must be between " + std::to_string(MIN_BLOCK_SIZE) + " and " +
                std::to_string(MAX_BLOCK_SIZE) + " bytes";
        return false;
    }
    if (options.level < 0 || options.level > 9) {
        error = "compression level must be between 0 and 9";
        return false;
    }
    return true;
}

void BlockFileWriter::GetProperties(uint32_t blockSize, uint8_t properties[5])
{
    lzma_options_lzma lzma;
    Options options;
    options.blockSize = blockSize;
    MakeOptions(options, lzma);
    // LZMA's packed lc/lp/pb byte comes first, then the dictionary size in four bytes. With lc 3,
    // lp 0 and pb 2 the byte is (2*5+0)*9+3 = 93.
    properties[0] = static_cast<uint8_t>((lzma.pb * 5 + lzma.lp) * 9 + lzma.lc);
    PutU32(properties + 1, lzma.dict_size);
}

namespace {

typedef BlockFileWriter::StoreMode StoreMode;

// Blocks read and coded together: their bytes as read, and the coded form of those that gain by it.
struct Window {
    // Blocks are numbered across the whole content, so the index gives the block's table slot and
    // its mode.
    uint64_t first = 0; // the index of its first block
    size_t count = 0;
    std::vector<uint8_t> bytes;
    std::vector<std::vector<uint8_t>> coded;
    // This is one byte per block rather than vector<bool>, so worker threads can write
    // neighbouring flags without sharing storage.
    std::vector<uint8_t> isCoded;
};

// One encoding: the blocks are coded a window at a time and written after the room kept for the
// header, the raw table and the gap; those are written last, the blocks moved when a coded table
// turns out to need another room than the one kept.
class StreamEncoder {
public:
    // Holds references only: the source, plan, options, sink and error string must outlive the
    // encoder.
    StreamEncoder(BlockFileWriter::Source& source, const BlockFileWriter::Plan& plan,
                  const BlockFileWriter::Options& options, BlockFileWriter::Sink& sink, std::string& error)
        : m_source(source), m_plan(plan), m_options(options), m_sink(sink), m_error(error)
    {
    }
    ~StreamEncoder()
    {
        for (lzma_stream& stream : m_streams)
            lzma_end(&stream);
    }

    bool Run(BlockFileWriter::Stats* stats)
    {
        // The three stages short-circuit, so the front is never written after a failure.
        return Prepare() && CodeBlocks() && Finish(stats);
    }

private:
    bool Fail(const std::string& message)
    {
        m_error = message;
        return false;
    }
    StoreMode ModeOf(uint64_t block) const
    {
        const std::vector<StoreMode>* modes = m_plan.blockModes;
        // A plan without per-block modes, or one shorter than the block count, falls back to the
        // options' mode for blocks.
        return modes && block < modes->size() ? (*modes)[block] : m_options.blocks;
    }
    bool Prepare();
    bool CodeBlocks();
    bool CompressWindow(Window& window);
    bool StoreWindow(const Window& window);
    bool Finish(BlockFileWriter::Stats* stats);
    bool WriteFront(const std::vector<uint8_t>& storedTable, bool tableCoded, uint64_t dataOffset,
                    const BlockFileWriter::Extra& extra);

    BlockFileWriter::Source& m_source;
    const BlockFileWriter::Plan& m_plan;
    const BlockFileWriter::Options& m_options;
    BlockFileWriter::Sink& m_sink;
    std::string& m_error;
    lzma_options_lzma m_lzma;
    std::vector<lzma_stream> m_streams; // one per thread, kept so that its tables are made once
    uint64_t m_blockCount = 0;
    // This is the header, the raw table and the gap, as sized in Prepare, and it stays the blocks'
    // offset until Finish.
    uint64_t m_reserved = 0;         // where the blocks are written
    // Relative to the start of the data, so each block starts where the one before it ends.
    uint64_t m_end = 0;              // the stored end of the blocks written so far
    std::vector<uint8_t> m_table;    // raw: each block's stored end, with the coded bit
    uint32_t m_codedBlocks = 0;
};

bool StreamEncoder::Prepare()
{
    if (!BlockFileWriter::CheckOptions(m_options, m_error))
        return false;
    if (!MakeOptions(m_options, m_lzma))
        return Fail("the LZMA encoder refused its options");
    const uint64_t blockSize = m_options.blockSize;
    // Empty content still needs one block: the reader refuses an empty table.
    m_blockCount = std::max<uint64_t>(1, (m_plan.size + blockSize - 1) / blockSize);
    // This check on the padded size also keeps the table's 4-byte entries and the int32 table
    // length written in WriteFront within range.
    if (m_blockCount * blockSize > 0xFFFFFFFFu)
        return Fail("content too large for one archive (4 GiB at most)");
    m_table.assign(static_cast<size_t>(m_blockCount * 4), 0);
    if (m_table.size() > 0x7FFFFFFFu)
        return Fail("block table too large");
    // Room is kept for a raw table, which is the largest the table can be stored. A coded table is
    // handled in Finish by moving the blocks.
    m_reserved = BlockFileWriter::HEADER_SIZE + m_table.size() + (m_plan.extra ? m_plan.gapSize : 0);
    unsigned threads = m_options.threads;
    if (threads == 0)
        threads = std::max(1u, std::min(MAX_AUTO_THREADS, std::thread::hardware_concurrency()));
    // There are never more threads (and encoder streams) than blocks.
    threads = static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>(threads, m_blockCount)));
    const lzma_stream init = LZMA_STREAM_INIT;
    m_streams.assign(threads, init);
    return true;
}

bool StreamEncoder::CodeBlocks()
{
    const uint64_t blockSize = m_options.blockSize;
    // With 65536-byte blocks a window holds 8 MiB / 65536 = 128 blocks, but never fewer than there
    // are threads and never more than the whole content.
    const uint64_t perWindow = std::min<uint64_t>(
        m_blockCount, std::max<uint64_t>(m_streams.size(), WINDOW_BYTES / blockSize));
    Window window;
    window.bytes.resize(static_cast<size_t>(perWindow * blockSize));
    window.coded.resize(static_cast<size_t>(perWindow));
    window.isCoded.resize(static_cast<size_t>(perWindow));
    for (uint64_t first = 0; first < m_blockCount; first += perWindow) {
        window.first = first;
        // Only the last window can be short.
        window.count = static_cast<size_t>(std::min(perWindow, m_blockCount - first));
        // Whole blocks are always read, so the source must fill the bytes past the content's end,
        // as MemorySource does with zeros.
        if (!m_source.Read(window.bytes.data(), window.count * blockSize, m_error))
            return false;
        // Whatever text the encoder produced, the error is replaced by this one message.
        if (!CompressWindow(window))
            return Fail("the LZMA encoder failed");
        if (!StoreWindow(window))
            return false;
    }
    return true;
}

bool StreamEncoder::CompressWindow(Window& window)
{
    // Blocks run in any order, each with its own result slot.
    const size_t blockSize = m_options.blockSize;
    std::atomic<size_t> next(0);
    std::atomic<bool> failed(false);
    auto worker = [&](lzma_stream& stream) {
        // The shared counter hands each block index to exactly one worker. The failed flag makes
        // the other workers stop taking new blocks once one fails.
        for (size_t k = next++; k < window.count && !failed; k = next++) {
            const StoreMode mode = ModeOf(window.first + k);
            // The flag is cleared first, so that a slot left over from the previous window is
            // never read as coded.
            window.isCoded[k] = 0;
            if (mode == BlockFileWriter::STORE_RAW)
                continue;
            // The last block is coded at the full block size, zero padding included.
            if (!Compress(stream, m_lzma, window.bytes.data() + k * blockSize, blockSize, window.coded[k])) {
                failed = true;
                break;
            }
            window.isCoded[k] = Pays(window.coded[k].size(), blockSize, mode) ? 1 : 0;
        }
    };
    const size_t threads = std::min(m_streams.size(), window.count);
    if (threads <= 1) {
        // With a single thread the work runs on the calling thread, using the first stream.
        worker(m_streams[0]);
    } else {
        std::vector<std::thread> pool;
        for (size_t t = 0; t < threads; ++t)
            pool.emplace_back(worker, std::ref(m_streams[t]));
        for (std::thread& t : pool)
            t.join();
    }
    return !failed;
}

bool StreamEncoder::StoreWindow(const Window& window)
{
    const size_t blockSize = m_options.blockSize;
    // Blocks are stored in index order whatever order they were coded in, so the stored ends only
    // grow.
    for (size_t k = 0; k < window.count; ++k) {
        const bool coded = window.isCoded[k] != 0;
        const uint8_t* bytes = coded ? window.coded[k].data() : window.bytes.data() + k * blockSize;
        const size_t size = coded ? window.coded[k].size() : blockSize;
        if (m_end + size > MAX_STORED_END)
            return Fail("stored blocks too large for one archive (2 GiB at most)");
        if (!m_sink.WriteAt(m_reserved + m_end, bytes, size, m_error))
            return false;
        m_end += size;
        // Each entry records where the block ends. Its start is the previous entry's end, or 0 for
        // the first block.
        PutU32(m_table.data() + 4 * (window.first + k), static_cast<uint32_t>(m_end) | (coded ? CODED_BIT : 0));
        m_codedBlocks += coded ? 1 : 0;
    }
    return true;
}

bool StreamEncoder::Finish(BlockFileWriter::Stats* stats)
{
    BlockFileWriter::Extra extra;
    if (m_plan.extra) {
        // The gap was given room in Prepare from the planned size, so a gap of any other size
        // would not fit in front of the blocks.
        m_source.MakeExtra(extra);
        if (extra.gap.size() != m_plan.gapSize)
            return Fail("the bytes before the data are not the size planned for them");
    }
    const bool gap = m_plan.extra && m_plan.gapSize > 0;
    BlockFileWriter::Options tableOptions = m_options;
    // With a gap the table stays raw, so it keeps the size it was given room for, and the gap and
    // the blocks stay where they were written.
    if (gap)
        tableOptions.table = BlockFileWriter::STORE_RAW;
    std::vector<uint8_t> storedTable;
    bool tableCoded = false;
    if (!StoreTable(m_table, tableOptions, m_lzma, storedTable, tableCoded, m_error))
        return false;
    const uint64_t dataOffset = BlockFileWriter::HEADER_SIZE + storedTable.size() + (gap ? m_plan.gapSize : 0);
    const uint64_t fileSize = dataOffset + m_end + extra.trailer.size();
    if (fileSize > 0xFFFFFFFFu)
        return Fail("archive too large");
    // When the stored table is smaller than the room kept, dataOffset is lower and the blocks are
    // moved down by the difference.
    if (dataOffset != m_reserved && !m_sink.Move(m_reserved, dataOffset, m_end, m_error))
        return false;
    if (!WriteFront(storedTable, tableCoded, dataOffset, extra) ||
        !m_sink.WriteAt(dataOffset + m_end, extra.trailer.data(), extra.trailer.size(), m_error) ||
        !m_sink.Finish(fileSize, m_error))
        return false;
    if (stats) {
        stats->blockCount = static_cast<uint32_t>(m_blockCount);
        stats->codedBlocks = m_codedBlocks;
        stats->tableCoded = tableCoded;
        stats->contentSize = m_plan.size;
        stats->fileSize = fileSize;
    }
    return true;
}

// The header, the stored table and the gap, before the data.
bool StreamEncoder::WriteFront(const std::vector<uint8_t>& storedTable, bool tableCoded,
                               uint64_t dataOffset, const BlockFileWriter::Extra& extra)
{
    std::vector<uint8_t> front(BlockFileWriter::HEADER_SIZE);
    PutU32(front.data(), static_cast<uint32_t>(dataOffset));
    PutU32(front.data() + 4, m_options.blockSize);
    const int32_t tableBytes = static_cast<int32_t>(m_table.size());
    // The sign gives the table's form: positive when coded, negative when raw. It always holds the
    // raw byte count, so 3 blocks give 12 or -12, which is stored as 0xFFFFFFF4.
    PutU32(front.data() + 8, static_cast<uint32_t>(tableCoded ? tableBytes : -tableBytes));
    BlockFileWriter::GetProperties(m_options.blockSize, front.data() + 12);
    front.insert(front.end(), storedTable.begin(), storedTable.end());
    if (m_plan.extra)
        front.insert(front.end(), extra.gap.begin(), extra.gap.end());
    return m_sink.WriteAt(0, front.data(), front.size(), m_error);
}

// Content held in memory, zeros past its end.
class MemorySource : public BlockFileWriter::Source {
public:
    MemorySource(const uint8_t* content, size_t size, const BlockFileWriter::Extra* extra)
        : m_content(content), m_size(size), m_extra(extra)
    {
    }
    bool Read(uint8_t* into, size_t size, std::string&) override
    {
        // m_at keeps advancing past the end. Every read after that point copies nothing and
        // returns only zeros.
        const size_t have = m_at < m_size ? std::min(size, m_size - m_at) : 0;
        if (have > 0)
            std::memcpy(into, m_content + m_at, have);
        std::memset(into + have, 0, size - have);
        // For 100000 bytes read as two 65536-byte blocks, 100000 bytes are copied and 31072 zero
        // bytes follow.
        m_at += size;
        return true;
    }
    void MakeExtra(BlockFileWriter::Extra& extra) override
    {
        if (m_extra)
            extra = *m_extra;
    }

private:
    const uint8_t* m_content;
    size_t m_size;
    size_t m_at = 0;
    const BlockFileWriter::Extra* m_extra;
};

} // namespace

bool BlockFileWriter::Encode(Source& source, const Plan& plan, const Options& options, Sink& sink,
                             std::string& error, Stats* stats)
{
    return StreamEncoder(source, plan, options, sink, error).Run(stats);
}

bool BlockFileWriter::Encode(const uint8_t* content, size_t size, const Options& options,
                             std::vector<uint8_t>& out, std::string& error, Stats* stats,
                             const std::vector<StoreMode>* blockModes, const Extra* extra)
{
    MemorySource source(content, size, extra);
    MemorySink sink(out);
    Plan plan;
    plan.size = size;
    plan.blockModes = blockModes;
    // The gap's size is taken from extra up front, so MakeExtra later yields a gap of exactly the
    // planned size.
    plan.extra = extra != nullptr;
    plan.gapSize = extra ? extra->gap.size() : 0;
    return Encode(source, plan, options, sink, error, stats);
}

bool BlockFileWriter::MemorySink::WriteAt(uint64_t offset, const uint8_t* data, size_t size, std::string&)
{
    if (m_out.size() < offset + size)
        m_out.resize(static_cast<size_t>(offset + size));
    if (size > 0)
        std::memcpy(m_out.data() + offset, data, size);
    return true;
}

bool BlockFileWriter::MemorySink::Move(uint64_t from, uint64_t to, uint64_t size, std::string&)
{
    if (m_out.size() < to + size)
        m_out.resize(static_cast<size_t>(to + size));
    // memmove is used because the source and target ranges usually overlap.
    if (size > 0)
        std::memmove(m_out.data() + to, m_out.data() + from, static_cast<size_t>(size));
    return true;
}

bool BlockFileWriter::MemorySink::Finish(uint64_t size, std::string&)
{
    // This drops whatever lies past the final size, such as stale bytes left behind after the
    // blocks moved down.
    m_out.resize(static_cast<size_t>(size));
    return true;
}

bool BlockFileWriter::FileSink::WriteAt(uint64_t offset, const uint8_t* data, size_t size, std::string& error)
{
    // A write that continues the buffered bytes and still fits in one piece is only appended. With
    // 40000-byte blocks, 26 fit in 1 MiB and the 27th triggers a flush.
    if (!m_buffer.empty() && offset == m_bufferAt + m_buffer.size() && m_buffer.size() + size <= FILE_PIECE) {
        m_buffer.insert(m_buffer.end(), data, data + size);
        return true;
    }
    if (!Flush(error))
        return false;
    // Writes of a piece or more go straight to the file rather than through the buffer.
    if (size >= FILE_PIECE)
        return Put(offset, data, size, error);
    m_buffer.reserve(FILE_PIECE);
    m_bufferAt = offset;
    m_buffer.assign(data, data + size);
    return true;
}

bool BlockFileWriter::FileSink::Flush(std::string& error)
{
    if (m_buffer.empty())
        return true;
    const bool ok = Put(m_bufferAt, m_buffer.data(), m_buffer.size(), error);
    // The buffer is cleared even when the write failed.
    m_buffer.clear();
    return ok;
}

bool BlockFileWriter::FileSink::Move(uint64_t from, uint64_t to, uint64_t size, std::string& error)
{
    // Pending writes must reach the file before pread reads them back.
    if (!Flush(error))
        return false;
    // Piece by piece, from the end that is not written over before it is read.
    std::vector<uint8_t> piece(FILE_PIECE);
    for (uint64_t done = 0; done < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(FILE_PIECE, size - done));
        // When moving toward the start of the file, pieces are copied front first. Otherwise they
        // are copied back first, so every piece is read before the copy writes over it.
        const uint64_t at = to < from ? done : size - done - n;
        if (!Get(from + at, piece.data(), n, error) || !Put(to + at, piece.data(), n, error))
            return false;
        done += n;
    }
    return true;
}

bool BlockFileWriter::FileSink::Finish(uint64_t size, std::string& error)
{
    if (!Flush(error))
        return false;
    // Moving the blocks down can leave old bytes past the archive's end; truncating removes them,
    // and also extends the file if it is too short.
    if (ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
        error = "cannot write " + m_name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool BlockFileWriter::FileSink::Put(uint64_t offset, const uint8_t* data, size_t size, std::string& error)
{
    while (size > 0) {
        const ssize_t n = pwrite(m_fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 bytes would otherwise repeat forever, so it is reported as EIO.
        if (n <= 0) {
            error = "cannot write " + m_name + ": " + std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool BlockFileWriter::FileSink::Get(uint64_t offset, uint8_t* data, size_t size, std::string& error)
{
    while (size > 0) {
        const ssize_t n = pread(m_fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes means the file ended before the range that was written to it.
        if (n <= 0) {
            error = "cannot read back " + m_name + ": " + (n < 0 ? std::strerror(errno) : "it is shorter than written");
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

} // namespace VornTools
