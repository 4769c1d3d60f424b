#pragma once
// Where a command's CSV goes: standard output ("-" or no --csv), or a file by the one safe
// write. Every command that writes a CSV uses this, so they share one policy and one set of
// messages.

#include "platform/MessageBoxes.h"
#include "platform/SafeWrite.h"

#include <memory>
#include <ostream>
#include <string>

namespace batch {

class CsvTarget {
public:
    CsvTarget(const std::string* path, std::ostream& out)
        : out(out), name(path && *path != "-" ? *path : std::string()) {
        if (!name.empty()) file = std::make_unique<platform::SafeWriterStream>(name);
    }
    // False after the message naming the path and the system's reason.
    bool Opened() {
        if (!file || !file->Writer().Failed()) return true;
        ShowError("Cannot open " + name + ": " + file->Writer().Error());
        return false;
    }
    std::ostream& Stream() { return file ? *file : out; }
    bool Commit() {
        if (!file) {
            if (out.flush()) return true;
            ShowError("Cannot write standard output: " + platform::StreamError(out));
            return false;
        }
        file->flush();
        const std::string error = file->Writer().Commit();
        if (error.empty()) return true;
        ShowError("Cannot write " + name + ": " + error);
        return false;
    }

private:
    std::ostream& out;
    std::string name;
    std::unique_ptr<platform::SafeWriterStream> file;
};

} // namespace batch
