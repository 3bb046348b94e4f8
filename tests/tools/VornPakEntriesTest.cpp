// vorn-pak reads a directory entry by entry as it is stored: what damage to it makes of each
// member, what a member refused leaves of the others, and what a refused archive is told.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ArchiveCheck.h"
#include "base/ByteReader.h"
#include "pakwriter/BlockFileWriter.h"
#include "pakwriter/PakWriter.h"
#include "vfs/PakMount.h"
#include "VornPakRun.h"

using namespace VornPakTesting;

// Every single-bit flip of the directory's stored bytes (in a raw block, then in the LZMA-coded
// block holding it), in archives with and without checksums, where one flip can make two names
// equal: extract writes no member with bytes other than those stored under its name, and every
// member whose entry is intact unless the archive is refused whole, said; without checksums,
// entries of one name are both refused, named. Every eighth flip goes through test and extract,
// which name the same members and write what the walk here gives out.
TEST_F(VornPakTest, EveryDirectoryBitFlipWritesTheIntactMembersAndNoOtherBytes)
{
    const std::map<std::string, std::vector<uint8_t>> files = {
        {"a", VornTest::RandomBytes(300, 1)}, {"b", VornTest::RandomBytes(200, 2)}, {"c", VornTest::TextBytes(400, 3)}};
    int flips = 0, sampled = 0;
    for (const bool sums : {true, false}) {
        for (const auto mode : {VornTools::BlockFileWriter::STORE_RAW, VornTools::BlockFileWriter::STORE_CODED}) {
            VornTools::PakWriter::Options options;
            options.checksums = sums;
            options.blockSize = 1024;
            options.blocks = mode;
            options.table = VornTools::BlockFileWriter::STORE_RAW;
            VornTools::PakWriter writer(options);
            std::vector<uint8_t> pak;
            for (const auto& file : files)
                ASSERT_TRUE(writer.AddFile(file.first, file.second.data(), file.second.size()));
            ASSERT_TRUE(writer.WriteToMemory(pak)) << writer.GetError();
            const std::string path = m_dir / "flipped.pak";
            const uint32_t dataOffset = Vorn::LoadLE32(pak.data());
            const uint32_t directory = 4 + 3 * 12 + 4 + 6; // three one-letter names
            const bool raw = mode == VornTools::BlockFileWriter::STORE_RAW;
            const uint32_t stored = raw ? directory : Vorn::LoadLE32(pak.data() + 17) & 0x7FFFFFFFu;
            // One byte rewritten in place at each flip: a file written anew each time costs a flush.
            ASSERT_TRUE(VornTest::WriteBytes(path, pak));
            const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            for (uint32_t bit = 0; bit < stored * 8; ++bit, ++flips) {
                const size_t at = dataOffset + bit / 8;
                const uint8_t flipped = pak[at] ^ static_cast<uint8_t>(1u << bit % 8);
                ASSERT_TRUE(pwrite(fd, &pak[at - (bit > 0 && bit % 8 == 0)], 1, at - (bit > 0 && bit % 8 == 0)) == 1 &&
                            pwrite(fd, &flipped, 1, at) == 1);
                const std::string what = std::string(sums ? "with" : "without") + " checksums, " +
                                         (raw ? "raw" : "coded") + " directory, bit " + std::to_string(bit);
                testing::internal::CaptureStderr();
                Vorn::SmartPtr<Vorn::PakMount> mount(new Vorn::PakMount(path.c_str(), "", 0, Vorn::PakMount::NATIVE_PATH));
                std::map<std::string, std::vector<uint8_t>> given;
                std::set<std::string> named, unmoved;
                bool problems = false;
                if (mount->IsValid()) {
                    VornPak::ArchiveCheck check(*mount);
                    problems = !check.GetArchiveProblems().empty();
                    std::vector<uint8_t> bytes;
                    for (Vorn::u32 i = 0; i < mount->GetEntryCount(); ++i) {
                        const Vorn::PakMount::Entry& entry = *mount->GetEntry(i);
                        const std::string name = mount->GetName(entry);
                        const uint8_t* written = pak.data() + dataOffset + 4 + 12 * i;
                        const bool moved = Vorn::LoadLE32(written + 4) != entry.dataOffset ||
                                           Vorn::LoadLE32(written + 8) != entry.size;
                        if (!moved && mount->GetEntryCount() == 3)
                            unmoved.insert(name); // another entry, were it given under this name
                        if (check.ReadMember(entry, bytes)) {
                            given[name] = bytes;
                            continue;
                        }
                        named.insert(Vorn::VfsMount::Printable(name));
                        // Intact: its entry as written, its name and its bytes; then only entries of
                        // one name in an archive without checksums may be withheld.
                        const bool shared = (i > 0 && name == mount->GetName(*mount->GetEntry(i - 1))) ||
                                            (i + 1 < mount->GetEntryCount() && name == mount->GetName(*mount->GetEntry(i + 1)));
                        const bool intact = mount->GetEntryCount() == 3 && Vorn::LoadLE32(written) == entry.nameOffset &&
                                            Vorn::LoadLE32(written + 4) == entry.dataOffset && files.count(name) &&
                                            Vorn::LoadLE32(written + 8) == entry.size &&
                                            mount->ReadWhole(entry, &bytes) && bytes == files.at(name);
                        EXPECT_FALSE(intact && (sums || !shared)) << what << ": " << name << " withheld";
                    }
                }
                const std::string said = testing::internal::GetCapturedStderr();
                // Without checksums, a flip in a member's own name, size or place is seen only by its
                // format, if at all; never are a member's bytes given under another member's name.
                for (const auto& file : given) {
                    const bool stored = files.count(file.first);
                    EXPECT_TRUE((stored && files.at(file.first) == file.second) ||
                                (!sums && (!stored || !raw || !unmoved.count(file.first))))
                        << what << ": " << file.first;
                }
                if (!mount->IsValid() || bit % (raw ? 8 : 64) != 0)
                    continue;
                ++sampled;
                std::filesystem::remove_all(m_dir / "out");
                const Result extracted = Run({"extract", path, m_dir / "out"});
                const Result tested = Run({"test", path});
                EXPECT_EQ(SaidDamaged(extracted.err), named) << what << "\n" << extracted.err;
                EXPECT_EQ(SaidDamaged(tested.err), named) << what << "\n" << tested.err;
                EXPECT_EQ(FilesBelow(m_dir / "out"), given) << what;
                EXPECT_EQ(extracted.status, tested.status) << what;
                EXPECT_EQ(tested.status, said.empty() && !problems ? 0 : 1) << what << "\n" << said;
            }
            close(fd);
        }
    }
    EXPECT_GT(sampled, 30) << flips;
}

// A member refused, for the archive's reasons or for what is in its way, is named with the reason
// and the members after it are still written; test names those the archive's reasons refuse.
TEST_F(VornPakTest, EachRefusedMemberIsNamedAndTheOthersWritten)
{
    // Without checksums, a name damaged into one that would not stay below the output directory.
    VornTools::PakWriter::Options options;
    options.checksums = false;
    options.blocks = VornTools::BlockFileWriter::STORE_RAW;
    VornTools::PakWriter writer(options);
    for (const char* name : {"a", "x/a/y", "z"})
        ASSERT_TRUE(writer.AddFile(name, name, 1));
    std::vector<uint8_t> pak;
    ASSERT_TRUE(writer.WriteToMemory(pak));
    const auto at = std::search(pak.begin(), pak.end(), std::begin("x/a/y"), std::end("x/a/y"));
    ASSERT_NE(at, pak.end());
    at[2] = '.';
    VornTest::WriteBytes(m_dir / "dots.pak", pak);
    const Result tested = Run({"test", m_dir / "dots.pak"});
    EXPECT_EQ(tested.status, 1);
    EXPECT_EQ(SaidDamaged(tested.err), std::set<std::string>{"x/./y"}) << tested.err;
    ExpectRefusal(Run({"extract", m_dir / "dots.pak", m_dir / "out"}), "x/./y is damaged (its name would leave");
    EXPECT_EQ(FilesBelow(m_dir / "out"), (std::map<std::string, std::vector<uint8_t>>{{"a", {'a'}}, {"z", {'z'}}}));

    // A directory and a link in the way of two members: both named, the others written.
    MakeSource();
    ASSERT_EQ(Run({"create", m_dir / "src.pak", m_dir / "src"}).status, 0);
    std::filesystem::create_directories(m_dir / "in-the-way/readme.txt");
    std::filesystem::create_directories(m_dir / "elsewhere");
    std::filesystem::create_directory_symlink(m_dir / "elsewhere", m_dir / "in-the-way/levels");
    const Result r = Run({"extract", m_dir / "src.pak", m_dir / "in-the-way"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err), 2u) << r.err;
    EXPECT_NE(r.err.find("readme.txt: refusing to replace a directory"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("L01.bin: refusing to write through levels (a symbolic link)"), std::string::npos) << r.err;
    EXPECT_TRUE(VornTest::Exists(m_dir / "in-the-way/texts/en.xml"));
    EXPECT_TRUE(VornTest::Exists(m_dir / "in-the-way/empty"));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir / "elsewhere"));
}

// The archive being read is never written over, under its own name or another that links to it.
TEST_F(VornPakTest, ExtractNeverReplacesTheArchiveItReads)
{
    VornTest::WriteText(m_dir / "src/self.pak", "a member\n");
    VornTest::WriteText(m_dir / "src/linked.pak", "another\n");
    VornTest::WriteText(m_dir / "src/other.txt", "other\n");
    ASSERT_EQ(Run({"create", m_dir / "self.pak", m_dir / "src"}).status, 0);
    std::filesystem::create_hard_link(m_dir / "self.pak", m_dir / "linked.pak");
    const std::vector<uint8_t> archive = VornTest::ReadBytes(m_dir / "self.pak");
    const Result r = Run({"extract", m_dir / "self.pak", m_dir.Path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err), 2u) << r.err;
    EXPECT_NE(r.err.find("/self.pak: refusing to replace the archive being read"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/linked.pak: refusing to replace the archive being read"), std::string::npos) << r.err;
    EXPECT_EQ(VornTest::ReadBytes(m_dir / "self.pak"), archive);
    EXPECT_EQ(Slurp(m_dir / "other.txt"), "other\n");
}

// What a refused archive is told, and the smaller messages: a cut archive says where it ends and
// that nothing was written; member lines name the archive as typed; one block is one block; an
// output directory that cannot be made says why.
TEST_F(VornPakTest, RefusalsSayWhatHappened)
{
    VornTest::WriteText(m_dir / "src/one.txt", "one\n");
    const Result made = Run({"create", m_dir / "one.pak", m_dir / "src"});
    EXPECT_NE(made.out.find(": 1 file, "), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("(1 block of"), std::string::npos) << made.out;
    MakeSource();
    ASSERT_EQ(Run({"create", m_dir / "good.pak", m_dir / "src", "--block-size", "4K"}).status, 0);
    std::vector<uint8_t> good = VornTest::ReadBytes(m_dir / "good.pak");
    const size_t cut = good.size() / 2;
    VornTest::WriteBytes(m_dir / "cut.pak", std::vector<uint8_t>(good.begin(), good.begin() + cut));
    ExpectRefusal(Run({"extract", m_dir / "cut.pak", m_dir / "out"}),
                  "cut.pak: it is cut short at " + std::to_string(cut) + " of " +
                      std::to_string(good.size() - Vorn::LoadLE32(good.data() + good.size() - 16)) +
                      " bytes; nothing was written");
    EXPECT_FALSE(VornTest::Exists(m_dir / "out"));

    good[good.size() - Vorn::LoadLE32(good.data() + good.size() - 16) - 10] ^= 0x40;
    VornTest::WriteBytes(m_dir / "damaged.pak", good);
    std::filesystem::create_symlink(m_dir / "damaged.pak", m_dir / "typed.pak");
    ExpectRefusal(Run({"extract", m_dir / "typed.pak", m_dir / "out"}), m_dir / "typed.pak: texts/en.xml is damaged");

    if (geteuid() != 0) {
        std::filesystem::create_directories(m_dir / "locked");
        std::filesystem::permissions(m_dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        ExpectRefusal(Run({"extract", m_dir / "one.pak", m_dir / "locked/out"}), "Permission denied");
        std::filesystem::permissions(m_dir / "locked", std::filesystem::perms::owner_all);
    }
}
