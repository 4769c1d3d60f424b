#pragma once
// The workbench file: comma-separated records, one per line. Reading splits the framing from
// what the records mean; saving goes through the one safe write (platform/SafeWrite.h), so a
// failed save never replaces the previous file.

#include "core/ZvInstrument.h"
#include "core/ZvModel.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// Longer fields are cut to this length; the raw line keeps every byte.
constexpr std::size_t MaxFieldLength = 511;

// No record has more than ten fields of MaxFieldLength characters; a line longer than this
// cannot be one, so it is refused as soon as it gets there and memory stays bounded on any input.
constexpr std::size_t MaxLineLength = 65536;

enum class ZvReadStatus { Read, Error };

// Reads one record into fields, and its raw bytes into line. Carriage returns are ignored;
// once a field equals "Application" or "Model", or the first is "ModelFile", the rest of the
// line is one field. A last line
// without a line feed keeps its unfinished field. Error after "Error reading file." or, for a
// line longer than MaxLineLength, after LineTooLong.
ZvReadStatus ReadRecord(std::istream& file, ZvFields& fields, std::string& line);

// The holder of the current model, as a load sees it.
class ZvRecordTarget {
public:
    virtual ~ZvRecordTarget() = default;
    virtual ZvModel* CurrentModel() = 0;
    // Called after the user agreed to change models: replaces the current model by catalogue
    // entry index, or keeps it and returns false when unsaved changes are to be kept.
    virtual bool ChangeModel(int index) = 0;
    // Whether a file for the catalogue model title may replace the current model; the default
    // asks the user.
    virtual bool MayChangeModel(const std::string& title);
    // A model read from the model file path for a workbench of a model the catalogue does not
    // have; null, with the reasons in errors, when it cannot be read. The default reads none.
    virtual std::unique_ptr<ZvModel> ReadFileModel(const std::string& path,
                                                   std::vector<std::string>& errors);
    // As ChangeModel, with a model already read; the default keeps the current one.
    virtual bool ReplaceModel(std::unique_ptr<ZvModel> model);
};

// How a load ended, beyond whether it completed.
struct ZvLoadReport {
    // No record of the file was one the workbench knows: the file was refused.
    bool NotAWorkbench = false;
    // The note shown when an empty line ended a load before more records; empty otherwise.
    std::string StopNote;
};

// The message that refuses a file (named by name) in which no record is one the workbench knows.
std::string NotAWorkbenchMessage(const std::string& name);
// The note of a load of name that an empty line at line ended with records after it.
std::string StoppedLoadNote(const std::string& name, std::size_t line, std::size_t records);

// Reads and applies all records; true when the load counts as completed. A file in which no
// record is one the workbench knows is refused with NotAWorkbenchMessage(name); a load that an
// empty line ends before further records completes with the StoppedLoadNote box.
bool ReadRecords(std::istream& file, bool loadSizes, ZvRecordTarget& target,
                 const std::string& name = "The file", ZvLoadReport* report = nullptr);

// Opens path and reads its records; false after "Cannot open " + path or a refused file.
bool LoadWorkbench(const std::string& path, bool loadSizes, ZvRecordTarget& target,
                   ZvLoadReport* report = nullptr);

// Writes the model's workbench to path; false when anything failed, in which case the file at
// path is untouched, the model's ParametersSaved is as it was and reason (when given) holds the
// system's reason.
bool SaveWorkbenchFile(ZvModel& model, const std::string& path, std::string* reason = nullptr);

extern const char* const LineTooLong;

// The question before unsaved constant changes are lost by a model change.
extern const char* const DiscardChangesQuestion;

using ZvModelFactory = std::function<ZvModel*(int index)>;

// Reads a model file (modelfile/ZvModelFile.h's ReadModelFile, which lives above the engine).
using ZvModelFileReader = std::function<std::unique_ptr<ZvModel>(const std::string& path,
                                                                 std::vector<std::string>& errors)>;

// What a load does with a file for another catalogue model: ask as File > Load does, or refuse
// it with a message that says why (for tools that cannot ask).
enum class ZvOtherModel { Ask, Refuse };

// For tools without a main window: loads path into model as File > Load does, changing model
// through factory when the file asks for another one and the questions are answered OK. A null
// model takes the file's model without a question. A workbench of a model file's model reads
// that file with readModelFile, when given. True when the file was read to completion, it left
// a model and no error box was shown on the way (the note of a load an empty line stopped is
// none; report, when given, holds it).
bool LoadWorkbenchFile(std::unique_ptr<ZvModel>& model, const std::string& path,
                       bool loadSizes = false, const ZvModelFactory& factory = LoadModel,
                       ZvOtherModel otherModel = ZvOtherModel::Ask,
                       const ZvModelFileReader& readModelFile = nullptr,
                       ZvLoadReport* report = nullptr);
