// Workbench files the main window writes with every window attached, byte for byte against
// files kept from earlier builds: each model's default workbench as the windows are arranged
// on a 1024 x 768 screen, and a file with changed records of every instrument kind loaded and
// saved again, with and without "Resize when loading".

#include "app/TZvControlPanelF.h"
#include "core/ZvModel.h"
#include "support/CliRun.h"
#include "support/ScriptedHost.h"
#include "windows/ZvBenchWindows.h"
#include "windows/meter/TZvMeterF.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
std::string Golden(const std::string& name) {
    return Slurp(std::string(ZELVO_GOLDEN_DIR) + "/" + name);
}

class DesktopGoldenSave : public ::testing::Test {
protected:
    DesktopGoldenSave()
        : panel(LoadModel,
                [](ZvBenchWindows& w, const std::string& name) { return w.OpenMeter(name); }) {
        panel.FormCreate();
    }
    // What File > Save As writes.
    std::string Saved() {
        host.Path = folder.Path(("saved-" + std::to_string(++saves) + ".zvf").c_str());
        panel.MISaveAsClick();
        return Slurp(host.Path);
    }

    RecordingSink sink;
    SaveDialogHost host;
    TestFolder folder;
    TZvControlPanelF panel;
    int saves = 0;
};
} // namespace

TEST_F(DesktopGoldenSave, EveryModelsDefaultWorkbench) {
    for (int i = 0; i < ModelCount; ++i) {
        SCOPED_TRACE(ModelTitle(i));
        if (i > 0) {
            ASSERT_TRUE(panel.ChangeModel(i));
        }
        char name[64];
        std::snprintf(name, sizeof name, "desktop-default-%02d.zvf", i + 1);
        EXPECT_EQ(Saved(), Golden(name));
    }
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(DesktopGoldenSave, ChangedRecordsLoadedAndSaved) {
    ASSERT_TRUE(panel.ChangeModel(FindModel("4-1 Digital PI Controller")));
    const std::string changed = std::string(ZELVO_GOLDEN_DIR) + "/changed-records.zvf";
    panel.OpenAtStart(changed);
    EXPECT_EQ(Saved(), Golden("desktop-load-save.zvf"));
    panel.MIResizeWhenLoading.Checked = true;
    panel.OpenAtStart(changed);
    EXPECT_EQ(Saved(), Golden("desktop-load-save-resized.zvf"));
    EXPECT_TRUE(sink.Boxes.empty());
}
