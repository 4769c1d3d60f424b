#include "app/ZvWorkbenchFile.h"
#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/wavegen/WaveSource.h"
#include "instruments/xfer/XferMeasurement.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {
std::string Saved(ZvModel& model) {
    std::ostringstream file;
    model.Save(file);
    return file.str();
}

// Changes the first numeric constant, the scope's time scale and trigger, the first
// generator's amplitude and the analyzer's order and end zero time, as a user would before
// saving.
void ChangeSettings(ZvModel& model) {
    for (ZvConst* c : model.Bench->Consts)
        if (c->IsNumeric) {
            c->NudgeUp();
            break;
        }
    for (ZvConst* c : model.Bench->Consts)
        if (c->IsList) {
            c->NudgeUp();
            break;
        }
    auto& scope = static_cast<ScopeAcquisition&>(*model.Bench->Scopes.front());
    scope.SetTimeScale(0.05);
    scope.SetTriggerPosition(35);
    scope.SetAutoMode();
    if (!model.Bench->WaveGens.empty())
        static_cast<WaveSource&>(*model.Bench->WaveGens.front()).Wave().SetAmplitude(7.5);
    if (!model.Bench->Xfers.empty()) {
        // As the set-up dialog allows: the end zero time stays inside the record.
        auto& xfer = static_cast<XferMeasurement&>(*model.Bench->Xfers.front());
        xfer.SetOrder(xfer.Order < xfer.MaxOrder ? xfer.Order + 1 : xfer.Order - 1);
        xfer.SetTEndDelay(0.1 * xfer.Points * xfer.tSample);
    }
    // A file keeps a constant as the grid shows it (five digits): the settings made by hand are
    // those texts typed in.
    for (ZvConst* c : model.Bench->Consts)
        c->SetFromText(c->ValueText);
}
} // namespace

// Every model: save, load into a fresh model, save again: the two files are the same bytes,
// the load leaves the workbench saved, and the loaded model runs exactly as the same settings
// made by hand do.
TEST(WorkbenchRoundTrip, EveryModelSavesLoadsAndSavesTheSameBytes) {
    RecordingSink sink;
    const auto path = std::filesystem::temp_directory_path() / "zelvo-roundtrip.zvf";
    for (int index = 0; index < ModelCount; ++index) {
        SCOPED_TRACE(ModelTitle(index));
        std::unique_ptr<ZvModel> changed(LoadModel(index));
        ChangeSettings(*changed);
        const std::string first = Saved(*changed);
        ASSERT_TRUE(SaveWorkbenchFile(*changed, path.string()));

        std::unique_ptr<ZvModel> loaded(LoadModel(index));
        ASSERT_TRUE(LoadWorkbenchFile(loaded, path.string())) << sink.Last();
        EXPECT_TRUE(loaded->Bench->ParametersSaved);
        EXPECT_EQ(Saved(*loaded), first);

        for (int event = 0; event < 200; ++event) {
            changed->Advance();
            loaded->Advance();
            for (ZvModel* m : {changed.get(), loaded.get()})
                m->Bench->ReleaseSweeps();
        }
        ASSERT_EQ(changed->GetTime(), loaded->GetTime());
        for (int i = 0; i < changed->Bench->Vars.Count(); ++i)
            EXPECT_EQ(changed->Bench->Vars.VarAt(i)->Value, loaded->Bench->Vars.VarAt(i)->Value)
                << changed->Bench->Vars.VarAt(i)->Name;
    }
    std::filesystem::remove(path);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}
