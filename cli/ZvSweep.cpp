/*
 * Runs one model over a grid of constant values and writes a single CSV whose rows stand in grid
 * order however many threads work. SweepCommand turns the arguments into a SweepPlan, CheckSweep
 * tries every value on a throwaway model, and RunGrid starts the workers while the calling thread
 * acts as the writer. Each worker claims the next index, builds its own bench through Prepare and
 * sends rows through PointBuf into its PointSlot in the shared Grid. The writer drains the slots
 * one at a time by index and frees each when its point is finished. Shared fields change under the
 * grid's mutex, and one condition variable announces the changes.
 */
#include "cli/ZvSweep.h"

#include "app/ZvWorkbenchFile.h"
#include "cli/ZvBatch.h"
#include "cli/ZvCommandParts.h"
#include "cli/ZvCsvTarget.h"
#include "core/ZvModel.h"
#include "core/ZvUtils.h"
#include "instruments/xfer/XferMeasurement.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace batch {
namespace {

const char* const SweepUsage =
    "Usage: zelvo-cli sweep TITLE --vary NAME=V1,V2,...|NAME=FROM:TO:STEP ... [--jobs N]\n"
    "              (--until SECONDS [--every SECONDS] [--vars a,b,...]\n"
    "               | --bode [--input VAR --output VAR] [--order N] [--tsample SECONDS]\n"
    "                 [--sine [--from HZ] [--to HZ] [--points-per-decade N] [--amplitude A]\n"
    "                 [--cycles N]])\n"
    "              [--load FILE.zvf] [--set NAME=TEXT]... [--csv FILE]\n"
    "Runs the model (as 'run' does) or measures it with its analyzer (as 'bode' does) once\n"
    "for every combination of the --vary values, the last --vary changing fastest. Each\n"
    "point starts from the model's defaults after --load and --set and types its values\n"
    "into the constants as the constants grid does. FROM:TO:STEP gives FROM + k * STEP up\n"
    "to and including TO, stepped in decimal (0:0.3:0.1 gives 0, 0.1, 0.2, 0.3). A value a\n"
    "constant refuses, or one outside its limits, stops the sweep before anything runs.\n"
    "The CSV has the varied constants as leading columns, then the columns of 'run' or\n"
    "'bode' (--sine: as 'bode --sine'), one header, rows in grid order. --jobs points run\n"
    "at once (default: the number of processor threads; at most the points and four per\n"
    "processor thread); the output does not depend on it. A point's messages go to stderr\n"
    "after its values; an overflow ends only that point (exit status 3).\n"
    "--load applies a workbench file as File > Load does; --set applies text to a constant\n"
    "as typing it into the constants grid does. Both may repeat and apply in the order\n"
    "given. Without --csv the CSV goes to stdout. A model file (FILE.zvm) is read once:\n"
    "every point is built from what it held when the sweep started.\n";

// Points claimed ahead of the one being written; this many per thread bounds them.
constexpr std::size_t PointsAheadPerJob = 4;
// Bounds a single FROM:TO:STEP range before its values are built; the size of the whole grid is
// checked separately by PointCount.
constexpr std::size_t MaxRangeValues = 1000000;
// Threads beyond a few per processor thread only share the same processors and add memory.
constexpr unsigned MaxJobsPerProcessor = 4;

// Options that are followed by a value. SweepCommand appends SineOptionNames before parsing, while
// --bode and --sine are passed to Parse separately as plain flags.
const std::vector<std::string> ValuedOptions = {"--vary",    "--jobs",  "--until",  "--every",
                                                "--vars",    "--input", "--output", "--order",
                                                "--tsample", "--load",  "--set",    "--csv"};

// Keeps empty items, so callers can count the parts: "1,,2" gives three items. Empty text gives no
// items at all.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, separator))
        items.push_back(item);
    // getline reports no item after a final separator, so it is added here: "0:1:" becomes three
    // parts, the last one empty, instead of two.
    if (!text.empty() && text.back() == separator) items.emplace_back();
    return items;
}

// Expects exactly three parts, which ParseVary has checked. The values are kept as text, since
// that is the form in which they are typed into the constants and printed in front of the rows.
bool RangeValues(const std::string& name, const std::vector<std::string>& parts,
                 std::vector<std::string>& values) {
    DecimalRange range;
    if (!range.Read(parts[0], parts[1], parts[2])) return false;
    const double last = range.Last();
    // Written as a negation so that a NaN is refused as well as a negative last index, which means
    // the step leads away from TO.
    if (!(last >= 0)) {
        ShowError("--vary " + name + ": the step " + parts[2] + " does not lead from " + parts[0] +
                  " to " + parts[1]);
        return false;
    }
    // last is the index of the final value, so 999999 is the largest accepted and gives a million
    // values. The test must precede the loop, as it also keeps the conversion to long in range.
    if (!(last < MaxRangeValues)) {
        ShowError("--vary " + name + ": more than " + std::to_string(MaxRangeValues) + " values");
        return false;
    }
    // The index starts at 0 and includes last: 0:0.3:0.1 takes k from 0 to 3 and appends four
    // values. Each is computed from k and not from the value before it, so no rounding error
    // builds up along the range.
    for (long k = 0; k <= static_cast<long>(last); ++k)
        values.push_back(FormatValue(range.Value(k)));
    return true;
}

// The result holds pointers to the texts inside plan, with null for an option that was not given,
// so plan must outlive it.
BodeOptions AnalyzerOptions(const SweepPlan& plan) {
    auto given = [](const std::optional<std::string>& o) { return o ? &*o : nullptr; };
    return {given(plan.Input), given(plan.Output), given(plan.Order), given(plan.TSample),
            given(plan.Average)};
}

// Position i in SineValues is the option at position i in SineOptionNames, because SweepCommand
// fills the vector in that order. The two orders must stay in step with the fields initialised
// here.
SineOptions AnalyzerSine(const SweepPlan& plan) {
    auto given = [&](std::size_t i) {
        // SineValues may be shorter than five, or empty as in a plan without --bode, so the index
        // is checked before the entry is read.
        return i < plan.SineValues.size() && plan.SineValues[i] ? &*plan.SineValues[i] : nullptr;
    };
    return {plan.Sine, given(0), given(1), given(2), given(3), given(4)};
}

// Builds one point's bench from nothing, so no state passes from one point to another. values
// holds one text per axis, in the order of plan.Axes. False means some step refused, and the bench
// is then incomplete.
bool Prepare(const SweepPlan& plan, const std::vector<const std::string*>& values,
             SweepBench& bench, bool quiet) {
    bench.Model = CreateModel(plan.Model);
    if (!bench.Model || !Configure(bench.Model, plan.Configure)) return false;
    // The varied values come after --load and --set, so they win when a constant is set by both.
    for (std::size_t a = 0; a < plan.Axes.size(); ++a)
        if (!SetConstant(*bench.Model, plan.Axes[a].Name + "=" + *values[a])) return false;
    // A measured point returns here with bench.Xfer set; the fields of bench.Run below are filled
    // just for a plain run.
    if (plan.Bode)
        return (bench.Xfer = SetUpAnalyzer(*bench.Model, AnalyzerOptions(plan),
                                           AnalyzerSine(plan))) != nullptr;
    bench.Run.Until = plan.Until;
    std::optional<double> every;
    // emplace makes the optional hold a number, which Number then fills. Without --every it stays
    // empty, and RowInterval can tell the two cases apart.
    if (plan.Every && !Number(*plan.Every, every.emplace())) return false;
    // The probe bench has said whether the interval was raised; every point is raised alike.
    if (!RowInterval(*bench.Model, every, "--every", bench.Run.Every, quiet)) return false;
    return SelectVariables(*bench.Model, plan.Vars, bench.Run.Vars);
}

// Where a point's CSV waits for its turn. Rows travel in chunks: while the point is the one
// being written its chunks go straight to the writer, which its run waits for when it falls a
// share behind; a point further down the grid keeps a share of chunks in memory and the rest in
// a scratch file that has no name, so no ending of the process leaves it behind.
struct PointSlot {
    std::string Header;
    // A separate flag, because an empty Header could also be a header line with no text.
    bool HeaderGiven = false;
    std::deque<std::string> Chunks;
    // Size of the chunks now in Chunks. It returns to zero when the writer takes them, which is
    // what a waiting Deliver looks for.
    std::size_t Bytes = 0;
    // Stays -1 until the point outgrows its share of memory. Once it is open, all later chunks go
    // to the file, so everything in Chunks is older than everything in the file.
    int Scratch = -1;
    // Bytes in the scratch file, and how many of them the writer has read.
    std::uint64_t Spilled = 0;
    // The point is drained when this equals Spilled and Chunks is empty.
    std::uint64_t Read = 0;
    // Set in the last locked step of RunPoint. The point's thread leaves the slot alone
    // afterwards, so the writer may then destroy it.
    bool Finished = false;
    Status Outcome = Ok;
    std::vector<std::string> Messages;

    // Declaring the deleted copy constructor suppresses the implicit default one. Copies are ruled
    // out because the destructor closes Scratch, and two owners would close the same descriptor
    // twice.
    PointSlot() = default;
    PointSlot(const PointSlot&) = delete;
    PointSlot& operator=(const PointSlot&) = delete;
    ~PointSlot() {
        if (Scratch >= 0) ::close(Scratch);
    }
};

// A scratch file in $TMPDIR (else /tmp), unnamed where the file system allows, else unlinked at
// once. -1 with errno when neither works.
int OpenScratch() {
    // A TMPDIR that is set but empty counts as not set.
    const char* folder = std::getenv("TMPDIR");
    const std::string dir = folder && *folder ? folder : "/tmp";
#ifdef O_TMPFILE
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    // A failure here, for instance on a file system without support for unnamed files, falls
    // through to the named file below.
    if (fd >= 0) return fd;
#endif
    std::string name = dir + "/.zelvo-sweep-XXXXXX";
    fd = ::mkstemp(name.data());
    // The open descriptor keeps the file alive without its name, and the space is given back when
    // PointSlot closes it.
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

// Writes at an explicit offset and carries on after a short write. If 40000 of 65536 bytes go out
// at offset 0, the next call writes the other 25536 at offset 40000.
bool WriteAll(int fd, const char* data, std::size_t size, std::uint64_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        // A write that moves no bytes counts as a failure, since retrying it could loop for ever.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

// The grid's shared state: the slots of the points claimed and not yet written, and the writer's
// place. One mutex guards it all; a point's rows are formatted outside it.
struct Grid {
    // The size at which a chunk is handed over, not a hard limit: PointBuf finishes the current
    // line first, so a chunk is usually a little larger.
    static constexpr std::size_t ChunkSize = 64 * 1024;

    std::mutex Mutex;
    // Shared by workers waiting for the window, points waiting for memory and the writer waiting
    // for rows. Notifications therefore wake all waiters, as waking one could pick a thread whose
    // condition has not changed.
    std::condition_variable Changed;
    // Holds the indices from Written up to Claimed. The slots are allocated separately, so a
    // worker's pointer stays valid while other entries come and go.
    std::map<std::size_t, std::unique_ptr<PointSlot>> Slots;
    // Claimed is the next index to hand out and Written the point now being written. Done counts
    // finished points in whatever order they end, and serves the progress display.
    std::size_t Claimed = 0, Written = 0, Done = 0;
    // Set when the target failed or a thread could not start: points stop as soon as they can.
    bool Cancelled = false;
    // What one point may keep in memory: its part of the budget.
    std::size_t Share = ChunkSize;

    // Takes a chunk of index's rows; false when the sweep was cancelled or the scratch file
    // failed (after the message).
    bool Deliver(std::size_t index, PointSlot& slot, std::string& chunk) {
        std::unique_lock lock(Mutex);
        if (slot.Scratch < 0) {
            // The point being written waits for the writer instead of spilling. It waits while
            // Bytes has reached Share, and the writer's taking the chunks ends the wait.
            if (index == Written)
                Changed.wait(lock, [&] { return Cancelled || slot.Bytes < Share; });
            if (Cancelled) return false;
            // The current point may pass its share by one chunk, so a chunk larger than the share
            // still gets through. A later point must fit: with a share of 65536, a first chunk of
            // 65550 bytes goes to the scratch file.
            if (index == Written || slot.Bytes + chunk.size() <= Share) {
                slot.Bytes += chunk.size();
                slot.Chunks.push_back(std::move(chunk));
                chunk.clear();
                Changed.notify_all();
                return true;
            }
            slot.Scratch = OpenScratch();
            if (slot.Scratch < 0) {
                ShowError(std::string("Cannot make a scratch file for the sweep: ") +
                          std::strerror(errno));
                return false;
            }
        }
        // Only this point's thread appends, and the writer reads only up to Spilled.
        const std::uint64_t at = slot.Spilled;
        // The disk write runs without the mutex, so that a slow disk does not hold up the writer
        // and the other points.
        lock.unlock();
        if (!WriteAll(slot.Scratch, chunk.data(), chunk.size(), at)) {
            ShowError(std::string("Cannot write the sweep's scratch file: ") +
                      std::strerror(errno ? errno : ENOSPC));
            return false;
        }
        lock.lock();
        // Advanced after the bytes are in the file, so the writer cannot see a range that is still
        // being written.
        slot.Spilled += chunk.size();
        chunk.clear();
        Changed.notify_all();
        return !Cancelled;
    }
};

// A point's CSV as its run or measurement writes it: the first line is the header, every other
// line gets the point's values in front, and the text reaches the grid a chunk at a time.
class PointBuf : public std::streambuf {
public:
    PointBuf(Grid& grid, std::size_t index, PointSlot& slot, std::string prefix)
        : grid(grid), index(index), slot(slot), prefix(std::move(prefix)) {
        // The constructor's parameter has the member's name and has already been moved from, so
        // this-> is needed to reach the text.
        chunk.reserve(Grid::ChunkSize + this->prefix.size() + 1);
    }
    // Hands over what is left; false when that failed.
    bool Finish() { return !failed && Pass(); }

protected:
    // No put area is set, so single characters arrive through overflow and strings come here
    // directly. With the prefix "0.1,5," the row "0,1" goes out as "0.1,5,0,1".
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (failed) return 0;
        const char* end = s + n;
        while (s < end) {
            if (inHeader) {
                const char* nl = static_cast<const char*>(std::memchr(s, '\n', end - s));
                header.append(s, nl ? nl : end);
                if (!nl) break;
                s = nl + 1;
                inHeader = false;
                // No notification is needed here: the writer holds the header back until the point
                // also has rows or is finished, and both of those notify.
                std::lock_guard lock(grid.Mutex);
                slot.Header = std::move(header);
                slot.HeaderGiven = true;
                continue;
            }
            // The prefix waits for the first character of the next line, so the newline that ends
            // the last row does not leave a stray prefix behind it.
            if (atLineStart) {
                chunk += prefix;
                atLineStart = false;
            }
            const char* nl = static_cast<const char*>(std::memchr(s, '\n', end - s));
            const char* stop = nl ? nl + 1 : end;
            chunk.append(s, stop);
            s = stop;
            if (nl) {
                atLineStart = true;
                // Chunks are passed on at line ends, so a row is not split between two of them.
                // Returning 0 tells the stream that the write failed.
                if (chunk.size() >= Grid::ChunkSize && !Pass()) return 0;
            }
        }
        return n;
    }
    int_type overflow(int_type c) override {
        // An end-of-file argument carries no character to store, and not_eof is how a stream
        // buffer reports success for it.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    // A failure is remembered in failed, after which xsputn refuses further text and Finish
    // returns false. On success Deliver leaves chunk empty.
    bool Pass() {
        if (chunk.empty()) return true;
        if (!grid.Deliver(index, slot, chunk)) failed = true;
        // A chunk that went into memory took its buffer along.
        chunk.reserve(Grid::ChunkSize + prefix.size() + 1);
        return !failed;
    }

    Grid& grid;
    std::size_t index;
    PointSlot& slot;
    std::string prefix;
    std::string header;
    std::string chunk;
    bool inHeader = true;
    bool atLineStart = true;
    bool failed = false;
};

// Runs on a worker thread and reports through the slot instead of a return value. An exception
// inside the try ends just this point; one thrown outside it reaches the worker's own handler and
// stops the sweep.
void RunPoint(const SweepPlan& plan, Grid& grid, std::size_t index, PointSlot& slot) {
    Status outcome = Ok;
    RecordingSink sink;
    const std::vector<const std::string*> values = PointValues(plan.Axes, index);
    std::string prefix;
    for (const std::string* v : values)
        prefix += *v + ',';
    // Declared outside the try and before the stream, so it outlives the stream that writes to it.
    PointBuf buf(grid, index, slot, std::move(prefix));
    try {
        std::ostream csv(&buf);
        SweepBench bench;
        if (!Prepare(plan, values, bench, true)) {
            outcome = Failed;
        } else if (plan.Bode) {
            // A measurement that does not end with Ok still writes the column names, so a header
            // is available even when the first point has no rows.
            outcome = Measure(*bench.Model, *bench.Xfer, nullptr);
            if (outcome == Ok)
                WriteBins(*bench.Xfer, csv);
            else
                csv << "Hz,Gain dB,Phase deg\n";
        } else {
            outcome = Run(*bench.Model, bench.Run, csv);
        }
        csv.flush();
        // Hands over the rows below ChunkSize that no line end has passed on. It must come before
        // Finished is set, as the writer drops the slot after that.
        if (!buf.Finish()) outcome = Failed;
    } catch (const std::exception& e) {
        sink.Texts.push_back(e.what());
        outcome = Failed;
    }
    // Comes after the try so that it overrides both Ok and Overflow.
    if (sink.Fatal) outcome = Failed;
    std::lock_guard lock(grid.Mutex);
    slot.Outcome = outcome;
    slot.Messages = std::move(sink.Texts);
    slot.Finished = true;
    ++grid.Done;
    grid.Changed.notify_all();
}

// Gives the text that stands before a point's messages, such as "A=0.1, B=5".
std::string PointName(const SweepPlan& plan, std::size_t index) {
    const std::vector<const std::string*> values = PointValues(plan.Axes, index);
    std::string name;
    for (std::size_t a = 0; a < values.size(); ++a)
        name += (a ? ", " : "") + plan.Axes[a].Name + "=" + *values[a];
    return name;
}

// Runs every point on jobs threads and writes their rows to the target in grid order as they
// come. Nothing when the threads could not start (after the message): no point ran.
std::optional<Status> RunGrid(const SweepPlan& plan, std::size_t total, unsigned jobs,
                              std::size_t memoryBudget, CsvTarget& csv, std::ostream& log) {
    Grid grid;
    // With 2 jobs the window is 8 points: while point 3 is being written, points up to 10 may be
    // claimed. This bounds the slots, and with them the memory and scratch files held at once.
    const std::size_t window = PointsAheadPerJob * jobs;
    // Dividing by the window keeps the points together near the budget: 64 MiB over 32 points
    // gives 2 MiB each. A share is at least one chunk, so a very small budget can be exceeded.
    grid.Share = std::max(Grid::ChunkSize, memoryBudget / window);

    auto claimThenRun = [&] {
        for (;;) {
            std::size_t index;
            PointSlot* slot;
            {
                std::unique_lock lock(grid.Mutex);
                grid.Changed.wait(lock, [&] {
                    return grid.Cancelled || grid.Claimed >= total ||
                           grid.Claimed < grid.Written + window;
                });
                if (grid.Cancelled || grid.Claimed >= total) return;
                index = grid.Claimed++;
                // The slot is created under the same lock as the claim, and the writer waits for
                // its entry to appear. The plain pointer stays good during RunPoint because the
                // writer keeps the slot until Finished is set.
                slot = (grid.Slots[index] = std::make_unique<PointSlot>()).get();
            }
            RunPoint(plan, grid, index, *slot);
        }
    };
    // Takes the mutex itself, so the caller must not be holding it.
    auto cancel = [&] {
        std::lock_guard lock(grid.Mutex);
        grid.Cancelled = true;
        grid.Changed.notify_all();
    };
    // What stopped a worker (memory ran out before its point could start): said once, after.
    std::string workerFailure;
    auto work = [&] {
        try {
            claimThenRun();
        } catch (const std::exception& e) {
            {
                std::lock_guard lock(grid.Mutex);
                if (workerFailure.empty()) workerFailure = e.what();
            }
            // The point this worker had claimed will not finish, so without the cancel the writer
            // would wait for it for ever.
            cancel();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    try {
        for (unsigned j = 0; j < jobs; ++j)
            threads.emplace_back(work);
    } catch (const std::exception& e) {
        // JoinWorkers does not exist yet at this point, so the threads already started are stopped
        // and joined by hand.
        cancel();
        for (std::thread& t : threads)
            t.join();
        ShowError("Cannot start " + std::to_string(jobs) + " threads for the sweep (" +
                  std::to_string(threads.size()) + " started): " + e.what());
        return std::nullopt;
    }

    // However the writer below ends (an exception too), the workers stop and are joined first:
    // a joinable thread's destructor would end the process.
    struct JoinWorkers {
        // Declared after the grid, the threads and cancel, so its destructor runs while all of
        // them still exist.
        std::vector<std::thread>& Threads;
        const decltype(cancel)& Cancel;
        ~JoinWorkers() {
            bool running = false;
            for (const std::thread& t : Threads)
                running = running || t.joinable();
            // After the ordinary join at the end of RunGrid no thread is joinable, and there is
            // nothing to cancel.
            if (!running) return;
            Cancel();
            for (std::thread& t : Threads)
                if (t.joinable()) t.join();
        }
    } joinWorkers{threads, cancel};

    // The progress line rewrites itself with a carriage return, which makes sense on a terminal
    // but would clutter a redirected stderr.
    const bool progress = isatty(fileno(stderr));
    const auto start = std::chrono::steady_clock::now();
    auto showProgress = [&](std::size_t count) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "\r%zu / %zu points, %.1f points/s", count, total,
                     seconds > 0 ? count / seconds : 0.0);
        std::fflush(stderr);
    };

    Status status = Ok;
    bool headerWritten = false;
    // The largest value stands for "nothing shown", so the first comparison with Done differs and
    // draws the line.
    std::size_t shown = static_cast<std::size_t>(-1);
    std::ostream& out = csv.Stream();
    std::vector<char> readBack;
    std::deque<std::string> chunks;
    for (; grid.Written < total && !grid.Cancelled;) {
        std::unique_lock lock(grid.Mutex);
        grid.Changed.wait(lock,
                          [&] { return grid.Cancelled || grid.Slots.count(grid.Written) != 0; });
        if (grid.Cancelled) break;
        PointSlot& slot = *grid.Slots[grid.Written];
        for (;;) {
            if (progress && grid.Done != shown) showProgress(shown = grid.Done);
            // Besides rows and the end of the point, a change in Done wakes the writer when
            // progress is shown, so the count moves even while the current point is silent.
            grid.Changed.wait(lock, [&] {
                return !slot.Chunks.empty() || slot.Read < slot.Spilled || slot.Finished ||
                       (progress && grid.Done != shown);
            });
            // The header is written once, from the first point in grid order that gave one. A
            // point that failed before writing anything leaves this to a later one.
            if (!headerWritten && slot.HeaderGiven &&
                (!slot.Chunks.empty() || slot.Read < slot.Spilled || slot.Finished)) {
                std::string header;
                for (const SweepAxis& axis : plan.Axes)
                    header += axis.Name + ',';
                out << header << slot.Header << '\n';
                headerWritten = true;
            }
            if (!slot.Chunks.empty()) {
                // Takes the whole queue in one step, so the slow write to the target runs without
                // the mutex. chunks is empty here, which leaves the slot with an empty queue.
                chunks.swap(slot.Chunks);
                slot.Bytes = 0;
                grid.Changed.notify_all();
                lock.unlock();
                for (const std::string& c : chunks)
                    out.write(c.data(), static_cast<std::streamsize>(c.size()));
                chunks.clear();
            } else if (slot.Read < slot.Spilled) {
                // Fixes the range while the lock is held. The point may append beyond it during
                // the read, and those bytes are picked up on the next round.
                const std::uint64_t from = slot.Read, to = slot.Spilled;
                const int fd = slot.Scratch;
                lock.unlock();
                readBack.resize(1 << 20);
                for (std::uint64_t at = from; at < to;) {
                    const std::size_t want =
                        static_cast<std::size_t>(std::min<std::uint64_t>(readBack.size(), to - at));
                    const ssize_t n = ::pread(fd, readBack.data(), want, static_cast<off_t>(at));
                    if (n < 0 && errno == EINTR) continue;
                    // Reading nothing means the file is shorter than Spilled says; that sets no
                    // errno, so EIO is reported instead.
                    if (n <= 0) {
                        ShowError(std::string("Cannot read the sweep's scratch file: ") +
                                  std::strerror(n < 0 ? errno : EIO));
                        cancel();
                        status = Failed;
                        break;
                    }
                    out.write(readBack.data(), n);
                    at += static_cast<std::uint64_t>(n);
                }
                lock.lock();
                slot.Read = to;
            } else if (slot.Finished) {
                // Reached when both the chunks and the scratch file are drained, so rows delivered
                // just before the end are not lost.
                break;
            } else {
                // Only the progress count changed; the lock is still held, as the wait at the top
                // of the loop requires.
                continue;
            }
            // The branch for chunks arrives unlocked and the one for the scratch file has locked
            // again already.
            if (!lock.owns_lock()) lock.lock();
            if (!out || grid.Cancelled) break;
        }
        if (!out || grid.Cancelled) {
            // cancel locks the same mutex, so holding it here would deadlock.
            lock.unlock();
            cancel();
            break;
        }
        // Moved out of the map so that the slot is destroyed, and its scratch file closed, after
        // the mutex is released.
        std::unique_ptr<PointSlot> finished = std::move(grid.Slots[grid.Written]);
        grid.Slots.erase(grid.Written);
        // Lets one more point be claimed, and makes the next point the current one, which waits
        // for the writer instead of spilling.
        ++grid.Written;
        grid.Changed.notify_all();
        lock.unlock();

        if (!finished->Messages.empty()) {
            if (progress) {
                std::fputs("\r\x1b[K", stderr);
                // The progress line was just erased, so this forces it to be drawn again.
                shown = static_cast<std::size_t>(-1);
            }
            // Written has already moved on, hence the minus one. This thread alone changes it, so
            // it can be read here without the lock.
            const std::string name = PointName(plan, grid.Written - 1);
            for (const std::string& text : finished->Messages)
                log << name << ": " << text << '\n';
            log.flush();
        }
        // Failed replaces any earlier status, while Overflow is recorded if nothing worse came
        // before. The result does not depend on which thread finished first.
        if (finished->Outcome == Failed || (finished->Outcome == Overflow && status == Ok))
            status = finished->Outcome;
    }
    for (std::thread& t : threads)
        t.join();
    if (progress) std::fputc('\n', stderr);
    // All workers are joined by now, so the text can be read without the mutex.
    if (!workerFailure.empty()) {
        ShowError("The sweep stopped: " + workerFailure);
        status = Failed;
    }
    // A failed target is reported by its commit.
    return status;
}

} // namespace

// Returns 0 when the product does not fit, and 1 when there are no axes. Every axis must have at
// least one value, which ParseVary ensures; an empty one would make the next division a division
// by zero.
std::size_t PointCount(const SweepPlan& plan) {
    std::size_t total = 1;
    for (const SweepAxis& axis : plan.Axes) {
        // Divides instead of multiplying, so the test cannot overflow itself. With a 64-bit size,
        // three axes of a million values give 10^18; the quotient is then 18, and a fourth such
        // axis is refused.
        if (axis.Values.size() > static_cast<std::size_t>(-1) / total) return 0;
        total *= axis.Values.size();
    }
    return total;
}

// Reads index as a number whose digits are the axes, the last one changing fastest. With axes of 2
// and 3 values, index 4 gives 4 % 3 = 1 and then 1 % 2 = 1, the second value of each. The pointers
// lead into axes, which must outlive them.
std::vector<const std::string*> PointValues(const std::vector<SweepAxis>& axes, std::size_t index) {
    std::vector<const std::string*> values(axes.size());
    for (std::size_t a = axes.size(); a-- > 0;) {
        const std::size_t n = axes[a].Values.size();
        values[a] = &axes[a].Values[index % n];
        index /= n;
    }
    return values;
}

// Tries each value by itself, not each combination, so the cost grows with the sum of the axis
// lengths and not with their product.
bool CheckSweep(const SweepPlan& plan) {
    std::unique_ptr<ZvModel> probe = CreateModel(plan.Model);
    if (!probe || !Configure(probe, plan.Configure, Limits::Refused)) return false;
    if (!plan.Bode && !UntilReachable(*probe, plan.Until)) return false;
    for (const SweepAxis& axis : plan.Axes) {
        // Looked up first so that an unknown name gets its own message before any of its values is
        // tried.
        if (!probe->Bench->Consts.FindByName(axis.Name)) {
            ShowError("Constant " + axis.Name + " not found.");
            return false;
        }
        for (const std::string& v : axis.Values)
            if (!SetConstant(*probe, axis.Name + "=" + v, Limits::Refused)) return false;
    }
    // A fresh bench is needed because the probe has had every value typed into it. Preparing the
    // first point also checks the analyzer or run options, and quiet is false so that a notice
    // about the interval appears once.
    SweepBench first;
    return Prepare(plan, PointValues(plan.Axes, 0), first, false);
}

// Builds the bench through the same steps as a worker does for this index.
bool PreparePoint(const SweepPlan& plan, std::size_t index, SweepBench& bench) {
    return Prepare(plan, PointValues(plan.Axes, index), bench, true);
}

unsigned SweepThreads(unsigned jobs, std::size_t points) {
    // hardware_concurrency may return 0 when the number is not known.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    // With 8 processor threads, 20 points and 100 jobs, the limit is the smaller of 20 and 32, so
    // 20 threads run. The result is at least 1 even for no points.
    const std::size_t most = std::min<std::size_t>(points, MaxJobsPerProcessor * processors);
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(jobs, most)));
}

bool ParseVary(const std::string& text, SweepAxis& axis) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        ShowError("Cannot vary \"" + text + "\": expected NAME=V1,V2,... or NAME=FROM:TO:STEP");
        return false;
    }
    axis.Name = text.substr(0, eq);
    axis.Values.clear();
    const std::string values = text.substr(eq + 1);
    const std::vector<std::string> range = Split(values, ':');
    // A comma anywhere makes the text a list, so "1:2:3,4" is the two values "1:2:3" and "4". Text
    // with one colon, such as "1:2", is likewise taken as a single value.
    if (values.find(',') == std::string::npos && range.size() == 3) {
        if (!RangeValues(axis.Name, range, axis.Values)) return false;
    } else {
        // Empty items are dropped, so "1,,2" gives two values and "," gives none, which the check
        // below refuses.
        for (std::string& v : Split(values, ','))
            if (!v.empty()) axis.Values.push_back(std::move(v));
    }
    if (axis.Values.empty()) {
        ShowError("--vary " + axis.Name + " has no values");
        return false;
    }
    return true;
}

// Arguments are checked before the model is read, the values before the target is opened, and the
// target before any thread starts. Usage is returned for wrong combinations of options, Failed for
// values that cannot be used.
int SweepCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& log,
                 std::size_t memoryBudget) {
    Arguments a;
    std::vector<std::string> valued = ValuedOptions;
    valued.insert(valued.end(), SineOptionNames.begin(), SineOptionNames.end());
    if (!Parse(args, valued, a, {"--bode", "--sine"})) return Usage;
    if (a.Help) {
        out << SweepUsage;
        return Ok;
    }
    if (a.Positional.size() != 1) {
        UsageError("sweep needs exactly one model title");
        return Usage;
    }
    SweepPlan plan;
    plan.Bode = a.Has("--bode");
    // Copied in the order of a.Options, since a later --load or --set may override an earlier one.
    for (const auto& [key, value] : a.Options)
        if (key == "--load" || key == "--set") plan.Configure.emplace_back(key, value);
    const std::vector<std::string> runOnly = {"--until", "--every", "--vars"};
    std::vector<std::string> bodeOnly = {"--input", "--output", "--order", "--tsample"};
    bodeOnly.insert(bodeOnly.end(), SineOptionNames.begin(), SineOptionNames.end());
    // --sine is a flag without a value and is not in bodeOnly, so the loop below would miss it.
    if (!plan.Bode && a.Has("--sine")) {
        UsageError("--sine goes with --bode");
        return Usage;
    }
    for (const std::string& option : plan.Bode ? runOnly : bodeOnly)
        if (a.Last(option)) {
            UsageError(option + (plan.Bode ? " is not an option of --bode" : " goes with --bode"));
            return Usage;
        }
    if (plan.Bode) {
        // Copies the text into the plan, keeping "not given" distinct from an empty value.
        auto given = [&](const char* name) {
            const std::string* text = a.Last(name);
            return text ? std::optional<std::string>(*text) : std::nullopt;
        };
        plan.Input = given("--input");
        plan.Output = given("--output");
        plan.Order = given("--order");
        plan.TSample = given("--tsample");
        SineOptions sine;
        if (!GivenSineOptions(a, sine)) return Usage;
        plan.Sine = sine.Sine;
        for (const std::string& name : SineOptionNames)
            plan.SineValues.push_back(given(name.c_str()));
        // True when just one of the two was given.
        if (plan.Input.has_value() != plan.Output.has_value()) {
            UsageError("--input and --output go together");
            return Usage;
        }
    }
    if (!CsvNameGiven(a)) return Usage;
    if (!plan.Bode) {
        const std::string* until = a.Last("--until");
        if (!until) {
            UsageError("sweep needs --until SECONDS or --bode");
            return Usage;
        }
        if (!Number(*until, plan.Until)) return Failed;
        if (plan.Until < 0) {
            ShowError("--until must not be negative");
            return Failed;
        }
        if (const std::string* every = a.Last("--every")) plan.Every = *every;
        if (const std::string* vars = a.Last("--vars"))
            for (std::string& v : Split(*vars, ','))
                if (!v.empty()) plan.Vars.push_back(std::move(v));
    }

    unsigned jobs = std::thread::hardware_concurrency();
    if (const std::string* text = a.Last("--jobs")) {
        int n = 0;
        if (!ParseInt(*text, n) || n < 1) {
            ShowError("--jobs needs a whole number of at least 1, not \"" + *text + "\"");
            return Failed;
        }
        // The number asked for is passed on as it is; SweepThreads cuts it down once the number of
        // points is known.
        jobs = static_cast<unsigned>(n);
    }
    if (jobs == 0) jobs = 1;

    // The axes keep the order of the command line, which sets both the column order and which
    // constant changes fastest.
    for (const auto& [key, value] : a.Options) {
        if (key != "--vary") continue;
        SweepAxis axis;
        if (!ParseVary(value, axis)) return Failed;
        for (const SweepAxis& other : plan.Axes)
            if (other.Name == axis.Name) {
                UsageError("--vary " + axis.Name + " is given twice");
                return Usage;
            }
        plan.Axes.push_back(std::move(axis));
        // Checked after each axis, so the product is known to fit before another one is added.
        if (PointCount(plan) == 0) {
            ShowError("The sweep has too many points.");
            return Failed;
        }
    }
    if (plan.Axes.empty()) {
        UsageError("sweep needs at least one --vary NAME=VALUES");
        return Usage;
    }

    // A model file is read once, here: every point is built from the same text.
    if (!ReadModelSource(a.Positional[0], plan.Model)) return Failed;
    // Every value and option is tried here, where its message stops the sweep before any run.
    if (!CheckSweep(plan)) return Failed;
    const std::size_t total = PointCount(plan);

    CsvTarget csv(a.Last("--csv"), out);
    if (!csv.Opened()) return Failed;
    const std::optional<Status> status =
        RunGrid(plan, total, SweepThreads(jobs, total), memoryBudget, csv, log);
    // Without a run the target keeps what it had.
    if (!status) return Failed;
    // Runs whichever status the sweep ended with, so the rows of the points that succeeded are
    // kept when another point failed or overflowed. A failed commit replaces that status.
    if (!csv.Commit()) return Failed;
    return *status;
}

} // namespace batch
