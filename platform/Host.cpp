#include "platform/Host.h"

#include "platform/Form.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {
std::string LocalTimeText(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime's shared result would race between benches on other threads.
    localtime_r(&now, &local);
    char text[64];
    std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// Stateless, so every thread may share it.
Host defaultHost;
// Per thread: benches on other threads (a sweep's points) each have their own host.
thread_local Host* currentHost = &defaultHost;
} // namespace

std::string Host::ShortDate() const {
    return LocalTimeText("%x");
}
std::string Host::ShortTime() const {
    return LocalTimeText("%X");
}

std::string Host::ExecutableFolder() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path folder = ec ? fs::current_path(ec) : exe.parent_path();
    return folder.string();
}

Form::~Form() {
    if (Announced) CurrentHost().FormDestroyed(*this);
}

Host& CurrentHost() {
    return *currentHost;
}

Host* SetHost(Host* host) {
    Host* previous = currentHost;
    currentHost = host ? host : &defaultHost;
    return previous;
}

} // namespace platform
