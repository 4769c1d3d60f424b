#include "fuzz/WorkbenchFuzz.h"

#include "app/ZvWorkbenchFile.h"
#include "cli/ZvBatch.h"
#include "core/ZvUtils.h"
#include "modelfile/ZvModelFile.h"
#include "platform/MessageBoxes.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace {
const char* const DefaultTitle = "4-1 Digital PI Controller";

// Answers every question with Cancel, so a file never switches models; a Fatal Error box
// from file contents is a fault, so it aborts where the fuzzer can see it.
class QuietSink : public platform::MessageSink {
public:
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
            if (!(c->Value >= c->Min && c->Value <= c->Max))
                return c->Name + " left its limits: " + c->ValueText;
            if (c->ValueText != FormatNumber(c->Value)) return c->Name + " shows a stale text";
        } else if (c->Index < 0 || c->Index >= c->ItemCount || c->ValueText != c->Items[c->Index]) {
            return c->Name + " selects no item";
        }
    }
    return {};
}

// The title a plain workbench file names in its "Model" record, if it starts as saved ones do.
int ModelOfPlainFile(const std::string& bytes) {
    if (bytes.rfind("Application", 0) != 0) return -1;
    std::size_t at = bytes.find("\nModel,");
    if (at == std::string::npos) return -1;
    at += 7;
    std::string title = bytes.substr(at, bytes.find('\n', at) - at);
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
} // namespace

std::string LoadArbitraryWorkbench(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    int index = ModelOfPlainFile(bytes);
    if (index < 0 && bytes.rfind("Application", 0) == 0) {
        index = FindModel(DefaultTitle);
    } else if (index < 0) {
        index = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % ModelCount;
        if (!bytes.empty()) bytes.erase(0, 1);
    }
    QuietSink sink;
    std::unique_ptr<ZvModel> model(LoadModel(index));
    FixedModel target(model.get());
    std::istringstream file(bytes);
    ReadRecords(file, true, target);
    if (std::string problem = CheckConstants(*model); !problem.empty()) return problem;
    // Whatever the file set, the model must still run and save.
    RunBriefly(*model);
    const std::string first = Saved(*model);
    if (first.rfind("Application,", 0) != 0) return "the model no longer saves";

    // What was saved must load silently into a fresh model and save as the same bytes.
    std::unique_ptr<ZvModel> again(LoadModel(index));
    FixedModel againTarget(again.get());
    std::istringstream reread(first);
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
    if (!model) {
        if (errors.empty()) return "a refused text gave no message";
        for (const std::string& e : errors)
            if (e.rfind(source + ":", 0) != 0) return "a message names no source: " + e;
        return {};
    }
    if (!errors.empty()) return "a model came back with messages: " + errors[0];
    if (model->Title.empty() || FindModel(model->Title) >= 0)
        return "the model took the title \"" + model->Title + "\"";
    if (std::string problem = CheckConstants(*model); !problem.empty()) return problem;
    RunBriefly(*model);
    const std::string first = Saved(*model);
    if (first.rfind("Application,", 0) != 0) return "the model no longer saves";

    // A fresh model of the same text takes what was saved without a message.
    std::vector<std::string> againErrors;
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
    const double fallback = -7.25;
    double parsed = 0;
    const bool accepted = ParseNumber(text, parsed);
    double value = StrToNumberOr(text, fallback);
    if (accepted) {
        if (!std::isfinite(value) || sink.Shown != 0 || std::memcmp(&value, &parsed, 8) != 0)
            return "an accepted text did not give its finite number";
    } else if (value != fallback || sink.Shown != 1 ||
               sink.Last != "Cannot convert \"" + text + "\" to a Number") {
        return "a refused text did not give its message and the fallback";
    }
    sink.Shown = 0;
    value = StrToNumberInRange(text, fallback, 10, -3);
    if (accepted ? !(value >= -3 && value <= 10) || sink.Shown != 0
                 : value != fallback || sink.Shown != 1)
        return "the ranged conversion broke its limits or its message";

    if (size >= 8) {
        double v;
        std::memcpy(&v, data, 8);
        if (std::isfinite(v)) {
            const std::string written = batch::FormatValue(v);
            double back = 0;
            auto r = std::from_chars(written.data(), written.data() + written.size(), back);
            if (r.ec != std::errc() || r.ptr != written.data() + written.size() ||
                std::memcmp(&back, &v, 8) != 0)
                return "the CSV text " + written + " does not read back as its double";
        }
    }
    return {};
}
