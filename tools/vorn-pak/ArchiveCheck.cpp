#include "ArchiveCheck.h"

#include <algorithm>

#include "ContentCheck.h"

namespace VornPak {

ArchiveCheck::ArchiveCheck(Vorn::PakMount& pak) : m_pak(pak), m_sums(pak), m_shared(pak.GetEntryCount(), false)
{
    // The directory is sorted without regard to case (the mount refuses it otherwise), so entries
    // of one name stand side by side.
    for (Vorn::u32 i = 1; i < pak.GetEntryCount(); ++i) {
        if (Vorn::VfsMount::CompareNoCase(pak.GetName(*pak.GetEntry(i - 1)), pak.GetName(*pak.GetEntry(i))) == 0)
            m_shared[i - 1] = m_shared[i] = true;
    }
}

std::vector<std::string> ArchiveCheck::GetArchiveProblems() const
{
    std::vector<std::string> problems = m_sums.GetProblems();
    if (m_sums.GetState() == Vorn::PakChecksums::DAMAGED)
        problems.push_back("its members are checked by their formats only");
    for (Vorn::u32 i = 0; i < m_shared.size(); ++i) {
        if (m_shared[i] && (i == 0 || !m_shared[i - 1] ||
                            Vorn::VfsMount::CompareNoCase(m_pak.GetName(*m_pak.GetEntry(i - 1)),
                                                          m_pak.GetName(*m_pak.GetEntry(i))) != 0))
            problems.push_back("its directory is damaged: more than one entry is named " +
                               std::string(m_pak.GetName(*m_pak.GetEntry(i))));
    }
    return problems;
}

bool ArchiveCheck::IsSafeName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

size_t ArchiveCheck::IndexOf(const Vorn::PakMount::Entry& entry) const
{
    return static_cast<size_t>(&entry - m_pak.GetEntry(0));
}

const char* ArchiveCheck::RefusedByName(const Vorn::PakMount::Entry& entry) const
{
    if (!IsSafeName(m_pak.GetName(entry)))
        return "its name would leave the folder it is extracted to";
    if (m_shared[IndexOf(entry)] && !HasChecksums())
        return "another entry has its name, and without checksums which bytes are whose cannot be told";
    return nullptr;
}

bool ArchiveCheck::ReadMember(const Vorn::PakMount::Entry& entry, std::vector<Vorn::u8>* data)
{
    if (const char* refused = RefusedByName(entry)) {
        m_pak.ReportDamage(entry, refused);
        return false;
    }
    // Members read only to be judged share one buffer, grown as they need.
    std::vector<Vorn::u8>& bytes = data ? *data : m_buffer;
    std::string why = "it cannot be read whole";
    const bool good = HasChecksums() ? m_sums.VerifyMember(entry, why, &bytes)
                                     : m_pak.ReadWhole(entry, &bytes) &&
                                           CheckContent(m_pak.GetName(entry), bytes.data(), bytes.size(), why);
    if (!good) {
        m_pak.ReportDamage(entry, why.c_str()); // said once: a failed read has been said already
        return false;
    }
    // Entries of one name each match their own sums; two that both do (names differing in case
    // only, or a writer that let one name in twice) are given out once per spelling, so that no
    // file written replaces another.
    if (!m_shared[IndexOf(entry)])
        return true;
    const std::string name = m_pak.GetName(entry);
    if (std::find(m_given.begin(), m_given.end(), name) == m_given.end()) {
        m_given.push_back(name);
        return true;
    }
    m_pak.ReportDamage(entry, "an entry before it has the same name");
    return false;
}

} // namespace VornPak
