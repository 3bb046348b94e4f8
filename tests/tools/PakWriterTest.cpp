// The pak writer library: names, order, determinism and options; streaming from disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/SmartPtr.h"
#include "pakwriter/PakWriter.h"
#include "support/Sandbox.h"
#include "vfs/File.h"
#include "vfs/PakMount.h"

using VornTools::BlockFileWriter;
using VornTools::PakWriter;

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Mounts the bytes through the engine's own pak reader and lists names by entry index. The tests
// then see the order the engine searches, not the order the writer believes it wrote.
std::vector<std::string> DirectoryOrder(const std::vector<uint8_t>& pak)
{
    VornTest::TempDir dir;
    VornTest::WriteBytes(dir / "x.pak", pak);
    Vorn::SmartPtr<Vorn::PakMount> mount(
        new Vorn::PakMount((dir / "x.pak").c_str(), "", 0, Vorn::PakMount::NATIVE_PATH));
    std::vector<std::string> names;
    for (Vorn::u32 i = 0; i < mount->GetEntryCount(); ++i)
        names.push_back(mount->GetName(*mount->GetEntry(i)));
    return names;
}

} // namespace

// Refused: the empty name, an absolute path, a trailing or doubled slash, a "." or ".." segment, a
// backslash and an embedded NUL. "a/b.c/..d" passes because "..d" is an ordinary segment, not
// "..". A count of one shows that no refused name was added.
TEST(PakWriter, RefusesNamesThatAreNotCleanRelativePaths)
{
    PakWriter writer;
    for (const char* bad : {"", "/abs", "dir/", "a//b", "./a", "a/./b", "../a", "a/..", "a\\b"})
        EXPECT_FALSE(writer.AddFile(bad, "x", 1)) << bad;
    // The length argument keeps the NUL inside the string; a plain literal would end at it and
    // test only "a".
    EXPECT_FALSE(writer.AddFile(std::string("a\0b", 3), "x", 1));
    EXPECT_TRUE(writer.AddFile("a/b.c/..d", "x", 1));
    EXPECT_EQ(writer.GetFileCount(), 1u);
}

// The second name folds to the same lower-case path as the first. It is refused, and the error
// names the file already held.
TEST(PakWriter, RefusesNamesThatDifferOnlyInCase)
{
    PakWriter writer;
    EXPECT_TRUE(writer.AddFile("Levels/A.bin", "x", 1));
    EXPECT_FALSE(writer.AddFile("levels/a.BIN", "y", 1));
    EXPECT_NE(writer.GetError().find("Levels/A.bin"), std::string::npos);
    EXPECT_EQ(writer.GetFileCount(), 1u);
}

// Two folds to check by hand: "A" becomes "a", which is a prefix of "a1" and so comes first; "B/c"
// becomes "b/c", which has "b" as its prefix and so follows it.
TEST(PakWriter, SortsTheDirectoryAsTheEngineSearchesIt)
{
    PakWriter writer;
    for (const char* name : {"b", "a1", "_x", "A", "B/c", "[", "Z"})
        ASSERT_TRUE(writer.AddFile(name, "", 0));
    std::vector<uint8_t> pak;
    ASSERT_TRUE(writer.WriteToMemory(pak));
    // ASCII case folding to lower case: '[' and '_' sort before the letters.
    EXPECT_EQ(DirectoryOrder(pak), (std::vector<std::string>{"[", "_x", "A", "a1", "b", "B/c", "Z"}));
}

// Three writers with different insertion orders, overloads (pointer or moved vector) and thread
// counts must give byte-identical archives.
TEST(PakWriter, OutputDependsOnlyOnTheFiles)
{
    std::vector<uint8_t> big = VornTest::TextBytes(300000, 1);
    std::vector<uint8_t> noise = VornTest::RandomBytes(200000, 2);
    std::vector<uint8_t> first, second, third;
    {
        PakWriter writer;
        writer.AddFile("big", big.data(), big.size());
        writer.AddFile("noise", noise.data(), noise.size());
        writer.AddFile("small", "s", 1);
        ASSERT_TRUE(writer.WriteToMemory(first));
    }
    for (unsigned threads : {1u, 7u}) {
        PakWriter::Options options;
        options.threads = threads;
        PakWriter writer(options);
        writer.AddFile("small", "s", 1);
        writer.AddFile("noise", noise.data(), noise.size());
        // The vector overload gets a copy, since big is reused in the next pass and compared
        // below.
        writer.AddFile("big", std::vector<uint8_t>(big));
        ASSERT_TRUE(writer.WriteToMemory(threads == 1 ? second : third));
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
}

// Random bytes do not shrink under LZMA, so those blocks are stored raw. Text must be coded in
// every block and shrink the archive below half its size.
TEST(PakWriter, StoresBlocksRawWhereCompressionDoesNotPay)
{
    std::vector<uint8_t> noise = VornTest::RandomBytes(4 * 65536, 3);
    PakWriter writer;
    writer.AddFile("noise", noise.data(), noise.size());
    std::vector<uint8_t> pak;
    ASSERT_TRUE(writer.WriteToMemory(pak));
    // The directory pushes the data into a fifth block, which is mostly padding and the only one
    // worth coding.
    EXPECT_EQ(writer.GetStats().blockCount, 5u);
    EXPECT_EQ(writer.GetStats().codedBlocks, 1u);

    std::vector<uint8_t> text = VornTest::TextBytes(4 * 65536, 4);
    PakWriter textWriter;
    textWriter.AddFile("text", text.data(), text.size());
    ASSERT_TRUE(textWriter.WriteToMemory(pak));
    EXPECT_EQ(textWriter.GetStats().codedBlocks, textWriter.GetStats().blockCount);
    EXPECT_LT(pak.size(), text.size() / 2);
}

// Each out-of-range size fails at write time with an error, even with no files added. The smallest
// allowed size works.
TEST(PakWriter, ChecksTheBlockSize)
{
    for (uint32_t size : {0u, BlockFileWriter::MIN_BLOCK_SIZE - 1, BlockFileWriter::MAX_BLOCK_SIZE + 1}) {
        PakWriter::Options options;
        options.blockSize = size;
        PakWriter writer(options);
        std::vector<uint8_t> pak;
        EXPECT_FALSE(writer.WriteToMemory(pak)) << size;
        EXPECT_FALSE(writer.GetError().empty());
    }
    PakWriter::Options options;
    options.blockSize = BlockFileWriter::MIN_BLOCK_SIZE;
    PakWriter writer(options);
    writer.AddFile("f", std::vector<uint8_t>(5000, 'q'));
    std::vector<uint8_t> pak;
    EXPECT_TRUE(writer.WriteToMemory(pak));
    // The 5000-byte file and the directory together span five blocks of the smallest size.
    EXPECT_EQ(writer.GetStats().blockCount, 5u);
}

// The empty file is packed under the prefix, but the empty directory contributes no entry.
TEST(PakWriter, AddsDirectoriesRecursively)
{
    VornTest::TempDir dir;
    VornTest::WriteText(dir / "src/top.txt", "top");
    VornTest::WriteText(dir / "src/sub/deeper/leaf.bin", "leaf");
    VornTest::WriteText(dir / "src/sub/empty", "");
    std::filesystem::create_directories(dir / "src/nothing");
    PakWriter writer;
    ASSERT_TRUE(writer.AddDirectory(dir / "src", "pre/")) << writer.GetError();
    std::vector<uint8_t> pak;
    ASSERT_TRUE(writer.WriteToMemory(pak));
    EXPECT_EQ(DirectoryOrder(pak),
              (std::vector<std::string>{"pre/sub/deeper/leaf.bin", "pre/sub/empty", "pre/top.txt"}));

    // Refused: a missing path, a regular file given as a directory, and re-adding the same tree,
    // whose names all clash with those already held.
    EXPECT_FALSE(writer.AddDirectory(dir / "missing"));
    EXPECT_FALSE(writer.AddDirectory(dir / "src/top.txt"));
    EXPECT_FALSE(writer.AddDirectory(dir / "src", "pre/")); // the same names again
}

// A Write and a later WriteToMemory on one writer must agree, so Write leaves the writer reusable.
// No ".tmp" sibling is left after success.
TEST(PakWriter, WriteReplacesTheTargetWhole)
{
    VornTest::TempDir dir;
    PakWriter writer;
    writer.AddFile("f", Bytes("content"));
    ASSERT_TRUE(writer.Write(dir / "out.pak"));
    std::vector<uint8_t> inMemory;
    ASSERT_TRUE(writer.WriteToMemory(inMemory));
    EXPECT_EQ(VornTest::ReadBytes(dir / "out.pak"), inMemory);
    EXPECT_FALSE(VornTest::Exists(dir / "out.pak.tmp"));

    // A missing parent directory fails the write, and the error must name the path.
    EXPECT_FALSE(writer.Write(dir / "no/such/dir/out.pak"));
    EXPECT_NE(writer.GetError().find("no/such/dir"), std::string::npos);
}

namespace {

// Little-endian read. at() throws on a short buffer, so a truncated container fails the test
// instead of reading past the end.
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes.at(at)) | static_cast<uint32_t>(bytes.at(at + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(at + 2)) << 16 | static_cast<uint32_t>(bytes.at(at + 3)) << 24;
}

// Which blocks of a container with a raw table are LZMA-coded, read from its header and table.
std::vector<bool> CodedBlocks(const std::vector<uint8_t>& container)
{
    // The header word at offset 8 gives the table's size in bytes; a negative value means the
    // table is stored raw, its magnitude being the size. Each table entry is 4 bytes, and its top
    // bit marks a block as LZMA-coded.
    const int32_t tableBytes = static_cast<int32_t>(GetU32(container, 8));
    EXPECT_LT(tableBytes, 0) << "the table must be stored raw for this test";
    std::vector<bool> coded;
    for (int32_t i = 0; i < -tableBytes / 4; ++i)
        coded.push_back((GetU32(container, BlockFileWriter::HEADER_SIZE + 4 * i) & 0x80000000u) != 0);
    return coded;
}

// offset is where the file's bytes start in the content the blocks hold, so offset / block size
// gives its first block.
struct ReadBack {
    std::string name;
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

// Every file of the archive as the engine's pak mount finds and reads it, in directory order.
std::vector<ReadBack> ReadThroughEngine(const std::vector<uint8_t>& pak)
{
    VornTest::TempDir dir;
    VornTest::WriteBytes(dir / "x.pak", pak);
    Vorn::SmartPtr<Vorn::PakMount> mount(
        new Vorn::PakMount((dir / "x.pak").c_str(), "", 0, Vorn::PakMount::NATIVE_PATH));
    EXPECT_TRUE(mount->IsValid());
    std::vector<ReadBack> files;
    for (Vorn::u32 i = 0; i < mount->GetEntryCount(); ++i) {
        const Vorn::PakMount::Entry& entry = *mount->GetEntry(i);
        ReadBack file{mount->GetName(entry), entry.dataOffset, {}};
        Vorn::SmartPtr<Vorn::File> in(mount->Open(file.name.c_str()));
        EXPECT_TRUE(in) << file.name;
        if (!in)
            continue;
        file.bytes.resize(in->GetSize());
        size_t used = 0;
        // Read may return less than asked, so the loop reads until the size is filled. It stops on
        // zero or an error, and the check below then flags the short read.
        while (used < file.bytes.size()) {
            Vorn::s32 got = in->Read(file.bytes.data() + used, static_cast<Vorn::u32>(file.bytes.size() - used));
            if (got <= 0)
                break;
            used += static_cast<size_t>(got);
        }
        EXPECT_EQ(used, file.bytes.size()) << file.name;
        files.push_back(file);
    }
    return files;
}

// The smallest block size, so that a few kilobytes span several blocks and block boundaries fall
// inside files.
const uint32_t SMALL_BLOCK = BlockFileWriter::MIN_BLOCK_SIZE;

// Text, so that every block would be coded if the writer were left to choose.
std::map<std::string, std::vector<uint8_t>> MixedFiles()
{
    return {{"a.txt", VornTest::TextBytes(3000, 11)},
            {"empty.ogg", {}},
            {"music/Theme.OGG", VornTest::TextBytes(2500, 12)},
            {"ogg.txt", VornTest::TextBytes(1500, 13)},
            {"sounds/click.ogg", VornTest::TextBytes(10, 14)},
            {"sounds/pop.ogg", VornTest::TextBytes(1024, 15)},
            {"z.bin", VornTest::TextBytes(2000, 16)}};
}

// The raw table lets CodedBlocks read the per-block flags straight from the container.
PakWriter::Options RawOggOptions()
{
    PakWriter::Options options;
    options.blockSize = SMALL_BLOCK;
    options.table = BlockFileWriter::STORE_RAW;
    options.rawEndings = {".ogg"};
    return options;
}

} // namespace

// Case is ignored on both sides (".Wav" matches "a.wav"). A name that is exactly an ending
// matches, a bare "ogg" does not, and an empty list matches nothing.
TEST(PakWriterRawEndings, MatchOnlyNameEndingsWithoutRegardToCase)
{
    const std::vector<std::string> endings = {".ogg", ".Wav"};
    EXPECT_TRUE(PakWriter::HasEnding(endings, "music/Theme.OGG"));
    EXPECT_TRUE(PakWriter::HasEnding(endings, "a.wav"));
    EXPECT_TRUE(PakWriter::HasEnding(endings, ".ogg"));
    EXPECT_FALSE(PakWriter::HasEnding(endings, "ogg"));
    EXPECT_FALSE(PakWriter::HasEnding(endings, "ogg.txt"));
    EXPECT_FALSE(PakWriter::HasEnding(endings, "music/theme.ogg2"));
    EXPECT_FALSE(PakWriter::HasEnding({}, "a.ogg"));
}

TEST(PakWriterRawEndings, GivesThoseFilesRawBlocksOfTheirOwnAndTheEngineReadsThemBack)
{
    const auto files = MixedFiles();
    PakWriter writer(RawOggOptions());
    for (const auto& file : files)
        ASSERT_TRUE(writer.AddFile(file.first, file.second.data(), file.second.size()));
    std::vector<uint8_t> pak;
    ASSERT_TRUE(writer.WriteToMemory(pak)) << writer.GetError();
    const std::vector<bool> coded = CodedBlocks(pak);
    ASSERT_EQ(coded.size(), writer.GetStats().blockCount);

    const std::vector<ReadBack> read = ReadThroughEngine(pak);
    ASSERT_EQ(read.size(), files.size());
    std::vector<int> owner(coded.size(), -1); // the file whose bytes a block holds, -2 for several
    for (size_t i = 0; i < read.size(); ++i) {
        const ReadBack& file = read[i];
        ASSERT_EQ(file.bytes, files.at(file.name)) << file.name;
        // Marks every block that the file's bytes touch. With a second file, a block first claimed
        // by file 2 and then touched by file 4 becomes -2.
        for (uint64_t at = file.offset; at < uint64_t(file.offset) + file.bytes.size(); at += 1) {
            int& o = owner.at(at / SMALL_BLOCK);
            o = (o == -1 || o == int(i)) ? int(i) : -2;
        }
    }
    for (size_t i = 0; i < read.size(); ++i) {
        const ReadBack& file = read[i];
        // Empty files are skipped: they own no block, and size - 1 would wrap around in the
        // last-block computation.
        if (file.bytes.empty())
            continue;
        // Decides rawness by the same HasEnding rule the writer uses, so the test and the writer
        // agree on which files are raw.
        const bool raw = PakWriter::HasEnding(RawOggOptions().rawEndings, file.name);
        const size_t first = file.offset / SMALL_BLOCK;
        const size_t last = (file.offset + file.bytes.size() - 1) / SMALL_BLOCK;
        if (raw) {
            // A raw file must start on a block boundary, so that no coded neighbour shares its
            // first block.
            EXPECT_EQ(file.offset % SMALL_BLOCK, 0u) << file.name;
        }
        for (size_t b = first; b <= last; ++b) {
            if (raw) {
                EXPECT_FALSE(coded[b]) << file.name << " block " << b;
                EXPECT_EQ(owner[b], int(i)) << file.name << " shares block " << b;
            } else if (owner[b] != -2) {
                // Text alone in its blocks: left to the writer, it is coded.
                EXPECT_TRUE(coded[b]) << file.name << " block " << b;
            }
        }
    }
    // The directory's block and those of the text files shared among them are still coded.
    EXPECT_TRUE(coded[0]);
}

// With no name matching, the raw-endings option must change nothing. Files stay packed back to
// back, every block of text is coded, and the bytes equal those of an archive with no endings at
// all.
TEST(PakWriterRawEndings, LeaveTheLayoutAsItWasWhenNothingMatches)
{
    const auto files = MixedFiles();
    PakWriter::Options options = RawOggOptions();
    options.rawEndings = {".wav"};
    PakWriter writer(options);
    for (const auto& file : files)
        writer.AddFile(file.first, file.second.data(), file.second.size());
    std::vector<uint8_t> pak;
    ASSERT_TRUE(writer.WriteToMemory(pak));
    const std::vector<ReadBack> read = ReadThroughEngine(pak);
    ASSERT_EQ(read.size(), files.size());
    for (size_t i = 1; i < read.size(); ++i)
        EXPECT_EQ(read[i].offset, read[i - 1].offset + read[i - 1].bytes.size()) << read[i].name;
    for (bool blockCoded : CodedBlocks(pak))
        EXPECT_TRUE(blockCoded);

    PakWriter::Options none = options;
    none.rawEndings.clear();
    PakWriter plain(none);
    for (const auto& file : files)
        plain.AddFile(file.first, file.second.data(), file.second.size());
    std::vector<uint8_t> plainPak;
    ASSERT_TRUE(plain.WriteToMemory(plainPak));
    EXPECT_EQ(plainPak, pak);
}

// Determinism must also hold with raw endings: reversed insertion, the vector overload and five
// threads give the same archive.
TEST(PakWriterRawEndings, OutputDependsOnlyOnTheFiles)
{
    const auto files = MixedFiles();
    std::vector<uint8_t> paks[3];
    for (unsigned run = 0; run < 3; ++run) {
        PakWriter::Options options = RawOggOptions();
        options.threads = run == 2 ? 5 : 1;
        PakWriter writer(options);
        if (run == 0) {
            for (auto it = files.begin(); it != files.end(); ++it)
                writer.AddFile(it->first, it->second.data(), it->second.size());
        } else {
            for (auto it = files.rbegin(); it != files.rend(); ++it)
                writer.AddFile(it->first, std::vector<uint8_t>(it->second));
        }
        ASSERT_TRUE(writer.WriteToMemory(paks[run]));
    }
    EXPECT_EQ(paks[0], paks[1]);
    EXPECT_EQ(paks[0], paks[2]);
}

// The mode list is shorter than the six blocks of text. Block 0 is left to AUTO and codes, 1 and 2
// are forced raw, 3 is forced coded, and 4 and 5 fall back to the options and code. That gives
// four coded blocks.
TEST(BlockFileWriterBlockModes, StoreTheMarkedBlocksAsMarkedAndLeaveTheRestToTheOptions)
{
    const std::vector<uint8_t> text = VornTest::TextBytes(6 * SMALL_BLOCK, 21);
    BlockFileWriter::Options options;
    options.blockSize = SMALL_BLOCK;
    options.table = BlockFileWriter::STORE_RAW;
    using Mode = BlockFileWriter::StoreMode;
    const std::vector<Mode> modes = {Mode::STORE_AUTO, Mode::STORE_RAW, Mode::STORE_RAW,
                                     Mode::STORE_CODED}; // blocks 4 and 5 past its end
    std::vector<uint8_t> out;
    std::string error;
    BlockFileWriter::Stats stats;
    ASSERT_TRUE(BlockFileWriter::Encode(text.data(), text.size(), options, out, error, &stats, &modes));
    EXPECT_EQ(CodedBlocks(out), (std::vector<bool>{true, false, false, true, true, true}));
    EXPECT_EQ(stats.codedBlocks, 4u);
    // A raw block holds the content's bytes as they are.
    const uint32_t dataOffset = GetU32(out, 0);
    // The first table entry, with its flag cleared, marks where block 0's stored bytes end. Block
    // 1, being raw, starts there and must match the text's second block byte for byte.
    const uint32_t firstEnd = GetU32(out, BlockFileWriter::HEADER_SIZE) & 0x7FFFFFFFu;
    ASSERT_LE(size_t(dataOffset) + firstEnd + SMALL_BLOCK, out.size());
    EXPECT_TRUE(std::equal(text.begin() + SMALL_BLOCK, text.begin() + 2 * SMALL_BLOCK,
                           out.begin() + dataOffset + firstEnd));
}

// With checkedEndings, the directory and every file without a check of its own sit in coded
// blocks, even where LZMA does not shrink them, so that the decoder's check covers them; raw blocks
// hold only the checked files' bytes and padding. Every file reads back as it was.
TEST(PakWriterCheckedEndings, LeaveRawOnlyTheFilesThatCarryTheirOwnCheck)
{
    const std::map<std::string, std::vector<uint8_t>> files = {
        {"a/atlas.xml", VornTest::TextBytes(2500, 31)},        {"a/atlas.png", VornTest::RandomBytes(5000, 32)},
        {"b/key.dat", VornTest::RandomBytes(3000, 33)},        {"c/level.bin", VornTest::RandomBytes(700, 34)},
        {"sounds/click.ogg", VornTest::RandomBytes(1500, 35)}, {"sounds/music.ogg", VornTest::RandomBytes(4100, 36)},
        {"z.png", VornTest::RandomBytes(3333, 37)}};
    PakWriter::Options options;
    options.blockSize = SMALL_BLOCK;
    options.table = BlockFileWriter::STORE_RAW;
    options.checkedEndings = {".png", ".ogg"};
    options.rawEndings = {"music.ogg"};
    PakWriter writer(options);
    for (const auto& file : files)
        ASSERT_TRUE(writer.AddFile(file.first, file.second.data(), file.second.size()));
    std::vector<uint8_t> pak;
    ASSERT_TRUE(writer.WriteToMemory(pak)) << writer.GetError();
    const std::vector<bool> coded = CodedBlocks(pak);
    const std::vector<ReadBack> read = ReadThroughEngine(pak);
    ASSERT_EQ(read.size(), files.size());

    // Checks every block overlapping [from, to): from from's block up to the last block that
    // starts before to.
    auto expectBlocks = [&](uint64_t from, uint64_t to, bool wanted, const std::string& what) {
        for (uint64_t b = from / SMALL_BLOCK; b * SMALL_BLOCK < to; ++b)
            EXPECT_EQ(coded.at(b), wanted) << what << " block " << b;
    };
    // The directory model is an 8-byte head, then per entry 12 bytes, the name and its terminating
    // zero. For these seven names, totalling 79 characters, that is 8 + 7 * 13 + 79 = 178 bytes.
    uint64_t directoryEnd = 8;
    for (const ReadBack& file : read) {
        directoryEnd += 12 + file.name.size() + 1;
        EXPECT_EQ(file.bytes, files.at(file.name)) << file.name;
        // Only music.ogg is raw. Unchecked files (xml, dat, bin) must be coded. Checked files that
        // are not raw are left to the writer, so they are not asserted here.
        const bool raw = PakWriter::HasEnding(options.rawEndings, file.name);
        if (raw || !PakWriter::HasEnding(options.checkedEndings, file.name))
            expectBlocks(file.offset, file.offset + file.bytes.size(), !raw, file.name);
    }
    expectBlocks(0, directoryEnd, true, "directory");
    // Random bytes do not shrink: beside the music's five raw blocks, the checked pictures and
    // sound (9833 bytes) stay raw but where they share a block with the unchecked files or with
    // the padding before the music, which LZMA may shrink.
    EXPECT_GE(std::count(coded.begin(), coded.end(), false), 5 + 7);
}

namespace {

// A tree of files of every kind the layout treats apart, the same bytes in every run.
std::map<std::string, std::vector<uint8_t>> StreamedTree()
{
    // Adds files spanning many blocks, both random and text, and an upper-case empty .PNG, on top
    // of the mixed small files.
    std::map<std::string, std::vector<uint8_t>> files = MixedFiles();
    files["big/noise.bin"] = VornTest::RandomBytes(70000, 21);
    files["big/text.txt"] = VornTest::TextBytes(150000, 22);
    files["pictures/face.png"] = VornTest::RandomBytes(5000, 23);
    files["pictures/Empty.PNG"] = {};
    return files;
}

// XXH3-64 of the whole archive, compared against the fixed values listed below.
uint64_t SumOf(const std::vector<uint8_t>& bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}

} // namespace

// Files streamed from disk into the archive file give the bytes that the same files held in
// memory give, and the bytes the writer gave before it streamed (the sums below).
TEST(PakWriterStreaming, ArchivesFromDiskAreThoseFromMemoryAndThoseOfBefore)
{
    VornTest::TempDir dir;
    const std::map<std::string, std::vector<uint8_t>> files = StreamedTree();
    for (const auto& file : files)
        ASSERT_TRUE(VornTest::WriteBytes(dir / ("src/" + file.first), file.second));
    // Variant 0 keeps every default; the others change one or two options each.
    std::vector<PakWriter::Options> variants(6);
    variants[1].blockSize = SMALL_BLOCK;
    variants[2] = RawOggOptions();
    variants[2].checkedEndings = {".png"};
    variants[3].checksums = false; // the table is coded: the blocks move to the smaller room
    variants[3].blockSize = SMALL_BLOCK;
    variants[4].checksums = false;
    variants[4].table = BlockFileWriter::STORE_CODED;
    // A large block size with a single thread covers the streaming path when one block holds many
    // files.
    variants[5].blockSize = 256 * 1024;
    variants[5].threads = 1;
    // XXH3-64 of the archives the writer made when it held every file in memory.
    const uint64_t before[] = {12554525707545686271ull, 12532434746485636160ull, 1725266466789827144ull,
                               14481505214507777297ull, 1536373703324380395ull, 490647326771450899ull};
    for (size_t v = 0; v < variants.size(); ++v) {
        PakWriter fromDisk(variants[v]);
        ASSERT_TRUE(fromDisk.AddDirectory(dir / "src")) << fromDisk.GetError();
        ASSERT_TRUE(fromDisk.Write(dir / "disk.pak")) << fromDisk.GetError();
        PakWriter fromMemory(variants[v]);
        for (const auto& file : files)
            ASSERT_TRUE(fromMemory.AddFile(file.first, file.second.data(), file.second.size()));
        std::vector<uint8_t> inMemory;
        ASSERT_TRUE(fromMemory.WriteToMemory(inMemory)) << fromMemory.GetError();
        const std::vector<uint8_t> onDisk = VornTest::ReadBytes(dir / "disk.pak");
        // EXPECT_TRUE on == avoids printing both archives byte by byte when they differ.
        EXPECT_TRUE(onDisk == inMemory) << "variant " << v;
        EXPECT_EQ(SumOf(onDisk), before[v]) << "variant " << v;
        // The writer's reported size must match what reached the disk.
        EXPECT_EQ(fromDisk.GetStats().fileSize, onDisk.size());
        EXPECT_EQ(ReadThroughEngine(onDisk).size(), files.size());
    }
}

// A file whose size changes between the listing and the reading would make a directory that
// disagrees with the data: the write is refused, naming the file, and leaves nothing behind.
TEST(PakWriterStreaming, RefusesAFileThatChangesSizeWhileItIsPacked)
{
    VornTest::TempDir dir;
    // Both files are rewritten at the start of each pass, so the second pass starts from the sizes
    // that were listed, not from the first pass's change.
    for (const char* change : {"grows", "shrinks"}) {
        VornTest::WriteBytes(dir / "src/a.txt", VornTest::TextBytes(5000, 1));
        VornTest::WriteBytes(dir / "src/b.txt", VornTest::TextBytes(5000, 2));
        PakWriter writer;
        ASSERT_TRUE(writer.AddDirectory(dir / "src"));
        // The size changes after AddDirectory has recorded it but before Write reads the file.
        VornTest::WriteBytes(dir / "src/b.txt", VornTest::TextBytes(std::string(change) == "grows" ? 6000 : 4000, 2));
        EXPECT_FALSE(writer.Write(dir / "out.pak")) << change;
        EXPECT_NE(writer.GetError().find("b.txt"), std::string::npos) << writer.GetError();
        EXPECT_NE(writer.GetError().find("size changed"), std::string::npos) << writer.GetError();
        EXPECT_FALSE(VornTest::Exists(dir / "out.pak"));
        EXPECT_FALSE(VornTest::Exists(dir / "out.pak.tmp"));
    }
}

namespace {

// The peak resident memory of `vorn-pak create` packing folder, in KiB.
long PeakOfCreate(const std::string& archive, const std::string& folder)
{
    // The child sends stdout to /dev/null and replaces itself with the tool. If exec fails,
    // _exit(127) gives a nonzero status, which the parent reports as -1.
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(VORN_PAK_EXECUTABLE, VORN_PAK_EXECUTABLE, "create", archive.c_str(), folder.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    // wait4 returns that child's resource usage. The peak is kept only for a clean exit 0, so a
    // failed run never passes as a small peak.
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

} // namespace

// Packing holds a few blocks at a time, not the files: 64 MiB of files take about the memory of
// a few bytes.
TEST(PakWriterStreaming, CreateMemoryDoesNotGrowWithWhatItPacks)
{
    VornTest::TempDir dir;
    VornTest::WriteText(dir / "small/one.txt", "one");
    // One 1 MiB buffer is reused for all 64 files. Only its first 64 bytes change per file.
    std::vector<uint8_t> bytes(1 << 20);
    for (int i = 0; i < 64; ++i) {
        // Mostly zeros, which code fast; each file different.
        std::fill(bytes.begin(), bytes.begin() + 64, static_cast<uint8_t>(i));
        ASSERT_TRUE(VornTest::WriteBytes(dir / ("large/" + std::to_string(i) + ".bin"), bytes));
    }
    const long small = PeakOfCreate(dir / "small.pak", dir / "small");
    const long large = PeakOfCreate(dir / "large.pak", dir / "large");
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    // The limit, 32 MiB in KiB, is half of what is packed. A tool holding all the files in memory
    // would exceed it.
    EXPECT_LT(large - small, 32 * 1024) << "KiB: " << small << " packing 3 bytes, " << large << " packing 64 MiB";
}
