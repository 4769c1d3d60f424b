/*
 * Takes plot contents from a save dialog to a finished file. ExportPicture asks for a path,
 * WritePictureFile turns the picture into SVG or PNG bytes, and WriteExportFile commits them or
 * shows the error. An empty path means the user backed out, and nothing is written.
 */
#include "windows/PlotExport.h"

#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"
#include "platform/SafeWrite.h"
#include "platform/SvgCanvas.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <system_error>

std::string ChooseExportFile(platform::FileDialog& dialog) {
    if (!platform::CurrentHost().RunSaveDialog(dialog)) return {};
    const std::string path = dialog.FileName;
    std::error_code ec;
    // With ec, a failed lookup counts as not existing instead of throwing, so no question is
    // asked.
    if (std::filesystem::exists(path, ec) &&
        platform::CurrentMessageSink().Show("File Exists", path + " already exists. Overwrite?",
                                            ZvButtons::OkCancel) != ZvAnswer::Ok)
        return {};
    return path;
}

bool WriteExportFile(const std::string& path, const std::function<void(std::ostream&)>& write) {
    platform::SafeWriterStream file(path);
    std::string error = file.Writer().Error();
    if (error.empty()) {
        write(file);
        // Flushing pushes buffered bytes to the writer before Commit and brings out late stream
        // errors; after any error Commit is skipped.
        if (!file.flush()) error = platform::StreamError(file);
    }
    if (error.empty()) error = file.Writer().Commit();
    if (!error.empty()) ShowError("Cannot write " + path + ": " + error);
    return error.empty();
}

void WriteCsvNumber(std::ostream& out, double v) {
    char text[MaxShortestChars];
    // The returned end pointer gives the length, so no terminator is needed.
    out.write(text, WriteShortest(v, text) - text);
}

namespace {
bool EndsWithSvg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".svg";
}
} // namespace

bool WritePictureFile(const platform::Picture& picture, const std::string& path) {
    std::string bytes;
    if (EndsWithSvg(path)) {
        bytes = platform::SvgDocument(picture);
    } else {
        bytes = platform::CurrentHost().PicturePng(picture);
        // Stops before WriteExportFile, so no file is begun without bytes.
        if (bytes.empty()) {
            ShowError("Cannot write " + path +
                      ": no PNG encoder here; a name ending .svg "
                      "writes SVG");
            return false;
        }
    }
    return WriteExportFile(path, [&bytes](std::ostream& out) { out << bytes; });
}

void ExportPicture(const platform::Picture& picture, platform::FileDialog& dialog) {
    const std::string path = ChooseExportFile(dialog);
    if (!path.empty()) WritePictureFile(picture, path);
}
