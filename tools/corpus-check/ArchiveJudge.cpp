/*
 * Checks damaged archives against a record of how they were made. MemoryArchive holds the bytes in
 * a memory file, and the engine's reader opens that file by path. DescribeMade opens the intact
 * archive once and records each directory entry's member, the stored spans of its entry record,
 * name and data, and which raw members walk as PNG or Ogg. Judge then reopens the file after each
 * damaged copy is put in. It walks the entries in stored order beside that record, so the made
 * archive must be described before any damaged copy is judged.
 */
#include "ArchiveJudge.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "ArchiveCheck.h"
#include "base/SmartPtr.h"
#include "vfs/PakMount.h"
#include "vfs/VirtualFile.h"

namespace CorpusCheck {

// m_fd stays negative when memfd_create fails; Put and the destructor both check for that.
MemoryArchive::MemoryArchive() : m_fd(memfd_create("vorn-corpus-check", MFD_CLOEXEC)) {}

MemoryArchive::~MemoryArchive()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool MemoryArchive::Put(const Bytes& bytes)
{
    // Truncating first means a shorter copy, such as a cut, leaves none of the previous copy's
    // tail behind.
    if (m_fd < 0 || ftruncate(m_fd, 0) != 0)
        return false;
    for (size_t done = 0; done < bytes.size();) {
        // Short writes are resumed at the offset reached; a write of zero or an error gives false.
        const ssize_t n = pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

Vorn::SmartPtr<Vorn::PakMount> Open(const MemoryArchive& file)
{
    // Each call builds a new reader, so it sees whatever Put last stored in the file.
    return Vorn::SmartPtr<Vorn::PakMount>(new Vorn::PakMount(file.Path().c_str(), "", 0, Vorn::PakMount::NATIVE_PATH));
}

// Whether the entry reads whole, as the bytes given, through the reader alone.
bool ReadsAs(Vorn::PakMount& pak, const Vorn::PakMount::Entry& entry, const Bytes& bytes)
{
    // A size mismatch decides without reading; the loop resumes short reads and fails on zero or
    // less.
    if (entry.size != bytes.size())
        return false;
    Vorn::SmartPtr<Vorn::File> file(new Vorn::VirtualFile(&pak, &entry));
    Bytes data(bytes.size());
    for (size_t done = 0; done < data.size();) {
        const Vorn::s32 got = file->Read(data.data() + done, static_cast<Vorn::u32>(data.size() - done));
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return data == bytes;
}

// Where size bytes of the archive's content from offset are stored.
void AddSpans(Vorn::u64 offset, Vorn::u64 size, const Vorn::CompressedFile& container,
              std::vector<MadeArchive::Span>& spans)
{
    const Vorn::u64 blockSize = container.GetBlockSize(), end = offset + size;
    // Each step moves at to the next block boundary. With blockSize 65536, offset 65530 and size
    // 10, block 0 gives from 65530 and to 65536, then block 1 gives from 0 and to 4.
    for (Vorn::u64 at = offset; at < end; at = (at / blockSize + 1) * blockSize) {
        const Vorn::u32 block = static_cast<Vorn::u32>(at / blockSize);
        Vorn::u64 stored = 0;
        Vorn::u32 length = 0;
        bool coded = false;
        if (!container.GetBlockStorage(block, stored, length, coded))
            return;
        const Vorn::u64 from = at - Vorn::u64(block) * blockSize, to = std::min(end - Vorn::u64(block) * blockSize, blockSize);
        // Damage anywhere in a coded block can change every byte it yields, so the whole stored
        // block counts; a raw span is clipped to the block's stored length.
        if (coded)
            spans.push_back({stored, stored + length, block, true});
        else
            spans.push_back({stored + from, stored + std::min<Vorn::u64>(to, length), block, false});
    }
}

// The member's chunks or pages in the archive's file, when it is stored raw and whole at its place
// and walks as PNG or Ogg (whatever its name) in two units or more.
bool FindRawUnits(const Vorn::PakMount& pak, const Vorn::PakMount::Entry& entry, const MadeArchive& made, size_t member,
                  RawUnits& r)
{
    const Vorn::CompressedFile& container = pak.GetContainer();
    const Vorn::u32 blockSize = container.GetBlockSize();
    const Bytes& bytes = made.members[member].bytes;
    Vorn::u64 at = 0;
    Vorn::u32 stored = 0;
    bool coded = true;
    // The first data byte's block must be stored raw. Then the member's bytes must also lie
    // unbroken at that file offset, even past the block's end.
    if (bytes.empty() || !container.GetBlockStorage(entry.dataOffset / blockSize, at, stored, coded) || coded)
        return false;
    at += entry.dataOffset % blockSize;
    if (at > made.bytes.size() || made.bytes.size() - at < bytes.size() ||
        !std::equal(bytes.begin(), bytes.end(), made.bytes.begin() + static_cast<std::ptrdiff_t>(at)))
        return false;
    r = RawUnits{member, Layout()};
    if (!WalkPng(bytes, r.layout)) {
        // The layout is reset so that a PNG walk that failed partway leaves nothing behind for the
        // Ogg walk.
        r.layout = Layout();
        if (!WalkOgg(bytes, r.layout))
            return false;
    }
    // With fewer than two units there is nothing to repeat apart from itself, or to swap.
    if (r.layout.units.size() < 2)
        return false;
    r.layout.begin += at;
    r.layout.end += at;
    for (Unit& u : r.layout.units) {
        u.start += at;
        u.end += at;
    }
    return true;
}

// The entries of the archive as made whose entry, name and bytes are all stored in damaged as
// they were.
std::vector<size_t> IntactEntries(const MadeArchive& made, const Bytes& damaged)
{
    auto same = [&](const MadeArchive::Span& s) {
        // A span reaching past the damaged copy's end, as after a cut, counts as changed.
        return s.end <= damaged.size() && std::equal(made.bytes.begin() + static_cast<std::ptrdiff_t>(s.start),
                                                     made.bytes.begin() + static_cast<std::ptrdiff_t>(s.end),
                                                     damaged.begin() + static_cast<std::ptrdiff_t>(s.start));
    };
    // -1 means not yet compared, otherwise 0 or 1; raw spans are compared on every use.
    std::vector<signed char> codedSame(made.blockCount, -1); // a coded block is compared once
    std::vector<size_t> intact;
    for (size_t i = 0; i < made.entries.size(); ++i) {
        bool whole = true;
        for (const MadeArchive::Span& s : made.entries[i].spans) {
            if (s.coded && codedSame[s.block] < 0)
                codedSame[s.block] = same(s);
            whole = whole && (s.coded ? codedSame[s.block] == 1 : same(s));
        }
        if (whole)
            intact.push_back(i);
    }
    return intact;
}

} // namespace

bool DescribeMade(const MemoryArchive& file, MadeArchive& made, std::string& why)
{
    Vorn::SmartPtr<Vorn::PakMount> pak = Open(file);
    const Vorn::CompressedFile& container = pak->GetContainer();
    const Vorn::u32 blockSize = container.GetBlockSize();
    // The entry count must equal the member count, so each member is in the directory exactly
    // once.
    if (!pak->IsValid() || blockSize == 0 || pak->GetEntryCount() != made.members.size()) {
        why = pak->IsValid() ? "its directory does not hold each member once" : "the archive does not open";
        return false;
    }
    made.blockCount = container.GetBlockCount();
    // Names are looked up here only, in the archive as made, where each is the member's own.
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < made.members.size(); ++i)
        byName[made.members[i].name] = i;
    made.entries.clear();
    made.raw.clear();
    const Vorn::u32 count = pak->GetEntryCount();
    for (Vorn::u32 i = 0; i < count; ++i) {
        const Vorn::PakMount::Entry& entry = *pak->GetEntry(i);
        const char* name = pak->GetName(entry);
        const auto found = byName.find(name);
        if (found == byName.end()) {
            why = std::string(name) + ": a name not stored";
            return false;
        }
        MadeArchive::Entry e{found->second, {}};
        // The three spans cover the entry's directory record, its name with the terminating zero,
        // and its data, all at offsets in the archive's content.
        AddSpans(4 + Vorn::u64(i) * Vorn::PakMount::ENTRY_SIZE, Vorn::PakMount::ENTRY_SIZE, container, e.spans);
        AddSpans(8 + Vorn::u64(count) * Vorn::PakMount::ENTRY_SIZE + entry.nameOffset, std::strlen(name) + 1, container,
                 e.spans);
        AddSpans(entry.dataOffset, entry.size, container, e.spans);
        made.entries.push_back(std::move(e));
        RawUnits r;
        if (FindRawUnits(*pak, entry, made, found->second, r))
            made.raw.push_back(std::move(r));
        // Erasing the name makes a second entry under the same name fail as one not stored.
        byName.erase(found);
    }
    return true;
}

Verdict Judge(const MemoryArchive& file, const Bytes& damaged, const MadeArchive& made)
{
    Verdict v;
    Vorn::SmartPtr<Vorn::PakMount> pak = Open(file);
    if (!pak->IsValid()) {
        // The reader refuses the archive whole: each member still stored as it was goes with it.
        const std::vector<size_t> intact = IntactEntries(made, damaged);
        v.refusedWhole = true;
        v.intactWithheld = intact.size();
        v.outcome = intact.empty() ? A_REFUSED : A_WITHHELD;
        if (!intact.empty())
            v.detail = made.members[made.entries[intact.front()].member].name + " withheld intact, the archive refused whole";
        return v;
    }
    VornPak::ArchiveCheck check(*pak);
    // Problems found in the archive as a whole count as something said before any member is read.
    bool said = !check.GetArchiveProblems().empty();
    Bytes data;
    for (Vorn::u32 i = 0; i < pak->GetEntryCount(); ++i) {
        const Vorn::PakMount::Entry& entry = *pak->GetEntry(i);
        const std::string name = pak->GetName(entry);
        // Entries are matched by position, never by name. An entry past the made count has no
        // member, and !nameIntact then stops the comparison before was is dereferenced.
        const Member* was = i < made.entries.size() ? &made.members[made.entries[i].member] : nullptr;
        const bool nameIntact = was && name == was->name;
        const bool given = check.ReadMember(entry, data);
        if (given && (!nameIntact || data != was->bytes)) {
            v.outcome = A_SILENT;
            v.detail = name + (!was          ? " given out, an entry not stored"
                               : !nameIntact ? " given out, stored as " + was->name
                                             : " given out changed");
            return v;
        }
        // Withheld counts only when the reader alone still yields the stored bytes, so the check
        // itself refused a good member.
        if (!given && nameIntact && ReadsAs(*pak, entry, was->bytes)) {
            v.outcome = A_WITHHELD;
            v.detail = name + " withheld intact";
            return v;
        }
        said |= !given;
    }
    // Losing directory entries is silent only if no problem was reported and no member was
    // withheld.
    if (pak->GetEntryCount() < made.entries.size() && !said) {
        v.outcome = A_SILENT;
        v.detail = made.members[made.entries[pak->GetEntryCount()].member].name + " gone from the directory unsaid";
        return v;
    }
    v.outcome = said ? A_NAMED : A_UNCHANGED;
    return v;
}

} // namespace CorpusCheck
