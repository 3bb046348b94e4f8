/*
 * Mounts a pak archive. The directory is read from the start of a CompressedFile: a member count,
 * fixed-size records, and a name table sorted case-insensitively. The constructor opens the
 * archive and parses the directory, and on failure empties it and keeps a reason for
 * DescribeRefusal. FindEntry binary-searches the names. ReadEntry takes an idle stream from a pool
 * guarded by m_mutex, opening sibling streams up to a limit or waiting for one to come back. It
 * then reads, returns the stream, and reports a damaged member once through m_reported, which
 * holds one flag per entry.
 */
#include "vfs/PakMount.h"

#include <errno.h>  // program_invocation_short_name
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/ByteReader.h"
#include "vfs/PlatformFiles.h"
#include "vfs/VirtualFile.h"

namespace Vorn {

namespace {

// The archive's real path when it can be found, else the path as it was given.
std::string ArchiveName(const char* pakPath, PakMount::Location location)
{
    // When realpath fails (missing file, path too long), the given or install-rooted path is used
    // in messages instead.
    const std::string given = pakPath ? pakPath : "";
    const std::string path =
        location == PakMount::INSTALL_AREA ? PlatformFiles::InstallRoot() + given : given;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

PakMount::PakMount(const char* pakPath, const char* mountPoint, u32 flags, Location location)
    : VfsMount(mountPoint, flags), m_entryCount(0), m_nameTableSize(0), m_valid(false),
      m_openError(0), m_damage(nullptr), m_archiveName(ArchiveName(pakPath, location)),
      m_decoderLimit(MAX_DECODERS)
{
    bool opened = location == NATIVE_PATH ? m_file.OpenNative(pakPath) : m_file.Open(pakPath);
    if (opened) {
        m_valid = ReadDirectory();
        if (!m_valid)
            m_damage = "its directory is damaged";
    } else {
        // An open error of 0 means the file opened but its header or table was refused, and
        // DescribeRefusal then prefers the container's own reason.
        m_openError = m_file.GetOpenError();
        if (m_openError == 0)
            m_damage = "it is not a pak archive, or its header or block table is damaged";
    }
    // A refused archive holds no entries and a closed file, so FindEntry finds nothing and no read
    // reaches the file.
    if (!m_valid) {
        m_entries.reset();
        m_names.reset();
        m_entryCount = 0;
        m_nameTableSize = 0;
        m_file.Close();
    }
    m_reported.assign(m_entryCount, false);
    // The mount's own file is the pool's first stream and starts idle; siblings are added only on
    // demand.
    m_decoders.push_back(Decoder{&m_file, false});
}

PakMount::~PakMount() {}

std::string PakMount::DescribeRefusal() const
{
    if (m_valid || !m_damage)
        return std::string();
    const std::string& container = m_file.GetRefusal();
    return m_openError == 0 && !container.empty() ? container : std::string(m_damage);
}

// Reads in 1 MiB steps and grows the buffer only as bytes arrive, so a count claimed by a damaged
// header costs memory only for data the file actually yields. The extra bytes after count are
// zeroed.
bool PakMount::ReadExactly(std::unique_ptr<u8[]>& out, u32 count, u32 extra)
{
    const size_t step = 1u << 20;
    std::vector<u8> data;
    while (data.size() < count) {
        size_t used = data.size();
        size_t want = std::min<size_t>(step, count - used);
        data.resize(used + want);
        s32 got = m_file.Read(data.data() + used, static_cast<u32>(want));
        if (got != static_cast<s32>(want))
            return false;
    }
    out.reset(new (std::nothrow) u8[static_cast<size_t>(count) + extra]);
    if (!out)
        return false;
    if (count > 0)
        std::memcpy(out.get(), data.data(), count);
    std::memset(out.get() + count, 0, extra);
    return true;
}

// Layout: a u32 count, count records of ENTRY_SIZE bytes (name offset, data offset, size), a u32
// name-table size, then the names.
bool PakMount::ReadDirectory()
{
    const u64 total = m_file.GetSize();
    u8 word[4];
    m_file.SeekTo(0);
    if (m_file.Read(word, 4) != 4)
        return false;
    const s32 count = static_cast<s32>(LoadLE32(word));
    // An empty archive needs no name table; m_entries stays null and every lookup finds nothing.
    if (count == 0)
        return true; // an empty archive
    // A negative count is refused. For 1000 entries, 8 + 1000 * ENTRY_SIZE bytes must fit in the
    // file before anything more is read.
    if (count < 0 || 8 + static_cast<u64>(count) * ENTRY_SIZE > total)
        return false;

    std::unique_ptr<u8[]> records;
    if (!ReadExactly(records, static_cast<u32>(count) * ENTRY_SIZE, 0))
        return false;
    if (m_file.Read(word, 4) != 4)
        return false;
    const u32 nameTableSize = LoadLE32(word);
    const u64 directoryEnd = 8 + static_cast<u64>(count) * ENTRY_SIZE + nameTableSize;
    // An empty name table is refused, since every name offset must fall inside it.
    if (nameTableSize == 0 || directoryEnd > total)
        return false;
    // One byte more than stored: a table whose last name lacks its NUL still ends in one.
    std::unique_ptr<u8[]> names;
    if (!ReadExactly(names, nameTableSize, 1))
        return false;

    std::unique_ptr<Entry[]> entries(new (std::nothrow) Entry[count]);
    if (!entries)
        return false;
    const char* nameTable = reinterpret_cast<const char*>(names.get());
    for (s32 i = 0; i < count; ++i) {
        const u8* record = records.get() + static_cast<size_t>(i) * ENTRY_SIZE;
        Entry& e = entries[i];
        e.nameOffset = LoadLE32(record);
        e.dataOffset = LoadLE32(record + 4);
        e.size = LoadLE32(record + 8);
        // Computing dataOffset + size in u64 keeps a huge size from wrapping past the check.
        // Neighbours with equal names pass the order test below.
        if (e.nameOffset >= nameTableSize || static_cast<u64>(e.dataOffset) + e.size > total)
            return false;
        // The binary search depends on the order; an archive out of order would lose files at
        // random, so it is refused whole.
        if (i > 0 && CompareNoCase(nameTable + entries[i - 1].nameOffset, nameTable + e.nameOffset) > 0)
            return false;
    }

    m_entries = std::move(entries);
    m_names.reset(reinterpret_cast<char*>(names.release()));
    m_entryCount = static_cast<u32>(count);
    m_nameTableSize = nameTableSize;
    return true;
}

// The bounds are s64 so that high can reach -1 when the name sorts before entry 0.
const PakMount::Entry* PakMount::FindEntry(const char* name) const
{
    if (!name || m_entryCount == 0)
        return nullptr;
    s64 low = 0;
    s64 high = static_cast<s64>(m_entryCount) - 1;
    while (low <= high) {
        s64 mid = low + (high - low) / 2;
        int c = CompareNoCase(name, m_names.get() + m_entries[mid].nameOffset);
        if (c == 0)
            return &m_entries[mid];
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

bool PakMount::ReadWhole(const Entry& entry, std::vector<u8>* data,
                         const std::function<void(const u8*, size_t)>& take)
{
    // A MiB at a time: a member that is only summed never needs more memory than that.
    const u32 step = 1u << 20;
    std::vector<u8> scratch;
    // Given data, the member is filled in place. Otherwise one scratch buffer of at most a step is
    // reused, and take sees each piece as it arrives.
    if (data)
        data->resize(entry.size);
    else
        scratch.resize(std::min(step, entry.size));
    for (u32 done = 0; done < entry.size;) {
        const u32 want = std::min(step, entry.size - done);
        u8* into = data ? data->data() + done : scratch.data();
        const s32 got = ReadEntry(entry, done, into, want);
        // Short positive reads just continue; only a read of 0 or less ends the loop, with a
        // report.
        if (got <= 0) {
            ReportDamage(entry, "it cannot be read whole");
            return false;
        }
        if (take)
            take(into, static_cast<size_t>(got));
        done += static_cast<u32>(got);
    }
    return true;
}

File* PakMount::Open(const char* relativePath)
{
    const Entry* entry = FindEntry(relativePath);
    return entry ? new VirtualFile(this, entry) : nullptr;
}

File* PakMount::OpenWrite(const char*)
{
    return nullptr;
}

// The result runs to the block end, never 0. For example, with block size 65536 and an entry at
// 100000 read at offset 0, 100000 % 65536 = 34464, leaving 31072 bytes.
u32 PakMount::BytesToBlockEnd(const Entry& entry, u32 offset, u32& blockSize) const
{
    // The block size is fixed once the archive is open: no lock needed.
    blockSize = m_file.GetBlockSize();
    if (blockSize == 0)
        return 0;
    const u64 position = static_cast<u64>(entry.dataOffset) + offset;
    return blockSize - static_cast<u32>(position % blockSize);
}

// An idle stream already at position is preferred, so a reader continuing where it stopped gets
// the stream that read there; otherwise any idle stream is taken. When none is idle, the pool
// grows up to m_decoderLimit, and past that the caller waits.
CompressedFile* PakMount::TakeDecoder(u32 position)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        Decoder* idle = nullptr;
        for (Decoder& d : m_decoders) {
            if (d.busy)
                continue;
            // An idle stream is touched by nobody: its position can be read here.
            if (!idle || d.file->Tell() == position)
                idle = &d;
        }
        if (idle) {
            idle->busy = true;
            return idle->file;
        }
        if (m_decoders.size() < m_decoderLimit) {
            if (CompressedFile* opened = OpenDecoder(lock))
                return opened;
            // None could be opened (no descriptor left): the read waits for one of those there are.
            m_decoderLimit = m_decoders.size();
            continue;
        }
        // GiveBack wakes the caller, and the loop looks again because another thread may have
        // taken the stream first.
        m_decoderFree.wait(lock);
    }
}

CompressedFile* PakMount::OpenDecoder(std::unique_lock<std::mutex>& lock)
{
    // Opened outside the lock (it copies the block table); counted in m_decoders at once so that
    // no more than MAX_DECODERS are opened. The archive is not opened again by its path: that may
    // lead to another file by now, which this directory does not describe.
    m_decoders.push_back(Decoder{nullptr, true});
    lock.unlock();
    auto file = std::make_unique<CompressedFile>();
    const bool opened = file->OpenSibling(m_file);
    lock.lock();
    // The placeholder is found again by its null file, because the vector may have reallocated
    // while unlocked. Placeholders are alike, so any null slot will do.
    auto slot = std::find_if(m_decoders.begin(), m_decoders.end(),
                             [](const Decoder& d) { return d.file == nullptr; });
    if (!opened) {
        // Only one placeholder is removed, and the caller then lowers the limit to the pool's
        // size.
        m_decoders.erase(slot);
        return nullptr;
    }
    slot->file = file.get();
    // m_extraFiles owns the sibling, and m_decoders only points at it.
    m_extraFiles.push_back(std::move(file));
    return slot->file;
}

void PakMount::GiveBack(CompressedFile* file)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Decoder& d : m_decoders)
            if (d.file == file)
                d.busy = false;
    }
    // Notified after the lock is released, so the woken thread does not block on it at once.
    m_decoderFree.notify_one();
}

s32 PakMount::ReadEntry(const Entry& entry, u32 offset, void* buffer, u32 count)
{
    if (offset >= entry.size)
        return 0;
    // The count is clamped to the member's end so a read never runs into the next member; an
    // offset at or past the end gives 0.
    u32 n = std::min(count, entry.size - offset);
    const u32 position = entry.dataOffset + offset;
    CompressedFile* file = TakeDecoder(position);
    file->SeekTo(position);
    const s32 got = file->Read(buffer, n);
    // The failure is taken before GiveBack, while no other reader can use this stream and replace
    // it.
    const std::string failure = got < static_cast<s32>(n) ? file->DescribeFailure() : std::string();
    GiveBack(file);
    if (!failure.empty())
        ReportDamage(entry, failure.c_str());
    return got;
}

void PakMount::ReportDamage(const Entry& entry, const char* why)
{
    // The index is the entry's position in m_entries, so a foreign entry falls outside m_reported
    // and is not printed.
    const size_t index = static_cast<size_t>(&entry - m_entries.get());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index >= m_reported.size() || m_reported[index])
            return;
        // The flag is set under the lock, so concurrent failures of one member print a single
        // line.
        m_reported[index] = true;
    }
    std::fprintf(stderr, "%s: %s: %s is damaged (%s)\n", program_invocation_short_name,
                 Printable(m_archiveName).c_str(), Printable(GetName(entry)).c_str(),
                 why && *why ? why : "unknown reason");
}

bool PakMount::IsReportedDamaged(const Entry& entry) const
{
    const size_t index = static_cast<size_t>(&entry - m_entries.get());
    std::lock_guard<std::mutex> lock(m_mutex);
    return index < m_reported.size() && m_reported[index];
}

} // namespace Vorn
