// vorn-pak: create, list, extract and test pak archives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveCheck.h"
#include "base/SmartPtr.h"
#include "pakwriter/PakWriter.h"
#include "vfs/PakMount.h"
#include "vfs/Vfs.h"

namespace {

const int EXIT_FAILED = 1;
const int EXIT_USAGE = 2;

const char* const USAGE =
    "usage: vorn-pak create OUT.pak DIR [--block-size N]\n"
    "       vorn-pak list PAK\n"
    "       vorn-pak extract PAK OUTDIR [NAME...]\n"
    "       vorn-pak test PAK [NAME...]\n"
    "       vorn-pak --help\n";

const char* const HELP =
    "Creates, lists, extracts and tests pak archives, the read-only file archives of the Vorn\n"
    "engine. Archives made by create (and by the data builder) carry checksums of their own:\n"
    "an XXH3-64 sum of every file (its name and bytes) and of the directory, stored twice where\n"
    "older readers never look, so they still read them.\n"
    "\n"
    "  create OUT.pak DIR   pack every file below DIR, named by its path relative to DIR;\n"
    "                       a symbolic link to a file is stored under the link's own name\n"
    "                       with the content of the file it points to; links to directories,\n"
    "                       dangling links, FIFOs, sockets and devices are skipped with a\n"
    "                       warning\n"
    "                       --block-size N  bytes per compressed block (default 64K; 1K to 16M;\n"
    "                                       a K or M suffix multiplies by 1024 or 1024*1024)\n"
    "  list PAK             print each file's size and name, in the archive's order\n"
    "  extract PAK OUTDIR [NAME...]\n"
    "                       write every file (or every one of the given names) below OUTDIR,\n"
    "                       made when missing; nothing is written through a symbolic link below\n"
    "                       OUTDIR, nothing outside it, and never over the archive being read:\n"
    "                       such a file is refused. Each file damaged or refused is named with\n"
    "                       the reason and not written, all the others are, and the exit status\n"
    "                       is 1; only what stops every write (a full disk, OUTDIR gone or not\n"
    "                       writable) ends it early, said\n"
    "  test PAK [NAME...]   check every file (or every one of the given names) and write\n"
    "                       nothing: each damaged file is named, and each that extract would\n"
    "                       refuse for the archive's own reasons; exit status 0 when all are whole\n"
    "\n"
    "The directory is read entry by entry as it is stored. A file is damaged when its bytes do\n"
    "not match its own checksum, its compressed block does not decode, its name would leave\n"
    "OUTDIR, or, in an archive without checksums, another entry has its name. Damage to the\n"
    "checksums or the directory is said too (exit status 1). In an archive with checksums, a\n"
    "file whose bytes are the ones stored is written unless the archive is refused as a whole:\n"
    "one cut short, or whose header, block table or directory cannot be read, is refused in one\n"
    "line saying so, and nothing is written from it. An archive without checksums (made by an\n"
    "older build, padded or not), or whose checksums are both damaged, is checked by its files'\n"
    "formats: a block that does not decode; a PNG chunk or an Ogg page that fails its CRC or\n"
    "runs past the file's end, a PNG cut before its end chunk or whose image data does not\n"
    "inflate, a damaged signature or capture pattern (files named .png .apng .mng .jng, or .ogg\n"
    ".oga .ogv .ogx .ogm .opus .spx, in any case, or starting like one). The order and copies\n"
    "of chunks and pages are not judged; bytes in no chunk or page, files of other formats, and\n"
    "damage to the directory that leaves it readable are not noticed there.\n"
    "\n"
    "Names are looked up without regard to case. Exit status: 0 done, 1 failed, 2 bad usage.\n";

std::string Printable(const std::string& text)
{
    return Vorn::VfsMount::Printable(text);
}

int Usage(const std::string& message)
{
    std::fprintf(stderr, "%s: %s (see %s --help)\n", program_invocation_short_name,
                 Printable(message).c_str(), program_invocation_short_name);
    return EXIT_USAGE;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, Printable(message).c_str());
    return EXIT_FAILED;
}

bool ParseBlockSize(const std::string& text, uint32_t& size)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0)
        return false;
    std::string suffix(end);
    if (suffix == "k" || suffix == "K" || suffix == "KiB")
        value *= 1024;
    else if (suffix == "m" || suffix == "M" || suffix == "MiB")
        value *= 1024 * 1024;
    else if (!suffix.empty())
        return false;
    if (value > 0xFFFFFFFFull)
        return false;
    size = static_cast<uint32_t>(value);
    return true;
}

// Mounts the archive as the only mount, on the empty mount point, so that entry names are paths,
// and names it in every line as the user did. On failure, message says why and what follows
// (consequence). The archive's device and inode go to info: nothing is written over it.
Vorn::SmartPtr<Vorn::PakMount> MountArchive(const std::string& path, const char* consequence, struct stat& info,
                                            std::string& message)
{
    // Only a regular file: opening a FIFO would wait for a writer, a device read without end.
    if (stat(path.c_str(), &info) != 0) {
        message = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        message = path + (S_ISDIR(info.st_mode) ? ": is a directory, not a pak archive"
                                                : ": not a regular file, not a pak archive");
        return nullptr;
    }
    if (access(path.c_str(), R_OK) != 0) {
        message = path + ": " + std::strerror(errno);
        return nullptr;
    }
    Vorn::SmartPtr<Vorn::PakMount> pak(
        new Vorn::PakMount(path.c_str(), "", 0, Vorn::PakMount::NATIVE_PATH));
    if (!pak->IsValid()) {
        message = path + ": " +
                  (pak->GetOpenError() == 0 ? pak->DescribeRefusal() + "; " + consequence
                                            : std::string(std::strerror(pak->GetOpenError())));
        return nullptr;
    }
    pak->SetArchiveName(path);
    Vorn::Vfs::Init();
    Vorn::Vfs::AddMount(Vorn::g_vfsStaticData.Get(), pak.Get());
    return pak;
}

// The output directory, made when missing (with its parents); the user's own path, so a link
// there is followed. Everything below it is opened through this descriptor.
int OpenOutputDirectory(const std::string& path, std::string& error)
{
    std::error_code made;
    std::filesystem::create_directories(path, made);
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // What kept it from being made, rather than that it is not there afterwards.
        error = path + ": " + (made && errno == ENOENT ? "cannot make it: " + made.message() : std::strerror(errno));
    }
    return fd;
}

// Where extract writes, and what it must never write over: the archive it reads.
struct Output {
    int root;
    std::string rootName;
    dev_t archiveDevice;
    ino_t archiveInode;
};

enum WriteOutcome { WRITTEN, REFUSED, STOPPED };

// Whether a write that failed with why leaves nothing else writable: the disk or quota full, a
// read-only file system, the output directory gone or no longer writable.
bool StopsEveryWrite(int why, const Output& out)
{
    if (why == ENOSPC || why == EDQUOT || why == EROFS)
        return true;
    struct stat info;
    if (fstat(out.root, &info) != 0 || info.st_nlink == 0)
        return true;
    return (why == EACCES || why == EPERM) && faccessat(out.root, ".", W_OK | X_OK, AT_EACCESS) != 0;
}

// Writes data to a new temporary file in the directory open as dir and renames it to leaf once
// it is whole: a write that fails (a full disk) leaves the file that was there as it was, and a
// hard link to that file elsewhere keeps its content. O_EXCL: nothing is opened but a new file.
// On failure, error says what failed and why its errno.
bool ReplaceFile(int dir, const std::string& leaf, const std::vector<Vorn::u8>& data, std::string& error, int& why)
{
    const std::string temporary = ".vorn-pak-" + std::to_string(getpid()) + ".tmp";
    unlinkat(dir, temporary.c_str(), 0);
    const int fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno;
        error = std::string("cannot create: ") + std::strerror(why);
        return false;
    }
    size_t written = 0;
    why = 0;
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (close(fd) != 0 && why == 0)
        why = errno;
    if (why == 0 && renameat(dir, temporary.c_str(), dir, leaf.c_str()) == 0)
        return true;
    if (why == 0) {
        why = errno;
        error = std::string("cannot replace: ") + std::strerror(why);
    } else {
        error = std::string("cannot write: ") + std::strerror(why);
    }
    unlinkat(dir, temporary.c_str(), 0);
    return false;
}

// What stands at leaf in dir, in a phrase, when it is not a directory to go through.
std::string WhatIsThere(int dir, const std::string& leaf, int why)
{
    struct stat info;
    if (fstatat(dir, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode))
            return " (a symbolic link)";
        if (!S_ISDIR(info.st_mode))
            return " (not a directory)";
    }
    return std::string(": ") + std::strerror(why);
}

// Opens the directory of name below the output, making the missing ones. No part of the way is a
// link that is followed: each is opened with O_NOFOLLOW, and a link, or anything else that is not
// a directory, where one is needed refuses the file. -1 on failure, with error and why.
int OpenWay(const Output& out, const std::string& name, std::string& error, int& why)
{
    int dir = dup(out.root);
    size_t start = 0;
    for (size_t slash; dir >= 0 && (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = name.substr(start, slash - start);
        if (mkdirat(dir, part.c_str(), 0755) != 0 && errno != EEXIST) {
            why = errno;
            error = "cannot make directory " + part + ": " + std::strerror(why);
            close(dir);
            return -1;
        }
        const int next = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        why = errno;
        if (next < 0)
            error = "refusing to write through " + part + WhatIsThere(dir, part, why);
        close(dir);
        dir = next;
    }
    return dir;
}

// Writes data as name below the output directory (see OpenWay). A link, directory or special file
// where the file goes refuses it, and so does the archive being read, under any name; an existing
// file is replaced whole (see ReplaceFile).
WriteOutcome WriteBelow(const Output& out, const std::string& name, const std::vector<Vorn::u8>& data,
                        std::string& error)
{
    int why = 0;
    const int dir = OpenWay(out, name, error, why);
    const std::string leaf = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    bool ok = false;
    struct stat info;
    const bool there = dir >= 0 && fstatat(dir, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (dir < 0) {
        why = why != 0 ? why : EBADF;
    } else if (there && !S_ISREG(info.st_mode)) {
        error = std::string("refusing to replace ") +
                (S_ISLNK(info.st_mode) ? "a symbolic link" : S_ISDIR(info.st_mode) ? "a directory" : "a special file");
        why = 0;
    } else if (there && info.st_dev == out.archiveDevice && info.st_ino == out.archiveInode) {
        error = "refusing to replace the archive being read";
        why = 0;
    } else {
        ok = ReplaceFile(dir, leaf, data, error, why);
    }
    if (dir >= 0)
        close(dir);
    if (ok)
        return WRITTEN;
    error = out.rootName + "/" + name + ": " + error;
    return why != 0 && StopsEveryWrite(why, out) ? STOPPED : REFUSED;
}

// Says what is wrong with the archive's checksums or directory, once; true when anything is.
bool SayArchiveProblems(const std::string& path, const VornPak::ArchiveCheck& check)
{
    const std::vector<std::string> problems = check.GetArchiveProblems();
    for (const std::string& problem : problems)
        Fail(path + ": " + problem);
    return !problems.empty();
}

// Whether every name asked for is in the archive; false (said) when one is not.
bool NamesFound(const Vorn::PakMount& pak, const std::string& path, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (!pak.FindEntry(name.c_str())) {
            Fail(path + ": no file named " + name);
            return false;
        }
    }
    return true;
}

// Whether an entry is among those asked for (every entry when no name is given): every entry of
// a name given is, in any case.
bool Selected(const Vorn::PakMount& pak, const Vorn::PakMount::Entry& entry, const std::vector<std::string>& names)
{
    if (names.empty())
        return true;
    for (const std::string& name : names) {
        if (Vorn::VfsMount::CompareNoCase(name.c_str(), pak.GetName(entry)) == 0)
            return true;
    }
    return false;
}

int Create(const std::vector<std::string>& args)
{
    VornTools::PakWriter::Options options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "--block-size") {
            if (i + 1 >= args.size())
                return Usage("--block-size needs a value");
            value = args[++i];
        } else if (a.rfind("--block-size=", 0) == 0) {
            value = a.substr(std::strlen("--block-size="));
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown option " + a);
        } else {
            positional.push_back(a);
            continue;
        }
        if (!ParseBlockSize(value, options.blockSize))
            return Usage("bad block size \"" + value + "\"");
    }
    if (positional.size() != 2)
        return Usage("create needs OUT.pak and DIR");
    std::string error;
    if (!VornTools::BlockFileWriter::CheckOptions(options, error))
        return Usage(error);

    const std::string& out = positional[0];
    const std::string& dir = positional[1];
    struct stat status;
    if (stat(dir.c_str(), &status) != 0)
        return Fail(dir + ": " + std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return Fail(dir + ": not a directory");
    std::error_code ec;
    // An archive written inside its own source directory would be packed into the next one.
    std::string outDir = std::filesystem::weakly_canonical(out, ec).parent_path().string() + "/";
    std::string source = std::filesystem::canonical(dir, ec).string() + "/";
    if (!ec && outDir.compare(0, source.size(), source) == 0)
        return Fail(out + ": lies inside " + dir + "; write the archive elsewhere");
    // Where the archive goes is checked before anything is packed.
    if (std::filesystem::is_directory(out, ec))
        return Fail(out + ": is a directory");
    const std::string outFolder = std::filesystem::path(out).parent_path().string();
    if (access(outFolder.empty() ? "." : outFolder.c_str(), W_OK) != 0)
        return Fail(out + ": cannot create: " + std::strerror(errno));
    VornTools::PakWriter writer(options);
    const bool added = writer.AddDirectory(dir);
    for (const std::string& warning : writer.GetWarnings())
        std::fprintf(stderr, "%s: warning: %s\n", program_invocation_short_name,
                     Printable(warning).c_str());
    if (!added || !writer.Write(out))
        return Fail(writer.GetError());
    const VornTools::BlockFileWriter::Stats& stats = writer.GetStats();
    std::printf("%s: %zu %s, %llu bytes in %llu (%u %s of %u bytes, %u compressed)\n",
                out.c_str(), writer.GetFileCount(), writer.GetFileCount() == 1 ? "file" : "files",
                static_cast<unsigned long long>(stats.contentSize),
                static_cast<unsigned long long>(stats.fileSize), stats.blockCount,
                stats.blockCount == 1 ? "block" : "blocks", options.blockSize, stats.codedBlocks);
    return 0;
}

int List(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage("list needs one PAK");
    std::string message;
    struct stat info;
    Vorn::SmartPtr<Vorn::PakMount> pak = MountArchive(args[0], "nothing is listed", info, message);
    if (!pak)
        return Fail(message);
    for (Vorn::u32 i = 0; i < pak->GetEntryCount(); ++i) {
        const Vorn::PakMount::Entry* entry = pak->GetEntry(i);
        std::printf("%10u  %s\n", entry->size, Printable(pak->GetName(*entry)).c_str());
    }
    return 0;
}

int Extract(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Usage("extract needs PAK and OUTDIR");
    std::string message;
    struct stat info;
    Vorn::SmartPtr<Vorn::PakMount> pak = MountArchive(args[0], "nothing was written", info, message);
    if (!pak)
        return Fail(message);
    const std::vector<std::string> names(args.begin() + 2, args.end());
    if (!NamesFound(*pak, args[0], names))
        return EXIT_FAILED;

    std::string error;
    const Output out{OpenOutputDirectory(args[1], error), args[1], info.st_dev, info.st_ino};
    if (out.root < 0)
        return Fail(error);
    VornPak::ArchiveCheck check(*pak);
    int result = SayArchiveProblems(args[0], check) ? EXIT_FAILED : 0;
    std::vector<Vorn::u8> data;
    // Entry by entry as stored, each written under its own name: a damaged file is said once by
    // the archive, naming it, and skipped, as is one refused where it would go; the others are
    // still written, each said in turn.
    for (Vorn::u32 i = 0; i < pak->GetEntryCount(); ++i) {
        const Vorn::PakMount::Entry& entry = *pak->GetEntry(i);
        if (!Selected(*pak, entry, names))
            continue;
        if (!check.ReadMember(entry, &data)) {
            result = EXIT_FAILED;
            continue;
        }
        const WriteOutcome written = WriteBelow(out, pak->GetName(entry), data, error);
        if (written == STOPPED) {
            result = Fail(error + "; nothing more can be written, so the files after it were not");
            break;
        }
        if (written == REFUSED)
            result = Fail(error);
    }
    close(out.root);
    return result;
}

int Test(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage("test needs a PAK");
    std::string message;
    struct stat info;
    Vorn::SmartPtr<Vorn::PakMount> pak = MountArchive(args[0], "no file in it can be read", info, message);
    if (!pak)
        return Fail(message);
    const std::vector<std::string> names(args.begin() + 1, args.end());
    if (!NamesFound(*pak, args[0], names))
        return EXIT_FAILED;
    VornPak::ArchiveCheck check(*pak);
    int result = SayArchiveProblems(args[0], check) ? EXIT_FAILED : 0;
    size_t checked = 0, damaged = 0;
    for (Vorn::u32 i = 0; i < pak->GetEntryCount(); ++i) {
        const Vorn::PakMount::Entry& entry = *pak->GetEntry(i);
        if (!Selected(*pak, entry, names))
            continue;
        ++checked;
        // Judged as extract judges it.
        if (!check.ReadMember(entry, nullptr))
            ++damaged;
    }
    if (damaged > 0)
        result = EXIT_FAILED;
    std::printf("%s: %zu of %zu %s damaged (checked %s)\n", Printable(args[0]).c_str(), damaged, checked,
                checked == 1 ? "file" : "files",
                check.HasChecksums() ? "against the archive's checksums" : "by their formats");
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given: create, list, extract or test");
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::printf("%s\n%s", USAGE, HELP);
        return 0;
    }
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::printf("%s\n%s", USAGE, HELP);
            return 0;
        }
    }
    // Past a limit on the size of files (ulimit -f) a write fails with EFBIG, said and cleaned up
    // as any failed write, where the default action of SIGXFSZ would end the process in silence.
    std::signal(SIGXFSZ, SIG_IGN);
    int result;
    if (command == "create")
        result = Create(args);
    else if (command == "list")
        result = List(args);
    else if (command == "extract")
        result = Extract(args);
    else if (command == "test")
        result = Test(args);
    else
        return Usage("unknown command \"" + command + "\"");
    Vorn::Vfs::Shutdown();
    return result;
}
