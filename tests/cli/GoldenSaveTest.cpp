// Workbench files written without a window, byte for byte against files kept from earlier
// builds: a default save of every model, a save after --set, and a file with changed scope,
// analyzer, generator and meter records loaded and saved again.

#include "core/ZvModel.h"
#include "support/CliRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
std::string Golden(const std::string& name) {
    return Slurp(std::string(ZELVO_GOLDEN_DIR) + "/" + name);
}

std::string Numbered(const char* prefix, int index) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%02d.zvf", prefix, index + 1);
    return name;
}

class GoldenSave : public CliFixture {
protected:
    // What `zelvo-cli save TITLE FILE args...` writes.
    std::string Saved(const std::string& title, std::vector<std::string> args = {}) {
        args.insert(args.begin(), {"save", title, Path("out.zvf")});
        EXPECT_EQ(Cli(args).Status, 0) << title;
        return Slurp(Path("out.zvf"));
    }
};

class GoldenDefaultSave : public GoldenSave, public ::testing::WithParamInterface<int> {};
} // namespace

TEST_P(GoldenDefaultSave, IsTheKeptFile) {
    EXPECT_EQ(Saved(ModelTitle(GetParam())), Golden(Numbered("cli-default", GetParam())));
}

INSTANTIATE_TEST_SUITE_P(EveryModel, GoldenDefaultSave, ::testing::Range(0, ModelCount));

TEST_F(GoldenSave, AfterSetAndAfterLoadingChangedRecords) {
    EXPECT_EQ(
        Saved("7-1 Dist. Response of PI Controller", {"--set", "KVP=2.5", "--set", "Bode type=Cmd",
                                                      "--set", "Use Res?=Yes", "--set", "Res=250"}),
        Golden("cli-set.zvf"));
    EXPECT_EQ(Saved("4-1 Digital PI Controller",
                    {"--load", std::string(ZELVO_GOLDEN_DIR) + "/changed-records.zvf"}),
              Golden("cli-load-save.zvf"));
    EXPECT_TRUE(sink.Boxes.empty());
}

// The records of windows the tool never shows (an open adjust dialog's place) stay in the file
// as they were read.
TEST_F(GoldenSave, KeepsWindowRecordsAsRead) {
    std::string file = Golden("changed-records.zvf");
    const std::string display = "Scope,MainScope,Display,wsNormal,400,300,120,500\r\n";
    const std::string dialog = "Scope,MainScope,ConstForm,KVI,640,480\r\n";
    ASSERT_NE(file.find(display), std::string::npos);
    file.insert(file.find(display) + display.size(), dialog);
    { std::ofstream(Path("in.zvf"), std::ios::binary) << file; }
    const std::string saved = Saved("4-1 Digital PI Controller", {"--load", Path("in.zvf")});
    const std::string kept = "Scope,MainScope,Display,wsNormal,368,249,106,396\r\n" + dialog;
    EXPECT_NE(saved.find(kept), std::string::npos) << saved;
}
