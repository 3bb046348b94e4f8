// Writes the engine's block-compressed container: a 17-byte header (data offset, block size, table
// size, LZMA properties), a block table, and the content cut into fixed-size blocks, each stored
// either LZMA-coded or raw. The engine reads it back with Vorn::CompressedFile.
//
// The blocks are coded and written a few at a time as the content is read; the header and the
// table, which lie before them, are written last in the room kept for them.
//
// Bytes of the caller's may go where the reader never looks: between a raw block table and the
// data (the reader takes the data offset from the header and reads only the table before it), and
// after the last block's stored end. A coded table must fill the space up to the data, so a gap
// forces the table raw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VornTools {

class BlockFileWriter {
public:
    static const uint32_t HEADER_SIZE = 17;
    static const uint32_t DEFAULT_BLOCK_SIZE = 64 * 1024;
    static const uint32_t MIN_BLOCK_SIZE = 1024;
    // The engine refuses larger blocks: its decoder's dictionary is sized by the block.
    static const uint32_t MAX_BLOCK_SIZE = 16 * 1024 * 1024;
    static const int DEFAULT_LEVEL = 6;

    // How blocks (and the table) are stored. AUTO codes a block only when that saves at least a
    // thirty-second of it: raw blocks cost nothing to read, so a marginal gain is not worth it.
    enum StoreMode { STORE_AUTO, STORE_RAW, STORE_CODED };

    struct Options {
        uint32_t blockSize = DEFAULT_BLOCK_SIZE;
        int level = DEFAULT_LEVEL;      // LZMA preset, 0 to 9
        unsigned threads = 0;           // 0: up to four, as the machine allows
        StoreMode blocks = STORE_AUTO;
        StoreMode table = STORE_AUTO;
    };

    struct Stats {
        uint32_t blockCount = 0;
        uint32_t codedBlocks = 0;
        bool tableCoded = false;
        uint64_t contentSize = 0; // before padding to whole blocks
        uint64_t fileSize = 0;
    };

    // Bytes stored beside the blocks, in no block: gap between the raw table and the data,
    // trailer after the last block.
    struct Extra {
        std::vector<uint8_t> gap;
        std::vector<uint8_t> trailer;
    };

    // Checks the options; the message says what is wrong.
    static bool CheckOptions(const Options& options, std::string& error);

    // The content, read once in order from its start.
    class Source {
    public:
        virtual ~Source() {}
        // The next size bytes of the content; past its end, zeros. False with a message when
        // they cannot be had.
        virtual bool Read(uint8_t* into, size_t size, std::string& error) = 0;
        // The bytes stored beside the blocks, asked for once all the content has been read
        // (when the plan asks for them).
        virtual void MakeExtra(Extra& extra) { (void)extra; }
    };

    // Where the stored bytes go: the blocks in order as they are coded, then the header, the
    // table and the extra bytes in the room kept for them.
    class Sink {
    public:
        virtual ~Sink() {}
        virtual bool WriteAt(uint64_t offset, const uint8_t* data, size_t size, std::string& error) = 0;
        // Moves size bytes from one offset to another (the two ranges may overlap).
        virtual bool Move(uint64_t from, uint64_t to, uint64_t size, std::string& error) = 0;
        // Called when all is written: what was written past size is cut off.
        virtual bool Finish(uint64_t size, std::string& error) = 0;
    };

    // Stored bytes in memory.
    class MemorySink : public Sink {
    public:
        explicit MemorySink(std::vector<uint8_t>& out) : m_out(out) { m_out.clear(); }
        bool WriteAt(uint64_t offset, const uint8_t* data, size_t size, std::string& error) override;
        bool Move(uint64_t from, uint64_t to, uint64_t size, std::string& error) override;
        bool Finish(uint64_t size, std::string& error) override;

    private:
        std::vector<uint8_t>& m_out;
    };

    // Stored bytes written to an open file (from its start), gathered into large writes; the
    // messages name the file as name.
    class FileSink : public Sink {
    public:
        FileSink(int fd, const std::string& name) : m_fd(fd), m_name(name) {}
        bool WriteAt(uint64_t offset, const uint8_t* data, size_t size, std::string& error) override;
        bool Move(uint64_t from, uint64_t to, uint64_t size, std::string& error) override;
        bool Finish(uint64_t size, std::string& error) override;

    private:
        bool Flush(std::string& error);
        bool Put(uint64_t offset, const uint8_t* data, size_t size, std::string& error);
        bool Get(uint64_t offset, uint8_t* data, size_t size, std::string& error);

        int m_fd;
        std::string m_name;
        uint64_t m_bufferAt = 0; // the file offset of m_buffer's first byte
        std::vector<uint8_t> m_buffer;
    };

    // What is to be encoded besides the options.
    struct Plan {
        uint64_t size = 0; // of the content
        // Block i is stored as blockModes[i] says where the vector reaches, and as options.blocks
        // says past its end.
        const std::vector<StoreMode>* blockModes = nullptr;
        // Whether extra bytes are stored (Source::MakeExtra), and the gap's size, which the gap
        // made must have. A gap forces the table raw whatever options.table says.
        bool extra = false;
        uint64_t gapSize = 0;
    };

    // Encodes the content into sink, reading it a few blocks at a time: the memory used does
    // not grow with the content. The output depends only on the content, the options and the
    // plan, never on the thread count. False with a message when the content does not fit the
    // format (a logical size of 4 GiB or more, or 2 GiB of stored blocks), or when the source or
    // the sink fails.
    static bool Encode(Source& source, const Plan& plan, const Options& options, Sink& sink,
                       std::string& error, Stats* stats = nullptr);

    // The same for content held in memory, into out (replacing what it held); with extra, its
    // gap and trailer are stored as Extra says.
    static bool Encode(const uint8_t* content, size_t size, const Options& options,
                       std::vector<uint8_t>& out, std::string& error, Stats* stats = nullptr,
                       const std::vector<StoreMode>* blockModes = nullptr,
                       const Extra* extra = nullptr);

    // The five LZMA property bytes for the given block size.
    static void GetProperties(uint32_t blockSize, uint8_t properties[5]);
};

} // namespace VornTools
