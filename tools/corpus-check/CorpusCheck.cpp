// vorn-corpus-check: holds the checks `vorn-pak extract` makes of members of archives without
// checksums against a folder of real files (CORPUS/png.txt, ogg.txt and other.txt, one path a line,
// as scripts/corpus/gather.sh writes them). Every PNG and Ogg file must pass under its own name;
// every other file is checked as if named .png and as if named .ogg, and what is refused is
// counted. Then each damage model is applied to each PNG and Ogg file a few times, one event at a
// time. An event that changes a byte inside the file's chunks or pages (as a walk of its own finds
// them) and passes is judged apart from the checks: silent when its format proves the damage (a
// chunk or page that fails its CRC or is cut, a PNG without its end chunk or whose image data does
// not inflate as far as the header's size, a damaged signature or page start); otherwise alike when it decodes to the
// same picture (RGBA samples, transparency among them), or unproven: changed, with nothing in the
// format to tell it (the archive's checksums tell it). The exit status is 1 when a file is refused
// or unreadable, or an event is silent.
//
// With --archives it judges archives made now instead: the files packed with checksums (under
// their own names, with no ending and as .bin; coded as the writer chooses or stored raw), the
// damage models applied to each archive's bytes, and every member judged as `vorn-pak extract`
// judges it, the directory's entries walked in stored order. A member given out changed or under
// another name is silent, one withheld intact is withheld, also with an archive the reader refuses
// whole; silent events, and withheld ones in archives that open, make the exit status 1.
//
//   vorn-corpus-check [--sample N] [--png-events N] [--ogg-events N] [--jobs N] [--seed S]
//                     [--examples N] [--archives [--archive-files N] [--archive-events N]] CORPUS
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "CorpusCheck.h"

namespace CorpusCheck {

const char* const KIND_NAMES[KINDS] = {"PNG", "Ogg", "other"};

bool ReadFile(const std::string& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string Leaf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

} // namespace CorpusCheck

namespace {

using namespace CorpusCheck;

const char* const LISTS[] = {"png.txt", "ogg.txt", "other.txt"};

bool ParseOptions(int argc, char** argv, Options& o)
{
    const std::pair<const char*, unsigned long*> VALUES[] = {
        {"--sample", &o.sample}, {"--png-events", &o.events[PNG]}, {"--ogg-events", &o.events[OGG]},
        {"--jobs", &o.jobs},     {"--seed", &o.seed},              {"--examples", &o.examples},
        {"--archive-files", &o.archiveFiles}, {"--archive-events", &o.archiveEvents}};
    for (int i = 1; i < argc; ++i) {
        const auto value = std::find_if(std::begin(VALUES), std::end(VALUES),
                                        [&](const std::pair<const char*, unsigned long*>& v) { return !std::strcmp(v.first, argv[i]); });
        if (value != std::end(VALUES) && i + 1 < argc)
            *value->second = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--archives"))
            o.archives = true;
        else if (argv[i][0] != '-' && o.corpus.empty())
            o.corpus = argv[i];
        else
            return false;
    }
    return !o.corpus.empty() && o.archiveFiles > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: vorn-corpus-check [--sample N] [--png-events N] [--ogg-events N] [--jobs N] "
                             "[--seed S] [--examples N] [--archives [--archive-files N] [--archive-events N]] CORPUS\n");
        return 2;
    }
    Work work;
    for (int k = 0; k < KINDS; ++k) {
        std::ifstream list(o.corpus + "/" + LISTS[k]);
        if (!list) {
            std::fprintf(stderr, "vorn-corpus-check: cannot read %s/%s\n", o.corpus.c_str(), LISTS[k]);
            return 1;
        }
        std::vector<std::string> paths;
        for (std::string line; std::getline(list, line);) {
            if (!line.empty())
                paths.push_back(line[0] == '/' ? line : o.corpus + "/" + line);
        }
        if (o.sample > 0 && o.sample < paths.size()) {
            std::mt19937 rng(static_cast<unsigned>(o.seed));
            std::shuffle(paths.begin(), paths.end(), rng);
            paths.resize(o.sample);
        }
        for (std::string& path : paths)
            work.emplace_back(static_cast<Kind>(k), std::move(path));
    }
    const unsigned long jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (o.archives)
        return RunArchives(work, o, jobs);
    return RunFiles(work, o, jobs);
}
