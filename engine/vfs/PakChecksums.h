// The checksums a pak archive carries of its own: a record of the XXH3-64 sums of its directory
// and of each member, stored twice in bytes the archive reader never reads, in the gap between a
// raw block table and the block data, and again after the last block's stored end. Archives
// written before carry neither gap nor trailing bytes. The record's layout is PakSumsRecord.h's,
// which the archive writer shares.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "system/Types.h"
#include "vfs/PakMount.h"
#include "vfs/PakSumsRecord.h"

struct XXH3_state_s;

namespace Vorn {

class PakChecksums {
public:
    static const u32 VERSION = PakSumsRecord::VERSION;
    static const u32 ALGORITHM_XXH3_64 = PakSumsRecord::ALGORITHM_XXH3_64;
    static const u32 FIXED_SIZE = PakSumsRecord::FIXED_SIZE;   // a record of no members
    static const u32 FOOTER_SIZE = PakSumsRecord::FOOTER_SIZE; // size, "SUMS", self-sum

    enum State {
        NONE,    // no mark of a record: an archive of an older build, padded or not
        INTACT,  // a copy of the record verifies and matches the directory
        DAMAGED  // a record's mark is there but no copy verifies
    };

    // Reads both copies of pak's record and checks the directory against it. A copy is looked for
    // only where its own marks are: "VornSums" where the gap after a raw table starts or where the
    // last block ends, or a footer ("SUMS" and a size that fits) at the file's end. Bytes there
    // without a mark (the zeros a block copy pads a file with) are no record.
    explicit PakChecksums(PakMount& pak);
    ~PakChecksums();

    State GetState() const { return m_state; }
    // What is wrong with the record or the directory, one phrase each ("its checksum record at
    // the end is damaged"); empty when nothing is.
    const std::vector<std::string>& GetProblems() const { return m_problems; }
    // The member's recorded sum; false unless the record is INTACT.
    bool GetMemberSum(const PakMount::Entry& entry, u64& sum) const;

    // The sum of one member, taken as its bytes arrive.
    class Sum {
    public:
        explicit Sum(const char* name);
        ~Sum();
        void Add(const void* data, size_t size);
        u64 Get() const;

    private:
        std::unique_ptr<XXH3_state_s, void (*)(XXH3_state_s*)> m_state;
    };

    // Whether bytes read of a member (all of them) are the ones recorded; why says otherwise.
    bool Matches(const PakMount::Entry& entry, const Sum& sum, std::string& why) const;
    // Reads the whole member through the archive, summing as it reads, into data when given:
    // true when it reads whole and matches its recorded sum. A member that does not read whole
    // has been said by the archive; why says what failed either way.
    bool VerifyMember(const PakMount::Entry& entry, std::string& why, std::vector<u8>* data = nullptr);

private:
    // One copy of the record, stored bytes from offset on (at most available of them): its
    // member sums when it verifies and fits this directory, else a phrase saying what is wrong.
    bool ReadCopy(u64 offset, u64 available, std::vector<u64>& sums, u64& directorySum, std::string& why);
    // Where a copy of the record starts, from its marks, in the gap (from gapStart) or in the
    // bytes after the last block (from blocksEnd); false when there are none.
    bool FindHeadCopy(u64 gapStart, u64 gap) const;
    bool FindTailCopy(u64 blocksEnd, u64 trailer, u64& start) const;
    u64 DirectorySum() const;

    PakMount& m_pak;
    State m_state;
    std::vector<std::string> m_problems;
    std::vector<u64> m_sums;
};

} // namespace Vorn
