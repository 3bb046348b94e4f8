/*
 * Finds a pak archive's checksum record, verifies it, and checks members against it. The
 * constructor reads the container's header to find two places: the gap after a raw block table,
 * and the bytes after the last block. It looks for a record's mark in each, reads and
 * self-verifies each copy it finds, and then sets the state. The state is INTACT when either copy
 * verifies, DAMAGED when marks exist but no copy verifies, and NONE otherwise. Member sums are
 * kept by directory index. Sum hashes a member's name before its bytes, and VerifyMember and
 * Matches compare that result with the sum recorded at the entry's index.
 */
#include "vfs/PakChecksums.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/ByteReader.h"
#include "base/SmartPtr.h"
#include "vfs/VirtualFile.h"

namespace Vorn {

namespace {

const char* const MAGIC = PakSumsRecord::MAGIC;
const char* const FOOTER_MAGIC = PakSumsRecord::FOOTER_MAGIC;
const u32 HEADER_SIZE = PakSumsRecord::HEADER_SIZE; // up to the member sums

// Two little-endian 32-bit halves, low word first: bytes 01 00 00 00 02 00 00 00 give
// 0x0000000200000001.
u64 LoadLE64(const u8* p)
{
    return static_cast<u64>(LoadLE32(p)) | (static_cast<u64>(LoadLE32(p + 4)) << 32);
}

void FreeState(XXH3_state_s* state)
{
    XXH3_freeState(state);
}

// A failed allocation becomes std::bad_alloc instead of a null state handed to the later update
// and digest calls.
XXH3_state_s* NewState()
{
    XXH3_state_s* state = XXH3_createState();
    if (!state)
        throw std::bad_alloc();
    XXH3_64bits_reset(state);
    return state;
}

} // namespace

// The name is hashed with its terminating NUL, so the NUL separates name from bytes: name "ab"
// with content "c" sums differently from name "a" with content "bc".
PakChecksums::Sum::Sum(const char* name) : m_state(NewState(), FreeState)
{
    XXH3_64bits_update(m_state.get(), name, std::strlen(name) + 1);
}

PakChecksums::Sum::~Sum() {}

void PakChecksums::Sum::Add(const void* data, size_t size)
{
    // Empty pieces are skipped, so a zero-size call never passes its pointer to XXH3.
    if (size > 0)
        XXH3_64bits_update(m_state.get(), data, size);
}

u64 PakChecksums::Sum::Get() const
{
    return XXH3_64bits_digest(m_state.get());
}

PakChecksums::PakChecksums(PakMount& pak) : m_pak(pak), m_state(NONE)
{
    const CompressedFile& container = pak.GetContainer();
    const u32 blocks = container.GetBlockCount();
    u64 lastStart = 0;
    u32 lastSize = 0;
    bool coded = false;
    u8 header[CompressedFile::HEADER_SIZE];
    // Any early return leaves the state NONE: an invalid mount, an archive with no blocks, no
    // storage for the last block, or a short read of the container header.
    if (!pak.IsValid() || blocks == 0 || !container.GetBlockStorage(blocks - 1, lastStart, lastSize, coded) ||
        pak.ReadStored(0, header, sizeof header) != static_cast<s64>(sizeof header))
        return;
    // Where the reader reads nothing: after a raw table up to the data (a coded table fills that
    // space), and after the last block.
    const u64 fileSize = container.GetStoredSize();
    const u64 dataOffset = container.GetDataOffset();
    // Header bytes 8-11 hold the signed table length. For -400 the raw table ends at 17 + 400 =
    // 417, and with dataOffset 512 the gap is 95 bytes. A coded table is taken to run to
    // dataOffset, so it leaves no gap.
    const s64 tableBytes = static_cast<s32>(LoadLE32(header + 8));
    const u64 tableEnd = tableBytes < 0 ? CompressedFile::HEADER_SIZE + static_cast<u64>(-tableBytes) : dataOffset;
    const u64 blocksEnd = lastStart + lastSize;
    const u64 gap = dataOffset > tableEnd ? dataOffset - tableEnd : 0;
    // For example, a last block at 10000 with 3000 stored bytes in a 13200-byte file leaves a
    // 200-byte trailer.
    const u64 trailer = fileSize > blocksEnd ? fileSize - blocksEnd : 0;
    if (gap == 0 && trailer == 0)
        return;

    std::vector<u64> headSums, tailSums;
    u64 headDirectory = 0, tailDirectory = 0;
    u64 tailStart = 0;
    // A copy is read only where its mark is found, so padding zeros without a mark never count as
    // a damaged record.
    const bool headMarked = FindHeadCopy(tableEnd, gap);
    const bool tailMarked = FindTailCopy(blocksEnd, trailer, tailStart);
    if (!headMarked && !tailMarked)
        return;
    // These phrases survive only where no mark was found, because ReadCopy overwrites why as soon
    // as it runs.
    std::string headWhy = "it is missing", tailWhy = "it is missing";
    const bool head = headMarked && ReadCopy(tableEnd, gap, headSums, headDirectory, headWhy);
    const bool tail = tailMarked && ReadCopy(tailStart, fileSize - tailStart, tailSums, tailDirectory, tailWhy);
    if (!head)
        m_problems.push_back("its checksum record before the data cannot be used (" + headWhy + ")");
    if (!tail)
        m_problems.push_back("its checksum record at the end cannot be used (" + tailWhy + ")");
    // There are marks but no copy verifies, so GetMemberSum refuses every member.
    if (!head && !tail) {
        m_state = DAMAGED;
        return;
    }
    // When both copies verify but disagree, the head copy wins and a problem is noted.
    if (head && tail && (headSums != tailSums || headDirectory != tailDirectory))
        m_problems.push_back("its two checksum records differ; the one before the data is used");
    m_state = INTACT;
    m_sums = head ? std::move(headSums) : std::move(tailSums);
    // When the counts differ, the directory-sum check is skipped, and entries at indices past
    // m_sums get no sum.
    if (m_sums.size() != pak.GetEntryCount())
        m_problems.push_back("its directory lists " + std::to_string(pak.GetEntryCount()) +
                             " members, its checksum record " + std::to_string(m_sums.size()));
    else if ((head ? headDirectory : tailDirectory) != DirectorySum())
        m_problems.push_back("its directory does not match its checksum");
}

PakChecksums::~PakChecksums() {}

// Only the 8-byte mark at the gap's start counts; a gap shorter than the mark holds no copy.
bool PakChecksums::FindHeadCopy(u64 gapStart, u64 gap) const
{
    u8 magic[8];
    return gap >= sizeof magic && m_pak.ReadStored(gapStart, magic, sizeof magic) == sizeof magic &&
           std::memcmp(magic, MAGIC, sizeof magic) == 0;
}

bool PakChecksums::FindTailCopy(u64 blocksEnd, u64 trailer, u64& start) const
{
    // Right after the last block, as written; failing that, from a footer at the file's end.
    u8 magic[8];
    if (trailer >= sizeof magic && m_pak.ReadStored(blocksEnd, magic, sizeof magic) == sizeof magic &&
        std::memcmp(magic, MAGIC, sizeof magic) == 0) {
        start = blocksEnd;
        return true;
    }
    u8 footer[FOOTER_SIZE];
    const u64 fileSize = blocksEnd + trailer;
    if (trailer < FOOTER_SIZE || m_pak.ReadStored(fileSize - FOOTER_SIZE, footer, FOOTER_SIZE) != FOOTER_SIZE ||
        std::memcmp(footer + 4, FOOTER_MAGIC, 4) != 0)
        return false;
    // The footer's first four bytes give the record's size. It must be at least FIXED_SIZE, fit in
    // the trailer, and leave a whole number of 8-byte sums. A record with three sums is FIXED_SIZE
    // + 24 bytes and starts that far before the file's end.
    const u32 size = LoadLE32(footer);
    if (size < FIXED_SIZE || size > trailer || (size - FIXED_SIZE) % 8 != 0)
        return false;
    start = fileSize - size;
    return true;
}

bool PakChecksums::ReadCopy(u64 offset, u64 available, std::vector<u64>& sums, u64& directorySum,
                            std::string& why)
{
    // The reason stays "damaged" unless the self-sum passes and only the version or algorithm is
    // unknown.
    why = "it is damaged";
    u8 header[HEADER_SIZE];
    if (available < FIXED_SIZE || m_pak.ReadStored(offset, header, HEADER_SIZE) != HEADER_SIZE ||
        std::memcmp(header, MAGIC, 8) != 0)
        return false;
    // The member count sits at header bytes 16-19, and each member adds 8 bytes. The 0x7FFFFFFF
    // bound keeps the size exact when it is later cast to u32.
    const u32 count = LoadLE32(header + 16);
    const u64 size = FIXED_SIZE + 8ull * count;
    if (size > available || size > 0x7FFFFFFFu)
        return false;
    // The size is bounded by bytes the file holds, not by what the record claims.
    std::vector<u8> record(static_cast<size_t>(size));
    if (m_pak.ReadStored(offset, record.data(), static_cast<u32>(size)) != static_cast<s64>(size))
        return false;
    // The footer is the record's last FOOTER_SIZE bytes: a size equal to the record's, the footer
    // mark, and at offset 8 an XXH3-64 of every byte before the last 8.
    const u8* footer = record.data() + size - FOOTER_SIZE;
    if (LoadLE32(footer) != size || std::memcmp(footer + 4, FOOTER_MAGIC, 4) != 0 ||
        XXH3_64bits(record.data(), static_cast<size_t>(size - 8)) != LoadLE64(footer + 8))
        return false;
    if (LoadLE32(header + 8) != VERSION || LoadLE32(header + 12) != ALGORITHM_XXH3_64) {
        why = "of a kind this program does not know";
        return false;
    }
    // A record that verifies is used even when the directory counts otherwise: the directory is
    // what is damaged then, and an entry whose name and bytes sum to the sum at its place is a
    // member as stored all the same; the others have no sum that fits and are withheld.
    directorySum = LoadLE64(header + 24);
    sums.resize(count);
    for (u32 i = 0; i < count; ++i)
        sums[i] = LoadLE64(record.data() + HEADER_SIZE + 8ull * i);
    return true;
}

// Recomputed from the parsed entries and name table, handing PakSumsRecord each entry's name
// offset, data offset and size by index.
u64 PakChecksums::DirectorySum() const
{
    // The directory's bytes as stored, from what the mount read of them.
    auto entryAt = [this](u32 i, uint32_t fields[3]) {
        const PakMount::Entry& entry = *m_pak.GetEntry(i);
        fields[0] = entry.nameOffset;
        fields[1] = entry.dataOffset;
        fields[2] = entry.size;
    };
    return PakSumsRecord::DirectorySum(m_pak.GetEntryCount(), entryAt, m_pak.GetNameTableSize(),
                                       m_pak.GetNameTable());
}

bool PakChecksums::GetMemberSum(const PakMount::Entry& entry, u64& sum) const
{
    if (m_state != INTACT || m_pak.GetEntryCount() == 0)
        return false;
    // An entry's index is its distance from entry 0 in the mount's array; an entry before it wraps
    // to a huge index and is refused by the size check.
    const size_t index = static_cast<size_t>(&entry - m_pak.GetEntry(0));
    if (index >= m_sums.size())
        return false;
    sum = m_sums[index];
    return true;
}

bool PakChecksums::Matches(const PakMount::Entry& entry, const Sum& sum, std::string& why) const
{
    u64 recorded = 0;
    if (!GetMemberSum(entry, recorded)) {
        why = "the archive has no usable checksum of it";
        return false;
    }
    if (sum.Get() != recorded) {
        why = "its bytes do not match its checksum";
        return false;
    }
    return true;
}

bool PakChecksums::VerifyMember(const PakMount::Entry& entry, std::string& why, std::vector<u8>* data)
{
    Sum sum(m_pak.GetName(entry));
    // ReadWhole feeds each piece to the sum as it arrives, so a member that is only verified is
    // never held whole. A failed read has already been reported once by the mount.
    if (!m_pak.ReadWhole(entry, data, [&sum](const u8* bytes, size_t size) { sum.Add(bytes, size); })) {
        why = "it cannot be read whole";
        return false;
    }
    return Matches(entry, sum, why);
}

} // namespace Vorn
