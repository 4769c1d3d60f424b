// Every instrument interval a file, an edit or the set-up dialog accepts lets simulated time
// advance; intervals of a solver step or more keep their running sum to the last bit.

#include "core/ZvBenchTop.h"
#include "core/ZvModel.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "instruments/meter/MeterMeasurement.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "platform/Host.h"
#include "support/RecordingSink.h"
#include "windows/ZvBenchWindows.h"
#include "windows/meter/TZvMeterF.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/xfer/TZvXferF.h"
#include "windows/xfer/TZvXferSetupF.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Title = "4-1 Digital PI Controller";
const char* const ActiveBelowZero =
    "Active Sample Time < 0%.  Raise Order or SampleTime, or Reduce End Zero Time.";

// Plays the user while the set-up dialog is open.
class ModalScript : public platform::Host {
public:
    // Installs itself as the host and remembers the one before, which the destructor puts back;
    // nested scripts therefore have to end in reverse order.
    ModalScript() { previous = platform::SetHost(this); }
    ~ModalScript() override { platform::SetHost(previous); }
    // Returns as soon as the script has run, so everything the user does in the dialog happens
    // inside the call that opened it. Without a script the dialog closes untouched.
    void ShowModal(platform::Form&) override {
        if (Script) Script();
    }
    std::function<void()> Script;

private:
    platform::Host* previous;
};

// The model with its scope and analyzer, a meter added and a measurement running, so that
// every kind of instrument asks the bench for samples; windows on all of them, as the desktop
// has them, for the edits and the set-up dialog.
struct Bench {
    Bench() {
        Model.reset(LoadModel(FindModel(Title)));
        Windows = std::make_unique<ZvBenchWindows>(*Model->Bench, nullptr);
        // The lists hold instruments by a base type. A cast that fails leaves the window pointer
        // null, which the test asserts on before use, and at(0) throws if the model has no such
        // instrument.
        auto* scope = dynamic_cast<ScopeAcquisition*>(Model->Bench->Scopes.at(0));
        auto* xfer = dynamic_cast<XferMeasurement*>(Model->Bench->Xfers.at(0));
        Scope = scope ? Windows->WindowOf(*scope) : nullptr;
        Xfer = xfer ? Windows->WindowOf(*xfer) : nullptr;
        // The name has to match the one in the TSample record that Apply builds.
        Meter = Windows->OpenMeter("M1");
    }
    void Read(const std::string& record) {
        ZvFields fields;
        std::istringstream text(record);
        for (std::string field; std::getline(text, field, ',');)
            fields.push_back(field);
        Model->LoadRecord(fields, record, true);
    }
    // The saved time channel record with its scale field replaced.
    std::string TimeRecord(const std::string& scale) {
        // Starting from a saved record keeps the other channel fields as the model has them, so
        // the scale is the only thing that changes when it is read back.
        std::ostringstream out;
        Model->Save(out);
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Scope,MainScope,Channel,Time,", 0) != 0) continue;
            // Saved lines end in CR LF and getline removes only the LF; a CR left here would stay
            // on the last field of the joined record.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ZvFields f;
            std::istringstream text(line);
            for (std::string field; std::getline(text, field, ',');)
                f.push_back(field);
            // Index 8 counts from "Scope" as 0. A record with fewer fields makes at() throw
            // instead of changing something else.
            f.at(8) = scale;
            std::string joined = f[0];
            for (std::size_t i = 1; i < f.size(); ++i)
                joined += "," + f[i];
            return joined;
        }
        ADD_FAILURE() << "no time channel record";
        return {};
    }

    std::unique_ptr<ZvModel> Model;
    // Before the model goes.
    std::unique_ptr<ZvBenchWindows> Windows;
    TZvScopeF* Scope;
    TZvMeterF* Meter;
    TZvXferF* Xfer;
};

// The ways an interval can get in. A record and an edit or dialog for the same instrument are
// separate entries because they pass through different code.
enum class Source { ScopeRecord, ScopeEdit, MeterRecord, MeterEdit, XferDialog, XferRecord };

const char* Name(Source s) {
    switch (s) {
    case Source::ScopeRecord:
        return "scope time base from a record";
    case Source::ScopeEdit:
        return "scope time base from its edit";
    case Source::MeterRecord:
        return "meter TSample from a record";
    case Source::MeterEdit:
        return "meter TSample from its edit";
    case Source::XferDialog:
        return "analyzer tSample from the set-up dialog";
    case Source::XferRecord:
        return "analyzer tSample from a record";
    }
    return "";
}

void Apply(Bench& b, Source s, const std::string& text) {
    switch (s) {
    case Source::ScopeRecord:
        b.Read(b.TimeRecord(text));
        break;
    case Source::ScopeEdit:
        // Typing and leaving the field are separate events for the control, so both are played, as
        // they are for the meter and the dialog.
        b.Scope->EHorizScale.UserType(text);
        b.Scope->EHorizScale.UserExit();
        break;
    case Source::MeterRecord:
        b.Read("Meter,M1,TSample," + text);
        break;
    case Source::MeterEdit:
        b.Meter->ETSample.UserType(text);
        b.Meter->ETSample.UserExit();
        break;
    case Source::XferDialog: {
        // The host must be in place before the click on SBSetup, since the script runs while that
        // click is being handled. SetupDialog is looked up inside the script for the same reason:
        // the dialog is wanted only once it is open.
        ModalScript host;
        host.Script = [&] {
            TZvXferSetupF& d = *b.Xfer->SetupDialog;
            d.EtSample.UserType(text);
            d.EtSample.UserExit();
            d.BOK.UserClick();
        };
        b.Xfer->SBSetup.UserClick();
        break;
    }
    case Source::XferRecord:
        b.Read("Xfer," + b.Xfer->Name + ",tSample," + text);
        break;
    }
}

ZvInstrument* Under(Bench& b, Source s) {
    if (s == Source::ScopeRecord || s == Source::ScopeEdit) return &b.Scope->Acquisition;
    if (s == Source::MeterRecord || s == Source::MeterEdit) return &b.Meter->Measurement;
    return &b.Xfer->Measurement;
}

// Reads the interval in force from the instrument instead of trusting the text. For the scope the
// two differ: the text is seconds per division, the interval is the sample spacing that results.
double Interval(Bench& b, Source s) {
    if (s == Source::ScopeRecord || s == Source::ScopeEdit)
        return b.Scope->Acquisition.SampleInterval;
    if (s == Source::MeterRecord || s == Source::MeterEdit) return b.Meter->Measurement.SampleTime;
    return b.Xfer->Measurement.tSample;
}

// Simulated seconds to cover, and a cap on events so that time standing still ends in a failure,
// not an endless loop. At 1e-9 s a sample, 0.01 s would take ten million events, far over the cap.
constexpr double Until = 0.01;
constexpr int MaxEvents = 200000;

} // namespace

TEST(SampleInterval, EveryAcceptedIntervalLetsTimeAdvanceAndNormalOnesKeepTheirNumbers) {
    struct Case {
        Source source;
        const char* value;
        const char* refusal;    // null: the value is taken
        bool isDefault = false; // the model's own value: compared with an untouched run
    };
    // "normal" values are each instrument's default in this model: 0.02 s/div, 0.00025 s,
    // 0.0005 s; the dialog's is another usual one.
    const Case cases[] = {
        {Source::ScopeRecord, "1e-300", nullptr},
        {Source::ScopeRecord, "1e-9", nullptr},
        {Source::ScopeRecord, "0.02", nullptr, true},
        {Source::ScopeRecord, "1e300", nullptr},
        {Source::ScopeEdit, "1e-300", nullptr},
        {Source::ScopeEdit, "1e-9", nullptr},
        {Source::ScopeEdit, "0.02", nullptr, true},
        {Source::ScopeEdit, "1e300", nullptr},
        {Source::MeterRecord, "1e-300", nullptr},
        {Source::MeterRecord, "1e-9", nullptr},
        {Source::MeterRecord, "0.00025", nullptr, true},
        {Source::MeterRecord, "1e300", nullptr},
        {Source::MeterEdit, "1e-300", nullptr},
        {Source::MeterEdit, "1e-9", nullptr},
        {Source::MeterEdit, "0.00025", nullptr, true},
        {Source::MeterEdit, "1e300", nullptr},
        {Source::XferDialog, "1e-300", ActiveBelowZero},
        {Source::XferDialog, "1e-9", ActiveBelowZero},
        {Source::XferDialog, "0.001", nullptr},
        {Source::XferDialog, "1e300", nullptr},
        {Source::XferRecord, "1e-300", nullptr},
        {Source::XferRecord, "1e-9", nullptr},
        {Source::XferRecord, "0.0005", nullptr, true},
        {Source::XferRecord, "1e300", nullptr},
    };
    // New benches for each case, so nothing carries over; the sink is made first so that it also
    // receives what loading the models reports. The reference bench never gets the value.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.source)) + " = " + c.value);
        RecordingSink sink;
        Bench b;
        Bench reference;
        ASSERT_TRUE(b.Scope && b.Meter && b.Xfer && reference.Scope && reference.Meter);
        const double before = Interval(b, c.source);
        Apply(b, c.source, c.value);
        // A refused value must leave the old interval in force, and there is then nothing to run.
        if (c.refusal) {
            EXPECT_EQ(sink.Last(), c.refusal);
            EXPECT_EQ(Interval(b, c.source), before);
            continue;
        }
        for (const RecordedBox& box : sink.Boxes)
            EXPECT_EQ(box.Buttons, ZvButtons::Ok) << box.Text; // warnings only, no question
        const double interval = Interval(b, c.source);
        const double step = b.Model->Solver->FixedStep();
        ASSERT_GT(step, 0);
        // Both benches are started alike, otherwise the comparison with the reference further down
        // would mean nothing.
        b.Xfer->PressRun();
        reference.Xfer->PressRun();

        ZvInstrument* inst = Under(b, c.source);
        double last = inst->NextSampleTime();
        int events = 0;
        bool ahead = true, runningSum = true;
        while (b.Model->GetTime() < Until && events < MaxEvents) {
            b.Model->Advance();
            ++events;
            const double next = inst->NextSampleTime();
            // The skip also leaves last alone, so a finished measurement does not upset the
            // running sum.
            if (next < 0) continue; // a measurement that has finished asks for nothing
            // 1e-300 added to a time such as 0.005 gives 0.005 again in double arithmetic, so a
            // plain sum would ask for the same moment for ever. The result is gathered in a flag
            // to report once, not at thousands of events.
            ahead = ahead && next > b.Model->GetTime();
            // An unchanged time means the event belonged to another instrument. The comparison is
            // exact on purpose: start + n * interval would differ from repeated addition in the
            // last bits.
            if (next != last) runningSum = runningSum && next == last + interval;
            last = next;
        }
        EXPECT_GE(b.Model->GetTime(), Until) << events << " events";
        EXPECT_TRUE(ahead) << "a next sample time at or before the time just sampled";
        // Below one solver step the next time may be moved on to keep ahead of the clock, so the
        // plain sum is only required from one step upwards.
        if (interval >= step) {
            EXPECT_TRUE(runningSum) << "next sample time is no longer the running sum";
        }
        // The default value read back or typed runs exactly as the untouched model.
        if (c.isDefault) {
            ASSERT_EQ(interval, Interval(reference, c.source));
            // The same number of events, not the same end time, is what makes the two runs
            // comparable value by value.
            for (int k = 0; k < events; ++k)
                reference.Model->Advance();
            ASSERT_EQ(reference.Model->GetTime(), b.Model->GetTime());
            ZvInstrument* ours[] = {&b.Scope->Acquisition, &b.Meter->Measurement,
                                    &b.Xfer->Measurement};
            ZvInstrument* theirs[] = {&reference.Scope->Acquisition, &reference.Meter->Measurement,
                                      &reference.Xfer->Measurement};
            // The index printed on failure is 0 for the scope, 1 for the meter and 2 for the
            // analyzer.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(ours[i]->NextSampleTime(), theirs[i]->NextSampleTime()) << i;
            for (int v = 0; v < b.Model->Bench->Vars.Count(); ++v)
                EXPECT_EQ(b.Model->Bench->Vars.VarAt(v)->Value,
                          reference.Model->Bench->Vars.VarAt(v)->Value)
                    << b.Model->Bench->Vars.VarAt(v)->Name;
            EXPECT_EQ(b.Meter->Measurement.RmsValue, reference.Meter->Measurement.RmsValue);
        }
    }
}
