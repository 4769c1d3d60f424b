// Where the first save starts and where Help > Manual finds the README.

#include "app/ZvDataFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {
// The environment variable set (or, with no value, removed) for the test's lifetime.
class ScopedEnv {
public:
    // The name is kept as a pointer, so it must outlive the object, as string literals do.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : Name(name) {
        // The old value is copied, because a later setenv or unsetenv may invalidate the pointer
        // from getenv. An empty Old means the variable was not set.
        if (const char* old = std::getenv(name)) Old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Guards on the same variable undo each other in reverse order of creation: at the end of the
    // documents test, noHome puts back the temporary home and homeVar then the real one.
    ~ScopedEnv() {
        if (Old)
            setenv(Name, Old->c_str(), 1);
        else
            unsetenv(Name);
    }
    // A copy would restore the variable a second time, perhaps after another guard had changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* Name;
    std::optional<std::string> Old;
};
} // namespace

TEST(UserFolders, DocumentsAsTheUsersDirectoriesNameThem) {
    TempFolder home;
    const fs::path h = home.Path;
    const fs::path absolute = h / "elsewhere" / "docs";
    struct Case {
        const char* what;
        std::string line; // of user-dirs.dirs; empty: no such file
        std::vector<fs::path> folders;
        fs::path expected;
    };
    const Case cases[] = {
        {"configured under home",
         "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"",
         {h / "Papers", h / "Documents"},
         h / "Papers"},
        {"configured absolute",
         "XDG_DOCUMENTS_DIR=\"" + absolute.string() + "\"",
         {absolute},
         absolute},
        {"configured but missing",
         "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"",
         {h / "Documents"},
         h / "Documents"},
        {"no configuration", "", {h / "Documents"}, h / "Documents"},
        {"nothing but home", "XDG_MUSIC_DIR=\"$HOME/Music\"", {}, h},
    };
    ScopedEnv homeVar("HOME", h.string());
    // With this variable removed, the configuration is looked for in .config under the temporary
    // home and not in the settings of whoever runs the tests.
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    for (const Case& c : cases) {
        // Emptying the home keeps folders of one case from satisfying the next. Creating .config
        // also brings back the home folder itself.
        fs::remove_all(h);
        fs::create_directories(h / ".config");
        for (const fs::path& f : c.folders)
            fs::create_directories(f);
        // The comment line written first checks that lines other than the wanted one are passed
        // over.
        if (!c.line.empty())
            std::ofstream(h / ".config" / "user-dirs.dirs") << "# made by hand\n" << c.line << "\n";
        EXPECT_EQ(UserDocumentsFolder(), c.expected.string()) << c.what;
    }
    // Without a home there is nothing to fall back on, and the answer is an empty string.
    ScopedEnv noHome("HOME", std::nullopt);
    EXPECT_EQ(UserDocumentsFolder(), "");
}

TEST(UserFolders, TheManualBesideTheProgramOrInstalled) {
    TempFolder prefix;
    const fs::path bin = prefix.Path / "bin";
    const fs::path doc = prefix.Path / "share" / "doc" / "zelvo";
    fs::create_directories(bin);
    fs::create_directories(doc);
    EXPECT_EQ(ManualFile(bin.string()), "");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // ManualFile() looks for it.
    std::ofstream(doc / "README.md") << "# Zelvo\n";
    EXPECT_EQ(ManualFile(bin.string()), (doc / "README.md").string());
    // Both files exist now, and the one beside the program must win.
    std::ofstream(bin / "README.md") << "# Zelvo\n";
    EXPECT_EQ(ManualFile(bin.string()), (bin / "README.md").string());
}
