// Mounts arbitrary bytes as a pak archive and runs its checksum reader over it, as the game's start
// check and vorn-pak do: the record's state and problems, each member's recorded sum, and each
// member read whole and verified against it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFile.h"
#include "base/SmartPtr.h"
#include "vfs/PakChecksums.h"
#include "vfs/PakMount.h"

namespace {

const uint32_t ENTRY_LIMIT = 64;
// A few coded bytes can claim megabytes of content: members larger than this are not read.
const uint32_t VERIFY_LIMIT = 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = FuzzSupport::FilePathFor(data, size);
    Vorn::SmartPtr<Vorn::PakMount> pak(
        new Vorn::PakMount(path.c_str(), "", 0, Vorn::PakMount::NATIVE_PATH));
    Vorn::PakChecksums sums(*pak);
    const Vorn::PakChecksums::State state = sums.GetState();
    // A record that cannot be used is said; no record at all is not.
    if (state == Vorn::PakChecksums::DAMAGED ? sums.GetProblems().empty()
                                             : state == Vorn::PakChecksums::NONE && !sums.GetProblems().empty())
        std::abort();
    for (const std::string& problem : sums.GetProblems()) {
        if (problem.empty())
            std::abort();
    }
    const uint32_t count = std::min(pak->GetEntryCount(), ENTRY_LIMIT);
    for (uint32_t i = 0; i < count; ++i) {
        const Vorn::PakMount::Entry& entry = *pak->GetEntry(i);
        uint64_t recorded = 0;
        // Only an intact record gives sums; a member it gives none (the directory and the record
        // count the members differently) is said among the problems.
        if (sums.GetMemberSum(entry, recorded) ? state != Vorn::PakChecksums::INTACT
                                               : state == Vorn::PakChecksums::INTACT && sums.GetProblems().empty())
            std::abort();
        if (entry.size > VERIFY_LIMIT)
            continue;
        std::string why;
        const bool verified = sums.VerifyMember(entry, why);
        if (verified ? state != Vorn::PakChecksums::INTACT : why.empty())
            std::abort(); // only a recorded sum verifies; a member refused is said why
    }
    return 0;
}
