// vorn-corpus-check's shared parts: the kinds of file, the options, what the threads count, and the
// way work is spread over the threads. The two runs (the files one by one, RunFiles, and archives
// made of them, RunArchives) each print their report and give the exit status.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "system/Types.h"

namespace CorpusCheck {

using Vorn::u32;
using Vorn::u8;

typedef std::vector<u8> Bytes;

enum Kind { PNG, OGG, OTHER, KINDS };
extern const char* const KIND_NAMES[KINDS];

// The files to check, each with the list it came from.
typedef std::vector<std::pair<Kind, std::string>> Work;

struct Options {
    unsigned long sample = 0;
    unsigned long events[2] = {2, 10};
    unsigned long jobs = 0;
    unsigned long seed = 1;
    unsigned long examples = 5;
    bool archives = false;
    unsigned long archiveFiles = 6;  // corpus files packed into one archive
    unsigned long archiveEvents = 3; // events of each model on each archive
    std::string corpus;
};

// What the threads found, counted under names ("PNG refused", "Ogg one bit events") and said in
// lines (refusals, silent events), added up once they end.
struct Counts {
    std::map<std::string, long> n;
    std::vector<std::string> refusals;
    std::vector<std::string> silent;  // "KIND MODEL: where"

    void Add(const Counts& o)
    {
        for (const auto& count : o.n)
            n[count.first] += count.second;
        refusals.insert(refusals.end(), o.refusals.begin(), o.refusals.end());
        silent.insert(silent.end(), o.silent.begin(), o.silent.end());
    }
    long operator[](const std::string& name) const { return n.count(name) ? n.at(name) : 0; }
};

bool ReadFile(const std::string& path, Bytes& out);
// The file's name without its folders.
std::string Leaf(const std::string& path);

// Runs each(i, counts) for i below count on jobs threads, each with counts of its own, and adds
// them up.
template <typename Each>
Counts InParallel(size_t count, unsigned long jobs, Each each)
{
    std::atomic<size_t> next(0);
    std::mutex lock;
    Counts all;
    std::vector<std::thread> threads;
    for (unsigned long j = 0; j < jobs; ++j) {
        threads.emplace_back([&] {
            Counts mine;
            for (size_t i; (i = next++) < count;)
                each(i, mine);
            std::lock_guard<std::mutex> hold(lock);
            all.Add(mine);
        });
    }
    for (std::thread& t : threads)
        t.join();
    return all;
}

// Each file judged under its own name and the other format's, then each damage model applied to
// each PNG and Ogg file; prints the report. The exit status.
int RunFiles(const Work& work, const Options& o, unsigned long jobs);
// The archive mode: the work's files in archives of o.archiveFiles; prints the report. The exit
// status.
int RunArchives(const Work& work, const Options& o, unsigned long jobs);

} // namespace CorpusCheck
