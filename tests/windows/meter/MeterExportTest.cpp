// The meter's Export Data: its reading as one header and one row of the command line's CSV.

#include "windows/meter/MeterWinRig.h"

#include "support/CliRun.h"
#include "support/ScriptedHost.h"

#include <cstdlib>
#include <sstream>

namespace {

using MeterExport = MeterWinTest;

// Captures what the window would export, so tests can split it into lines or compare it with a
// written file.
std::string Reading(const TZvMeterF& m) {
    std::ostringstream out;
    m.WriteReading(out);
    return out.str();
}

// A header has to match the kind of reading: a ratio names both variables, equal units cancel and
// leave no brackets, and decibels replace the units. The row below it must carry the measurement's
// own numbers.
TEST_F(MeterExport, HeaderNamesTheReadingWithItsUnits) {
    struct Case {
        const char* Name;
        void (*Configure)(TZvMeterF&);
        const char* Header;
    } cases[] = {
        {"rms", [](TZvMeterF&) {}, "Cmd RMS (RPM)"},
        {"average of Cur",
         [](TZvMeterF& m) {
             m.SetVariableByName("Cur");
             m.SetAverage();
         },
         "Cur Average (A)"},
        // Without transfer the harmonic is an amplitude of the variable alone.
        {"harmonic", [](TZvMeterF& m) { m.SetHarmonic(); }, "Cmd Harmonic (RPM),Cmd Phase (deg)"},
        {"harmonic transfer, mixed units",
         [](TZvMeterF& m) {
             m.SetHarmonic();
             m.SetVariableByName("Cur");
             m.SetTransfer(true);
         },
         "Cur/Vel Harmonic (A/RPM),Cur/Vel Phase (deg)"},
        {"harmonic transfer in dB",
         [](TZvMeterF& m) {
             m.SetHarmonic();
             m.SetTransfer(true);
             m.SetUseDB(true);
         },
         "Cmd/Vel Harmonic (dB),Cmd/Vel Phase (deg)"},
        {"correlation, mixed units",
         [](TZvMeterF& m) {
             m.SetCorrelation();
             m.SetCorrVariableByName("Cur");
         },
         "Cmd/Cur Correlation (RPM/A)"},
        {"correlation, equal units", [](TZvMeterF& m) { m.SetCorrelation(); },
         "Cmd/Vel Correlation"},
    };
    // At the harmonic meter's 1 Hz.
    Model.CmdSignal = Sine(2, 1, 0.5, 1);
    // The signals differ in amplitude and phase, so readings taken from the wrong variable would
    // not agree by chance.
    Model.VelSignal = Sine(1, 1);
    Model.CurSignal = Sine(3, 1, 1);
    for (const Case& c : cases) {
        TZvMeterF* m = NewMeter(c.Name);
        c.Configure(*m);
        // The meters share one bench whose time keeps running, so the end is relative. 1.2 s
        // covers the one full period that a 1 Hz harmonic needs.
        Model.RunUntil(Model.Bench->Time + 1.2);
        const std::vector<std::string> lines = Lines(Reading(*m));
        ASSERT_EQ(lines.size(), 2u) << c.Name;
        EXPECT_EQ(lines[0], c.Header) << c.Name;
        char* end = nullptr;
        // Exact equality demands that the row holds enough digits to give back the same double.
        EXPECT_EQ(std::strtod(lines[1].c_str(), &end), m->Measurement.Reading()) << c.Name;
        // Text that fails to parse yields 0 as well, so a reading of zero would let the check
        // above pass for nothing.
        EXPECT_NE(m->Measurement.Reading(), 0) << c.Name;
        // Parsing stops at the comma, and the phase starts one character later. Other types have a
        // single field, so there the parse must reach the end of the line.
        if (m->Type() == ZvMeterType::Harmonic)
            EXPECT_EQ(std::strtod(end + 1, nullptr), m->Measurement.PhaseDegrees()) << c.Name;
        else
            EXPECT_EQ(*end, '\0') << c.Name;
    }
}

TEST_F(MeterExport, MenuWritesTheChosenFile) {
    SaveDialogHost host;
    TestFolder folder;
    host.Path = folder.Path("reading.csv");
    Model.CmdSignal = Constant(2);
    TZvMeterF* m = NewMeter();
    m->SetAverage();
    Model.RunUntil(0.5);
    EXPECT_EQ(m->MIExportData.Caption, "Export Data...");
    m->MIExportData.UserClick();
    // No simulated time passes between the click and this call, so both hold the same reading and
    // the files can be compared whole.
    EXPECT_EQ(Slurp(host.Path), Reading(*m));
    EXPECT_EQ(Lines(Slurp(host.Path)).at(0), "Cmd Average (RPM)");
    EXPECT_TRUE(Sink.Boxes.empty());
}

} // namespace
