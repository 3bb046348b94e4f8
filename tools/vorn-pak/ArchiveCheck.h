// How `vorn-pak` judges the members of an archive it reads, entry by entry in the directory's
// stored order, never by looking a name up again: damage that makes two names equal must not make
// one entry stand for the other. An archive with checksums of its own (Vorn::PakChecksums) is
// judged by them: a member whose bytes are the ones stored under its own entry is never withheld,
// any other is, whatever its name and format. An archive without them, or whose record is
// damaged, is judged by the checks its members' formats carry (CheckContent). Whatever the
// checksums, a name that would leave the folder it is extracted to, and in an archive without
// checksums two entries of one name, are refused: the first is damage, and in the second which
// bytes are whose cannot be told.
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
    // Reads the member whole into data (when given; else into a buffer of its own) and judges it: false for a member not to be given out, which the
    // archive has then said (PakMount::ReportDamage). Members are to be judged in stored order.
    bool ReadMember(const Vorn::PakMount::Entry& entry, std::vector<Vorn::u8>* data);
    bool ReadMember(const Vorn::PakMount::Entry& entry, std::vector<Vorn::u8>& data) { return ReadMember(entry, &data); }

    // Whether a name stays below the folder it is extracted to: a relative path of clean parts.
    static bool IsSafeName(const std::string& name);

private:
    // Why a member is refused before its bytes are read, or null.
    const char* RefusedByName(const Vorn::PakMount::Entry& entry) const;
    size_t IndexOf(const Vorn::PakMount::Entry& entry) const;

    Vorn::PakMount& m_pak;
    Vorn::PakChecksums m_sums;
    std::vector<bool> m_shared;       // per entry: another entry has its name, in any case
    std::vector<std::string> m_given; // names of shared entries given out so far, as stored
    std::vector<Vorn::u8> m_buffer;   // members read only to be judged
};

} // namespace VornPak
