#include "app/ZvWorkbenchFile.h"

#include "platform/MessageBoxes.h"
#include "platform/SafeWrite.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

const char* const DiscardChangesQuestion =
    "Parameter values have changed since the last File Save.\rThose values will be lost.  "
    "Press OK to continue.";

const char* const LineTooLong =
    "File error:  a line is longer than any record can be; the rest of the file is ignored.";

namespace {
const char* const WrongCount = "File error:  wrong number entries in ";
constexpr const char* ModelFileKind = "ModelFile";

// Every kind of record a workbench file holds, whether or not this bench has its instrument.
bool KnownKind(const std::string& kind) {
    static constexpr const char* kinds[] = {"Application", "Model", ModelFileKind,
                                            "Constant",    "Scope", "Xfer",
                                            "WaveGen",     "Meter", "SweptDSA"};
    for (const char* k : kinds)
        if (kind == k) return true;
    return false;
}

void EndField(ZvFields& fields, std::string& buffer) {
    fields.push_back(buffer);
    buffer.clear();
}
} // namespace

bool ZvRecordTarget::MayChangeModel(const std::string&) {
    return AskWarning("This file is for another model.  Press OK to change models.") ==
           ZvAnswer::Ok;
}

std::unique_ptr<ZvModel> ZvRecordTarget::ReadFileModel(const std::string&,
                                                       std::vector<std::string>&) {
    return nullptr;
}

bool ZvRecordTarget::ReplaceModel(std::unique_ptr<ZvModel>) {
    return false;
}

ZvReadStatus ReadRecord(std::istream& file, ZvFields& fields, std::string& line) {
    fields.clear();
    line.clear();
    // A line string once grown by a long line would otherwise keep its capacity.
    if (line.capacity() > MaxLineLength) line.shrink_to_fit();
    bool splitting = true;
    std::string buffer;
    char byte;
    while (file.get(byte)) {
        if (line.size() == MaxLineLength) {
            ShowError(LineTooLong);
            return ZvReadStatus::Error;
        }
        line += byte;
        if (splitting && byte == ',') {
            EndField(fields, buffer);
            if (fields.back() == "Application" || fields.back() == "Model" ||
                (fields.size() == 1 && fields.back() == ModelFileKind))
                splitting = false;
        } else if (byte == '\r') {
            continue;
        } else if (byte == '\n') {
            if (!buffer.empty()) EndField(fields, buffer);
            return ZvReadStatus::Read;
        } else if (buffer.size() < MaxFieldLength) {
            buffer += byte;
        }
    }
    if (file.bad()) {
        ShowError("Error reading file.");
        return ZvReadStatus::Error;
    }
    if (!buffer.empty()) EndField(fields, buffer);
    return ZvReadStatus::Read;
}

namespace {
// The path of a ModelFile record, from its raw line: a field would cut a long path short.
std::string ModelFilePath(const std::string& line) {
    std::string path = line.substr(std::char_traits<char>::length(ModelFileKind) + 1);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();
    return path;
}

// The model of a workbench whose Model record names no catalogue title, read from the model
// file its next record names; null when there is none or it is another model.
std::unique_ptr<ZvModel> ModelOfFile(std::istream& file, const std::string& title,
                                     ZvRecordTarget& target, std::size_t& lines) {
    ZvFields fields;
    std::string line;
    ++lines;
    if (ReadRecord(file, fields, line) != ZvReadStatus::Read || fields.size() != 2 ||
        fields[0] != ModelFileKind)
        return nullptr;
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> model = target.ReadFileModel(ModelFilePath(line), errors);
    if (model && model->Title != title) model.reset();
    return model;
}

// The records after the empty line that ended a load, counted without keeping any of them,
// and whether one of them is of a kind a workbench has.
struct ZvRest {
    std::size_t Records = 0;
    bool Known = false;
};

ZvRest ScanRest(std::istream& file) {
    ZvRest rest;
    std::string kind;
    bool content = false;
    bool inKind = true;
    auto endLine = [&] {
        if (content) {
            ++rest.Records;
            rest.Known = rest.Known || KnownKind(kind);
        }
        kind.clear();
        content = false;
        inKind = true;
    };
    char byte;
    while (file.get(byte)) {
        if (byte == '\n') {
            endLine();
        } else if (byte != '\r') {
            content = true;
            if (!inKind) continue;
            // No kind is longer than 16 characters: a longer first field is none of them.
            if (byte == ',' || kind.size() == 16)
                inKind = false;
            else
                kind += byte;
        }
    }
    endLine();
    return rest;
}

enum class ZvApplied { Completed, Refused, NothingKnown };

struct ZvStop {
    // The file's line at which an empty line ended the load (1 for the first), or 0.
    std::size_t Line = 0;
    ZvRest Rest;
};

ZvApplied ApplyRecords(std::istream& file, bool loadSizes, ZvRecordTarget& target, ZvStop& stop) {
    try {
        ZvFields fields;
        std::string line;
        bool known = false;
        ZvReadStatus status;
        std::size_t lines = 0;
        while ((++lines, status = ReadRecord(file, fields, line)) == ZvReadStatus::Read) {
            if (fields.empty()) {
                // An empty line, not the end of the file: what follows is not applied.
                if (!line.empty()) {
                    stop.Line = lines;
                    stop.Rest = ScanRest(file);
                    known = known || stop.Rest.Known;
                }
                break;
            }
            const std::string& kind = fields[0];
            known = known || KnownKind(kind);
            if (kind == "Application" || kind == "Model") {
                // Without its second field the record cannot be checked: the file is refused.
                if (fields.size() != 2) {
                    ShowError(WrongCount + line);
                    return ZvApplied::Refused;
                }
                if (kind == "Application") {
                    if (fields[1] == ZvApplicationTitle) continue;
                    ShowError("This Zelvo file is for another application.");
                    return ZvApplied::Refused;
                }
                ZvModel* model = target.CurrentModel();
                if (model && fields[1] == model->Title) continue;
                int index = FindModel(fields[1]);
                if (index >= 0) {
                    if (!target.MayChangeModel(fields[1]) || !target.ChangeModel(index))
                        return ZvApplied::Refused;
                    continue;
                }
                std::unique_ptr<ZvModel> read = ModelOfFile(file, fields[1], target, lines);
                if (!read) {
                    ShowError("This Zelvo file is for the model \"" + fields[1] +
                              "\" and is not part of this version of Zelvo.");
                    return ZvApplied::Refused;
                }
                if (!target.MayChangeModel(fields[1]) || !target.ReplaceModel(std::move(read)))
                    return ZvApplied::Refused;
                continue;
            }
            // The current model is already the file's: its Model record matched.
            if (kind == ModelFileKind) continue;
            if (ZvModel* model = target.CurrentModel()) model->LoadRecord(fields, line, loadSizes);
        }
        // A read that failed before any known record has its message already and is no load.
        if (!known)
            return status == ZvReadStatus::Read ? ZvApplied::NothingKnown : ZvApplied::Refused;
        if (ZvModel* model = target.CurrentModel()) model->Bench->ParametersSaved = true;
        return ZvApplied::Completed;
    } catch (const std::bad_alloc&) {
        ShowFatal("Fault in TZvControlPanelF :: LoadFromFile");
        return ZvApplied::Refused;
    }
}
} // namespace

std::string NotAWorkbenchMessage(const std::string& name) {
    return "Not loaded: " + name + " is not a Zelvo workbench file (no line in it is a record " +
           "Zelvo knows).";
}

std::string StoppedLoadNote(const std::string& name, std::size_t line, std::size_t records) {
    const std::string after = records == 1
                                  ? "the record after it was"
                                  : "the " + std::to_string(records) + " records after it were";
    return "The load of " + name + " stopped at the empty line " + std::to_string(line) + ": " +
           after + " not applied.";
}

bool ReadRecords(std::istream& file, bool loadSizes, ZvRecordTarget& target,
                 const std::string& name, ZvLoadReport* report) {
    ZvStop stop;
    const ZvApplied applied = ApplyRecords(file, loadSizes, target, stop);
    // Whichever way the reading ended, the records already applied are settled.
    if (ZvModel* model = target.CurrentModel()) model->Bench->RecordsLoaded();
    if (applied == ZvApplied::NothingKnown) {
        // Nothing was applied: records of unknown kinds are ignored one by one.
        ShowError(NotAWorkbenchMessage(name));
        if (report) report->NotAWorkbench = true;
    } else if (applied == ZvApplied::Completed && stop.Rest.Records > 0) {
        const std::string note = StoppedLoadNote(name, stop.Line, stop.Rest.Records);
        ShowNote(note);
        if (report) report->StopNote = note;
    }
    return applied == ZvApplied::Completed;
}

bool LoadWorkbench(const std::string& path, bool loadSizes, ZvRecordTarget& target,
                   ZvLoadReport* report) {
    std::error_code ec;
    std::ifstream file;
    // A folder opens on some systems but reads as nothing useful.
    if (!fs::is_directory(path, ec)) file.open(path, std::ios::binary);
    if (!file.is_open()) {
        ShowError("Cannot open " + path);
        return false;
    }
    return ReadRecords(file, loadSizes, target, path, report);
}

bool SaveWorkbenchFile(ZvModel& model, const std::string& path, std::string* reason) {
    const bool wasSaved = model.Bench->ParametersSaved;
    platform::SafeWriterStream file(path);
    std::string error = file.Writer().Error();
    if (error.empty()) {
        try {
            model.Save(file);
            if (!file.flush()) error = platform::StreamError(file);
        } catch (const std::bad_alloc&) {
            error = std::generic_category().message(ENOMEM);
        } catch (const std::exception&) {
            error = std::generic_category().message(EIO);
        }
    }
    if (error.empty()) error = file.Writer().Commit();
    if (error.empty()) return true;
    model.Bench->ParametersSaved = wasSaved;
    if (reason) *reason = error;
    return false;
}

namespace {
class OwnedModelTarget : public ZvRecordTarget {
public:
    OwnedModelTarget(std::unique_ptr<ZvModel>& model, const ZvModelFactory& factory,
                     const std::string& path, ZvOtherModel otherModel,
                     const ZvModelFileReader& readModelFile)
        : Model(model), Factory(factory), Path(path), OtherModel(otherModel),
          ReadModelFile(readModelFile) {}
    ZvModel* CurrentModel() override { return Model.get(); }
    bool MayChangeModel(const std::string& title) override {
        // A tool that has no model yet loads whichever the file names.
        if (!Model) return true;
        if (OtherModel == ZvOtherModel::Ask) return ZvRecordTarget::MayChangeModel(title);
        ShowError("Not loaded: " + Path + " is a workbench file for the model \"" + title +
                  "\", not for \"" + Model->Title + "\".");
        return false;
    }
    bool ChangeModel(int index) override {
        if (!MayDropModel()) return false;
        Model.reset();
        Model.reset(Factory(index));
        return true;
    }
    std::unique_ptr<ZvModel> ReadFileModel(const std::string& path,
                                           std::vector<std::string>& errors) override {
        return ReadModelFile ? ReadModelFile(path, errors) : nullptr;
    }
    bool ReplaceModel(std::unique_ptr<ZvModel> model) override {
        if (!MayDropModel()) return false;
        Model = std::move(model);
        return true;
    }

private:
    bool MayDropModel() {
        return !Model || Model->Bench->ParametersSaved ||
               AskWarning(DiscardChangesQuestion) == ZvAnswer::Ok;
    }

    std::unique_ptr<ZvModel>& Model;
    const ZvModelFactory& Factory;
    const std::string& Path;
    ZvOtherModel OtherModel;
    const ZvModelFileReader& ReadModelFile;
};

} // namespace

bool LoadWorkbenchFile(std::unique_ptr<ZvModel>& model, const std::string& path, bool loadSizes,
                       const ZvModelFactory& factory, ZvOtherModel otherModel,
                       const ZvModelFileReader& readModelFile, ZvLoadReport* report) {
    platform::CountingSink faults;
    OwnedModelTarget target(model, factory, path, otherModel, readModelFile);
    ZvLoadReport own;
    if (!report) report = &own;
    bool completed = LoadWorkbench(path, loadSizes, target, report);
    if (completed && !model) ShowError("Not loaded: " + path + " names no model.");
    // The note of a load that stopped early is no fault.
    const int notes = report->StopNote.empty() ? 0 : 1;
    return completed && faults.Reports == notes && model != nullptr;
}
