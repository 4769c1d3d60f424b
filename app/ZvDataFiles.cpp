#include "app/ZvDataFiles.h"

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
