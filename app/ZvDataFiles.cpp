#include "app/ZvDataFiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef ZELVO_DATA_FROM_BINDIR
#define ZELVO_DATA_FROM_BINDIR "../share/zelvo"
#endif

namespace fs = std::filesystem;

std::string InstalledDataFolder(const std::string& executableFolder) {
    return (fs::path(executableFolder) / ZELVO_DATA_FROM_BINDIR).lexically_normal().string();
}

std::string DataFile(const std::string& executableFolder, const std::string& name) {
    const fs::path beside = fs::path(executableFolder) / name;
    std::error_code ec;
    if (fs::exists(beside, ec)) return beside.string();
    const fs::path installed = fs::path(InstalledDataFolder(executableFolder)) / name;
    if (fs::exists(installed, ec)) return installed.string();
    return beside.string();
}

std::string UserModelFolder() {
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (data && *data && fs::path(data).is_absolute()) {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        base = fs::path(home) / ".local" / "share";
    }
    return (base / "zelvo" / ModelFolderName).string();
}
