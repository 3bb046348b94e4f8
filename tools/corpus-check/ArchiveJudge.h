// How vorn-corpus-check's archive mode judges a damaged archive: every member as `vorn-pak extract`
// judges it, the directory's entries walked in stored order beside the entries of the archive as
// it was made (never a name looked up again: damage can make two names equal).
#pragma once

#include <string>
#include <vector>

#include "CorpusCheck.h"
#include "Walks.h"

namespace CorpusCheck {

struct Member {
    std::string name;
    Bytes bytes;
};

// The archive, through a descriptor the engine's reader opens by path: a memory file of the
// thread's own.
class MemoryArchive {
public:
    MemoryArchive();
    ~MemoryArchive();
    MemoryArchive(const MemoryArchive&) = delete;
    MemoryArchive& operator=(const MemoryArchive&) = delete;
    bool Put(const Bytes& bytes);
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

// A member's chunks or pages where they lie in the archive's file: only for members stored raw
// whose bytes follow one another there.
struct RawUnits {
    size_t member;
    Layout layout; // in file offsets
};

// The archive as it was made, as the reader finds it intact.
struct MadeArchive {
    // Stored bytes of the file: part of a raw block, or a coded block whole (whose every byte
    // counts for every byte it yields).
    struct Span {
        Vorn::u64 start, end;
        Vorn::u32 block;
        bool coded;
    };
    // One entry in stored order: the member it holds, and where its entry, its name and its bytes
    // are stored.
    struct Entry {
        size_t member;
        std::vector<Span> spans;
    };
    Bytes bytes;
    std::vector<Member> members;
    std::vector<Entry> entries;
    Vorn::u32 blockCount = 0;
    std::vector<RawUnits> raw; // the raw members' chunks and pages
};

// Reads the archive now in file (made.bytes, of made.members) as made: false, with why, when it
// does not open or does not hold each member once.
bool DescribeMade(const MemoryArchive& file, MadeArchive& made, std::string& why);

enum ArchiveOutcome { A_REFUSED = 1, A_NAMED, A_UNCHANGED, A_SILENT, A_WITHHELD };

struct Verdict {
    ArchiveOutcome outcome = A_UNCHANGED;
    std::string detail;        // the member it is about
    bool refusedWhole = false; // the reader did not open the archive
    size_t intactWithheld = 0; // members withheld with an archive refused whole, their stored bytes intact
};

// What `vorn-pak extract` makes of damaged, the archive now in file: refused when it does not open
// and no member's stored bytes are intact; withheld when a member whose entry, name and bytes are
// the ones stored is not given out (in an archive refused whole too); silent when a member is given
// out under another name or with other bytes, or one is gone from the directory with nothing said;
// named when it said something; unchanged when it gave every member back as stored.
Verdict Judge(const MemoryArchive& file, const Bytes& damaged, const MadeArchive& made);

} // namespace CorpusCheck
