// The compiled half of the Python package: benches driven by the command line's batch functions,
// their rows written straight into numpy arrays. The package's Python half shapes the results.

#include "app/ZvVersion.h"
#include "app/ZvWorkbenchFile.h"
#include "cli/ZvBatch.h"
#include "cli/ZvCommandParts.h"
#include "cli/ZvSweep.h"
#include "core/ZvConst.h"
#include "core/ZvModel.h"
#include "instruments/xfer/LoopMargins.h"
#include "instruments/xfer/XferMeasurement.h"
#include "modelfile/ZvModelFile.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace {

std::string Joined(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& t : texts)
        text += (text.empty() ? "" : "\n") + t;
    return text;
}

std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    FillModelList(titles);
    return titles;
}

[[noreturn]] void ThrowUnknownTitle(const std::string& title) {
    std::string text = "Could not find model " + title + ". The models are:";
    for (const std::string& t : Titles())
        text += "\n" + t;
    throw py::key_error(text);
}

// The texts of the boxes an operation showed become the text of the exception it raises.
template <class Error> [[noreturn]] void Raise(const batch::RecordingSink& sink) {
    // The operations are not handed the sink, so it has to be constructed before the call whose
    // texts it collects; one built afterwards would leave only the general sentence.
    throw Error(sink.Texts.empty() ? std::string("The operation failed.") : Joined(sink.Texts));
}

// Rows go into arrays sized for the whole run before it starts, one column per variable.
class ArraySink : public batch::RowSink {
public:
    // vars is kept by reference and the columns as bare pointers, so the caller keeps the variable
    // list and the arrays alive while rows come in. There must be a variable for every column, in
    // the same order.
    ArraySink(const std::vector<ZvVar*>& vars, double* time, std::vector<double*> columns,
              std::size_t capacity)
        : vars(vars), time(time), columns(std::move(columns)), capacity(capacity) {}
    // Called while the GIL is released, so it writes raw doubles and touches no Python object. A
    // row past the capacity is not written: Overrun is set and false returned, and the function
    // RunRows below turns that into an exception.
    bool Row(double t) override {
        if (Rows == capacity) {
            Overrun = true;
            return false;
        }
        time[Rows] = t;
        for (std::size_t c = 0; c < columns.size(); ++c)
            columns[c][Rows] = batch::ShownValue(*vars[c]);
        ++Rows;
        return true;
    }
    std::size_t Rows = 0;
    bool Overrun = false;

private:
    const std::vector<ZvVar*>& vars;
    double* time;
    std::vector<double*> columns;
    std::size_t capacity;
};

// Set from Python (a Ctrl+C) while a run or measurement goes on without the GIL on another
// thread; the work ends between two solver events and raises Stopped.
struct StopFlag {
    // Atomic because one thread sets it while another, running without the GIL, reads it.
    std::atomic<bool> Flag{false};
    const std::atomic<bool>* Pointer() const { return &Flag; }
};

struct Stopped : std::runtime_error {
    Stopped() : std::runtime_error("stopped") {}
};

// None in Python arrives here as a null pointer and means that nothing can stop the work.
const std::atomic<bool>* FlagOf(const StopFlag* stop) {
    return stop ? stop->Pointer() : nullptr;
}

// The rows before an overflow, without a copy.
py::object Shrunk(py::array_t<double> array, std::size_t rows) {
    // A run sized for 1000 rows that overflowed after 250 gives a view of the first 250, which
    // keeps the whole array alive. A full run gets the array itself.
    if (static_cast<std::size_t>(array.size()) == rows) return array;
    return array[py::slice(0, static_cast<py::ssize_t>(rows), 1)];
}

// What a run or a measurement gives Python: arrays, an outcome and the boxes shown.
py::dict RunRows(ZvModel& model, batch::RunOptions options, batch::RecordingSink& sink,
                 const StopFlag* stop) {
    options.Stop = FlagOf(stop);
    const std::size_t capacity = batch::RowCount(options);
    py::array_t<double> time(static_cast<py::ssize_t>(capacity));
    py::list columns, labels, names;
    std::vector<double*> pointers;
    // The data pointers are taken here, while the GIL is held. The list holds the arrays
    // themselves, not copies, so the pointers stay good through the run.
    for (ZvVar* v : options.Vars) {
        py::array_t<double> column(static_cast<py::ssize_t>(capacity));
        pointers.push_back(column.mutable_data());
        columns.append(column);
        labels.append(Label(*v));
        names.append(v->Name);
    }
    ArraySink rows(options.Vars, time.mutable_data(), std::move(pointers), capacity);
    batch::Status status;
    {
        // Lets other Python threads go on, among them one that may set the stop flag. Nothing in
        // this block may touch a Python object; the GIL is back at its closing brace, before the
        // exceptions below are raised.
        py::gil_scoped_release release;
        status = batch::RunRows(model, options, rows);
    }
    // A stopped run gives no partial rows: the arrays are dropped with the exception.
    if (status == batch::Stopped) throw Stopped();
    // A run that ended Ok must have filled the arrays to the last row, or Python would get
    // uninitialised numbers at the end. An overflow may end short and is cut to rows.Rows below.
    if (rows.Overrun || (status == batch::Ok && rows.Rows != capacity))
        throw std::logic_error("a run gave a different number of rows than it was sized for");
    py::list shrunk;
    for (py::handle c : columns)
        shrunk.append(Shrunk(py::reinterpret_borrow<py::array_t<double>>(c), rows.Rows));
    py::dict result;
    result["kind"] = "run";
    result["time"] = Shrunk(time, rows.Rows);
    result["columns"] = shrunk;
    result["labels"] = labels;
    result["names"] = names;
    result["overflow"] = status == batch::Overflow;
    result["messages"] = sink.Texts;
    return result;
}

py::object LoopName(ZvLoopKind loop) {
    if (loop == ZvLoopKind::Open) return py::str("open");
    if (loop == ZvLoopKind::Closed) return py::str("closed");
    return py::none();
}

// A sine sweep's points, as zelvo-cli bode --sine writes them.
void SinePoints(const XferMeasurement& xfer, batch::Status status, py::dict& result) {
    const std::vector<SinePoint>& points = xfer.SinePoints();
    // Unless the measurement ended Ok the arrays are empty, but the keys are all there, the same
    // ones that FftBins gives.
    const py::ssize_t n = status == batch::Ok ? static_cast<py::ssize_t>(points.size()) : 0;
    py::array_t<double> hz(n), gain(n), phase(n), distortion(n);
    for (py::ssize_t k = 0; k < n; ++k) {
        const SinePoint& p = points[static_cast<std::size_t>(k)];
        hz.mutable_at(k) = p.Hz;
        gain.mutable_at(k) = p.GainDb;
        phase.mutable_at(k) = p.PhaseDeg;
        distortion.mutable_at(k) = p.Distortion;
    }
    result["hz"] = hz;
    result["gain_db"] = gain;
    result["phase_deg"] = phase;
    result["coherence"] = py::none();
    result["distortion"] = distortion;
}

// The FFT's bins 1 .. N/2, and the coherence where an average of several records has one, as
// the CLI's Coherence column.
void FftBins(XferMeasurement& xfer, batch::Status status, py::dict& result) {
    const py::ssize_t n = status == batch::Ok ? xfer.BinCount() : 0;
    py::array_t<double> hz(n), gain(n), phase(n);
    for (py::ssize_t k = 0; k < n; ++k) {
        // Array place 0 holds bin 1; bin 0, the constant part, is left out.
        const batch::Bin bin = batch::ReadBin(xfer, static_cast<int>(k) + 1);
        hz.mutable_at(k) = bin.Hz;
        gain.mutable_at(k) = bin.GainDb;
        phase.mutable_at(k) = bin.PhaseDeg;
    }
    py::object coherence = py::none();
    if (n > 0 && xfer.Averaged(0)) {
        py::array_t<double> c(n);
        for (py::ssize_t k = 0; k < n; ++k)
            c.mutable_at(k) = xfer.BinCoherence(0, static_cast<int>(k) + 1);
        coherence = c;
    }
    result["hz"] = hz;
    result["gain_db"] = gain;
    result["phase_deg"] = phase;
    result["coherence"] = coherence;
    result["distortion"] = py::none();
}

py::dict MeasureBins(ZvModel& model, XferMeasurement& xfer, batch::RecordingSink& sink,
                     const StopFlag* stop) {
    batch::Status status;
    {
        py::gil_scoped_release release;
        status = batch::Measure(model, xfer, nullptr, FlagOf(stop));
    }
    if (status == batch::Stopped) throw Stopped();
    py::dict result;
    result["kind"] = "bode";
    // Pairs count from 1, so anything lower means that none is selected and measurement becomes
    // None. The casts to py::object give both arms of the conditional one type.
    const int pair = xfer.SelectedPair();
    result["measurement"] = pair > 0 ? py::object(py::str(xfer.Pair(pair).Caption)) : py::none();
    result["loop"] = LoopName(xfer.SelectedLoop());
    result["input"] =
        xfer.InputChannel ? py::object(py::str(xfer.InputChannel->GetName())) : py::none();
    // Where the open loop is measured, for the advice a closed loop's margins get.
    py::object open = py::none();
    // Counting down lets the lowest number win: with open loops at 2 and 3, 3 is stored first and
    // then replaced by 2.
    for (int n = XferMeasurement::PairCount; n >= 1; --n)
        if (xfer.PairShown(n) && xfer.Pair(n).Loop == ZvLoopKind::Open)
            open = py::str(xfer.Pair(n).Caption);
    result["open_measurement"] = open;
    result["output"] =
        xfer.OutputChannel ? py::object(py::str(xfer.OutputChannel->GetName())) : py::none();
    if (xfer.GetMethod() == XferMethod::Sine)
        SinePoints(xfer, status, result);
    else
        FftBins(xfer, status, result);
    result["overflow"] = status == batch::Overflow;
    // Overflow and failure are reported as keys beside empty arrays, with the texts shown in
    // messages; a stop is raised instead.
    result["failed"] = status == batch::Failed;
    result["messages"] = sink.Texts;
    return result;
}

// SetUpAnalyzer takes these settings as text; an absent value stays absent so that it can be told
// from a given one.
std::optional<std::string> Text(const std::optional<double>& v) {
    return v ? std::optional<std::string>(batch::FormatValue(*v)) : std::nullopt;
}

std::optional<std::string> Text(const std::optional<int>& v) {
    return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
}

// Lets ReadRecords fill a model that Reset has already built; a change to another model is
// refused. It refers to the caller's unique_ptr, so once that has been moved from, CurrentModel
// gives null.
class SameModel : public ZvRecordTarget {
public:
    explicit SameModel(std::unique_ptr<ZvModel>& model) : model(model) {}
    ZvModel* CurrentModel() override { return model.get(); }
    bool ChangeModel(int) override { return false; }

private:
    std::unique_ptr<ZvModel>& model;
};

// One model on its own bench. Python may call from several threads; a bench is single-threaded,
// so a second call while one runs is refused rather than raced.
class Bench {
public:
    // A catalogue title, or the path of a model file, which is read once: a reset or a sweep
    // builds the model again from the text it held then.
    explicit Bench(const std::string& titleOrPath) : Bench(Source(titleOrPath)) {}
    // Either leaves a model in place or throws. The failure is a ValueError when the source
    // carries a model text, which the caller can correct, and a RuntimeError for a catalogue
    // title.
    explicit Bench(batch::ModelSource from) : source(std::move(from)) {
        batch::RecordingSink sink;
        model = batch::CreateModel(source);
        if (model) return;
        if (source.Text) Raise<py::value_error>(sink);
        Raise<std::runtime_error>(sink);
    }

    static std::unique_ptr<Bench> FromText(const std::string& text, const std::string& name) {
        return std::make_unique<Bench>(batch::ModelSource{name, text, {}});
    }

    // Static and without building a model, because model_source needs the source alone. A string
    // that is neither a model file's path nor a known title raises the KeyError that lists the
    // titles; a file that cannot be read raises ValueError.
    static batch::ModelSource Source(const std::string& titleOrPath) {
        if (!IsModelFilePath(titleOrPath) && FindModel(titleOrPath) < 0)
            ThrowUnknownTitle(titleOrPath);
        batch::RecordingSink sink;
        batch::ModelSource source;
        if (!batch::ReadModelSource(titleOrPath, source)) Raise<py::value_error>(sink);
        return source;
    }

    // The model the workbench file names, or when given the model of base (as it was built,
    // not as it stands) with the file applied; a file for another model is refused.
    static std::unique_ptr<Bench> Load(const std::string& path, const Bench* base) {
        batch::RecordingSink sink;
        std::unique_ptr<ZvModel> model;
        batch::ModelSource source;
        if (base) {
            // base is read without a Use: only its source is copied, which no method assigns after
            // construction, so base may be running meanwhile.
            source = base->source;
            model = batch::CreateModel(source);
            if (!model) Raise<std::runtime_error>(sink);
        }
        ZvLoadReport report;
        // Without a base the model is still null here and is left to LoadModel. A load that
        // returns true still counts as failed when the sink holds something fatal.
        if (!LoadWorkbenchFile(model, path, false, LoadModel, ZvOtherModel::Refuse, nullptr,
                               &report) ||
            sink.Fatal)
            Raise<py::value_error>(sink);
        // At the caller of Model.load, as zelvo.LoadWarning.
        if (!report.StopNote.empty() &&
            PyErr_WarnEx(py::module_::import("zelvo").attr("LoadWarning").ptr(),
                         report.StopNote.c_str(), 2) != 0)
            throw py::error_already_set();
        // Without a base the source is the title alone, with no text or file, and that is what
        // Reset and a sweep build from later.
        if (!base) source.Title = model->Title;
        return std::unique_ptr<Bench>(new Bench(std::move(source), std::move(model)));
    }

    // What a sweep's points build their benches from: (title, text, file).
    py::tuple SourceParts() const { return Parts(source); }
    // The order is the one Plan takes apart again, with None where the source has no text.
    static py::tuple Parts(const batch::ModelSource& s) {
        return py::make_tuple(s.Title, s.Text ? py::cast(*s.Text) : py::none(), s.File);
    }

    // Held for the length of a method. The GIL alone would not do, because Run and Bode let go of
    // it while the solver works. It does not nest: a method holding one cannot call another that
    // takes one.
    class Use {
    public:
        explicit Use(Bench& bench) : bench(bench) {
            // exchange sets the flag and returns its old value in one step, so of two threads only
            // one gets in. When it was already set the constructor throws; the destructor then
            // does not run, and the flag stays with the call that holds it.
            if (bench.busy.exchange(true))
                throw std::runtime_error("The model is in use by another thread.");
        }
        ~Use() { bench.busy = false; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        Bench& bench;
    };

    // These four take no Use, so they answer while another thread's run is going on.
    std::string Title() const { return model->Title; }
    std::string SourceFile() const { return model->SourceFile; }
    std::string Description() const { return model->Description; }
    std::string TextFile() const { return model->TextFile; }
    double Time() {
        Use use(*this);
        return model->Bench->Time;
    }

    std::vector<std::string> ConstantNames() {
        Use use(*this);
        std::vector<std::string> names;
        for (ZvConst* c : model->Bench->Consts)
            names.push_back(c->Name);
        return names;
    }

    // A list constant shows its item's text, a numeric one its value.
    py::object Constant(const std::string& name) {
        Use use(*this);
        const ZvConst& c = Find(name);
        if (c.IsList) return py::str(c.Items[c.Index]);
        return py::float_(c.Value);
    }

    // The warning of a number held at a limit, for Python to issue as its own warning.
    std::optional<std::string> SetConstant(const std::string& name, const std::string& text) {
        Use use(*this);
        // Called for its exception alone: an unknown name is a KeyError, while a value that is
        // refused is a ValueError.
        Find(name);
        batch::RecordingSink sink;
        if (!batch::SetConstant(*model, name + "=" + text)) Raise<py::value_error>(sink);
        // A text in the sink after a success is a remark on the value that was set, so it is
        // returned instead of raised.
        if (sink.Texts.empty()) return std::nullopt;
        return Joined(sink.Texts);
    }

    py::dict ConstantInfo(const std::string& name) {
        Use use(*this);
        const ZvConst& c = Find(name);
        // Both kinds of constant fill the same five keys, with None where one does not apply: a
        // list has no limits, a number no items. A list's default is the item's text, as Constant
        // returns it, not its index.
        py::dict info;
        info["units"] = c.Units;
        if (c.IsList) {
            std::vector<std::string> items(c.Items, c.Items + c.ItemCount);
            info["minimum"] = py::none();
            info["maximum"] = py::none();
            info["default"] = items[c.DefaultIndex];
            info["items"] = items;
        } else {
            info["minimum"] = c.Min;
            info["maximum"] = c.Max;
            info["default"] = c.DefaultValue;
            info["items"] = py::none();
        }
        return info;
    }

    std::vector<std::string> VariableNames() {
        Use use(*this);
        std::vector<std::string> names;
        for (ZvVar* v : model->Bench->Vars)
            if (!v->Internal) names.push_back(v->Name);
        return names;
    }

    py::dict Run(double until, std::optional<double> every, const std::vector<std::string>& vars,
                 const StopFlag* stop) {
        Use use(*this);
        batch::RecordingSink sink;
        batch::RunOptions options;
        options.Until = until;
        // Written as a negation so that NaN is refused too, since every ordered comparison with it
        // is false.
        if (!(until >= 0)) throw py::value_error("until must not be negative");
        if (!batch::UntilReachable(*model, until, "until")) Raise<py::value_error>(sink);
        if (!batch::RowInterval(*model, every, "every", options.Every))
            Raise<py::value_error>(sink);
        // A file's interval raised to one step says so as a warning; the run goes on.
        for (const std::string& note : sink.Texts)
            if (PyErr_WarnEx(PyExc_RuntimeWarning, note.c_str(), 1) < 0)
                throw py::error_already_set();
        // These have gone out as warnings; left in, they would come again in the result's messages
        // or in the text of the KeyError below.
        sink.Texts.clear();
        if (!batch::SelectVariables(*model, vars, options.Vars)) Raise<py::key_error>(sink);
        return RunRows(*model, options, sink, stop);
    }

    // The analyzer's measurement buttons that show: (caption, input, output, loop).
    py::list Measurements() {
        Use use(*this);
        py::list pairs;
        for (ZvInstrument* i : model->Bench->Xfers)
            if (auto* xfer = dynamic_cast<XferMeasurement*>(i)) {
                // Pairs count from 1 to PairCount inclusive. Only the first analyzer on the bench
                // is listed, hence the break after this loop.
                for (int n = 1; n <= XferMeasurement::PairCount; ++n) {
                    if (!xfer->PairShown(n)) continue;
                    const XferPair& p = xfer->Pair(n);
                    pairs.append(py::make_tuple(p.Caption, xfer->Channels[p.Input]->GetName(),
                                                xfer->Channels[p.Output]->GetName(),
                                                LoopName(p.Loop)));
                }
                break;
            }
        return pairs;
    }

    py::dict Bode(std::optional<std::string> measurement, std::optional<std::string> input,
                  std::optional<std::string> output, std::optional<int> order,
                  std::optional<double> tsample, std::optional<int> average, bool sine,
                  std::optional<double> from, std::optional<double> to,
                  std::optional<int> pointsPerDecade, std::optional<double> amplitude,
                  std::optional<int> cycles, const StopFlag* stop) {
        Use use(*this);
        if (input.has_value() != output.has_value())
            throw py::value_error("input and output go together");
        batch::RecordingSink sink;
        // These texts are named variables because SetUpAnalyzer gets pointers into them; they have
        // to live until it returns.
        const std::optional<std::string> orderText = Text(order), tsampleText = Text(tsample),
                                         averageText = Text(average);
        const std::optional<std::string> fromText = Text(from), toText = Text(to),
                                         perDecadeText = Text(pointsPerDecade),
                                         amplitudeText = Text(amplitude), cyclesText = Text(cycles);
        // Null stands for a value not given. The optional is taken by reference, since a pointer
        // into a copy would dangle.
        auto given = [](const std::optional<std::string>& o) { return o ? &*o : nullptr; };
        XferMeasurement* xfer =
            batch::SetUpAnalyzer(*model,
                                 {given(input), given(output), given(orderText), given(tsampleText),
                                  given(averageText), measurement ? measurement->c_str() : nullptr},
                                 {sine, given(fromText), given(toText), given(perDecadeText),
                                  given(amplitudeText), given(cyclesText)});
        if (!xfer) Raise<py::value_error>(sink);
        // The same sink goes on, so remarks made while setting up appear in the result's messages
        // too.
        return MeasureBins(*model, *xfer, sink, stop);
    }

    void Save(const std::string& path) {
        Use use(*this);
        std::string reason;
        if (SaveWorkbenchFile(*model, path, &reason)) return;
        PyErr_SetString(PyExc_OSError, ("Cannot open " + path + ": " + reason).c_str());
        throw py::error_already_set();
    }

    // A new bench of the same model with this one's workbench read into it: time 0, the
    // variables and instruments as they start, the constants and settings kept.
    void Reset() {
        Use use(*this);
        std::stringstream workbench;
        // The old model is written out first and replaced only in the last step, so an exception
        // on the way leaves the bench with the model it had.
        model->Save(workbench);
        batch::RecordingSink sink;
        std::unique_ptr<ZvModel> fresh = batch::CreateModel(source);
        if (!fresh) Raise<std::runtime_error>(sink);
        SameModel target(fresh);
        // Any text shown while reading counts as a failure, even when ReadRecords returns true, so
        // the models are swapped only after a reading without remarks.
        if (!ReadRecords(workbench, false, target) || !sink.Texts.empty())
            Raise<std::runtime_error>(sink);
        model = std::move(fresh);
    }

private:
    Bench(batch::ModelSource from, std::unique_ptr<ZvModel> loaded)
        : model(std::move(loaded)), source(std::move(from)) {}

    // The reference points into the current model, which Reset replaces, so callers take a Use
    // first and do not keep it past their own call.
    ZvConst& Find(const std::string& name) {
        ZvConst* c = model->Bench->Consts.FindByName(name);
        if (!c) throw py::key_error("Constant " + name + " not found.");
        return *c;
    }

    std::unique_ptr<ZvModel> model;
    batch::ModelSource source;
    std::atomic<bool> busy{false};
};

// A sweep as Python describes it: the same plan the command line builds from its options.
batch::SweepPlan Plan(const py::dict& request) {
    batch::SweepPlan plan;
    auto [title, modelText, file] =
        request["model"].cast<std::tuple<std::string, std::optional<std::string>, std::string>>();
    // A catalogue title is checked here, before it is moved into the plan; a model that comes with
    // its text needs no entry in the catalogue.
    if (!modelText && FindModel(title) < 0) ThrowUnknownTitle(title);
    plan.Model = {std::move(title), std::move(modelText), std::move(file)};
    for (py::handle entry : request["configure"])
        plan.Configure.push_back(entry.cast<std::pair<std::string, std::string>>());
    for (py::handle axis : request["axes"]) {
        auto [name, values] = axis.cast<std::pair<std::string, std::vector<std::string>>>();
        plan.Axes.push_back({name, values});
    }
    plan.Bode = request["bode"].cast<bool>();
    plan.Until = request["until"].cast<double>();
    // None becomes an absent option; anything else has to be a string already, so numbers must be
    // turned into text on the Python side.
    auto text = [&](const char* key) {
        return request[key].is_none()
                   ? std::nullopt
                   : std::optional<std::string>(request[key].cast<std::string>());
    };
    plan.Every = text("every");
    plan.Input = text("input");
    plan.Output = text("output");
    plan.Order = text("order");
    plan.TSample = text("tsample");
    plan.Average = text("average");
    plan.Vars = request["vars"].cast<std::vector<std::string>>();
    return plan;
}

void CheckSweep(const py::dict& request) {
    const batch::SweepPlan plan = Plan(request);
    batch::RecordingSink sink;
    if (plan.Axes.empty()) throw py::value_error("a sweep needs at least one constant to vary");
    // A count of 0 is taken to mean too many points, which is why a sweep without axes is refused
    // first, with a message of its own.
    if (batch::PointCount(plan) == 0) throw py::value_error("The sweep has too many points.");
    // until matters only to a sweep of runs; a Bode sweep passes without it. The negation refuses
    // NaN, as in Run.
    if (!plan.Bode && !(plan.Until >= 0)) throw py::value_error("until must not be negative");
    if (!batch::CheckSweep(plan)) Raise<py::value_error>(sink);
}

py::dict SweepPoint(const py::dict& request, std::size_t index, const StopFlag* stop) {
    // Plan, sink and bench belong to this call, so threads working on different points share no
    // object of this function but the stop flag.
    const batch::SweepPlan plan = Plan(request);
    if (index >= batch::PointCount(plan)) throw py::index_error("no such point of the sweep");
    batch::RecordingSink sink;
    batch::SweepBench bench;
    py::dict result;
    if (!batch::PreparePoint(plan, index, bench)) Raise<py::value_error>(sink);
    result = plan.Bode ? MeasureBins(*bench.Model, *bench.Xfer, sink, stop)
                       : RunRows(*bench.Model, bench.Run, sink, stop);
    py::list values;
    for (const std::string* v : batch::PointValues(plan.Axes, index))
        values.append(*v);
    result["values"] = values;
    return result;
}

std::vector<std::string> VaryValues(const std::string& name, const std::string& text) {
    batch::RecordingSink sink;
    batch::SweepAxis axis;
    if (!batch::ParseVary(name + "=" + text, axis)) Raise<py::value_error>(sink);
    return axis.Values;
}

using Bins = py::array_t<double, py::array::c_style | py::array::forcecast>;

std::span<const double> Span(const Bins& a) {
    // The array type has already turned lists, integers and strided arrays into contiguous
    // doubles, so only the shape is left to check. The span copies nothing, so the array has to
    // outlive it.
    if (a.ndim() != 1) throw py::value_error("bins must be one-dimensional");
    return {a.data(), static_cast<std::size_t>(a.size())};
}

py::object Figure(const LoopReading& r, double value) {
    // Not found is None in Python, so a margin that does not exist cannot be taken for 0.
    return r.Found ? py::object(py::float_(value)) : py::object(py::none());
}

py::dict OpenLoopReadings(const Bins& hz, const Bins& gain, const Bins& phase) {
    const ::OpenLoopMargins m = MeasureOpenLoop(Span(hz), Span(gain), Span(phase));
    py::dict d;
    d["gain_margin_db"] = Figure(m.Gain, m.Gain.Value);
    // The gain margin is read where the phase crosses, so the frequency that goes with it is the
    // phase crossover; likewise the phase margin's frequency is the gain crossover. The names look
    // swapped but are not.
    d["phase_crossover_hz"] = Figure(m.Gain, m.Gain.Hz);
    d["phase_margin_deg"] = Figure(m.Phase, m.Phase.Value);
    d["gain_crossover_hz"] = Figure(m.Phase, m.Phase.Hz);
    return d;
}

py::dict ClosedLoopReadings(const Bins& hz, const Bins& gain) {
    const ::ClosedLoopFigures f = MeasureClosedLoop(Span(hz), Span(gain));
    py::dict d;
    d["bandwidth_hz"] = Figure(f.Bandwidth, f.Bandwidth.Hz);
    d["peak_db"] = Figure(f.Peak, f.Peak.Value);
    d["peak_hz"] = Figure(f.Peak, f.Peak.Hz);
    return d;
}

} // namespace

PYBIND11_MODULE(_zelvo, m) {
    m.doc() = "The engine of the zelvo package; use the package, not this module.";
    // pybind11 finds numpy's API on the first array, in a static whose import lets go of the
    // GIL: the first arrays of a sweep's threads would wait for each other there for ever.
    py::array_t<double>(0);
    m.attr("__version__") = ZvVersion;
    m.def("titles", &Titles);
    m.def("format_value", [](double v) { return batch::FormatValue(v); });
    m.def("vary_values", &VaryValues);
    m.def("open_loop_margins", &OpenLoopReadings);
    m.def("closed_loop_figures", &ClosedLoopReadings);
    m.def("model_source",
          [](const std::string& titleOrPath) { return Bench::Parts(Bench::Source(titleOrPath)); });
    m.def("check_sweep", &CheckSweep);
    m.def("sweep_point", &SweepPoint, py::arg("request"), py::arg("index"),
          py::arg("stop").none(true) = nullptr);
    // One object can be passed to several calls, and set ends them all. Python gets no way to
    // clear it, so new work needs a new Stop.
    py::class_<StopFlag>(m, "Stop")
        .def(py::init<>())
        .def("set", [](StopFlag& s) { s.Flag = true; })
        .def("is_set", [](const StopFlag& s) { return s.Flag.load(); });
    py::register_exception<Stopped>(m, "Stopped", PyExc_RuntimeError);
    py::class_<Bench>(m, "Bench")
        .def(py::init<const std::string&>())
        .def_static("from_text", &Bench::FromText)
        .def_static("load", &Bench::Load, py::arg("path"), py::arg("base").none(true))
        .def_property_readonly("title", &Bench::Title)
        .def_property_readonly("source_file", &Bench::SourceFile)
        .def_property_readonly("description", &Bench::Description)
        .def_property_readonly("text_file", &Bench::TextFile)
        .def("source", &Bench::SourceParts)
        .def_property_readonly("time", &Bench::Time)
        .def("constant_names", &Bench::ConstantNames)
        .def("constant", &Bench::Constant)
        .def("set_constant", &Bench::SetConstant)
        .def("constant_info", &Bench::ConstantInfo)
        .def("variable_names", &Bench::VariableNames)
        .def("run", &Bench::Run, py::arg("until"), py::arg("every").none(true), py::arg("vars"),
             py::arg("stop").none(true) = nullptr)
        .def("measurements", &Bench::Measurements)
        .def("bode", &Bench::Bode, py::arg("measurement").none(true), py::arg("input").none(true),
             py::arg("output").none(true), py::arg("order").none(true),
             py::arg("tsample").none(true), py::arg("average").none(true), py::arg("sine") = false,
             py::arg("from_hz").none(true) = py::none(), py::arg("to_hz").none(true) = py::none(),
             py::arg("points_per_decade").none(true) = py::none(),
             py::arg("amplitude").none(true) = py::none(),
             py::arg("cycles").none(true) = py::none(), py::arg("stop").none(true) = nullptr)
        .def("save", &Bench::Save)
        .def("reset", &Bench::Reset);
}
