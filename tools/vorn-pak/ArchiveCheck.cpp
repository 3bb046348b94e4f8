#include "ArchiveCheck.h"

#include "ContentCheck.h"

namespace VornPak {

ArchiveCheck::ArchiveCheck(Vorn::PakMount& pak) : m_pak(pak), m_sums(pak) {}

std::vector<std::string> ArchiveCheck::GetArchiveProblems() const
{
    std::vector<std::string> problems = m_sums.GetProblems();
    if (m_sums.GetState() == Vorn::PakChecksums::DAMAGED)
        problems.push_back("its members are checked by their formats only");
    return problems;
}

bool ArchiveCheck::ReadMember(const Vorn::PakMount::Entry& entry, std::vector<Vorn::u8>& data)
{
    std::string why;
    bool good;
    if (HasChecksums()) {
        good = m_sums.VerifyMember(entry, why, &data);
    } else {
        good = Vorn::PakChecksums::ReadWhole(m_pak, entry, &data, nullptr, why) &&
               CheckContent(m_pak.GetName(entry), data.data(), data.size(), why);
    }
    if (!good)
        m_pak.ReportDamage(entry, why.c_str()); // said once: a failed read has been said already
    return good;
}

} // namespace VornPak
