// Archives made now: the sampled files packed by the writer with checksums, each under its own
// name, with no ending and as .bin, in archives coded as the writer chooses or stored raw (so
// that damage lands in the members' own bytes). Each damage model is applied to an archive's
// bytes one event at a time, and every member is judged as `vorn-pak extract` judges it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "ArchiveJudge.h"
#include "CorpusCheck.h"
#include "Damage.h"
#include "pakwriter/PakWriter.h"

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
                 Counts& c)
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
    for (const Member& m : members) {
        if (!writer.AddFile(m.name, m.bytes.data(), m.bytes.size())) {
            c.refusals.push_back("not packed: " + writer.GetError());
            ++c.n["archive failures"];
            return false;
        }
    }
    return true;
}

// Whether the archive made of the members, put in file, gives every member back as stored.
bool MadeWhole(VornTools::PakWriter& writer, MemoryArchive& file, MadeArchive& made, std::string& why)
{
    if (!writer.WriteToMemory(made.bytes) || !file.Put(made.bytes)) {
        why = writer.GetError();
        return false;
    }
    if (!DescribeMade(file, made, why))
        return false;
    const Verdict v = Judge(file, made.bytes, made);
    why = v.detail;
    return v.outcome == A_UNCHANGED;
}

// Each model's events on the archive as made, judged. A member withheld intact fails the run
// only where the archive opens: refusing an archive whole is the reader's way, which it says.
void DamageEvents(size_t index, const std::string& where, const MadeArchive& made, const Options& o,
                  MemoryArchive& file, Counts& c)
{
    std::seed_seq seeds = {static_cast<unsigned>(o.seed), 7u, static_cast<unsigned>(index)};
    std::mt19937 rng(seeds);
    for (const int model : ARCHIVE_MODELS) {
        const std::string named = "archive " + ArchiveModelName(model);
        for (unsigned long i = 0; i < o.archiveEvents; ++i) {
            const Event e = DamageArchive(model, made.bytes, made.raw, rng);
            if (!e.counted)
                continue;
            if (!file.Put(e.bytes)) {
                ++c.n["archive failures"];
                c.refusals.push_back("cannot hold a damaged copy of " + where);
                return;
            }
            ++c.n[named + ARCHIVE_OUTCOMES[0]];
            const Verdict v = Judge(file, e.bytes, made);
            ++c.n[named + ARCHIVE_OUTCOMES[v.outcome]];
            c.n["archive refused whole"] += v.refusedWhole;
            c.n["archive members withheld whole"] += static_cast<long>(v.intactWithheld);
            if (v.outcome != A_SILENT && v.outcome != A_WITHHELD)
                continue;
            c.n["archive faults"] += !v.refusedWhole;
            c.silent.push_back(named + ": " + where + " at byte " + std::to_string(e.at) + (e.what.empty() ? "" : " ") +
                               e.what + ": " + v.detail);
        }
    }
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
    MadeArchive made;
    if (!PackMembers(paths, writer, made.members, c))
        return;
    std::string why;
    const std::string where = "archive " + std::to_string(index) + (raw ? " (raw)" : " (auto)") + " of " + paths.front();
    if (!MadeWhole(writer, file, made, why)) {
        c.refusals.push_back("not given back whole: " + where + ": " + why);
        ++c.n["archive failures"];
        return;
    }
    ++c.n[raw ? "archives raw" : "archives auto"];
    c.n["archive members"] += static_cast<long>(made.members.size());
    DamageEvents(index, where, made, o, file, c);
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
    std::printf("Refused: the archive does not open, no member stored intact; named: a member withheld or the\n"
                "archive's damage said; unchanged: every member given back as stored, nothing said; silent: a member\n"
                "given out changed or under another name (or lost unsaid); withheld: a member withheld whose entry,\n"
                "name and bytes are the ones stored.\n");
    std::printf("Archives the reader refused whole: %ld events, withholding %ld members stored intact (counted\n"
                "withheld; the reader refuses such an archive by design and says so: they fail nothing).\n",
                c["archive refused whole"], c["archive members withheld whole"]);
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
    return all["archive failures"] + all["unreadable"] + all["archive faults"] ? 1 : 0;
}

} // namespace CorpusCheck
