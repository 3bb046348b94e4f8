// The files one by one: each judged by the content check under its own name and the other
// format's, then each damage model applied to each PNG and Ogg file a few times; an event that
// changes a byte inside the chunks or pages and passes is silent when its format proves the damage,
// alike when it decodes to the same picture, unproven otherwise.
#include <algorithm>
#include <cstdio>
#include <random>

#include "ContentCheck.h"
#include "CorpusCheck.h"
#include "Damage.h"
#include "Proof.h"

namespace CorpusCheck {

namespace {

// Each damage model's events on one file, judged: refused, silent (the format proves the damage),
// alike (the same picture) or unproven.
void DamageFile(Kind kind, size_t index, const std::string& path, const Bytes& d, const Options& o, Counts& c)
{
    // A file whose walk fails or finds no units gets no damage events and is counted as unwalked.
    Layout layout;
    if (!(kind == PNG ? WalkPng(d, layout) : WalkOgg(d, layout)) || layout.units.empty()) {
        ++c.n[std::string(KIND_NAMES[kind]) + " unwalked"];
        return;
    }
    // Seeding from the seed, kind and index gives each file the same events whatever thread takes
    // it and in whatever order.
    std::seed_seq seeds = {static_cast<unsigned>(o.seed), static_cast<unsigned>(kind), static_cast<unsigned>(index)};
    std::mt19937 rng(seeds);
    std::string why;
    Bytes picture;
    // The original's picture is decoded at most once per file, and only when a PNG event passes
    // and its format does not prove the damage.
    bool decoded = false;
    for (int model = 0; model < MODELS; ++model) {
        const std::string named = std::string(KIND_NAMES[kind]) + " " + MODEL_NAMES[model];
        for (unsigned long i = 0; i < o.events[kind]; ++i) {
            const Event e = Damage(model, kind, d, layout, rng);
            // An event that changed nothing inside the chunks or pages is dropped without being
            // counted.
            if (!e.counted)
                continue;
            ++c.n[named + " events"];
            // A refused event counts only under "events"; refusal is the outcome the check wants.
            if (!VornPak::CheckContent(Leaf(path), e.bytes.data(), e.bytes.size(), why))
                continue;
            // A passed event that the format itself proves damaged is silent; any silent line
            // makes RunFiles return 1.
            if (kind == PNG ? PngProvesDamage(e.bytes) : OggProvesDamage(e.bytes)) {
                ++c.n[named + " silent"];
                c.silent.push_back(named + ": " + path + " at byte " + std::to_string(e.at) + ", " + e.what);
                continue;
            }
            if (kind == PNG && !decoded) {
                picture = PngPicture(d);
                decoded = true;
            }
            // Ogg events never count as alike, and PNG events count as alike only if the original
            // decodes; otherwise they are unproven.
            const bool same = kind == PNG && !picture.empty() && PngPicture(e.bytes) == picture;
            ++c.n[named + (same ? " alike" : " unproven")];
        }
    }
}

void CheckFile(Kind kind, size_t index, const std::string& path, const Options& o, Counts& c)
{
    Bytes d;
    if (!ReadFile(path, d)) {
        ++c.n["unreadable"];
        c.refusals.push_back("unreadable: " + path);
        return;
    }
    ++c.n[std::string(KIND_NAMES[kind]) + " files"];
    std::string why;
    // Under its own name and the other format's; other files under both formats' names.
    static const char* const NAMES[KINDS][2] = {{"", ".ogg"}, {"", ".png"}, {".png", ".ogg"}};
    for (const char* as : NAMES[kind]) {
        if (!VornPak::CheckContent(Leaf(path) + as, d.data(), d.size(), why)) {
            ++c.n[std::string(KIND_NAMES[kind]) + " refused" + as];
            c.refusals.push_back(std::string("refused") + (*as ? " as " : "") + as + ": " + path + ": " + why);
        }
    }
    // Other files are only checked under names; they get no damage events.
    if (kind != OTHER)
        DamageFile(kind, index, path, d, o, c);
}

void PrintDamage(const Counts& c)
{
    std::printf("Damage, events that change a byte inside the chunks or pages (left out, no chunk or page walk "
                "from the start: %ld PNG, %ld Ogg):\n",
                c["PNG unwalked"], c["Ogg unwalked"]);
    std::printf("  %-36s %10s %7s %8s %7s | %10s %7s %8s\n", "model", "PNG events", "silent", "unproven", "alike",
                "Ogg events", "silent", "unproven");
    // Columns 0 to 3 are PNG events, silent, unproven and alike; columns 4 to 6 are the Ogg ones,
    // with no alike. k/4 picks the kind and k%4 the suffix.
    const char* const WHAT[] = {" events", " silent", " unproven", " alike"};
    long total[8] = {};
    // The extra pass with m == MODELS prints the "all" row from the totals.
    for (int m = 0; m <= MODELS; ++m) {
        std::printf("  %-36s", m < MODELS ? MODEL_NAMES[m] : "all");
        for (int k = 0; k < 7; ++k) {
            const long n = m < MODELS ? c[std::string(KIND_NAMES[k / 4]) + " " + MODEL_NAMES[m] + WHAT[k % 4]] : total[k];
            total[k] += n;
            // Widths follow the header row; " |" closes the PNG columns and a newline ends the row
            // after column 6.
            std::printf(" %*ld%s", k % 4 == 0 ? 10 : k % 4 == 2 ? 8 : 7, n, k == 3 ? " |" : k == 6 ? "\n" : "");
        }
    }
    std::printf("Unproven: changed with nothing in the format to tell it (the archive's checksums tell it);\n"
                "alike: the PNG decodes to the same RGBA samples.\n");
}

void Print(const Counts& c, const Options& o)
{
    std::printf("Checked under their own names:\n");
    for (int k = 0; k < 2; ++k)
        std::printf("  %s: %ld files, %ld refused\n", KIND_NAMES[k], c[std::string(KIND_NAMES[k]) + " files"],
                    c[std::string(KIND_NAMES[k]) + " refused"]);
    std::printf("Under another format's name: other files (%ld) as .png %ld refused, as .ogg %ld refused; "
                "PNG files as .ogg %ld refused, Ogg files as .png %ld refused\n",
                c["other files"], c["other refused.png"], c["other refused.ogg"], c["PNG refused.ogg"],
                c["Ogg refused.png"]);
    std::vector<std::string> lines = c.refusals;
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::printf("  %s\n", line.c_str());
    PrintDamage(c);
    lines = c.silent;
    std::sort(lines.begin(), lines.end());
    std::map<std::string, unsigned long> said;
    for (const std::string& line : lines) {
        // Silent lines are grouped by the "KIND MODEL" before the first ": ", and at most
        // o.examples are printed for each group, in sorted order.
        if (++said[line.substr(0, line.find(": "))] <= o.examples)
            std::printf("silent: %s\n", line.c_str());
    }
}

} // namespace

int RunFiles(const Work& work, const Options& o, unsigned long jobs)
{
    const Counts all = InParallel(work.size(), jobs, [&](size_t i, Counts& counts) {
        CheckFile(work[i].first, i, work[i].second, o, counts);
    });
    Print(all, o);
    // Only refusals under a file's own name count toward the status ("PNG refused", "Ogg
    // refused"); refusals under the other format's name are reported but do not set it. Any
    // nonzero sum gives 1.
    return all["PNG refused"] + all["Ogg refused"] + all["unreadable"] + static_cast<long>(all.silent.size()) ? 1 : 0;
}

} // namespace CorpusCheck
