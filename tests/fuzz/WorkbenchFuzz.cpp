#include "fuzz/WorkbenchFuzz.h"

#include "app/ZvWorkbenchFile.h"
#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {
const char* const Title = "4-1 Digital PI Controller";

// Answers every question with Cancel, so a file never switches models; a Fatal Error box
// from file contents is a fault, so it aborts where the fuzzer can see it.
class QuietSink : public platform::MessageSink {
public:
    QuietSink() : previous(platform::SetMessageSink(this)) {}
    ~QuietSink() override { platform::SetMessageSink(previous); }
    ZvAnswer Show(const std::string&, const std::string&, ZvButtons) override {
        return ZvAnswer::Cancel;
    }
    void Terminate() override { std::abort(); }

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
} // namespace

std::string LoadArbitraryWorkbench(const std::uint8_t* data, std::size_t size) {
    QuietSink sink;
    std::unique_ptr<ZvModel> model(LoadModel(FindModel(Title), nullptr));
    FixedModel target(model.get());
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    ReadRecords(file, true, target);
    if (std::string problem = CheckConstants(*model); !problem.empty()) return problem;
    // Whatever the file set, the model must still run and save.
    for (int i = 0; i < 3; ++i) {
        model->Advance();
        if (model->AnyScopeSweepPending()) model->RefreshInstruments();
    }
    std::ostringstream saved;
    model->Save(saved);
    if (saved.str().rfind("Application,", 0) != 0) return "the model no longer saves";
    return {};
}
