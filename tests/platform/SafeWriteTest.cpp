/*
 * Checks platform::SafeWriter on a real file system: what the target, its folder and its metadata
 * look like after a commit, an abandoned writer, a refused write or a killed process. The fixture
 * gives each test a fresh folder and a fixed umask, and listing that folder afterwards shows a
 * leftover temporary as an extra name. The parameterised tests run once with an unnamed staging
 * file and once with a named one. Tests that need a fatal signal, a size limit or another user run
 * the writer in a forked child, and the parent judges its wait status and the files left behind.
 */
#include "platform/SafeWrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::SafeWriter;

namespace {

// A file that cannot be opened reads as an empty string, so a missing target shows up as a failed
// comparison. On a FIFO this blocks until a writer has opened and closed the other end.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& p, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(p, std::ios::binary) << bytes;
    // The mode is set after creation because the umask would cut it down there: 0666 would become
    // 0644 under 022.
    fs::permissions(p, fs::perms(mode));
}

// Uses lstat, so a symbolic link is described itself and not its target. The result carries the
// file type as well as the permissions, hence comparisons with S_IFREG | 0640 or through S_IFMT.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
}

// Writes bytes to path by the safe write; the system's reason, or "" when it all worked.
std::string WriteSafely(const std::string& path, const std::string& bytes,
                        platform::Staging staging = platform::Staging::Unnamed) {
    SafeWriter writer(path, staging);
    writer.Write(bytes);
    return writer.Commit();
}

// A fresh folder per test, with every name in it listable.
class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zelvo-safewrite-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so pattern holds the real folder
        // name from here on.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // A fixed umask makes the mode of a new file predictable: 0666 without 022 is 0644,
        // whatever the user running the tests has set.
        oldMask = umask(022);
    }
    void TearDown() override {
        umask(oldMask);
        std::error_code ec;
        fs::permissions(dir, fs::perms::all, ec);
        fs::remove_all(dir, ec);
    }
    std::string File(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        // A directory is iterated in no particular order, so the names are sorted to compare with
        // fixed lists. Hidden names such as .out.csv.tmp are included.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Names() const { return Names(dir); }

    fs::path dir;
    mode_t oldMask = 0;
};

const std::string Bytes = "Time,vF (RPM)\n0,1\n0.0005,2\n";

// The same targets whether the new bytes wait in an unnamed file or in a named temporary.
class SafeWriteStaged : public SafeWrite,
                        public ::testing::WithParamInterface<platform::Staging> {};

INSTANTIATE_TEST_SUITE_P(Staging, SafeWriteStaged,
                         ::testing::Values(platform::Staging::Unnamed, platform::Staging::Named),
                         [](const auto& info) {
                             // The returned text becomes part of the test's name, where only
                             // letters, digits and underscores may be used.
                             return info.param == platform::Staging::Unnamed ? "Unnamed" : "Named";
                         });

ino_t InodeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_ino;
}

} // namespace

// Each row prepares the folder and returns the path to write, then states the expected error and
// checks what is on disk. The rows listing the folder catch stray temporaries as well as wrong
// contents.
TEST_P(SafeWriteStaged, EachKindOfTarget) {
    struct Case {
        const char* name;
        std::function<std::string()> prepare; // returns the path to write
        std::string error;                    // "" when the write succeeds
        std::function<void()> check;          // what the path is afterwards
    };
    const std::vector<Case> cases = {
        {"regular file: bytes replaced, permissions kept",
         [&] {
             WriteFile(File("f.csv"), "old contents that are longer than the new ones\n", 0640);
             return File("f.csv");
         },
         "",
         [&] {
             EXPECT_EQ(ReadFile(File("f.csv")), Bytes);
             EXPECT_EQ(ModeOf(File("f.csv")), S_IFREG | 0640);
             EXPECT_EQ(Names(), std::vector<std::string>{"f.csv"});
         }},
        {"hard link: every name sees the new bytes",
         [&] {
             // The old text is 47 bytes and the new one 27, so writing over the shared file
             // without shortening it would leave 20 old bytes at the end.
             WriteFile(File("h.csv"), "old contents that are longer than the new ones\n", 0640);
             fs::create_hard_link(File("h.csv"), File("other name"));
             return File("h.csv");
         },
         "",
         [&] {
             EXPECT_EQ(ReadFile(File("h.csv")), Bytes);
             EXPECT_EQ(ReadFile(File("other name")), Bytes);
             // Renaming a new file over h.csv would give that name a new inode and leave the other
             // name with the old bytes. Equal inodes and a link count of 2 show the two names
             // still share one file.
             EXPECT_EQ(InodeOf(File("h.csv")), InodeOf(File("other name")));
             EXPECT_EQ(fs::hard_link_count(File("h.csv")), 2u);
             EXPECT_EQ(ModeOf(File("h.csv")), S_IFREG | 0640);
             EXPECT_EQ(Names(), (std::vector<std::string>{"h.csv", "other name"}));
         }},
        {"link to a hard-linked file: written in place through the link",
         [&] {
             WriteFile(File("t.csv"), "old");
             fs::create_hard_link(File("t.csv"), File("u.csv"));
             fs::create_symlink("t.csv", File("l.csv"));
             return File("l.csv");
         },
         "",
         [&] {
             EXPECT_EQ(ModeOf(File("l.csv")) & S_IFMT, S_IFLNK);
             EXPECT_EQ(ReadFile(File("u.csv")), Bytes);
             EXPECT_EQ(Names(), (std::vector<std::string>{"l.csv", "t.csv", "u.csv"}));
         }},
        {"new file: the umask decides", [&] { return File("n.csv"); }, "",
         [&] {
             EXPECT_EQ(ReadFile(File("n.csv")), Bytes);
             EXPECT_EQ(ModeOf(File("n.csv")), S_IFREG | 0644);
             EXPECT_EQ(Names(), std::vector<std::string>{"n.csv"});
         }},
        {"symbolic link: its target written, the link kept",
         [&] {
             WriteFile(File("t.csv"), "old", 0600);
             fs::create_symlink("t.csv", File("l.csv"));
             return File("l.csv");
         },
         "",
         [&] {
             EXPECT_EQ(ModeOf(File("l.csv")) & S_IFMT, S_IFLNK);
             EXPECT_EQ(fs::read_symlink(File("l.csv")), "t.csv");
             EXPECT_EQ(ReadFile(File("t.csv")), Bytes);
             EXPECT_EQ(ModeOf(File("t.csv")), S_IFREG | 0600);
             EXPECT_EQ(Names(), (std::vector<std::string>{"l.csv", "t.csv"}));
         }},
        {"link into another folder: the temporary sits beside the target",
         [&] {
             fs::create_directory(dir / "sub");
             WriteFile(dir / "sub" / "t.csv", "old");
             fs::create_symlink("sub/t.csv", File("l.csv"));
             return File("l.csv");
         },
         "",
         [&] {
             EXPECT_EQ(ReadFile(dir / "sub" / "t.csv"), Bytes);
             EXPECT_EQ(Names(dir / "sub"), std::vector<std::string>{"t.csv"});
             EXPECT_EQ(Names(), (std::vector<std::string>{"l.csv", "sub"}));
         }},
        {"dangling link: the file it names is created",
         [&] {
             fs::create_symlink("made.csv", File("l.csv"));
             return File("l.csv");
         },
         "",
         [&] {
             EXPECT_EQ(ModeOf(File("l.csv")) & S_IFMT, S_IFLNK);
             EXPECT_EQ(ReadFile(File("made.csv")), Bytes);
             EXPECT_EQ(Names(), (std::vector<std::string>{"l.csv", "made.csv"}));
         }},
        {"/dev/null: written straight, still a device", [] { return std::string("/dev/null"); }, "",
         [] { EXPECT_EQ(ModeOf("/dev/null") & S_IFMT, S_IFCHR); }},
        {"/dev/full: the device's error, still a device", [] { return std::string("/dev/full"); },
         "No space left on device", [] { EXPECT_EQ(ModeOf("/dev/full") & S_IFMT, S_IFCHR); }},
        {"folder: refused, nothing left",
         [&] {
             fs::create_directory(File("d"));
             return File("d");
         },
         "Is a directory",
         [&] {
             EXPECT_TRUE(fs::is_directory(File("d")));
             EXPECT_EQ(Names(File("d")), std::vector<std::string>{});
             EXPECT_EQ(Names(), std::vector<std::string>{"d"});
         }},
        {"missing folder", [&] { return File("none/x.csv"); }, "No such file or directory",
         [&] { EXPECT_EQ(Names(), std::vector<std::string>{}); }},
        {"a file taken for a folder",
         [&] {
             WriteFile(File("plain"), "x");
             return File("plain") + "/x.csv";
         },
         "Not a directory",
         [&] {
             EXPECT_EQ(ReadFile(File("plain")), "x");
             EXPECT_EQ(Names(), std::vector<std::string>{"plain"});
         }},
        {"empty name", [] { return std::string(); }, "No such file or directory",
         [&] { EXPECT_EQ(Names(), std::vector<std::string>{}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder and reuse names such as t.csv and l.csv, so it is emptied and
        // made again before each of them.
        fs::remove_all(dir);
        fs::create_directory(dir);
        EXPECT_EQ(WriteSafely(c.prepare(), Bytes, GetParam()), c.error);
        c.check();
    }
}

namespace {
// An access ACL as the kernel stores it (version 2, entries sorted by tag): the owner rw,
// user nobody rw, the group r, mask rw, others nothing; what `setfacl -m u:nobody:rw` on a
// file of mode 640 leaves.
std::string NobodyMayWriteAcl() {
    std::string blob;
    // Appends the lowest byte first: put(65534, 4) adds FE FF 00 00. The 4-byte version and five
    // entries of 2 + 2 + 4 bytes make a blob of 44 bytes.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            blob += char((v >> (8 * i)) & 0xff);
    };
    put(2, 4);
    const std::uint32_t none = 0xffffffff;
    // Each row is a tag, its permission bits (read 4, write 2) and an id. Only the entry for a
    // named user has a real id; the others carry the "none" value.
    const std::uint32_t entries[][3] = {
        {0x01, 6, none}, {0x02, 6, 65534}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 0, none}};
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return blob;
}

// The file's extended attributes, names and values.
std::vector<std::pair<std::string, std::string>> AttributesOf(const fs::path& p) {
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string names(65536, '\0');
    const ssize_t n = listxattr(p.c_str(), names.data(), names.size());
    // listxattr returns the names back to back, each ended by a zero byte, so the step is the
    // name's length plus one: 11 for "user.empty". A failed call returns -1 and the loop does not
    // run, giving an empty list.
    for (ssize_t at = 0; at < n; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        std::string value(65536, '\0');
        const ssize_t size = getxattr(p.c_str(), name, value.data(), value.size());
        // An attribute that cannot be read is kept with an empty value. Cutting to the returned
        // size preserves zero bytes inside a value, as in "a\0b".
        value.resize(size < 0 ? 0 : std::size_t(size));
        attributes.emplace_back(name, value);
    }
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}
} // namespace

TEST_P(SafeWriteStaged, TheReplacementKeepsModeAclAndExtendedAttributes) {
    struct Case {
        const char* name;
        mode_t mode;
        std::vector<std::pair<std::string, std::string>> attributes;
    };
    const std::string acl = NobodyMayWriteAcl();
    const std::vector<Case> cases = {
        {"mode 640", 0640, {}},
        {"mode 640 and an ACL entry", 0640, {{"system.posix_acl_access", acl}}},
        {"extended attributes", 0600, {{"user.origin", "bench 7"}, {"user.empty", ""}}},
        {"both", 0604, {{"system.posix_acl_access", acl}, {"user.note", std::string("a\0b", 3)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File("kept.csv");
        WriteFile(path, "old", c.mode);
        // A refused attribute skips the rest of the whole test, not only this row.
        for (const auto& [name, value] : c.attributes)
            if (setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
                GTEST_SKIP() << "the test folder's file system refuses " << name << ": "
                             << std::strerror(errno);
        // The mode is read back instead of taken from the row because setting an ACL changes it:
        // the group bits then show the ACL's mask. The row created with 0604 stands at 0660 here.
        const mode_t mode = ModeOf(path);
        const auto attributes = AttributesOf(path);
        // An attribute the system adds by itself, such as a security label, would stop the test
        // here, before it could blur the comparison below.
        ASSERT_EQ(attributes.size(), c.attributes.size()) << "nothing else set on the old file";

        EXPECT_EQ(WriteSafely(path, Bytes, GetParam()), "");
        EXPECT_EQ(ReadFile(path), Bytes);
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(AttributesOf(path), attributes);
        EXPECT_EQ(Names(), std::vector<std::string>{"kept.csv"});
        // Without this the next row would reopen the same file and inherit the attributes set for
        // this one.
        fs::remove(path);
    }
}

TEST_P(SafeWriteStaged, ANewFileInAFolderWithADefaultAclKeepsWhatTheFileHad) {
    // An inherited ACL would otherwise appear on a file that had none.
    const std::string acl = NobodyMayWriteAcl();
    if (setxattr(dir.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    const std::string path = File("plain.csv");
    WriteFile(path, "old", 0640);
    // WriteFile creates the old file under the folder's default ACL, so it has inherited an access
    // ACL of its own. That is taken off to get a file without one, and the next line confirms it.
    removexattr(path.c_str(), "system.posix_acl_access");
    ASSERT_EQ(AttributesOf(path).size(), 0u);
    EXPECT_EQ(WriteSafely(path, Bytes, GetParam()), "");
    EXPECT_EQ(AttributesOf(path).size(), 0u);
    EXPECT_EQ(ModeOf(path), S_IFREG | 0640);
}

TEST_F(SafeWrite, FifoIsWrittenStraightToItsReader) {
    const std::string fifo = File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading waits for a writer and opening it for writing waits for a reader,
    // so the two ends need separate threads.
    std::thread reader([&] { received = ReadFile(fifo); });
    const std::string error = WriteSafely(fifo, Bytes);
    // The reader finishes only when the write end is closed. Joining also has to come before
    // received is looked at, since the other thread assigns it.
    reader.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(received, Bytes);
    EXPECT_EQ(ModeOf(fifo) & S_IFMT, S_IFIFO);
    EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
}

TEST_F(SafeWrite, BytesArriveWholeAcrossBufferBoundaries) {
    std::string expected;
    {
        SafeWriter writer(File("big.csv"));
        // The first two pieces add up to exactly Capacity, the next starts just past that point,
        // and 2 * Capacity + 3 crosses at least two further multiples of it in a single call.
        for (std::size_t size :
             {std::size_t(1), SafeWriter::Capacity - 1, std::size_t(7),
              2 * SafeWriter::Capacity + 3, SafeWriter::Capacity, std::size_t(5)}) {
            // The letter follows from the offset, so the first piece is an 'a' and the second, at
            // offset 1, is made of 'b'. Pieces with different letters cannot be swapped unnoticed.
            std::string piece(size, char('a' + expected.size() % 26));
            writer.Write(piece);
            expected += piece;
        }
        EXPECT_EQ(writer.Commit(), "");
    }
    EXPECT_EQ(ReadFile(File("big.csv")), expected);

    std::string rows;
    {
        platform::SafeWriterStream csv(File("rows.csv"));
        // The last half, 49999.5, has just the six significant digits a stream prints by default.
        // With many more rows, values such as 100000.5 would be rounded and no longer match.
        for (int k = 0; k < 100000; ++k) {
            csv << k << ',' << k * 0.5 << '\n';
            // The expected text comes from integer arithmetic, so it does not depend on the
            // formatting under test: k = 7 gives "7,3.5".
            rows += std::to_string(k) + ',' +
                    (k % 2 ? std::to_string(k / 2) + ".5" : std::to_string(k / 2)) + '\n';
        }
        // Anything the stream still holds has to reach the writer before the commit, or the last
        // rows would be lost.
        EXPECT_TRUE(csv.flush());
        EXPECT_EQ(csv.Writer().Commit(), "");
    }
    EXPECT_EQ(ReadFile(File("rows.csv")), rows);
}

TEST_P(SafeWriteStaged, AnUncommittedWriterLeavesTheOldFile) {
    WriteFile(File("f.csv"), "old");
    {
        // The inner block ends the writer's life without a Commit, so the checks after it see what
        // its destructor leaves.
        SafeWriter writer(File("f.csv"), GetParam());
        writer.Write(std::string(3 * SafeWriter::Capacity, 'x'));
        ASSERT_EQ(writer.Error(), "");
        EXPECT_EQ(Names().size(), GetParam() == platform::Staging::Named ? 2u : 1u)
            << "a named temporary is beside the target while writing, an unnamed one is not";
    }
    EXPECT_EQ(ReadFile(File("f.csv")), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"f.csv"});
}

TEST_F(SafeWrite, LinksPlantedAtTemporaryNamesAreNeverFollowed) {
    WriteFile(File("victim"), "victim");
    fs::create_symlink("victim", File("a"));
    fs::create_symlink("ghost", File("b"));
    const char* names[] = {"a", "b", "c"};
    int next = 0;
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    std::string name;
    // The names are offered in turn: "a" links to an existing file and "b" to a missing one, and
    // both must be passed over as taken. "c" is free, so it is created and reported through name.
    const int fd = platform::CreateExclusive(
        dirFd, [&] { return next < 3 ? std::string(names[next++]) : std::string(); }, 0600, name);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(name, "c");
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
    next = 0;
    // This time the names run out after the two links, so no file is made and the call returns -1.
    // errno must still say why the last name was refused, and is read before another call can
    // change it.
    EXPECT_EQ(platform::CreateExclusive(
                  dirFd, [&] { return next < 2 ? std::string(names[next++]) : std::string(); },
                  0600, name),
              -1);
    EXPECT_EQ(errno, EEXIST);
    close(dirFd);
    EXPECT_EQ(ReadFile(File("victim")), "victim");
    EXPECT_FALSE(fs::exists(File("ghost"))) << "a dangling link must not create its target";
    EXPECT_TRUE(fs::is_symlink(File("a")));
    EXPECT_TRUE(fs::is_symlink(File("b")));

    // Links at the names a fixed-name temporary would use change nothing either.
    for (const char* planted : {"out.csv.partial", "out.csv.tmp", ".out.csv.tmp", "out.csv~"})
        fs::create_symlink("victim", File(planted));
    EXPECT_EQ(WriteSafely(File("out.csv"), Bytes), "");
    EXPECT_EQ(ReadFile(File("out.csv")), Bytes);
    EXPECT_EQ(ReadFile(File("victim")), "victim");
    EXPECT_EQ(Names(),
              (std::vector<std::string>{".out.csv.tmp", "a", "b", "c", "out.csv", "out.csv.partial",
                                        "out.csv.tmp", "out.csv~", "victim"}));
    for (const char* planted : {"out.csv.partial", "out.csv.tmp", ".out.csv.tmp", "out.csv~"})
        EXPECT_TRUE(fs::is_symlink(File(planted))) << planted;
}

namespace {
// Runs fn in a child process and returns its wait status; fn's int is the exit code.
int InChild(const std::function<int()>& fn) {
    const pid_t pid = fork();
    // _exit ends the child without running exit handlers or flushing output buffers copied from
    // the parent, which would otherwise appear twice. Locals of fn are still destroyed when it
    // returns normally. A failed gtest check in the child would not reach the parent, so the
    // children report by exit code.
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}
} // namespace

TEST_F(SafeWrite, AKilledRunLeavesNoTemporary) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        WriteFile(File("run.csv"), "old");
        const int status = InChild([&] {
            // Called inside the child so that the signal handling it installs does not stay on in
            // the test process.
            platform::RemoveTemporariesOnSignal();
            SafeWriter writer(File("run.csv"), platform::Staging::Named);
            writer.Write(std::string(SafeWriter::Capacity + 10, 'x'));
            // The kill must find a temporary to remove, or the test proves nothing.
            if (Names().size() != 2) return 2;
            raise(sig);
            // Reached only if the signal did not end the process; WIFSIGNALED is then false and
            // the message shows exit 3.
            return 3;
        });
        EXPECT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        // The child must die of the signal itself. Cleaning up in a handler and then exiting
        // normally would hide from the parent why the run ended.
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(Names(), std::vector<std::string>{"run.csv"});
        EXPECT_EQ(ReadFile(File("run.csv")), "old");
    }
}

TEST_F(SafeWrite, NoEndingOfTheProcessLeavesAnUnnamedFileBehind) {
    // Signals no handler removes anything for: only a file that never had a name is safe.
    const int probe = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "no unnamed files here: " << std::strerror(errno);
    close(probe);
    for (int sig : {SIGKILL, SIGUSR1, SIGABRT, SIGPIPE}) {
        SCOPED_TRACE(sig);
        WriteFile(File("run.csv"), "old");
        const int status = InChild([&] {
            platform::RemoveTemporariesOnSignal();
            SafeWriter writer(File("run.csv"));
            writer.Write(std::string(3 * SafeWriter::Capacity + 10, 'x'));
            // Code 2 means the premise failed: a write error, or a second name in the folder while
            // the bytes are still uncommitted.
            if (!writer.Error().empty() || Names() != std::vector<std::string>{"run.csv"}) return 2;
            if (sig == SIGABRT) std::abort();
            kill(getpid(), sig);
            return 3;
        });
        EXPECT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(Names(), std::vector<std::string>{"run.csv"});
        EXPECT_EQ(ReadFile(File("run.csv")), "old");
    }
}

TEST_P(SafeWriteStaged, AHardLinkedFileThatCannotBeWrittenInPlaceKeepsTheCopy) {
    // The file turns read-only between opening and committing; root would write it anyway, so
    // root runs this as "nobody".
    fs::permissions(dir, fs::perms::all);
    const int status = InChild([&] {
        // The group has to be changed first, because after setuid the process no longer has the
        // right to change it. Code 77 tells the parent to skip the test.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 77;
        WriteFile(File("f.csv"), "old");
        // The second name gives the file a link count of 2, which is what calls for writing in
        // place instead of replacing it.
        fs::create_hard_link(File("f.csv"), File("g.csv"));
        SafeWriter writer(File("f.csv"), GetParam());
        writer.Write(Bytes);
        fs::permissions(File("f.csv"), fs::perms(0444));
        // The message goes through a file because the child's memory is not visible to the parent.
        std::ofstream(File("error.txt")) << writer.Commit();
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "running as root and cannot become nobody";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string error = ReadFile(File("error.txt"));
    const std::string lead = "Permission denied; the complete new content is in " + File("f.csv.");
    ASSERT_EQ(error.substr(0, lead.size()), lead) << error;
    // lead ends with the full path up to "f.csv.", so stepping back by those six characters makes
    // kept start at the bare file name, as in "f.csv.<something>.new".
    const std::string kept = error.substr(lead.size() - std::string("f.csv.").size());
    EXPECT_EQ(kept.substr(kept.size() - 4), ".new");
    EXPECT_EQ(ReadFile(File(kept)), Bytes);
    EXPECT_EQ(ReadFile(File("f.csv")), "old");
    EXPECT_EQ(ReadFile(File("g.csv")), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"error.txt", "f.csv", kept, "g.csv"}));
}

TEST_F(SafeWrite, AWriteRefusedMidwayKeepsTheOldFile) {
    // A file size limit fails a write the way a full disk does, on any machine.
    WriteFile(File("f.csv"), "old", 0640);
    const int status = InChild([&] {
        // By default SIGXFSZ kills a process that passes the limit. When it is ignored, the write
        // fails with "File too large" instead, which the writer can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        SafeWriter writer(File("f.csv"));
        // The data must exceed the 65536-byte limit, so this works only while Capacity is above
        // 16384. The limit is set in the child and ends with it.
        writer.Write(std::string(4 * SafeWriter::Capacity, 'x'));
        return writer.Commit() == "File too large" ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the commit reports the system's reason";
    EXPECT_EQ(ReadFile(File("f.csv")), "old");
    EXPECT_EQ(ModeOf(File("f.csv")), S_IFREG | 0640);
    EXPECT_EQ(Names(), std::vector<std::string>{"f.csv"});
}

TEST_F(SafeWrite, PlacesTheUserMayNotWriteAreRefused) {
    // Root writes anywhere: the check needs an ordinary user, so root runs it as "nobody".
    const bool root = geteuid() == 0;
    fs::create_directory(File("ro"));
    WriteFile(File("ro/kept.csv"), "old", 0666);
    // locked.csv sits in a folder the user may write, where renaming a new file over it would
    // succeed. Its refusal must therefore come from the file's own mode, while ro/kept.csv is the
    // reverse: a writable file in a read-only folder.
    WriteFile(File("locked.csv"), "old", 0444);
    fs::permissions(File("ro"), fs::perms(0555));
    // mkdtemp makes the folder accessible to its owner only. It is opened up so that "nobody" can
    // reach the files, and the refusals come from ro and locked.csv and not from this folder.
    fs::permissions(dir, fs::perms(root ? 0777 : 0755));
    const int status = InChild([&] {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) return 77;
        const bool refused = WriteSafely(File("ro/kept.csv"), Bytes) == "Permission denied" &&
                             WriteSafely(File("ro/new.csv"), Bytes) == "Permission denied" &&
                             WriteSafely(File("locked.csv"), Bytes) == "Permission denied";
        return refused ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "running as root and cannot become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(File("ro/kept.csv")), "old");
    EXPECT_EQ(ReadFile(File("locked.csv")), "old");
    EXPECT_EQ(Names(File("ro")), std::vector<std::string>{"kept.csv"});
    EXPECT_EQ(Names(), (std::vector<std::string>{"locked.csv", "ro"}));
}
