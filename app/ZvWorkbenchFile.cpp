#include "app/ZvWorkbenchFile.h"

#include "platform/MessageBoxes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <new>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

const char* const DiscardChangesQuestion =
    "Parameter values have changed since the last File Save.\rThose values will be lost.  "
    "Press OK to continue.";

namespace {
const char* const WrongCount = "File error:  wrong number entries in ";

void EndField(ZvFields& fields, std::string& buffer) {
    fields.push_back(buffer);
    buffer.clear();
}
} // namespace

ZvReadStatus ReadRecord(std::istream& file, ZvFields& fields, std::string& line) {
    fields.clear();
    line.clear();
    bool splitting = true;
    std::string buffer;
    char byte;
    while (file.get(byte)) {
        line += byte;
        if (splitting && byte == ',') {
            EndField(fields, buffer);
            if (fields.back() == "Application" || fields.back() == "Model") splitting = false;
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

bool ReadRecords(std::istream& file, bool loadSizes, ZvRecordTarget& target) {
    try {
        ZvFields fields;
        std::string line;
        while (ReadRecord(file, fields, line) == ZvReadStatus::Read && !fields.empty()) {
            const std::string& kind = fields[0];
            if (kind == "Application" || kind == "Model") {
                // Without its second field the record cannot be checked: the file is refused.
                if (fields.size() != 2) {
                    ShowError(WrongCount + line);
                    return false;
                }
                if (kind == "Application") {
                    if (fields[1] == ZvApplicationTitle) continue;
                    ShowError("This Zelvo file is for another application.");
                    return false;
                }
                ZvModel* model = target.CurrentModel();
                if (model && fields[1] == model->Title) continue;
                int index = FindModel(fields[1]);
                if (index < 0) {
                    ShowError("This Zelvo file is for the model \"" + fields[1] +
                              "\" and is not part of this version of Zelvo.");
                    return false;
                }
                if (AskWarning("This file is for another model.  Press OK to change models.") !=
                    ZvAnswer::Ok)
                    return false;
                if (!target.ChangeModel(index)) return false;
                continue;
            }
            if (ZvModel* model = target.CurrentModel()) model->LoadRecord(fields, line, loadSizes);
        }
        if (ZvModel* model = target.CurrentModel()) model->Bench->ParametersSaved = true;
        return true;
    } catch (const std::bad_alloc&) {
        ShowFatal("Fault in TZvControlPanelF :: LoadFromFile");
        return false;
    }
}

bool LoadWorkbench(const std::string& path, bool loadSizes, ZvRecordTarget& target) {
    std::error_code ec;
    std::ifstream file;
    // A folder opens on some systems but reads as nothing useful.
    if (!fs::is_directory(path, ec)) file.open(path, std::ios::binary);
    if (!file.is_open()) {
        ShowError("Cannot open " + path);
        return false;
    }
    return ReadRecords(file, loadSizes, target);
}

namespace {
// A new file beside target that no one else has: a save writes here and renames it over
// target only once everything is written.
struct TempFile {
    fs::path Path;
    std::FILE* File = nullptr;
};

TempFile CreateTempBeside(const fs::path& target) {
    TempFile temp;
    for (int n = 0; n < 100 && !temp.File; ++n) {
        temp.Path = target;
        temp.Path += n == 0 ? std::string(".tmp") : ".tmp" + std::to_string(n);
        temp.File = std::fopen(temp.Path.string().c_str(), "wbx");
    }
    return temp;
}
} // namespace

bool SaveWorkbenchFile(ZvModel& model, const std::string& path) {
    std::error_code ec;
    fs::path target(path);
    // Replace what a link points to, not the link.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    TempFile temp = CreateTempBeside(target);
    if (!temp.File) return false;

    bool wasSaved = model.Bench->ParametersSaved;
    bool ok = false;
    try {
        std::ostringstream text(std::ios::out | std::ios::binary);
        model.Save(text);
        const std::string bytes = text.str();
        ok = !text.fail() && std::fwrite(bytes.data(), 1, bytes.size(), temp.File) == bytes.size();
    } catch (const std::exception&) {
        ok = false;
    }
    ok = std::fclose(temp.File) == 0 && ok;
    if (ok) {
        fs::rename(temp.Path, target, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(temp.Path, ec);
        model.Bench->ParametersSaved = wasSaved;
    }
    return ok;
}

namespace {
class OwnedModelTarget : public ZvRecordTarget {
public:
    OwnedModelTarget(std::unique_ptr<ZvModel>& model, const ZvModelFactory& factory)
        : Model(model), Factory(factory) {}
    ZvModel* CurrentModel() override { return Model.get(); }
    bool ChangeModel(int index) override {
        if (Model && !Model->Bench->ParametersSaved &&
            AskWarning(DiscardChangesQuestion) != ZvAnswer::Ok)
            return false;
        Model.reset();
        Model.reset(Factory(index, nullptr));
        return true;
    }

private:
    std::unique_ptr<ZvModel>& Model;
    const ZvModelFactory& Factory;
};

} // namespace

bool LoadWorkbenchFile(std::unique_ptr<ZvModel>& model, const std::string& path, bool loadSizes,
                       const ZvModelFactory& factory) {
    platform::CountingSink faults;
    OwnedModelTarget target(model, factory);
    bool completed = LoadWorkbench(path, loadSizes, target);
    return completed && faults.Reports == 0 && model != nullptr;
}
