// The cost of writing CSV rows in a batch run: the CLI's Run with its default interval against
// the same run whose interval spans the whole turn, so that only its first and last rows are
// written, for "4-1 Digital PI Controller" (a row every 0.5 ms) and "13-1 Motor Feedback" (a row
// every 20 us). Figures in simulated seconds per wall-clock second.

#include "cli/ZvBatch.h"
#include "core/ZvModel.h"
#include "instruments/scope/ScopeAcquisition.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <streambuf>

namespace {

// A null sink that still takes every byte, through a put area the size of a file's buffer.
class CountingBuffer : public std::streambuf {
public:
    CountingBuffer() { setp(area, area + sizeof area); }
    long long Bytes() const { return counted + (pptr() - pbase()); }

protected:
    int_type overflow(int_type c) override {
        counted += pptr() - pbase();
        benchmark::DoNotOptimize(area[0]);
        setp(area, area + sizeof area);
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

private:
    char area[8192];
    long long counted = 0;
};

struct CsvBench {
    explicit CsvBench(const char* title) : Model(LoadModel(FindModel(title))), Out(&Sink) {
        batch::SelectVariables(*Model, {}, Vars);
        for (ZvInstrument* i : Model->Bench->Scopes)
            if (auto* scope = dynamic_cast<ScopeAcquisition*>(i);
                scope && scope->Name == "MainScope")
                Every = scope->SampleInterval;
    }
    // Runs `span` simulated seconds from the present state; returns the seconds simulated.
    double Turn(double span, bool rows) {
        batch::RunOptions options;
        options.Until = span;
        options.Every = rows ? Every : span;
        options.Vars = Vars;
        const double start = Model->Bench->Time;
        batch::Run(*Model, options, Out);
        return Model->Bench->Time - start;
    }

    std::unique_ptr<ZvModel> Model;
    std::vector<ZvVar*> Vars;
    double Every = 0;
    CountingBuffer Sink;
    std::ostream Out;
};

void CsvRun(benchmark::State& state, const char* title, double span, bool rows) {
    CsvBench bench(title);
    double simulated = 0;
    for (auto _ : state)
        simulated += bench.Turn(span, rows);
    state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["bytes_per_s"] =
        benchmark::Counter(static_cast<double>(bench.Sink.Bytes()), benchmark::Counter::kIsRate);
}

// Both runs in alternating turns, keeping the best turn of each, so that a machine whose speed
// varies with other work still gives a meaningful ratio.
void CsvRowsToBare(benchmark::State& state, const char* title, double span) {
    using Clock = std::chrono::steady_clock;
    CsvBench withRows(title);
    CsvBench bare(title);
    double bestRows = 1e9, bestBare = 1e9;
    double rowsSpan = span, bareSpan = span;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rowsSpan = withRows.Turn(span, true);
        const auto t1 = Clock::now();
        bareSpan = bare.Turn(span, false);
        const auto t2 = Clock::now();
        bestRows = std::min(bestRows, std::chrono::duration<double>(t1 - t0).count());
        bestBare = std::min(bestBare, std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["rows_sim_s_per_s"] = rowsSpan / bestRows;
    state.counters["bare_sim_s_per_s"] = bareSpan / bestBare;
    state.counters["rows_to_bare"] = (bestRows / rowsSpan) / (bestBare / bareSpan);
}

const char* const DigitalPI = "4-1 Digital PI Controller";
const char* const MotorFeedback = "13-1 Motor Feedback";

} // namespace

// Turns of 400 and 500 rows, so the header written at each Run is a small part of a turn.
BENCHMARK_CAPTURE(CsvRun, DigitalPIRows, DigitalPI, 0.2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CsvRun, DigitalPIBare, DigitalPI, 0.2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CsvRowsToBare, DigitalPI, DigitalPI, 0.2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(CsvRun, MotorFeedbackRows, MotorFeedback, 0.01, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CsvRun, MotorFeedbackBare, MotorFeedback, 0.01, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CsvRowsToBare, MotorFeedback, MotorFeedback, 0.01)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
