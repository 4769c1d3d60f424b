/*
 * Feeds arbitrary bytes to the workbench reader, the model text reader, the number conversions and
 * the sweep command, and checks what must hold whatever the input was. Each entry function returns
 * an empty string when nothing is wrong, or else a sentence naming the problem. Refusing input is
 * fine if it is done with a message; a fault is a broken model, a missing or needless message, or
 * output that doesn't read back. Message boxes go to a sink that counts them, so an entry sets its
 * count to zero before a step whose messages it judges.
 */
#include "fuzz/WorkbenchFuzz.h"

#include "app/ZvWorkbenchFile.h"
#include "cli/ZvBatch.h"
#include "cli/ZvCommandParts.h"
#include "cli/ZvSweep.h"
#include "core/ZvUtils.h"
#include "modelfile/ZvModelFile.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

namespace {
const char* const DefaultTitle = "4-1 Digital PI Controller";

// Answers every question with Cancel, so a file never switches models; a Fatal Error box
// from file contents is a fault, so it aborts where the fuzzer can see it.
class QuietSink : public platform::MessageSink {
public:
    // Takes over as the message sink for its lifetime and then puts the former one back, so it
    // must be made before anything that may show a box.
    QuietSink() : previous(platform::SetMessageSink(this)) {}
    ~QuietSink() override { platform::SetMessageSink(previous); }
    ZvAnswer Show(const std::string&, const std::string& text, ZvButtons) override {
        ++Shown;
        Last = text;
        return ZvAnswer::Cancel;
    }
    void Terminate() override { std::abort(); }
    int Shown = 0;
    std::string Last;

private:
    platform::MessageSink* previous;
};

// Hands the record reader one given model and refuses to switch, so a "Model" record in the input
// can't replace the model under test. It doesn't own the model, which must outlive it.
class FixedModel : public ZvRecordTarget {
public:
    explicit FixedModel(ZvModel* m) : model(m) {}
    ZvModel* CurrentModel() override { return model; }
    bool ChangeModel(int) override { return false; }

private:
    ZvModel* model;
};

std::string CheckConstants(const ZvModel& model) {
    for (ZvConst* c : model.Bench->Consts) {
        if (c->IsNumeric) {
            // Written as a negated "inside" test so that NaN, for which both comparisons are
            // false, is reported as well.
            if (!(c->Value >= c->Min && c->Value <= c->Max))
                return c->Name + " left its limits: " + c->ValueText;
            if (c->ValueText != FormatNumber(c->Value)) return c->Name + " shows a stale text";
        } else if (c->Index < 0 || c->Index >= c->ItemCount || c->ValueText != c->Items[c->Index]) {
            // The index is tested against both ends before it is used on Items, so a bad one is
            // reported and never read through.
            return c->Name + " selects no item";
        }
    }
    return {};
}

// The title a plain workbench file names in its "Model" record, if it starts as saved ones do.
int ModelOfPlainFile(const std::string& bytes) {
    // Searching backwards from position 0 can match at the start alone, which makes this a "starts
    // with" test that doesn't scan the input.
    if (bytes.rfind("Application", 0) != 0) return -1;
    std::size_t at = bytes.find("\nModel,");
    if (at == std::string::npos) return -1;
    // Seven is the length of "\nModel,", so the title starts right after the comma. If no newline
    // follows, the length passed to substr is still larger than the rest, which is then taken
    // whole.
    at += 7;
    std::string title = bytes.substr(at, bytes.find('\n', at) - at);
    // Lines end in "\r\n" in saved files; a carriage return left on the title would keep it from
    // matching.
    while (!title.empty() && title.back() == '\r')
        title.pop_back();
    return FindModel(title);
}

std::string Saved(ZvModel& model) {
    std::ostringstream saved;
    model.Save(saved);
    return saved.str();
}

// The line at which two saved texts first differ, in each.
std::string FirstDifference(const std::string& first, const std::string& second) {
    // Both lengths are tested before the characters, so if one text is the beginning of the other,
    // the loop stops at the end of the shorter one.
    std::size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at])
        ++at;
    std::size_t from = first.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    return "first saved: \"" + first.substr(from, first.find('\n', at) - from) + "\", then: \"" +
           second.substr(from, second.find('\n', at) - from) + "\"";
}

// Runs a few events, as a user would press Run briefly; a sweep waiting for its trigger is let go.
void RunBriefly(ZvModel& model) {
    for (int i = 0; i < 3; ++i) {
        model.Advance();
        model.Bench->ReleaseSweeps();
    }
}

// The model an input is for and the file it holds: a plain file's own model, else the one its
// first byte picks, that byte taken off.
int PickModel(std::string& bytes) {
    // Three kinds of input are told apart. A plain file with a known title keeps its bytes and its
    // model; one that starts like a plain file but names no known model gets the default one, also
    // with its bytes whole. Anything else spends its first byte on the choice: with ten models, a
    // byte of 23 would pick index 3.
    int index = ModelOfPlainFile(bytes);
    if (index < 0 && bytes.rfind("Application", 0) == 0) {
        index = FindModel(DefaultTitle);
    } else if (index < 0) {
        // Without the cast, a byte above 127 could be a negative char and give a negative index.
        // Empty input has no byte to spend and takes model 0.
        index = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % ModelCount;
        if (!bytes.empty()) bytes.erase(0, 1);
    }
    return index;
}
} // namespace

namespace {
// The model the input picks (its catalogue index in index), with the rest of the input read
// into it as a workbench file.
std::unique_ptr<ZvModel> LoadInput(const std::uint8_t* data, std::size_t size, int& index) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    index = PickModel(bytes);
    std::unique_ptr<ZvModel> model(LoadModel(index));
    FixedModel target(model.get());
    std::istringstream file(bytes);
    // The result is left aside because a refused file is no fault; the callers judge the state in
    // which the model was left.
    ReadRecords(file, true, target);
    return model;
}
} // namespace

// The input itself needn't survive unchanged, since it may hold anything. The round trip therefore
// starts from the first save: that text is loaded into a second model of the same index, whose own
// save must match it byte for byte.
std::string LoadArbitraryWorkbench(const std::uint8_t* data, std::size_t size) {
    QuietSink sink;
    int index = 0;
    std::unique_ptr<ZvModel> model = LoadInput(data, size, index);
    // Checked before the run, so that a limit broken by loading is reported as such and doesn't
    // show up later as odd behaviour.
    if (std::string problem = CheckConstants(*model); !problem.empty()) return problem;
    // Whatever the file set, the model must still run and save.
    RunBriefly(*model);
    const std::string first = Saved(*model);
    if (first.rfind("Application,", 0) != 0) return "the model no longer saves";

    // What was saved must load silently into a fresh model and save as the same bytes.
    std::unique_ptr<ZvModel> again(LoadModel(index));
    FixedModel againTarget(again.get());
    std::istringstream reread(first);
    // The arbitrary input may rightly have caused messages; from here on even one is a fault, as
    // the text was written by the program itself.
    sink.Shown = 0;
    if (!ReadRecords(reread, true, againTarget)) return "the saved text was refused";
    if (sink.Shown != 0) return "the saved text loads with a message: " + sink.Last;
    const std::string second = Saved(*again);
    if (second != first)
        return "the round trip changed the saved text; " + FirstDifference(first, second);
    return {};
}

std::string ReadArbitraryModelText(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string source = "fuzz.zvm";
    QuietSink sink;
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> model = ReadModelText(text, source, errors);
    // Every message belongs in errors, with its place: a box would reach no caller of the reader.
    if (sink.Shown != 0) return "reading showed a box: " + sink.Last;
    // No model and no message, or a model together with messages, are both faults: the caller must
    // be able to tell from either one whether reading worked. Each message has to begin with
    // "fuzz.zvm:".
    if (!model) {
        if (errors.empty()) return "a refused text gave no message";
        for (const std::string& e : errors)
            if (e.rfind(source + ":", 0) != 0) return "a message names no source: " + e;
        return {};
    }
    if (!errors.empty()) return "a model came back with messages: " + errors[0];
    // A title found in the catalogue would make the two models impossible to tell apart by name,
    // so a negative FindModel is the right outcome here.
    if (model->Title.empty() || FindModel(model->Title) >= 0)
        return "the model took the title \"" + model->Title + "\"";
    if (std::string problem = CheckConstants(*model); !problem.empty()) return problem;
    RunBriefly(*model);
    const std::string first = Saved(*model);
    if (first.rfind("Application,", 0) != 0) return "the model no longer saves";

    // A fresh model of the same text takes what was saved without a message.
    std::vector<std::string> againErrors;
    // A model from text has no catalogue index to load it by, so the second one is read again from
    // the same text.
    std::unique_ptr<ZvModel> again = ReadModelText(text, source, againErrors);
    if (!again) return "the same text was refused the second time";
    FixedModel target(again.get());
    std::istringstream reread(first);
    sink.Shown = 0;
    if (!ReadRecords(reread, true, target)) return "the saved text was refused";
    if (sink.Shown != 0) return "the saved text loads with a message: " + sink.Last;
    if (std::string problem = CheckConstants(*again); !problem.empty()) return problem;
    const std::string second = Saved(*again);
    if (second != first)
        return "the round trip changed the saved text; " + FirstDifference(first, second);
    return {};
}

std::string CheckNumberText(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    QuietSink sink;
    // This value is exact in binary, so it can be compared with !=. It also lies below the lower
    // limit of -3 used later, which shows whether the fallback was wrongly clamped.
    const double fallback = -7.25;
    double parsed = 0;
    const bool accepted = ParseNumber(text, parsed);
    double value = StrToNumberOr(text, fallback);
    if (accepted) {
        // The bytes are compared, which also tells -0.0 from 0.0. No box may have been shown by
        // now, neither by ParseNumber nor by the conversion.
        if (!std::isfinite(value) || sink.Shown != 0 || std::memcmp(&value, &parsed, 8) != 0)
            return "an accepted text did not give its finite number";
    } else if (value != fallback || sink.Shown != 1 ||
               sink.Last != "Cannot convert \"" + text + "\" to a Number") {
        return "a refused text did not give its message and the fallback";
    }
    sink.Shown = 0;
    // 10 is the upper limit and -3 the lower.
    value = StrToNumberInRange(text, fallback, 10, -3);
    // The || operators bind tighter than ?:, so each branch is a whole condition: accepted text
    // must land within the limits in silence, refused text must give the unclamped fallback and
    // exactly one box.
    if (accepted ? !(value >= -3 && value <= 10) || sink.Shown != 0
                 : value != fallback || sink.Shown != 1)
        return "the ranged conversion broke its limits or its message";

    if (size >= 8) {
        double v;
        // The same bytes now serve as the raw bits of a double, which reaches values that text
        // seldom spells, such as denormals and NaNs. Copying them avoids an unaligned read.
        std::memcpy(&v, data, 8);
        if (!std::isfinite(v)) {
            // Spelled as strtod reads them, the sign kept.
            const std::string written = batch::FormatValue(v);
            const char* expected =
                std::isnan(v) ? (std::signbit(v) ? "-nan" : "nan") : (v < 0 ? "-inf" : "inf");
            // NaN is unequal even to itself, so it is compared by kind and sign, and the value
            // only when it is not NaN.
            const double back = std::strtod(written.c_str(), nullptr);
            if (written != expected || std::isnan(back) != std::isnan(v) ||
                std::signbit(back) != std::signbit(v) || (!std::isnan(v) && back != v))
                return "the CSV text " + written + " does not stand for its non-finite value";
        } else {
            const std::string written = batch::FormatValue(v);
            double back = 0;
            // The number must use up the whole text and return the same 64 bits; a digit too few
            // in the writer would show up here.
            auto r = std::from_chars(written.data(), written.data() + written.size(), back);
            if (r.ec != std::errc() || r.ptr != written.data() + written.size() ||
                std::memcmp(&back, &v, 8) != 0)
                return "the CSV text " + written + " does not read back as its double";
        }
    }
    return {};
}

namespace {
// Counts a run's rows and keeps their times in order.
class CheckedRows : public batch::RowSink {
public:
    explicit CheckedRows(std::size_t most) : most(most) {}
    // Returns false as soon as a problem is known, so a run that would never end can be stopped at
    // the first row too many.
    bool Row(double time) override {
        if (++Count > most) Problem = "more rows than RowCount promised: an endless run";
        // Equal times are allowed. The negated test also catches a NaN time, and the first row has
        // no earlier one to be held against.
        if (Count > 1 && !(time >= last)) Problem = "a row's time went back";
        last = time;
        return Problem.empty();
    }
    std::size_t Count = 0;
    std::string Problem;

private:
    std::size_t most;
    double last = 0;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// An empty line has no comma and counts as one field.
std::size_t Fields(const std::string& line) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}
} // namespace

std::string CheckSweepCommandLine(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> given = Lines(text);
    std::vector<std::string> args = {"sweep"};
    std::size_t points = 1;
    QuietSink sink;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string& a = given[i];
        // Files are neither read nor written, and every point runs briefly.
        if (a == "--load" || a == "--csv" || a == "--until") {
            // Steps over the option's value as well, so a path from the input never reaches the
            // command as a stray argument. With no line after the option, the loop simply ends.
            ++i;
            continue;
        }
        if (a == "--bode") continue;
        // The axis is parsed here on its own, to check it and to count its values. Its text is not
        // skipped: the next turn of the loop looks at it like any other line. A --vary on the last
        // line has no value and is passed on for the command to judge.
        if (a == "--vary" && i + 1 < given.size()) {
            batch::SweepAxis axis;
            sink.Shown = 0;
            const bool read = batch::ParseVary(given[i + 1], axis);
            // Reading and staying silent must go together, so the two are compared directly; a
            // mismatch either way is a fault.
            if (read != (sink.Shown == 0))
                return read ? "a --vary read with a message" : "a refused --vary gave no message";
            if (read) {
                if (axis.Values.empty() || axis.Name.empty() ||
                    axis.Name.find('=') != std::string::npos)
                    return "a --vary read as no values or a bad name";
                for (const std::string& v : axis.Values)
                    if (v.empty()) return "a --vary read an empty value";
                // Axes multiply: two of four values make 16 points and still run, while a third of
                // two values makes 32 and ends the check below.
                points *= axis.Values.size();
            }
        }
        args.push_back(a);
    }
    // Thousands of benches would time the fuzzer out, not find a fault.
    if (points > 16) return {};
    // Added last and after the input's own were dropped, so these are the values in force: a very
    // short run, with the CSV sent to out, where the checks below read it.
    args.insert(args.end(), {"--until", "0.0005", "--csv", "-"});
    std::ostringstream out, log;
    sink.Shown = 0;
    const int status = batch::SweepCommand(args, out, log);
    if (status < 0 || status > 3) return "the sweep ended with status " + std::to_string(status);
    // Status 1 must be explained somewhere, either in a box or in the log. The other failures, 2
    // and 3, end here without a further check.
    if (status == 1 && sink.Shown == 0 && log.str().empty())
        return "the sweep failed without a message";
    if (status != 0) return {};
    // Help also ends with status 0 but writes usage text and no table, so it has to be dealt with
    // before the rows are measured.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end())
        return out.str().rfind("Usage: zelvo-cli sweep", 0) == 0 ? "" : "--help gave no usage";
    const std::vector<std::string> lines = Lines(out.str());
    if (lines.empty()) return "a sweep that succeeded wrote nothing";
    const std::size_t width = Fields(lines[0]);
    for (const std::string& line : lines)
        if (Fields(line) != width) return "a row of another width than the header: " + line;
    return {};
}

// Loads the input and runs it to a hundredth of a second, holding the run to the number of rows
// worked out beforehand. That number is also the bound at which CheckedRows gives up.
std::string RunLoadedWorkbench(const std::uint8_t* data, std::size_t size) {
    QuietSink sink;
    int index = 0;
    std::unique_ptr<ZvModel> model = LoadInput(data, size, index);
    batch::RunOptions options;
    options.Until = 0.01;
    sink.Shown = 0;
    // A loaded file may hold settings with which the end time can't be reached or no row interval
    // fits. Such a run may be refused, but not silently.
    if (!batch::UntilReachable(*model, options.Until) ||
        !batch::RowInterval(*model, std::nullopt, "--every", options.Every)) {
        if (sink.Shown == 0) return "a refused run gave no message";
        return {};
    }
    const std::size_t promised = batch::RowCount(options);
    CheckedRows rows(promised);
    const batch::Status status = batch::RunRows(*model, options, rows);
    if (!rows.Problem.empty()) return rows.Problem;
    // A run that ends with another status may have stopped early, so a smaller count is a fault
    // only when it claims to be Ok. Too many rows were already reported through Problem.
    if (status == batch::Ok && rows.Count != promised)
        return std::to_string(rows.Count) + " rows where RowCount promised " +
               std::to_string(promised);
    return {};
}
