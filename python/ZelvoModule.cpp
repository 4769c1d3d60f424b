// The compiled half of the Python package: benches driven by the command line's batch functions,
// their rows written straight into numpy arrays. The package's Python half shapes the results.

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
    throw Error(sink.Texts.empty() ? std::string("The operation failed.") : Joined(sink.Texts));
}

// Rows go into arrays sized for the whole run before it starts, one column per variable.
class ArraySink : public batch::RowSink {
public:
    ArraySink(const std::vector<ZvVar*>& vars, double* time, std::vector<double*> columns,
              std::size_t capacity)
        : vars(vars), time(time), columns(std::move(columns)), capacity(capacity) {}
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

// Ctrl+C reaches the interpreter as a flag that only code holding the GIL can read. The error
// leaves the run between two rows, so the model stays usable at the time it reached.
void StopOnInterrupt() {
    py::gil_scoped_acquire acquire;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// The rows before an overflow, without a copy.
py::object Shrunk(py::array_t<double> array, std::size_t rows) {
    if (static_cast<std::size_t>(array.size()) == rows) return array;
    return array[py::slice(0, static_cast<py::ssize_t>(rows), 1)];
}

// What a run or a measurement gives Python: arrays, an outcome and the boxes shown.
py::dict RunRows(ZvModel& model, batch::RunOptions options, batch::RecordingSink& sink) {
    options.Progress = [](double, double) { StopOnInterrupt(); };
    const std::size_t capacity = batch::RowCount(options);
    py::array_t<double> time(static_cast<py::ssize_t>(capacity));
    py::list columns, labels, names;
    std::vector<double*> pointers;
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
        py::gil_scoped_release release;
        status = batch::RunRows(model, options, rows);
    }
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

// A sine sweep's points, as zelvo-cli bode --sine writes them.
py::dict SinePoints(const XferMeasurement& xfer, batch::Status status,
                    const batch::RecordingSink& sink) {
    const std::vector<SinePoint>& points = xfer.SinePoints();
    const py::ssize_t n = status == batch::Ok ? static_cast<py::ssize_t>(points.size()) : 0;
    py::array_t<double> hz(n), gain(n), phase(n), distortion(n);
    for (py::ssize_t k = 0; k < n; ++k) {
        const SinePoint& p = points[static_cast<std::size_t>(k)];
        hz.mutable_at(k) = p.Hz;
        gain.mutable_at(k) = p.GainDb;
        phase.mutable_at(k) = p.PhaseDeg;
        distortion.mutable_at(k) = p.Distortion;
    }
    py::dict result;
    result["kind"] = "bode";
    result["hz"] = hz;
    result["gain_db"] = gain;
    result["phase_deg"] = phase;
    result["coherence"] = py::none();
    result["distortion"] = distortion;
    result["overflow"] = status == batch::Overflow;
    result["failed"] = status == batch::Failed;
    result["messages"] = sink.Texts;
    return result;
}

py::dict MeasureBins(ZvModel& model, XferMeasurement& xfer, batch::RecordingSink& sink) {
    batch::Status status;
    {
        py::gil_scoped_release release;
        status = batch::Measure(model, xfer, [](int) { StopOnInterrupt(); });
    }
    if (xfer.GetMethod() == XferMethod::Sine) return SinePoints(xfer, status, sink);
    const py::ssize_t n = status == batch::Ok ? xfer.BinCount() : 0;
    py::array_t<double> hz(n), gain(n), phase(n);
    for (py::ssize_t k = 0; k < n; ++k) {
        const batch::Bin bin = batch::ReadBin(xfer, static_cast<int>(k) + 1);
        hz.mutable_at(k) = bin.Hz;
        gain.mutable_at(k) = bin.GainDb;
        phase.mutable_at(k) = bin.PhaseDeg;
    }
    // As the CLI's Coherence column: only an average of several records has one.
    py::object coherence = py::none();
    if (n > 0 && xfer.Averaged(0)) {
        py::array_t<double> c(n);
        for (py::ssize_t k = 0; k < n; ++k)
            c.mutable_at(k) = xfer.BinCoherence(0, static_cast<int>(k) + 1);
        coherence = c;
    }
    py::dict result;
    result["kind"] = "bode";
    result["hz"] = hz;
    result["gain_db"] = gain;
    result["phase_deg"] = phase;
    result["coherence"] = coherence;
    result["overflow"] = status == batch::Overflow;
    result["failed"] = status == batch::Failed;
    result["messages"] = sink.Texts;
    return result;
}

std::optional<std::string> Text(const std::optional<double>& v) {
    return v ? std::optional<std::string>(batch::FormatValue(*v)) : std::nullopt;
}

std::optional<std::string> Text(const std::optional<int>& v) {
    return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
}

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
            source = base->source;
            model = batch::CreateModel(source);
            if (!model) Raise<std::runtime_error>(sink);
        }
        if (!LoadWorkbenchFile(model, path, false, LoadModel, ZvOtherModel::Refuse) || sink.Fatal)
            Raise<py::value_error>(sink);
        if (!base) source.Title = model->Title;
        return std::unique_ptr<Bench>(new Bench(std::move(source), std::move(model)));
    }

    // What a sweep's points build their benches from: (title, text, file).
    py::tuple SourceParts() const { return Parts(source); }
    static py::tuple Parts(const batch::ModelSource& s) {
        return py::make_tuple(s.Title, s.Text ? py::cast(*s.Text) : py::none(), s.File);
    }

    class Use {
    public:
        explicit Use(Bench& bench) : bench(bench) {
            if (bench.busy.exchange(true))
                throw std::runtime_error("The model is in use by another thread.");
        }
        ~Use() { bench.busy = false; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        Bench& bench;
    };

    std::string Title() const { return model->Title; }
    std::string SourceFile() const { return model->SourceFile; }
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

    void SetConstant(const std::string& name, const std::string& text) {
        Use use(*this);
        Find(name);
        batch::RecordingSink sink;
        if (!batch::SetConstant(*model, name + "=" + text)) Raise<py::value_error>(sink);
    }

    py::dict ConstantInfo(const std::string& name) {
        Use use(*this);
        const ZvConst& c = Find(name);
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

    py::dict Run(double until, std::optional<double> every, const std::vector<std::string>& vars) {
        Use use(*this);
        batch::RecordingSink sink;
        batch::RunOptions options;
        options.Until = until;
        if (!(until >= 0)) throw py::value_error("until must not be negative");
        if (!batch::UntilReachable(*model, until, "until")) Raise<py::value_error>(sink);
        options.Every = every ? *every : batch::DefaultSampleInterval(*model);
        if (!(options.Every > 0)) throw py::value_error("every must be greater than 0");
        if (!batch::SelectVariables(*model, vars, options.Vars)) Raise<py::key_error>(sink);
        return RunRows(*model, options, sink);
    }

    py::dict Bode(std::optional<std::string> input, std::optional<std::string> output,
                  std::optional<int> order, std::optional<double> tsample,
                  std::optional<int> average, bool sine, std::optional<double> from,
                  std::optional<double> to, std::optional<int> pointsPerDecade,
                  std::optional<double> amplitude, std::optional<int> cycles) {
        Use use(*this);
        if (input.has_value() != output.has_value())
            throw py::value_error("input and output go together");
        batch::RecordingSink sink;
        const std::optional<std::string> orderText = Text(order), tsampleText = Text(tsample),
                                         averageText = Text(average);
        const std::optional<std::string> fromText = Text(from), toText = Text(to),
                                         perDecadeText = Text(pointsPerDecade),
                                         amplitudeText = Text(amplitude), cyclesText = Text(cycles);
        auto given = [](const std::optional<std::string>& o) { return o ? &*o : nullptr; };
        XferMeasurement* xfer = batch::SetUpAnalyzer(
            *model,
            {given(input), given(output), given(orderText), given(tsampleText), given(averageText)},
            {sine, given(fromText), given(toText), given(perDecadeText), given(amplitudeText),
             given(cyclesText)});
        if (!xfer) Raise<py::value_error>(sink);
        return MeasureBins(*model, *xfer, sink);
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
        model->Save(workbench);
        batch::RecordingSink sink;
        std::unique_ptr<ZvModel> fresh = batch::CreateModel(source);
        if (!fresh) Raise<std::runtime_error>(sink);
        SameModel target(fresh);
        if (!ReadRecords(workbench, false, target) || !sink.Texts.empty())
            Raise<std::runtime_error>(sink);
        model = std::move(fresh);
    }

private:
    Bench(batch::ModelSource from, std::unique_ptr<ZvModel> loaded)
        : model(std::move(loaded)), source(std::move(from)) {}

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
    plan.Vars = request["vars"].cast<std::vector<std::string>>();
    return plan;
}

void CheckSweep(const py::dict& request) {
    const batch::SweepPlan plan = Plan(request);
    batch::RecordingSink sink;
    if (plan.Axes.empty()) throw py::value_error("a sweep needs at least one constant to vary");
    if (batch::PointCount(plan) == 0) throw py::value_error("The sweep has too many points.");
    if (!plan.Bode && !(plan.Until >= 0)) throw py::value_error("until must not be negative");
    if (!batch::CheckSweep(plan)) Raise<py::value_error>(sink);
}

py::dict SweepPoint(const py::dict& request, std::size_t index) {
    const batch::SweepPlan plan = Plan(request);
    if (index >= batch::PointCount(plan)) throw py::index_error("no such point of the sweep");
    batch::RecordingSink sink;
    batch::SweepBench bench;
    py::dict result;
    if (!batch::PreparePoint(plan, index, bench)) Raise<py::value_error>(sink);
    result = plan.Bode ? MeasureBins(*bench.Model, *bench.Xfer, sink)
                       : RunRows(*bench.Model, bench.Run, sink);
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
    if (a.ndim() != 1) throw py::value_error("bins must be one-dimensional");
    return {a.data(), static_cast<std::size_t>(a.size())};
}

py::object Figure(const LoopReading& r, double value) {
    return r.Found ? py::object(py::float_(value)) : py::object(py::none());
}

py::dict OpenLoopReadings(const Bins& hz, const Bins& gain, const Bins& phase) {
    const ::OpenLoopMargins m = MeasureOpenLoop(Span(hz), Span(gain), Span(phase));
    py::dict d;
    d["gain_margin_db"] = Figure(m.Gain, m.Gain.Value);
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
    m.def("titles", &Titles);
    m.def("format_value", [](double v) { return batch::FormatValue(v); });
    m.def("vary_values", &VaryValues);
    m.def("open_loop_margins", &OpenLoopReadings);
    m.def("closed_loop_figures", &ClosedLoopReadings);
    m.def("model_source",
          [](const std::string& titleOrPath) { return Bench::Parts(Bench::Source(titleOrPath)); });
    m.def("check_sweep", &CheckSweep);
    m.def("sweep_point", &SweepPoint);
    py::class_<Bench>(m, "Bench")
        .def(py::init<const std::string&>())
        .def_static("from_text", &Bench::FromText)
        .def_static("load", &Bench::Load, py::arg("path"), py::arg("base").none(true))
        .def_property_readonly("title", &Bench::Title)
        .def_property_readonly("source_file", &Bench::SourceFile)
        .def("source", &Bench::SourceParts)
        .def_property_readonly("time", &Bench::Time)
        .def("constant_names", &Bench::ConstantNames)
        .def("constant", &Bench::Constant)
        .def("set_constant", &Bench::SetConstant)
        .def("constant_info", &Bench::ConstantInfo)
        .def("variable_names", &Bench::VariableNames)
        .def("run", &Bench::Run)
        .def("bode", &Bench::Bode)
        .def("save", &Bench::Save)
        .def("reset", &Bench::Reset);
}
