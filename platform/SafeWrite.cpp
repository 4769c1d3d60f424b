#include "platform/SafeWrite.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

std::string Reason(int err) {
    return std::generic_category().message(err);
}

// The temporaries of open writers, for the signal handler: fixed storage and lock-free flags,
// since a handler may neither allocate nor lock.
enum SlotState : int { Free, Busy, Ready };
struct TemporarySlot {
    std::atomic<int> State{Free};
    int DirFd = -1;
    char Name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
TemporarySlot temporaries[64];

int RegisterTemporary(int dirFd, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < int(std::size(temporaries)); ++i) {
        TemporarySlot& t = temporaries[i];
        int expected = Free;
        if (!t.State.compare_exchange_strong(expected, Busy)) continue;
        t.DirFd = dirFd;
        std::memcpy(t.Name, name.c_str(), name.size() + 1);
        t.State.store(Ready, std::memory_order_release);
        return i;
    }
    // More writers open at once than slots: this one is still removed on every other path.
    return -1;
}

void UnregisterTemporary(int slot) {
    if (slot >= 0) temporaries[slot].State.store(Free, std::memory_order_release);
}

extern "C" void RemoveTemporariesAndResignal(int sig) {
    const int saved = errno;
    for (TemporarySlot& t : temporaries)
        if (t.State.load(std::memory_order_acquire) == Ready) unlinkat(t.DirFd, t.Name, 0);
    errno = saved;
    // SA_RESETHAND put the default action back: the signal ends the process once it is
    // unblocked on return from here.
    raise(sig);
}

const int FatalSignalList[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void FatalSignals(sigset_t& set) {
    sigemptyset(&set);
    for (int sig : FatalSignalList)
        sigaddset(&set, sig);
}

const char NameChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string RandomName() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        bits = std::uint64_t(now.tv_nsec) ^ (std::uint64_t(now.tv_sec) << 30) ^
               (std::uint64_t(getpid()) << 40) ^ reinterpret_cast<std::uintptr_t>(&now);
        bits ^= bits >> 31;
        bits *= 0xbf58476d1ce4e5b9u;
        bits ^= bits >> 29;
    }
    std::string name(10, 'x');
    for (char& c : name) {
        c = NameChars[bits % (sizeof NameChars - 1)];
        bits /= sizeof NameChars - 1;
    }
    return name;
}

// Where a chain of symbolic links ends when nothing stands at its end yet.
int FollowDanglingLinks(std::string path, std::string& end) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            end = path;
            return 0;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        link.resize(std::size_t(n));
        const std::size_t slash = path.rfind('/');
        path =
            link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return ELOOP;
}

// The access ACL is an extended attribute too: copying it copies the ACL, without libacl.
const char* const AclAccess = "system.posix_acl_access";

// Gives the file to every extended attribute the file at from has (user.*, the ACL, ...), and
// takes away an ACL the new file inherited where from had none. What the system will not set
// on the new file (another owner's security label, say) is left as the system made it.
void CopyAttributes(const std::string& from, int to) {
    std::vector<char> names;
    ssize_t listed = listxattr(from.c_str(), nullptr, 0);
    if (listed > 0) {
        names.resize(std::size_t(listed));
        listed = listxattr(from.c_str(), names.data(), names.size());
    }
    bool acl = false;
    std::vector<char> value;
    for (ssize_t at = 0; at < listed; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        const ssize_t size = getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        value.resize(std::size_t(size));
        const ssize_t got = getxattr(from.c_str(), name, value.data(), value.size());
        if (got < 0) continue;
        if (std::strcmp(name, AclAccess) == 0) acl = true;
        fsetxattr(to, name, value.data(), std::size_t(got), 0);
    }
    if (!acl) fremovexattr(to, AclAccess);
}

} // namespace

int CreateExclusive(int dirFd, const std::function<std::string()>& next, mode_t mode,
                    std::string& name) {
    for (std::string candidate = next(); !candidate.empty(); candidate = next()) {
        // O_EXCL refuses every name that exists, a link (even a dangling one) included, so
        // nothing planted at a name is ever followed.
        const int fd = openat(dirFd, candidate.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

SafeWriter::SafeWriter(const std::string& path, Staging staging) : buffer(new char[Capacity]) {
    Open(path, staging);
}

void SafeWriter::Open(const std::string& path, Staging staging) {
    if (path.empty()) return Fail(ENOENT);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return Fail(errno);
        std::string target;
        if (int err = FollowDanglingLinks(path, target)) return Fail(err);
        return OpenReplacement(target, false, st, staging);
    }
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
        // A device, FIFO or socket is its reader: write to it, never put a file in its place.
        straight = true;
        fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) Fail(errno);
        return;
    }
    struct stat link;
    if (lstat(path.c_str(), &link) != 0) return Fail(errno);
    if (!S_ISLNK(link.st_mode)) return OpenReplacement(path, true, st, staging);
    // Replace the file the link names, beside it, so the link stays a link.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (!real) return Fail(errno);
    OpenReplacement(real.get(), true, st, staging);
}

SafeWriter::SafeWriter(Descriptor descriptor)
    : fd(descriptor.Fd), ownsFd(false), straight(true), buffer(new char[Capacity]) {}

SafeWriter::~SafeWriter() {
    Discard();
}

void SafeWriter::OpenReplacement(const std::string& target, bool existing, const struct stat& old,
                                 Staging staging) {
    exists = existing;
    const std::size_t slash = target.rfind('/');
    targetName = slash == std::string::npos ? target : target.substr(slash + 1);
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (targetName.empty()) return Fail(EISDIR);
    dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return Fail(errno);
    // A file its user may not write stays as it is, as it would for a plain open.
    if (exists && faccessat(dirFd, targetName.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
    inPlace = exists && old.st_nlink > 1;
    targetDev = old.st_dev;
    targetIno = old.st_ino;

    // 0666 lets the umask (and a default ACL) decide a new file's permissions. The unnamed file
    // is named later through /proc, so without /proc it is of no use.
    if (staging == Staging::Unnamed && faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0)
        fd = openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    unnamed = fd >= 0;
    if (!unnamed && (fd = CreateNamed()) < 0) return;
    // A copy that is only copied back in place needs none of the file's properties.
    if (!exists || inPlace) return;
    // Only root may give a file away; the group is kept where the user belongs to it.
    [[maybe_unused]] const bool owned =
        fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, uid_t(-1), old.st_gid) == 0;
    if (fchmod(fd, old.st_mode & 07777) != 0) return Fail(errno);
    CopyAttributes(target, fd);
}

int SafeWriter::CreateNamed() {
    // Hidden, so that a glob for the target's kind never picks up a file still being written.
    const std::string stem = "." + targetName.substr(0, NAME_MAX - 24) + ".";
    int tries = 0;
    // A signal between creating the file and registering it would leave the file behind.
    sigset_t fatal, previous;
    FatalSignals(fatal);
    pthread_sigmask(SIG_BLOCK, &fatal, &previous);
    const int created = CreateExclusive(
        dirFd, [&] { return ++tries > 100 ? std::string() : stem + RandomName() + ".tmp"; }, 0666,
        tempName);
    const int err = errno;
    if (created >= 0) slot = RegisterTemporary(dirFd, tempName);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (created < 0) Fail(err);
    return created;
}

void SafeWriter::Fail(int err) {
    if (error.empty()) error = Reason(err);
    // Give back the space at once: a long run goes on computing after its output failed.
    Discard();
}

void SafeWriter::Discard() {
    if (fd >= 0 && ownsFd) close(fd);
    fd = -1;
    if (!tempName.empty()) unlinkat(dirFd, tempName.c_str(), 0);
    tempName.clear();
    UnregisterTemporary(slot);
    slot = -1;
    if (dirFd >= 0) close(dirFd);
    dirFd = -1;
}

void SafeWriter::WriteOut(const char* data, std::size_t size) {
    while (size > 0 && !Failed()) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : EIO);
        data += n;
        size -= std::size_t(n);
    }
}

void SafeWriter::Flush() {
    if (used > 0 && !Failed()) WriteOut(buffer.get(), used);
    used = 0;
}

void SafeWriter::WriteLarge(const char* data, std::size_t size) {
    Flush();
    if (Failed()) return;
    if (size >= Capacity) return WriteOut(data, size);
    std::char_traits<char>::copy(buffer.get(), data, size);
    used = size;
}

std::string SafeWriter::Commit() {
    if (committed) return error;
    committed = true;
    Flush();
    if (!Failed() && !straight && fsync(fd) != 0) Fail(errno);
    if (!Failed() && !straight) {
        if (inPlace)
            PutInPlace();
        else
            ReplaceTarget();
    }
    if (!Failed() && ownsFd && fd >= 0) {
        const int f = fd;
        fd = -1;
        if (close(f) != 0) Fail(errno);
    }
    Discard();
    return error;
}

int SafeWriter::NameUnnamed(const std::string& name) {
    // linkat with AT_EMPTY_PATH needs a privilege; the descriptor's /proc link does not.
    char proc[32];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, proc, dirFd, name.c_str(), AT_SYMLINK_FOLLOW);
}

void SafeWriter::ReplaceTarget() {
    if (unnamed) {
        // A name nothing stands at takes the complete file at once.
        if (!exists && NameUnnamed(targetName) == 0) {
            fsync(dirFd);
            return;
        }
        if (!exists && errno != EEXIST) return Fail(errno);
        // linkat cannot replace a name: the file gets a unique hidden name for the moment the
        // rename takes, registered like a named temporary.
        const std::string stem = "." + targetName.substr(0, NAME_MAX - 24) + ".";
        sigset_t fatal, previous;
        FatalSignals(fatal);
        pthread_sigmask(SIG_BLOCK, &fatal, &previous);
        int err = EEXIST;
        for (int tries = 0; tries < 100 && err == EEXIST; ++tries) {
            const std::string name = stem + RandomName() + ".tmp";
            if (NameUnnamed(name) == 0) {
                tempName = name;
                slot = RegisterTemporary(dirFd, tempName);
                err = 0;
            } else {
                err = errno;
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (err != 0) return Fail(err);
    } else if (ownsFd) {
        const int f = fd;
        fd = -1;
        if (close(f) != 0) return Fail(errno);
    }
    if (renameat(dirFd, tempName.c_str(), dirFd, targetName.c_str()) != 0) return Fail(errno);
    tempName.clear();
    // The new name itself reaches the disk with the folder.
    fsync(dirFd);
}

void SafeWriter::PutInPlace() {
    const int target = openat(dirFd, targetName.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (target < 0) return KeepCopy(errno);
    struct stat now {};
    if (fstat(target, &now) != 0 || now.st_dev != targetDev || now.st_ino != targetIno) {
        // Another file took the name since: it is replaced as any other would be.
        close(target);
        return ReplaceTarget();
    }
    struct stat copy {};
    int err = fstat(fd, &copy) != 0 ? errno : 0;
    for (off_t at = 0; err == 0 && at < copy.st_size;) {
        const ssize_t n = pread(fd, buffer.get(), Capacity, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        for (ssize_t done = 0; err == 0 && done < n;) {
            const ssize_t w = pwrite(target, buffer.get() + done, std::size_t(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                err = w < 0 ? errno : EIO;
            else
                done += w;
        }
        at += n;
    }
    if (err == 0 && ftruncate(target, copy.st_size) != 0) err = errno;
    if (err == 0 && fsync(target) != 0) err = errno;
    if (close(target) != 0 && err == 0) err = errno;
    if (err != 0) KeepCopy(err);
}

void SafeWriter::KeepCopy(int err) {
    // Visible, beside the file it was meant for, so that the user finds it.
    std::string kept;
    int keepErr = EEXIST;
    for (int tries = 0; tries < 100 && keepErr == EEXIST; ++tries) {
        kept = targetName.substr(0, NAME_MAX - 16) + "." + RandomName() + ".new";
        const int linked =
            unnamed ? NameUnnamed(kept) : linkat(dirFd, tempName.c_str(), dirFd, kept.c_str(), 0);
        keepErr = linked == 0 ? 0 : errno;
    }
    error = Reason(err);
    if (keepErr != 0) {
        error += "; the new content could not be kept either (" + Reason(keepErr) + ")";
    } else {
        fsync(dirFd);
        error += "; the complete new content is in " + (folder == "/" ? "" : folder) + "/" + kept;
    }
    // The named temporary goes with Discard: the kept name holds the same file.
    Discard();
}

SafeWriterBuf::int_type SafeWriterBuf::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        const char ch = traits_type::to_char_type(c);
        writer.Write(&ch, 1);
    }
    return writer.Failed() ? traits_type::eof() : traits_type::not_eof(c);
}

std::streamsize SafeWriterBuf::xsputn(const char* s, std::streamsize n) {
    writer.Write(s, std::size_t(n));
    return writer.Failed() ? 0 : n;
}

int SafeWriterBuf::sync() {
    writer.Flush();
    return writer.Failed() ? -1 : 0;
}

SafeWriterStream::SafeWriterStream(const std::string& path)
    : std::ostream(nullptr), writer(path), buf(writer) {
    rdbuf(&buf);
    if (writer.Failed()) setstate(std::ios::badbit);
}

SafeWriterStream::SafeWriterStream(Descriptor descriptor)
    : std::ostream(nullptr), writer(descriptor), buf(writer) {
    rdbuf(&buf);
}

std::string StreamError(std::ostream& stream) {
    if (auto* s = dynamic_cast<SafeWriterStream*>(&stream); s && s->Writer().Failed())
        return s->Writer().Error();
    return Reason(EIO);
}

void RemoveTemporariesOnSignal() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndResignal;
    action.sa_flags = SA_RESETHAND;
    FatalSignals(action.sa_mask);
    for (int sig : FatalSignalList) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

} // namespace platform
