/*
 * Builds candidate paths from the executable's folder, or from HOME and the XDG variables, and
 * where existence matters takes the first in a fixed order that is there. The environment is read
 * afresh on each call, so nothing is cached between calls. File system tests use the error_code
 * overloads, so a path that cannot be examined counts as absent instead of throwing.
 */
#include "app/ZvDataFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#ifndef ZELVO_DATA_FROM_BINDIR
// A relative value is taken from the executable's folder; an absolute one would replace that
// folder, because joining paths with / drops the left side when the right is absolute.
#define ZELVO_DATA_FROM_BINDIR "../share/zelvo"
#endif

#ifndef ZELVO_DOC_FROM_BINDIR
#define ZELVO_DOC_FROM_BINDIR "../share/doc/zelvo"
#endif

namespace fs = std::filesystem;

namespace {
bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" as xdg-user-dirs writes it: quoted, $HOME/ or absolute.
fs::path ConfiguredDocuments(const fs::path& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path base =
        config && *config && fs::path(config).is_absolute() ? fs::path(config) : home / ".config";
    std::ifstream dirs(base / "user-dirs.dirs");
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
        // The first line with the key decides, even when its value is unusable; a file that cannot
        // be opened yields no lines and also ends in the empty path.
        if (!line.starts_with(key)) continue;
        const std::size_t end = line.find('"', key.size());
        if (end == std::string::npos) return {};
        std::string value = line.substr(key.size(), end - key.size());
        // relative_path drops the slash left after $HOME, so "/Documents" becomes "Documents";
        // with the slash it would count as absolute and replace home.
        if (value.starts_with("$HOME")) return home / fs::path(value.substr(5)).relative_path();
        return fs::path(value).is_absolute() ? fs::path(value) : fs::path();
    }
    return {};
}
} // namespace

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

std::string UserDocumentsFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    const fs::path h(home);
    // The configured path may be empty; IsFolder turns that down and the next candidate gets its
    // turn.
    for (const fs::path& p : {ConfiguredDocuments(h), h / "Documents", h})
        if (IsFolder(p)) return p.lexically_normal().string();
    return {};
}

std::string ManualFile(const std::string& executableFolder) {
    for (const fs::path& p : {fs::path(executableFolder) / "README.md",
                              fs::path(executableFolder) / ZELVO_DOC_FROM_BINDIR / "README.md"}) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
    }
    return {};
}
