// The Python package against the engine in C++, in one process with an embedded interpreter:
// m.run of "4-1 Digital PI Controller" for 60 s (120,001 rows of 9 variables into numpy arrays)
// against the same run in C++ without rows (the CLI's batch run with an interval as long as the
// run, so two rows), and zelvo.sweep's 16 points on the default thread pool against jobs=1.

#include "cli/ZvBatch.h"
#include "core/ZvModel.h"

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <streambuf>

namespace py = pybind11;

namespace {

const char* const Title = "4-1 Digital PI Controller";
constexpr double Span = 60;

class NullBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int overflow(int c) override { return c; }
};

double BareRun() {
    std::unique_ptr<ZvModel> model(LoadModel(FindModel(Title)));
    batch::RunOptions options;
    options.Until = Span;
    options.Every = Span;
    batch::SelectVariables(*model, {}, options.Vars);
    NullBuffer buffer;
    std::ostream out(&buffer);
    batch::Run(*model, options, out);
    return model->Bench->Time;
}

// Both in alternating turns, keeping the best turn of each, so that a machine whose speed
// varies with other work still gives a meaningful ratio.
void BM_PythonRunToBareCpp(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    py::module_ zelvo = py::module_::import("zelvo");
    py::object model = zelvo.attr("Model");
    double bestPython = 1e9, bestCpp = 1e9;
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        py::object result = model(Title).attr("run")(Span);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(BareRun());
        const auto t2 = Clock::now();
        rows = py::len(result);
        bestPython = std::min(bestPython, std::chrono::duration<double>(t1 - t0).count());
        bestCpp = std::min(bestCpp, std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["python_sim_s_per_s"] = Span / bestPython;
    state.counters["cpp_bare_sim_s_per_s"] = Span / bestCpp;
    state.counters["python_to_cpp_bare"] = bestPython / bestCpp;
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PythonRunToBareCpp)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// jobs 0 stands for the default pool, one thread per processor.
void BM_PythonSweep16PointsOf2s(benchmark::State& state) {
    py::module_ zelvo = py::module_::import("zelvo");
    py::dict vary;
    vary["KVP"] = "0.5:2:0.1";
    py::object jobs = state.range(0) ? py::object(py::int_(state.range(0))) : py::none();
    for (auto _ : state) {
        py::object points = zelvo.attr("sweep")(Title, py::arg("vary") = vary, py::arg("until") = 2,
                                                py::arg("jobs") = jobs);
        if (py::len(points) != 16) state.SkipWithError("the sweep did not give 16 points");
    }
    state.counters["points_per_s"] =
        benchmark::Counter(16.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PythonSweep16PointsOf2s)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    py::scoped_interpreter python;
    py::module_::import("sys").attr("path").attr("insert")(0, ZELVO_PYTHON_PATH);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
