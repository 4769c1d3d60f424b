#pragma once
// A started main window over AppModels, with recorded message boxes and a scripted host whose
// executable folder is a fresh temporary folder.

#include "AppFixtures.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <memory>

namespace apptest {

// Each event of an idle call takes IdleBudget / 25 of a clock read before every event: a call
// runs 25 events, wherever the tests run.
inline void UseEventClock(TZvControlPanelF& panel) {
    panel.IdleClockEvery = 1;
    panel.IdleClock = [t = std::int64_t(0)]() mutable {
        return t += TZvControlPanelF::IdleBudgetMicroseconds / 25;
    };
}

class PanelFixture : public ::testing::Test {
protected:
    PanelFixture() { host.Folder = folder.Path.string(); }

    // A new session of the workbench; the host keeps the settings of the one before.
    void Start(TZvControlPanelF::MeterFactory meters = nullptr,
               const std::string& startFile = std::string()) {
        panel.reset();
        panel = std::make_unique<TZvControlPanelF>(maker.Factory(), std::move(meters));
        UseEventClock(*panel);
        panel->FormCreate();
        panel->OpenAtStart(startFile);
    }
    AppModel& Model() { return static_cast<AppModel&>(*panel->CurrentModel()); }
    ZvBenchTop& Bench() { return *panel->CurrentModel()->Bench; }
    // The windows of the model's scope, analyzer and generator.
    platform::Form& ScopeWindow() { return panel->CurrentWindows()->Scopes.at(0)->Window; }
    platform::Form& AnalyzerWindow() { return panel->CurrentWindows()->Xfers.at(0)->Window; }
    platform::Form& GenWindow() { return panel->CurrentWindows()->WaveGens.at(0)->Window; }
    void Run() { panel->SBRun.UserClick(); }

    RecordingSink sink;
    TempFolder folder;
    ScriptedHost host;
    ModelMaker maker;
    std::unique_ptr<TZvControlPanelF> panel;
};

} // namespace apptest
