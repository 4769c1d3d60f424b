/*
 * Saves and loads the comma-separated records that describe an instrument's window. An attached
 * window takes precedence: records go to it and come from it. Without one, a Display record passed
 * to LoadPlacement is parsed into Placement, and records passed to LoadWindowRecord are stored in
 * Kept as read. On saving, WriteWindowRecords falls back from the window to Kept and then to the
 * caller's default value.
 */
#include "core/ZvInstrument.h"

#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <ostream>

namespace {
struct WindowStateName {
    platform::WindowState State;
    const char* Name;
};

const WindowStateName WindowStateNames[] = {
    {platform::WindowState::Maximized, "wsMaximized"},
    {platform::WindowState::Minimized, "wsMinimized"},
    {platform::WindowState::Normal, "wsNormal"},
};

std::string Joined(const ZvFields& fields) {
    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k) line += ',';
        line += fields[k];
    }
    return line;
}
} // namespace

// Height 300, left 10, top 20 and width 400 in the normal state give "wsNormal,300,10,20,400";
// LoadDisplayFields reads the same order after kind, name and key.
std::string DisplayFields(const ZvPlacement& p) {
    // Stands for a state that is missing from the table.
    const char* state = "wsNormal";
    for (const WindowStateName& n : WindowStateNames)
        if (n.State == p.State) state = n.Name;
    return std::string(state) + "," + std::to_string(p.Height) + "," + std::to_string(p.Left) +
           "," + std::to_string(p.Top) + "," + std::to_string(p.Width);
}

bool LoadDisplayFields(const ZvFields& fields, const std::string& line, ZvPlacement& p) {
    if (fields.size() != 8) {
        ShowError("File error:  wrong number entries in " + line);
        return false;
    }
    bool known = false;
    for (const WindowStateName& n : WindowStateNames)
        if (fields[3] == n.Name) {
            p.State = n.State;
            known = true;
        }
    // An unknown state is only reported: State keeps its value, the sizes below are still applied
    // and the result is true.
    if (!known) ShowError("File error:  Illegal Window State in " + line);
    p.Height = StrToIntOr(fields[4], p.Height);
    p.Left = StrToIntOr(fields[5], p.Left);
    p.Top = StrToIntOr(fields[6], p.Top);
    p.Width = StrToIntOr(fields[7], p.Width);
    return true;
}

void ZvKeptRecords::WriteRecords(const std::string& key, std::ostream& file) {
    // Field 2 is the key, after kind and name; the size test keeps shorter records from being
    // indexed past their end.
    for (const ZvFields& r : records)
        if (r.size() > 2 && r[2] == key) file << AppendLineEnd(Joined(r));
}

void ZvKeptRecords::LoadRecord(const ZvFields& fields, const std::string&) {
    Keep(fields, 3);
}

void ZvKeptRecords::Keep(const ZvFields& fields, std::size_t identity) {
    const std::size_t n = std::min(identity, fields.size());
    // The size test comes first because std::equal reads n fields of r. With identity 4, records
    // differing only in their fourth field are both kept; with 3 the later replaces the earlier in
    // place.
    for (ZvFields& r : records)
        if (r.size() >= n && std::equal(fields.begin(), fields.begin() + n, r.begin())) {
            r = fields;
            return;
        }
    records.push_back(fields);
}

bool ZvKeptRecords::Holds(const std::string& key) const {
    return std::any_of(records.begin(), records.end(),
                       [&](const ZvFields& r) { return r.size() > 2 && r[2] == key; });
}

ZvInstrument::ZvInstrument(std::string name, const char* kind, ZvPlacement placement)
    : Name(std::move(name)), Kind(kind), Placement(placement) {}

ZvInstrument::~ZvInstrument() = default;

std::string ZvInstrument::RecordHead() const {
    return std::string(Kind) + "," + Name + ",";
}

void ZvInstrument::WriteRecord(std::ostream& file, const std::string& key,
                               const std::string& value) const {
    file << AppendLineEnd(RecordHead() + key + "," + value);
}

void ZvInstrument::WriteWindowRecords(std::ostream& file, const std::string& key,
                                      const std::string& defaultValue) {
    if (Window)
        Window->WriteRecords(key, file);
    else if (Kept.Holds(key))
        Kept.WriteRecords(key, file);
    else if (!defaultValue.empty())
        WriteRecord(file, key, defaultValue);
}

void ZvInstrument::LoadPlacement(const ZvFields& fields, const std::string& line, bool loadSizes) {
    if (!loadSizes) return;
    if (Window)
        Window->LoadRecord(fields, line);
    else
        LoadDisplayFields(fields, line, Placement);
}

void ZvInstrument::LoadWindowRecord(const ZvFields& fields, const std::string& line,
                                    std::size_t identity) {
    if (Window)
        Window->LoadRecord(fields, line);
    else
        Kept.Keep(fields, identity);
}
