/*
 * Checks the helpers that work at start-up without any window: reading the command line, finding
 * data files, and turning recent files and window bounds into settings text and back. They are
 * called directly with plain values, and the file search alone needs real folders. The bounds are
 * tested in two steps, since parsing accepts places that a separate check then finds to be off the
 * screen.
 */
#include "app/ZvDataFiles.h"
#include "app/ZvPreferences.h"
#include "app/ZvStartOptions.h"
#include "app/ZvVersion.h"

#include "AppFixtures.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using apptest::TempFolder;
using apptest::WriteFile;
using Action = ZvStartOptions::Action;

TEST(StartOptions, CommandLineOfTheDesktopWorkbench) {
    struct Case {
        std::vector<std::string> Args;
        Action What;
        std::string File;
        std::string Error;
    };
    // Help and version win over a file name, which is then left out of the result. After "--" even
    // "--help" is a file name, and a lone "-" is one as well. Errors leave File empty.
    const Case cases[] = {
        {{}, Action::Start, "", ""},
        {{"bench.zvf"}, Action::Start, "bench.zvf", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h"}, Action::Help, "", ""},
        {{"bench.zvf", "--version"}, Action::Version, "", ""},
        {{"--", "-odd.zvf"}, Action::Start, "-odd.zvf", ""},
        {{"--", "--help"}, Action::Start, "--help", ""},
        {{"-"}, Action::Start, "-", ""},
        {{"--resize"}, Action::UsageError, "", "unknown option --resize"},
        {{"a.zvf", "b.zvf"},
         Action::UsageError,
         "",
         "only one workbench file can be opened at start"},
        {{""}, Action::UsageError, "", "the workbench file name is empty"},
    };
    for (const Case& c : cases) {
        const ZvStartOptions o = ParseStartOptions(c.Args);
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        EXPECT_EQ(o.What, c.What);
        EXPECT_EQ(o.File, c.File);
        EXPECT_EQ(o.Error, c.Error);
    }
    EXPECT_EQ(VersionLine("zelvo"), std::string("zelvo ") + ZvVersion + "\n");
    EXPECT_STRNE(ZvVersion, "");
}

TEST(DataFiles, BesideTheExecutableFirstThenTheInstalledFolder) {
    TempFolder root;
    const fs::path bin = root.Path / "bin";
    const fs::path data = root.Path / "share" / "zelvo";
    fs::create_directories(bin);
    fs::create_directories(data);
    WriteFile((data / "model.bmp").string(), "installed");
    WriteFile((bin / "init.zvf").string(), "beside");
    WriteFile((data / "init.zvf").string(), "installed");

    // The installed folder is found from the program's own: bin gives share/zelvo beside it. The
    // strings are compared directly, so the result may not contain a ".." step.
    EXPECT_EQ(InstalledDataFolder(bin.string()), data.string());
    EXPECT_EQ(DataFile(bin.string(), "model.bmp"), (data / "model.bmp").string());
    EXPECT_EQ(DataFile(bin.string(), "init.zvf"), (bin / "init.zvf").string())
        << "the build tree's own file wins";
    EXPECT_EQ(DataFile(bin.string(), "missing.txt"), (bin / "missing.txt").string())
        << "a missing file is named where the build tree would have it";
}

TEST(Preferences, RecentListKeepsEightNewestFirstWithoutRepeats) {
    std::vector<std::string> files;
    // Ten files go in and eight stay, so 10 is at the front, 3 is at the back, and 1 and 2 have
    // dropped out.
    for (int k = 1; k <= 10; ++k)
        prefs::AddRecentFile(files, "/w/" + std::to_string(k) + ".zvf");
    ASSERT_EQ(files.size(), 8u);
    EXPECT_EQ(files.front(), "/w/10.zvf");
    EXPECT_EQ(files.back(), "/w/3.zvf");
    // This file is already in the list, so it moves to the front and nothing falls off the end.
    prefs::AddRecentFile(files, "/w/5.zvf");
    EXPECT_EQ(files.size(), 8u);
    EXPECT_EQ(files[0], "/w/5.zvf");
    EXPECT_EQ(std::count(files.begin(), files.end(), "/w/5.zvf"), 1);
    // The list is stored one name to a line, so a name with a line break would come back as two
    // entries and an empty one would mean nothing.
    prefs::AddRecentFile(files, "/w/bad\nname.zvf");
    prefs::AddRecentFile(files, "");
    EXPECT_EQ(files[0], "/w/5.zvf") << "what the settings cannot keep is not listed";

    EXPECT_EQ(prefs::SplitLines(prefs::JoinLines(files)), files);
    EXPECT_TRUE(prefs::SplitLines("").empty());
    // The index counts from 0 and the caption from 1. An ampersand in the path is doubled, because
    // a single one marks the menu's shortcut letter.
    EXPECT_EQ(prefs::RecentCaption(0, "/a&b/x.zvf"), "&1 /a&&b/x.zvf");
    EXPECT_EQ(prefs::RecentCaption(7, "x.zvf"), "&8 x.zvf");
}

TEST(Preferences, WindowBoundsReadBackOrAreRefused) {
    // A negative left edge parses well; whether it is on the screen is for StartsOnScreen() to
    // say.
    const ZvRect r{-8, 20, 640, 480};
    ZvRect back;
    ASSERT_TRUE(prefs::ParseBounds(prefs::BoundsText(r), back));
    EXPECT_EQ(back, r);
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,2,0,4", "1,2,3,-4", "a,2,3,4", "1,2,3,4 ",
                            "1;2;3;4", "1,,3,4", "99999999999,2,3,4"}) {
        // A refused text must not leave some fields written, so the target starts with known
        // values and is compared as a whole.
        ZvRect untouched{1, 1, 1, 1};
        EXPECT_FALSE(prefs::ParseBounds(bad, untouched)) << bad;
        EXPECT_EQ(untouched, (ZvRect{1, 1, 1, 1})) << bad;
    }
    // Only the top left corner counts. It must lie from 0 up to, but not including, the screen's
    // size, so 1023,767 passes and 1024,0 does not, while a window larger than the screen is
    // accepted.
    EXPECT_TRUE(prefs::StartsOnScreen({0, 0, 5000, 5000}, 1024, 768));
    EXPECT_TRUE(prefs::StartsOnScreen({1023, 767, 10, 10}, 1024, 768));
    EXPECT_FALSE(prefs::StartsOnScreen({1024, 0, 10, 10}, 1024, 768));
    EXPECT_FALSE(prefs::StartsOnScreen({0, 768, 10, 10}, 1024, 768));
    EXPECT_FALSE(prefs::StartsOnScreen({-1, 0, 10, 10}, 1024, 768));
}
