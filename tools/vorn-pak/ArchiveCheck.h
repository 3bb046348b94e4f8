// How `vorn-pak` judges the members of an archive it reads. An archive with checksums of its own
// (Vorn::PakChecksums) is judged by them alone: a member whose bytes are the ones stored is never
// withheld, any other is, whatever its name and format. An archive without them, or whose record
// is damaged, is judged by the checks its members' formats carry (CheckContent).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "system/Types.h"
#include "vfs/PakChecksums.h"
#include "vfs/PakMount.h"

namespace VornPak {

class ArchiveCheck {
public:
    explicit ArchiveCheck(Vorn::PakMount& pak);

    // Whether the members are judged by the archive's checksums.
    bool HasChecksums() const { return m_sums.GetState() == Vorn::PakChecksums::INTACT; }
    // What is wrong with the checksums or the directory, one phrase each, to be said once for the
    // archive; empty when nothing is.
    std::vector<std::string> GetArchiveProblems() const;
    // Reads the member whole into data and judges it, summing as it reads: false for a member
    // not to be given out, which the archive has then said (PakMount::ReportDamage).
    bool ReadMember(const Vorn::PakMount::Entry& entry, std::vector<Vorn::u8>& data);

private:
    Vorn::PakMount& m_pak;
    Vorn::PakChecksums m_sums;
};

} // namespace VornPak
