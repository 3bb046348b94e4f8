// Archives made now: the sampled files packed by the writer with checksums, each under its own
// name, with no ending and as .bin, in archives coded as the writer chooses or stored raw (so
// that damage lands in the members' own bytes). Each damage model is applied to an archive's
// bytes one event at a time, and every member is judged as `vorn-pak extract` judges it.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "ArchiveCheck.h"
#include "CorpusCheck.h"
#include "Damage.h"
#include "base/SmartPtr.h"
#include "pakwriter/PakWriter.h"
#include "vfs/PakMount.h"
#include "vfs/VirtualFile.h"

namespace CorpusCheck {

namespace {

// The archive models: those of the files that apply to any bytes, a cut, and the chunk and page
// models inside a member stored raw.
const int CUT = MODELS;
const int ARCHIVE_MODELS[] = {BIT,         TWO_BITS,        OVERWRITTEN, ZERO_SPAN,     RANDOM_SPAN,
                              FF_SPAN,     ZERO_SECTOR,     SECTOR_REPEATED, SECTOR_LOST, CUT,
                              UNIT_REPEATED, UNIT_REMOVED,  UNIT_SWAPPED};
const char* const ARCHIVE_OUTCOMES[] = {" events", " refused", " named", " unchanged", " silent", " withheld"};

std::string ArchiveModelName(int model)
{
    return model == CUT ? "cut" : model >= UNIT_REPEATED ? std::string("member's ") + MODEL_NAMES[model]
                                                         : MODEL_NAMES[model];
}

struct Member {
    std::string name;
    Bytes bytes;
};

// A member's chunks or pages where they lie in the archive's file: only for members stored raw
// whose bytes follow one another there.
struct RawUnits {
    size_t member;
    Layout layout; // in file offsets
};

// The archive, through a descriptor the engine's reader opens by path: a memory file of the
// thread's own.
class MemoryArchive {
public:
    MemoryArchive() : m_fd(memfd_create("vorn-corpus-check", MFD_CLOEXEC)) {}
    ~MemoryArchive()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Put(const Bytes& bytes)
    {
        if (m_fd < 0 || ftruncate(m_fd, 0) != 0)
            return false;
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

// Whether the entry reads whole, as the bytes given, through the reader alone.
bool ReadsAs(Vorn::PakMount& pak, const Vorn::PakMount::Entry& entry, const Bytes& bytes)
{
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

enum ArchiveOutcome { A_REFUSED = 1, A_NAMED, A_UNCHANGED, A_SILENT, A_WITHHELD };

// What `vorn-pak extract` makes of the archive now in file: refused at open; a member given out
// whose bytes are not the original's (or one not stored, or one gone from the directory with
// nothing said), silent; a member withheld whose bytes are the original's; named when it said
// something; unchanged when it gave every member back as stored. detail names the member.
ArchiveOutcome Judge(const MemoryArchive& file, const std::vector<Member>& members,
                     const std::map<std::string, size_t>& byName, std::string& detail)
{
    Vorn::SmartPtr<Vorn::PakMount> pak(new Vorn::PakMount(file.Path().c_str(), "", 0, Vorn::PakMount::NATIVE_PATH));
    if (!pak->IsValid())
        return A_REFUSED;
    VornPak::ArchiveCheck check(*pak);
    bool said = !check.GetArchiveProblems().empty();
    std::vector<bool> seen(members.size());
    Bytes data;
    for (Vorn::u32 i = 0; i < pak->GetEntryCount(); ++i) {
        const Vorn::PakMount::Entry& entry = *pak->GetEntry(i);
        const std::string name = pak->GetName(entry);
        const auto found = byName.find(name);
        const Bytes* original = found == byName.end() ? nullptr : &members[found->second].bytes;
        const bool given = check.ReadMember(entry, data);
        if (given && (!original || data != *original)) {
            detail = name + (original ? " given out changed" : " given out, a name not stored");
            return A_SILENT;
        }
        if (!given && original && ReadsAs(*pak, entry, *original)) {
            detail = name + " withheld intact";
            return A_WITHHELD;
        }
        said |= !given;
        if (original)
            seen[found->second] = true;
    }
    const auto lost = std::find(seen.begin(), seen.end(), false);
    if (lost != seen.end() && !said) {
        detail = members[static_cast<size_t>(lost - seen.begin())].name + " gone from the directory unsaid";
        return A_SILENT;
    }
    return said ? A_NAMED : A_UNCHANGED;
}

// The raw members' chunks and pages (any member, whatever its name, that walks as PNG or Ogg).
std::vector<RawUnits> FindRawUnits(const MemoryArchive& file, const Bytes& archive, const std::vector<Member>& members,
                                   const std::map<std::string, size_t>& byName)
{
    std::vector<RawUnits> found;
    Vorn::SmartPtr<Vorn::PakMount> pak(new Vorn::PakMount(file.Path().c_str(), "", 0, Vorn::PakMount::NATIVE_PATH));
    const Vorn::CompressedFile& container = pak->GetContainer();
    const Vorn::u32 blockSize = container.GetBlockSize();
    for (Vorn::u32 i = 0; pak->IsValid() && blockSize && i < pak->GetEntryCount(); ++i) {
        const Vorn::PakMount::Entry& entry = *pak->GetEntry(i);
        const Member& m = members[byName.at(pak->GetName(entry))];
        Vorn::u64 at = 0;
        Vorn::u32 stored = 0;
        bool coded = true;
        if (m.bytes.empty() || !container.GetBlockStorage(entry.dataOffset / blockSize, at, stored, coded) || coded)
            continue;
        at += entry.dataOffset % blockSize;
        if (at > archive.size() || archive.size() - at < m.bytes.size() ||
            !std::equal(m.bytes.begin(), m.bytes.end(), archive.begin() + static_cast<std::ptrdiff_t>(at)))
            continue;
        RawUnits r{byName.at(m.name), Layout()};
        if (!WalkPng(m.bytes, r.layout)) {
            r.layout = Layout();
            if (!WalkOgg(m.bytes, r.layout))
                continue;
        }
        if (r.layout.units.size() < 2)
            continue;
        r.layout.begin += at;
        r.layout.end += at;
        for (Unit& u : r.layout.units) {
            u.start += at;
            u.end += at;
        }
        found.push_back(std::move(r));
    }
    return found;
}

// One event of a model on the archive's bytes d; not counted when it changes nothing.
Event DamageArchive(int model, const Bytes& d, const std::vector<RawUnits>& raw, std::mt19937& rng)
{
    Event e;
    e.bytes = d;
    Layout whole;
    whole.end = d.size();
    whole.units.push_back({0, d.size(), 0});
    const size_t p = rng() % d.size();
    if (model == CUT) {
        e.bytes.resize(p);
        e.at = p;
    } else if (model >= UNIT_REPEATED) {
        if (raw.empty())
            return e;
        const RawUnits& r = raw[rng() % raw.size()];
        const size_t ui = rng() % (r.layout.units.size() - (model == UNIT_SWAPPED ? 1 : 0));
        Move(model, d, r.layout, p, ui, e);
        e.what = "in member " + std::to_string(r.member);
    } else if (model == SECTOR_REPEATED || model == SECTOR_LOST) {
        Move(model, d, whole, p, 0, e);
    } else {
        size_t from, to;
        Overwrite(model, OTHER, whole, p, whole.units[0], e.bytes, from, to, rng);
        e.at = from;
    }
    e.counted = e.bytes != d;
    return e;
}

// The members of one archive: each file under its own name, with no ending and as .bin, in a
// folder of its number; the writer given them all. False when a file is not packed.
bool PackMembers(const std::vector<std::string>& paths, VornTools::PakWriter& writer, std::vector<Member>& members,
                 std::map<std::string, size_t>& byName, Counts& c)
{
    for (size_t i = 0; i < paths.size(); ++i) {
        Bytes d;
        if (!ReadFile(paths[i], d)) {
            ++c.n["unreadable"];
            c.refusals.push_back("unreadable: " + paths[i]);
            continue;
        }
        std::string leaf = Leaf(paths[i]);
        if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('\\') != std::string::npos)
            leaf = "file";
        // Its name with the ending taken off (or "_" added when it has none), and with .bin in
        // place of the ending (after it, when that is .bin already).
        const size_t dot = leaf.rfind('.');
        const std::string stem = dot != std::string::npos && dot > 0 ? leaf.substr(0, dot) : leaf;
        const bool bin = VornTools::PakWriter::HasEnding({".bin"}, leaf);
        const std::string folder = std::to_string(i) + "/";
        for (const std::string& name :
             {folder + leaf, folder + stem + (stem == leaf ? "_" : ""), folder + (bin ? leaf : stem) + ".bin"})
            members.push_back({name, d});
    }
    for (size_t i = 0; i < members.size(); ++i) {
        byName[members[i].name] = i;
        if (!writer.AddFile(members[i].name, members[i].bytes.data(), members[i].bytes.size())) {
            c.refusals.push_back("not packed: " + writer.GetError());
            ++c.n["archive failures"];
            return false;
        }
    }
    return true;
}

// Packs the files of one archive, checks that the intact archive gives every member back, then
// applies each model's events.
void CheckArchive(size_t index, const std::vector<std::string>& paths, const Options& o, MemoryArchive& file,
                  Counts& c)
{
    VornTools::PakWriter::Options options;
    options.threads = 1;
    const bool raw = index % 2 == 1;
    if (raw)
        options.blocks = VornTools::BlockFileWriter::STORE_RAW;
    VornTools::PakWriter writer(options);
    std::vector<Member> members;
    std::map<std::string, size_t> byName;
    if (!PackMembers(paths, writer, members, byName, c))
        return;
    Bytes archive;
    std::string detail;
    const std::string where = "archive " + std::to_string(index) + (raw ? " (raw)" : " (auto)") + " of " + paths.front();
    if (!writer.WriteToMemory(archive) || !file.Put(archive) || Judge(file, members, byName, detail) != A_UNCHANGED) {
        c.refusals.push_back("not given back whole: " + where + ": " + (detail.empty() ? writer.GetError() : detail));
        ++c.n["archive failures"];
        return;
    }
    ++c.n[raw ? "archives raw" : "archives auto"];
    c.n["archive members"] += static_cast<long>(members.size());
    const std::vector<RawUnits> units = FindRawUnits(file, archive, members, byName);
    std::seed_seq seeds = {static_cast<unsigned>(o.seed), 7u, static_cast<unsigned>(index)};
    std::mt19937 rng(seeds);
    for (const int model : ARCHIVE_MODELS) {
        const std::string named = "archive " + ArchiveModelName(model);
        for (unsigned long i = 0; i < o.archiveEvents; ++i) {
            const Event e = DamageArchive(model, archive, units, rng);
            if (!e.counted)
                continue;
            if (!file.Put(e.bytes)) {
                ++c.n["archive failures"];
                c.refusals.push_back("cannot hold a damaged copy of " + where);
                return;
            }
            ++c.n[named + ARCHIVE_OUTCOMES[0]];
            const ArchiveOutcome outcome = Judge(file, members, byName, detail);
            ++c.n[named + ARCHIVE_OUTCOMES[outcome]];
            if (outcome == A_SILENT || outcome == A_WITHHELD)
                c.silent.push_back(named + ": " + where + " at byte " + std::to_string(e.at) + (e.what.empty() ? "" : " ") +
                                   e.what + ": " + detail);
        }
    }
}

void PrintArchives(const Counts& c, const Options& o)
{
    std::printf("Archives made now: %ld coded as the writer chooses, %ld stored raw, %ld members (each file under "
                "its own name, with no ending and as .bin), %ld not made or not given back whole\n",
                c["archives auto"], c["archives raw"], c["archive members"], c["archive failures"]);
    std::vector<std::string> lines = c.refusals;
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::printf("  %s\n", line.c_str());
    std::printf("  %-40s %8s %8s %8s %9s %7s %9s\n", "model", "events", "refused", "named", "unchanged", "silent",
                "withheld");
    long total[6] = {};
    for (size_t m = 0; m <= std::size(ARCHIVE_MODELS); ++m) {
        const std::string named = m < std::size(ARCHIVE_MODELS) ? ArchiveModelName(ARCHIVE_MODELS[m]) : "all";
        std::printf("  %-40s", named.c_str());
        for (int k = 0; k < 6; ++k) {
            const long n = m < std::size(ARCHIVE_MODELS) ? c["archive " + named + ARCHIVE_OUTCOMES[k]] : total[k];
            total[k] += n;
            std::printf(" %*ld", k == 3 ? 9 : k == 4 ? 7 : k == 5 ? 9 : 8, n);
        }
        std::printf("\n");
    }
    std::printf("Refused: the archive does not open; named: a member withheld or the archive's damage said;\n"
                "unchanged: every member given back as stored, nothing said; silent: a member given out changed\n"
                "(or lost unsaid); withheld: a member withheld whose bytes are the ones stored.\n");
    lines = c.silent;
    std::sort(lines.begin(), lines.end());
    std::map<std::string, unsigned long> said;
    for (const std::string& line : lines) {
        if (++said[line.substr(0, line.find(": "))] <= o.examples)
            std::printf("%s: %s\n", line.find(" withheld intact") != std::string::npos ? "withheld" : "silent",
                        line.c_str());
    }
}

} // namespace

int RunArchives(const Work& work, const Options& o, unsigned long jobs)
{
    // The files drawn in an order of the seed's, so that each archive mixes the lists.
    std::vector<std::string> paths;
    for (const auto& w : work)
        paths.push_back(w.second);
    std::mt19937 rng(static_cast<unsigned>(o.seed));
    std::shuffle(paths.begin(), paths.end(), rng);
    std::vector<std::vector<std::string>> archives;
    for (size_t i = 0; i < paths.size(); i += o.archiveFiles)
        archives.emplace_back(paths.begin() + static_cast<std::ptrdiff_t>(i),
                              paths.begin() + static_cast<std::ptrdiff_t>(std::min(paths.size(), i + o.archiveFiles)));
    // Nothing on stderr while it runs: each damaged member the reader finds would be a line.
    std::fflush(stderr);
    const int saved = dup(2), quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0)
        dup2(quiet, 2);
    const Counts all = InParallel(archives.size(), jobs, [&](size_t i, Counts& counts) {
        thread_local MemoryArchive file;
        CheckArchive(i, archives[i], o, file, counts);
    });
    if (saved >= 0) {
        dup2(saved, 2);
        close(saved);
    }
    if (quiet >= 0)
        close(quiet);
    PrintArchives(all, o);
    return all["archive failures"] + all["unreadable"] + static_cast<long>(all.silent.size()) ? 1 : 0;
}

} // namespace CorpusCheck
