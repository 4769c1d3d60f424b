#pragma once
// The one way the system writes a file (workbench, CSV, exports).
//
// A regular file, or a name nothing stands at yet, is replaced completely or not at all: the
// bytes go to a new file beside it, flushed to disk and given the target's name only when
// complete. On Linux that file has no name while it is written (O_TMPFILE), so no ending of the
// process leaves it behind; where the file system cannot make one, it is created exclusively
// under a unique hidden name, removed on every failure and by the handlers of
// RemoveTemporariesOnSignal. An existing file's owner, permissions, ACL and extended attributes
// go to the replacement. A file with more than one hard link is not replaced, so that every
// name sees the new bytes: the complete copy is written first, then copied over the file in
// place; if that second step fails, the error says where the complete copy was kept. A symbolic
// link is followed and what it names is written by these rules, so the link stays a link. A
// device, FIFO or socket is written straight and never replaced. Until Commit succeeds the
// target is as it was.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace platform {

// An already open descriptor to write straight to, such as standard output; never closed.
struct Descriptor {
    int Fd;
};

// Where the new bytes of a replaced file wait: in an unnamed file when the file system has
// them, or always in a named temporary (the fallback, chosen outright by tests).
enum class Staging { Unnamed, Named };

class SafeWriter {
public:
    // Opens path for writing; Error() tells whether that worked.
    explicit SafeWriter(const std::string& path, Staging staging = Staging::Unnamed);
    explicit SafeWriter(Descriptor descriptor);
    // Without a successful Commit: the temporary file is removed, the target left as it was.
    ~SafeWriter();
    SafeWriter(const SafeWriter&) = delete;
    SafeWriter& operator=(const SafeWriter&) = delete;

    // Buffered. After the first failure the rest is dropped; Error() and Commit report it.
    void Write(const char* data, std::size_t size) {
        if (size <= Capacity - used) {
            std::char_traits<char>::copy(buffer.get() + used, data, size);
            used += size;
        } else {
            WriteLarge(data, size);
        }
    }
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Hands the buffered bytes to the system.
    void Flush();
    // Empty when every byte is in place; otherwise the system's reason, and the target is as it
    // was before the writer opened it.
    std::string Commit();

    // The system's reason for the first failure (strerror text); empty while all is well.
    const std::string& Error() const { return error; }
    bool Failed() const { return !error.empty(); }
    // True when the target is written straight (device, FIFO, socket, descriptor).
    bool Straight() const { return straight; }

    static constexpr std::size_t Capacity = std::size_t(1) << 18;

private:
    void Open(const std::string& path, Staging staging);
    void WriteLarge(const char* data, std::size_t size);
    void WriteOut(const char* data, std::size_t size);
    void Fail(int err);
    void OpenReplacement(const std::string& target, bool exists, const struct stat& old,
                         Staging staging);
    int CreateNamed();
    void Discard();
    int NameUnnamed(const std::string& name);
    void PutInPlace();
    void ReplaceTarget();
    void KeepCopy(int err);

    int fd = -1;
    bool ownsFd = true;
    bool straight = false;
    bool committed = false;
    // A replaced file: its folder, the temporary's name (empty while unnamed) and the target's
    // name in it.
    int dirFd = -1;
    std::string tempName;
    std::string targetName;
    std::string folder;
    bool unnamed = false;
    bool exists = false;
    // A file of several hard links, written in place: which file it was when opened.
    bool inPlace = false;
    dev_t targetDev = 0;
    ino_t targetIno = 0;
    int slot = -1;
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    std::string error;
};

// A std::ostream over a SafeWriter for code that writes with <<. A failed write sets badbit.
class SafeWriterBuf : public std::streambuf {
public:
    explicit SafeWriterBuf(SafeWriter& writer) : writer(writer) {}

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    SafeWriter& writer;
};

class SafeWriterStream : public std::ostream {
public:
    explicit SafeWriterStream(const std::string& path);
    explicit SafeWriterStream(Descriptor descriptor);
    SafeWriter& Writer() { return writer; }

private:
    SafeWriter writer;
    SafeWriterBuf buf;
};

// The reason a stream failed: the writer's when it is a SafeWriterStream, else a general one.
std::string StreamError(std::ostream& stream);

// Installs handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT that remove the temporary files of
// writers still open and then end the process by the same signal. Signals the process ignores
// stay ignored. Meant for a program's main; harmless to call twice.
void RemoveTemporariesOnSignal();

// Creates a new file in the folder dirFd under the first name from next() that nobody holds,
// never following a link planted at a name; next() returns "" to give up. Returns the
// descriptor and sets name, or -1 with errno (EEXIST when every name was taken).
int CreateExclusive(int dirFd, const std::function<std::string()>& next, mode_t mode,
                    std::string& name);

} // namespace platform
