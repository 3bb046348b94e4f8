// What the tests of vorn-pak share: running it as a user does, and reading what it wrote and said.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/Sandbox.h"

namespace VornPakTesting {

struct Result {
    int status;
    std::string out;
    std::string err;
};

inline std::string Quote(const std::string& arg)
{
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string Slurp(const std::string& path)
{
    std::vector<uint8_t> bytes = VornTest::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

inline size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Every regular file below dir, by its path relative to dir.
inline std::map<std::string, std::vector<uint8_t>> FilesBelow(const std::string& dir)
{
    std::map<std::string, std::vector<uint8_t>> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file())
            files[std::filesystem::relative(it->path(), dir).generic_string()] = VornTest::ReadBytes(it->path());
    }
    return files;
}

// The names said to be damaged, one a line.
inline std::set<std::string> SaidDamaged(const std::string& err)
{
    std::set<std::string> names;
    for (size_t at = err.find(" is damaged ("); at != std::string::npos; at = err.find(" is damaged (", at + 1)) {
        const size_t start = err.rfind(": ", at) + 2;
        names.insert(err.substr(start, at - start));
    }
    return names;
}

class VornPakTest : public ::testing::Test {
protected:
    Result Run(const std::vector<std::string>& args)
    {
        std::string command = m_runAs + Quote(VORN_PAK_EXECUTABLE);
        for (const std::string& a : args)
            command += " " + Quote(a);
        command += " >" + Quote(m_dir / "stdout") + " 2>" + Quote(m_dir / "stderr");
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(m_dir / "stdout"), Slurp(m_dir / "stderr")};
    }

    // A refusal: status 1, nothing on stdout, one line on stderr that names the problem.
    void ExpectRefusal(const Result& r, const std::string& mentions)
    {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
    }

    void MakeSource()
    {
        VornTest::WriteText(m_dir / "src/readme.txt", "hello\n");
        VornTest::WriteBytes(m_dir / "src/levels/pack1/L01.bin", VornTest::RandomBytes(100000, 1));
        VornTest::WriteBytes(m_dir / "src/texts/en.xml", VornTest::TextBytes(300000, 2));
        VornTest::WriteText(m_dir / "src/empty", "");
    }

    VornTest::TempDir m_dir;
    std::string m_runAs; // a command vorn-pak runs under, when not run directly
};

} // namespace VornPakTesting
