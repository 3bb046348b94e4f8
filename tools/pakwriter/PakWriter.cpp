/*
 * Turns the added files into one pak archive. AddFile, AddFileFromDisk and AddDirectory pass each
 * name through Admit into m_files, a map ordered by case-insensitive name, which is the
 * directory's order. At write time, Encode works out the directory's size. ContentOrder and LayOut
 * then place every file after the directory and choose a store mode for each block, and
 * BuildDirectory writes the entries using those offsets. ContentSource then feeds the directory,
 * the files' bytes and the zeros between them to BlockFileWriter::Encode, summing each file as it
 * passes, and MakeExtra builds the checksum record from those sums. Errors go to m_error through
 * Fail, and skipped entries go to m_warnings.
 */
#include "PakWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <system_error>

#include <xxhash.h>

#include "vfs/PakSumsRecord.h"

namespace VornTools {

namespace {

// Each directory entry is three little-endian u32 fields: the name's offset in the name table, the
// file's offset in the content, and its size.
const size_t ENTRY_SIZE = 12;

// Little-endian, lowest byte first: 0x01020304 is appended as 04 03 02 01.
void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendU64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Only A to Z are folded; bytes above 127 compare as they are, so non-ASCII names differing in
// case stay distinct.
int LowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// istreambuf_iterator reads to the end of the stream; hitting end of file is expected, so only a
// bad stream counts as failure.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The folder a step of a directory walk failed in, after it stood on last: last itself when it
// is a folder (the walk was entering it), else the folder last lies in.
std::string FailedFolder(const std::filesystem::path& last, const std::string& top)
{
    // The error code is swallowed: an entry that cannot be examined counts as no folder, giving
    // its parent.
    std::error_code ec;
    // An empty last means the walk failed before reaching any entry, so the top directory is
    // named.
    if (last.empty())
        return top;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(last, ec)))
        return last.string();
    return last.parent_path().string();
}

} // namespace

int PakWriter::CompareNames(const std::string& a, const std::string& b)
{
    // Bytes are compared after folding, and the difference is returned, not just its sign; when
    // one name is a prefix of the other, the shorter comes first, so "Ab" sorts before "aBc".
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = LowerAscii(static_cast<unsigned char>(a[i])) -
                LowerAscii(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool PakWriter::HasEnding(const std::vector<std::string>& endings, const std::string& name)
{
    for (const std::string& ending : endings) {
        // Only name's tail, as long as the ending, is compared case-folded: "Music/Theme.OGG" ends
        // in ".ogg". An empty ending matches every name.
        if (ending.size() <= name.size() &&
            CompareNames(name.substr(name.size() - ending.size()), ending) == 0)
            return true;
    }
    return false;
}

bool PakWriter::IsValidName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    size_t start = 0;
    // The bound lets the part after the last slash be examined; after it, start becomes size + 1
    // and the loop ends. "a//b" yields an empty part and is refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    // Names are stored NUL-terminated in the name table, so an embedded NUL would cut a name short
    // there.
    for (char c : name) {
        if (c == '\0' || c == '\\')
            return false;
    }
    return true;
}

bool PakWriter::Fail(const std::string& message)
{
    m_error = message;
    return false;
}

bool PakWriter::Admit(const std::string& name, uint64_t size)
{
    if (!IsValidName(name))
        return Fail("invalid file name \"" + name + "\"");
    // Directory entries hold sizes as u32, so anything larger cannot be described.
    if (size > 0xFFFFFFFFu)
        return Fail("file too large: " + name);
    // NameLess makes find match regardless of ASCII case, and found->first is the stored spelling,
    // which may differ from name.
    auto found = m_files.find(name);
    if (found != m_files.end())
        return Fail("two files named \"" + found->first + "\" and \"" + name +
                    "\" (names are compared without regard to case)");
    return true;
}

bool PakWriter::AddFile(const std::string& name, std::vector<uint8_t>&& data)
{
    if (!Admit(name, data.size()))
        return false;
    // Admit has ruled out an existing entry, so this inserts a new member; the size is read before
    // data is moved from.
    Member& member = m_files[name];
    member.size = data.size();
    member.data = std::move(data);
    return true;
}

bool PakWriter::AddFile(const std::string& name, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A null pointer gives an empty file, whatever size says.
    return AddFile(name, std::vector<uint8_t>(bytes, bytes + (bytes ? size : 0)));
}

bool PakWriter::AddFileFromDisk(const std::string& name, const std::string& path)
{
    // Only the type and size are kept from this open; a regular file's bytes are read at write
    // time by ContentSource, which checks that the size still holds.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        const int why = errno;
        if (fd >= 0)
            close(fd);
        return Fail("cannot read " + path + ": " + std::strerror(why));
    }
    close(fd);
    if (!S_ISREG(status.st_mode)) {
        // Its size says nothing of what reading it gives: it is read now, whole.
        std::vector<uint8_t> data;
        if (!ReadWholeFile(path, data))
            return Fail("cannot read " + path);
        return AddFile(name, std::move(data));
    }
    // The size taken here becomes the directory entry's size and the number of bytes the content
    // reader demands.
    if (!Admit(name, static_cast<uint64_t>(status.st_size)))
        return false;
    Member& member = m_files[name];
    member.path = path;
    member.size = static_cast<uint64_t>(status.st_size);
    return true;
}

bool PakWriter::AddDirectory(const std::string& directory, const std::string& prefix)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error code is swallowed, so a path that cannot be examined is reported as no directory.
    if (!fs::is_directory(directory, ec))
        return Fail(directory + " is not a directory");
    // The prefix is joined directly to the relative path, so it needs its own trailing slash.
    if (!prefix.empty() && prefix.back() != '/')
        return Fail("prefix must end in '/'");
    fs::recursive_directory_iterator it(directory, ec), end;
    if (ec)
        return Fail("cannot read directory " + directory + ": " + ec.message());
    // Names are the paths as found below the directory, links not resolved: a link is named by
    // itself, wherever it points.
    const fs::path base = fs::path(directory).lexically_normal();
    fs::path last;
    // increment(ec) does not throw; its error is checked on the next pass, or after the loop if it
    // left the iterator at its end.
    for (; it != end; it.increment(ec)) {
        if (ec)
            return Fail("cannot read directory " + FailedFolder(last, directory) + ": " + ec.message());
        const fs::path path = it->path();
        // Kept so that a failed increment can name the folder through FailedFolder.
        last = path;
        const fs::file_status own = it->symlink_status(ec);
        if (ec)
            return Fail("cannot read " + path.string() + ": " + ec.message());
        fs::file_status content = own;
        if (fs::is_symlink(own)) {
            // The iterator does not descend into linked directories, so there are no loops.
            content = fs::status(path, ec);
            if (ec || !fs::exists(content)) {
                Warn("skipped " + path.string() + ": a symbolic link to nothing");
                // Cleared so the dangling link ends as a warning, not as an error the next check
                // would report.
                ec.clear();
                continue;
            }
            if (fs::is_directory(content)) {
                Warn("skipped " + path.string() + ": a symbolic link to a directory");
                continue;
            }
        } else if (fs::is_directory(own)) {
            continue;
        }
        if (!fs::is_regular_file(content)) {
            Warn("skipped " + path.string() + ": not a regular file (a FIFO, socket or device)");
            continue;
        }
        // The path is made relative to the normalized base; an empty result or one climbing out
        // with "../" cannot be a valid name and fails the whole add.
        std::string relative = path.lexically_normal().lexically_relative(base).generic_string();
        if (relative.empty() || relative.compare(0, 3, "../") == 0)
            return Fail("cannot name " + path.string());
        if (!AddFileFromDisk(prefix + relative, path.string()))
            return false;
    }
    if (ec)
        return Fail("cannot read directory " + FailedFolder(last, directory) + ": " + ec.message());
    return true;
}

void PakWriter::Warn(const std::string& message)
{
    m_warnings.push_back(message);
}

std::vector<PakWriter::FileRef> PakWriter::ContentOrder() const
{
    std::vector<FileRef> order;
    // Two passes over the name-sorted map keep directory order within each group: files without a
    // check first, then those with one. With empty checkedEndings, HasEnding is false for all, so
    // the order is simply the map's.
    for (const auto& file : m_files) {
        if (!HasEnding(m_options.checkedEndings, file.first))
            order.push_back(&file);
    }
    for (const auto& file : m_files) {
        if (HasEnding(m_options.checkedEndings, file.first))
            order.push_back(&file);
    }
    return order;
}

bool PakWriter::LayOut(const std::vector<FileRef>& order, uint64_t directorySize, Layout& layout)
{
    // A file kept raw, and the file after each, is moved to a block boundary with zeros before it.
    // Blocks are coded where they hold bytes without a check of their own (when checkedEndings
    // asks for that), raw for files kept raw, and left to the options elsewhere.
    const uint64_t blockSize = m_options.blockSize;
    const bool checked = !m_options.checkedEndings.empty();
    // Sets the mode of every block from the one holding byte from to the one holding byte to - 1.
    // With blockSize 1024, from 1000 and to 2100, blocks 0 to 2 are marked (last is 3). Blocks
    // added by growth take the options' default, and a block shared by two ranges keeps the later
    // mark.
    auto mark = [&](uint64_t from, uint64_t to, BlockFileWriter::StoreMode mode) {
        const size_t last = static_cast<size_t>((to + blockSize - 1) / blockSize);
        if (layout.modes.size() < last)
            layout.modes.resize(last, m_options.blocks);
        std::fill(layout.modes.begin() + static_cast<std::ptrdiff_t>(from / blockSize),
                  layout.modes.begin() + static_cast<std::ptrdiff_t>(last), mode);
    };
    if (checked)
        mark(0, directorySize, BlockFileWriter::STORE_CODED);
    uint64_t end = directorySize;
    bool afterRaw = false;
    for (FileRef file : order) {
        const uint64_t size = file->second.size;
        const bool raw = size > 0 && HasEnding(m_options.rawEndings, file->first);
        // The offset is rounded up to a block boundary: with blockSize 1024, an end of 5000
        // becomes 5120. This holds raw files and the first non-empty file after one, so no other
        // bytes share a raw file's blocks; empty files neither move nor reset afterRaw.
        if (raw || (afterRaw && size > 0))
            end = (end + blockSize - 1) / blockSize * blockSize;
        // Empty files get an offset too, the current end, though no bytes are read for them.
        layout.offsets[file] = end;
        if (raw)
            mark(end, end + size, BlockFileWriter::STORE_RAW);
        else if (checked && size > 0 && !HasEnding(m_options.checkedEndings, file->first))
            mark(end, end + size, BlockFileWriter::STORE_CODED);
        end += size;
        if (size > 0)
            afterRaw = raw;
        // Checked after every file, because offsets and the content size must fit the u32 fields
        // of the entries and the format.
        if (end > 0xFFFFFFFFu)
            return Fail("content too large for one archive (4 GiB at most)");
    }
    layout.end = end;
    return true;
}

void PakWriter::BuildDirectory(const Layout& layout, std::vector<uint8_t>& directory, uint64_t& sum) const
{
    std::vector<std::array<uint32_t, 3>> entries;
    entries.reserve(m_files.size());
    std::string names;
    // Entries follow the map, which is sorted in the case-insensitive order the engine's binary
    // search expects; each name offset is the name table's length so far.
    for (const auto& file : m_files) {
        entries.push_back({static_cast<uint32_t>(names.size()), static_cast<uint32_t>(layout.offsets.at(&file)),
                           static_cast<uint32_t>(file.second.size)});
        // Each name is appended with its terminating NUL.
        names.append(file.first.c_str(), file.first.size() + 1);
    }
    directory.clear();
    // The size is 8 + 12 per entry + the name table, the same formula Encode uses for
    // directorySize: files "a" and "bc" give 8 + 24 + 5 = 37 bytes.
    directory.reserve(8 + ENTRY_SIZE * entries.size() + names.size());
    AppendU32(directory, static_cast<uint32_t>(entries.size()));
    for (const auto& entry : entries) {
        for (uint32_t field : entry)
            AppendU32(directory, field);
    }
    AppendU32(directory, static_cast<uint32_t>(names.size()));
    directory.insert(directory.end(), names.begin(), names.end());
    auto entryAt = [&entries](uint32_t i, uint32_t fields[3]) {
        std::copy(entries[i].begin(), entries[i].end(), fields);
    };
    // The sum covers the entries' fields and the name table, computed by the function the record
    // layout shares with the engine.
    sum = PakSumsRecord::DirectorySum(static_cast<uint32_t>(entries.size()), entryAt,
                                      static_cast<uint32_t>(names.size()), names.data());
}

// The content as the encoder reads it: the directory, then the files where the layout puts them
// (zeros between and after), each read whole in its turn and summed as it passes.
class PakWriter::ContentSource : public BlockFileWriter::Source {
public:
    ContentSource(const FileMap& files, const Layout& layout, std::vector<uint8_t>&& directory,
                  uint64_t directorySum, bool checksums);
    ~ContentSource() override
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Read(uint8_t* into, size_t size, std::string& error) override;
    void MakeExtra(BlockFileWriter::Extra& extra) override;

private:
    struct Piece {
        uint64_t offset;
        FileRef file;
        size_t index; // in the directory
    };
    // The next size bytes of the current file, opening it first when nothing of it is read yet.
    bool ReadPiece(uint8_t* into, size_t size, std::string& error);
    // After the current file's last byte: it must end there.
    bool EndPiece(std::string& error);
    bool Changed(std::string& error) const
    {
        const FileRef file = m_pieces[m_next].file;
        error = "cannot pack " + file->second.path + ": its size changed while it was being packed (" +
                std::to_string(file->second.size) + " bytes when it was listed)";
        return false;
    }

    std::vector<uint8_t> m_directory;
    uint64_t m_directorySum;
    bool m_checksums;
    std::vector<Piece> m_pieces; // the files that are not empty, in content order
    size_t m_next = 0;           // the piece read now or next
    uint64_t m_at = 0;           // in the content
    uint64_t m_done = 0;         // of the current piece
    int m_fd = -1;
    // A single XXH3 state is reset and reused for each file in turn, and freed by XXH3_freeState.
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> m_state;
    std::vector<uint64_t> m_sums; // in directory order
};

PakWriter::ContentSource::ContentSource(const FileMap& files, const Layout& layout,
                                        std::vector<uint8_t>&& directory, uint64_t directorySum,
                                        bool checksums)
    : m_directory(std::move(directory)), m_directorySum(directorySum), m_checksums(checksums),
      m_state(XXH3_createState(), XXH3_freeState)
{
    // XXH3_createState returns null when allocation fails; this is turned into the standard
    // exception.
    if (!m_state)
        throw std::bad_alloc();
    // Sums are indexed by directory (map) order, matching the entries and the record.
    m_sums.resize(files.size());
    size_t index = 0;
    for (const auto& file : files) {
        if (file.second.size > 0)
            m_pieces.push_back(Piece{layout.offsets.at(&file), &file, index});
        else if (checksums)
            m_sums[index] = XXH3_64bits(file.first.c_str(), file.first.size() + 1);
        ++index;
    }
    // Sorted by content offset so Read meets the pieces in order; with checkedEndings this differs
    // from directory order. Non-empty pieces never share an offset.
    std::sort(m_pieces.begin(), m_pieces.end(),
              [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
}

bool PakWriter::ContentSource::Read(uint8_t* into, size_t size, std::string& error)
{
    // Each pass serves one run: directory bytes, bytes of the current piece, or zeros up to the
    // next piece. The directory comes first because LayOut places every file at or after its end.
    while (size > 0) {
        size_t n = 0;
        if (m_at < m_directory.size()) {
            n = static_cast<size_t>(std::min<uint64_t>(size, m_directory.size() - m_at));
            std::memcpy(into, m_directory.data() + m_at, n);
        } else if (m_next < m_pieces.size() && m_at >= m_pieces[m_next].offset) {
            const uint64_t pieceSize = m_pieces[m_next].file->second.size;
            // The run stops at the piece's end, so EndPiece runs exactly at the boundary and a run
            // never spans two files.
            n = static_cast<size_t>(std::min<uint64_t>(size, pieceSize - m_done));
            if (!ReadPiece(into, n, error))
                return false;
            m_done += n;
            if (m_done == pieceSize && !EndPiece(error))
                return false;
        } else {
            // With no piece left, zeros run on without end; this covers block padding and the
            // Source rule of zeros past the content.
            const uint64_t until = m_next < m_pieces.size() ? m_pieces[m_next].offset : UINT64_MAX;
            n = static_cast<size_t>(std::min<uint64_t>(size, until - m_at));
            std::memset(into, 0, n);
        }
        into += n;
        size -= n;
        m_at += n;
    }
    return true;
}

bool PakWriter::ContentSource::ReadPiece(uint8_t* into, size_t size, std::string& error)
{
    const Piece& piece = m_pieces[m_next];
    const Member& member = piece.file->second;
    // At a piece's first byte, the state is reset and the name and its NUL are hashed before the
    // bytes, which ties each sum to its file's name.
    if (m_done == 0) {
        if (m_checksums) {
            XXH3_64bits_reset(m_state.get());
            XXH3_64bits_update(m_state.get(), piece.file->first.c_str(), piece.file->first.size() + 1);
        }
        if (!member.path.empty() && (m_fd = open(member.path.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
            error = "cannot read " + member.path + ": " + std::strerror(errno);
            return false;
        }
    }
    // For a held file, Read has limited size to what remains of data past m_done.
    if (member.path.empty()) {
        std::memcpy(into, member.data.data() + m_done, size);
    } else {
        // Short reads are continued and EINTR retried; an early end of file means the file shrank
        // since it was listed.
        for (size_t got = 0; got < size;) {
            const ssize_t n = read(m_fd, into + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = "cannot read " + member.path + ": " + std::strerror(errno);
                return false;
            }
            if (n == 0)
                return Changed(error);
            got += static_cast<size_t>(n);
        }
    }
    // The bytes are hashed as they pass, so no second read is needed for the sum.
    if (m_checksums)
        XXH3_64bits_update(m_state.get(), into, size);
    return true;
}

bool PakWriter::ContentSource::EndPiece(std::string& error)
{
    const Piece& piece = m_pieces[m_next];
    if (m_fd >= 0) {
        // A file that grew since it was listed would be stored cut short.
        uint8_t more = 0;
        ssize_t n;
        // A one-byte read probes for growth: 0 means the file ends where its listed size says.
        while ((n = read(m_fd, &more, 1)) < 0 && errno == EINTR) {
        }
        close(m_fd);
        m_fd = -1;
        if (n < 0) {
            error = "cannot read " + piece.file->second.path + ": " + std::strerror(errno);
            return false;
        }
        if (n > 0)
            return Changed(error);
    }
    // The digest goes to the file's directory index, not its content position.
    if (m_checksums)
        m_sums[piece.index] = XXH3_64bits_digest(m_state.get());
    ++m_next;
    m_done = 0;
    return true;
}

// Record layout: 8-byte magic, version, algorithm, count, a zero u32, directory sum, one u64 per
// file in directory order, the Record::Size value, footer magic, then the XXH3-64 of every byte
// before it. m_sums has one slot per file, so the size matches the gapSize Encode puts in the
// plan.
void PakWriter::ContentSource::MakeExtra(BlockFileWriter::Extra& extra)
{
    namespace Record = PakSumsRecord;
    std::vector<uint8_t>& record = extra.gap;
    record.clear();
    record.reserve(static_cast<size_t>(Record::Size(static_cast<uint32_t>(m_sums.size()))));
    record.insert(record.end(), Record::MAGIC, Record::MAGIC + 8);
    AppendU32(record, Record::VERSION);
    AppendU32(record, Record::ALGORITHM_XXH3_64);
    AppendU32(record, static_cast<uint32_t>(m_sums.size()));
    AppendU32(record, 0);
    AppendU64(record, m_directorySum);
    for (uint64_t sum : m_sums)
        AppendU64(record, sum);
    AppendU32(record, static_cast<uint32_t>(Record::Size(static_cast<uint32_t>(m_sums.size()))));
    record.insert(record.end(), Record::FOOTER_MAGIC, Record::FOOTER_MAGIC + 4);
    AppendU64(record, XXH3_64bits(record.data(), record.size()));
    // Copied, so the gap and the trailer hold the same bytes.
    extra.trailer = record;
}

bool PakWriter::Encode(BlockFileWriter::Sink& sink)
{
    // Content: count, entries, name table size, name table, then the files.
    std::string error;
    if (!BlockFileWriter::CheckOptions(m_options, error))
        return Fail(error);
    // The directory's size is needed before any offset can be chosen, so it is worked out from the
    // names ahead of BuildDirectory, which produces exactly this many bytes.
    uint64_t nameTableSize = 0;
    for (const auto& file : m_files)
        nameTableSize += file.first.size() + 1;
    const uint64_t directorySize = 8 + ENTRY_SIZE * m_files.size() + nameTableSize;
    Layout layout;
    if (!LayOut(ContentOrder(), directorySize, layout))
        return false;
    std::vector<uint8_t> directory;
    uint64_t directorySum = 0;
    BuildDirectory(layout, directory, directorySum);
    // The source and the layout hold pointers into m_files, so the map must not change while
    // Encode runs.
    ContentSource source(m_files, layout, std::move(directory), directorySum, m_options.checksums);
    BlockFileWriter::Plan plan;
    plan.size = layout.end;
    plan.blockModes = &layout.modes;
    // A non-empty gap forces the block table raw, which keeps the record in bytes the engine's
    // reader skips.
    plan.extra = m_options.checksums;
    plan.gapSize = m_options.checksums ? PakSumsRecord::Size(static_cast<uint32_t>(m_files.size())) : 0;
    if (!BlockFileWriter::Encode(source, plan, m_options, sink, error, &m_stats))
        return Fail(error);
    return true;
}

bool PakWriter::WriteToMemory(std::vector<uint8_t>& out)
{
    BlockFileWriter::MemorySink sink(out);
    return Encode(sink);
}

bool PakWriter::Write(const std::string& path)
{
    // The messages name the archive asked for: the temporary file is the writer's business.
    // Read as well as written: blocks written before the table is known may have to move.
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail("cannot create " + path + ": " + std::strerror(errno));
    BlockFileWriter::FileSink sink(fd, path);
    bool ok = Encode(sink);
    // A close error counts only if encoding succeeded, so the first error is the one reported.
    if (close(fd) != 0 && ok)
        ok = Fail("cannot write " + path + ": " + std::strerror(errno));
    if (!ok) {
        std::remove(temporary.c_str());
        return false;
    }
    // The temporary file lies beside path, in the same directory, so rename replaces the archive
    // in one step and readers see the old one or the new one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int why = errno;
        std::remove(temporary.c_str());
        return Fail("cannot replace " + path + ": " + std::strerror(why));
    }
    return true;
}

} // namespace VornTools
