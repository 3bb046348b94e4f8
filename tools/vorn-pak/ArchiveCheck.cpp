#include "ArchiveCheck.h"

#include "ContentCheck.h"
#include "base/SmartPtr.h"
#include "vfs/VirtualFile.h"

namespace VornPak {

ArchiveCheck::ArchiveCheck(Vorn::PakMount& pak) : m_pak(pak), m_sums(pak) {}

std::vector<std::string> ArchiveCheck::GetArchiveProblems() const
{
    std::vector<std::string> problems = m_sums.GetProblems();
    if (m_sums.GetState() == Vorn::PakChecksums::DAMAGED)
        problems.push_back("its members are checked by their formats only");
    return problems;
}

bool ArchiveCheck::CheckMember(const Vorn::PakMount::Entry& entry, const Vorn::u8* data, size_t size,
                               std::string& why) const
{
    if (!HasChecksums())
        return CheckContent(m_pak.GetName(entry), data, size, why);
    Vorn::PakChecksums::Sum sum(m_pak.GetName(entry));
    sum.Add(data, size);
    return size == entry.size && m_sums.Matches(entry, sum, why);
}

bool ArchiveCheck::ReadMember(const Vorn::PakMount::Entry& entry, std::vector<Vorn::u8>& data)
{
    std::string why;
    bool good;
    if (HasChecksums()) {
        good = m_sums.VerifyMember(entry, why, &data);
    } else {
        Vorn::SmartPtr<Vorn::File> file(new Vorn::VirtualFile(&m_pak, &entry));
        data.resize(entry.size);
        good = true;
        for (Vorn::u32 done = 0; good && done < entry.size;) {
            const Vorn::s32 got = file->Read(data.data() + done, entry.size - done);
            good = got > 0;
            done += good ? static_cast<Vorn::u32>(got) : 0;
        }
        if (!good)
            why = "it cannot be read whole";
        else
            good = CheckContent(m_pak.GetName(entry), data.data(), data.size(), why);
    }
    if (!good)
        m_pak.ReportDamage(entry, why.c_str()); // said once: a failed read has been said already
    return good;
}

} // namespace VornPak
