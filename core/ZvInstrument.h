#pragma once
// An instrument on the bench: a scope's acquisition, an analyzer's measurement, a meter's
// measurement or a waveform source. The bench samples it at its events and keeps its workbench
// records. A window, where the program shows one, is attached to it from above and reads and
// writes the records that are its own (placement, shown controls) through ZvWindowRecords;
// without one those records are kept as read and written back unchanged.

#include "platform/Form.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

using ZvFields = std::vector<std::string>;

// Where a window stands, as a "Display" record stores it. A model gives every instrument the
// place its window starts at.
struct ZvPlacement {
    platform::WindowState State = platform::WindowState::Normal;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// "wsNormal,height,left,top,width"
std::string DisplayFields(const ZvPlacement& p);
// Applies a "Display" record (kind, name, "Display", state, height, left, top, width) to p,
// reporting a wrong field count or an unknown state as the file messages do; false, p
// untouched, for a wrong field count.
bool LoadDisplayFields(const ZvFields& fields, const std::string& line, ZvPlacement& p);

// The records of an instrument that belong to its window.
class ZvWindowRecords {
public:
    virtual ~ZvWindowRecords() = default;
    // Writes every record of key the window keeps, as whole lines.
    virtual void WriteRecords(const std::string& key, std::ostream& file) = 0;
    // One of the window's records; the engine has checked its field count.
    virtual void LoadRecord(const ZvFields& fields, const std::string& line) = 0;
    // The engine applied a record of its own, or settled them all at the end of a file (fields
    // empty): a window shows the settings that changed.
    virtual void EngineRecordLoaded(const ZvFields&) {}
};

// The window's records while no window is attached: each kept as read, under its identity
// (kind, name, key, and for a key with one record per item the item's name too).
class ZvKeptRecords final : public ZvWindowRecords {
public:
    // Writes the kept records of key in the order they were first read.
    void WriteRecords(const std::string& key, std::ostream& file) override;
    // Keeps the record, replacing one of the same identity (its first three fields).
    void LoadRecord(const ZvFields& fields, const std::string& line) override;
    // The same, for a key whose records differ in their first `identity` fields.
    void Keep(const ZvFields& fields, std::size_t identity);
    bool Holds(const std::string& key) const;

private:
    std::vector<ZvFields> records;
};

class ZvInstrument {
public:
    // kind names its records ("Scope", "Xfer", "Meter", "WaveGen").
    ZvInstrument(std::string name, const char* kind, ZvPlacement placement);
    virtual ~ZvInstrument();
    ZvInstrument(const ZvInstrument&) = delete;
    ZvInstrument& operator=(const ZvInstrument&) = delete;

    // Simulated time of the next wanted sample; negative when the instrument wants none.
    virtual double NextSampleTime() { return -1.0; }
    // Samples if due at time t; false asks the run to stop.
    virtual bool Step(double) { return true; }
    virtual void SaveRecords(std::ostream&) {}
    virtual void LoadRecord(const ZvFields&, const std::string&, bool) {}
    // A file's records have all been applied: settings that depend on one another are settled
    // here, since a file may give them in any order.
    virtual void RecordsLoaded() { EngineRecordLoaded({}); }

    // Scopes: a completed sweep waits to be shown, and the run waits for it.
    virtual bool SweepPending() const { return false; }
    // Scopes: the waiting sweep was shown, or there is nothing to show it on.
    virtual void SweepShown() {}
    // Scopes: leave a stopped state when the user presses Run.
    virtual void ResumeIfStopped() {}
    // Analyzers: a measurement is armed or under way (the window's Run button is down).
    virtual bool Measuring() const { return false; }

    // The window that keeps this instrument's window records, or null to keep them here.
    void AttachWindow(ZvWindowRecords* window) { Window = window; }
    ZvWindowRecords* AttachedWindow() const { return Window; }

    // "Kind,Name," before the key of every record.
    std::string RecordHead() const;

    std::string Name;
    const char* const Kind;
    ZvPlacement Placement;

protected:
    // The window's records of key: the attached window's, else those kept from a file, else
    // one record of defaultValue (none when it is empty).
    void WriteWindowRecords(std::ostream& file, const std::string& key,
                            const std::string& defaultValue);
    // A "Display" record: the attached window's place, or without one the place its window will
    // start at, so that it is written back as a window writes it. Dropped unless loadSizes.
    void LoadPlacement(const ZvFields& fields, const std::string& line, bool loadSizes);
    // Passes one of the window's records to the window, or keeps it under its first `identity`
    // fields.
    void LoadWindowRecord(const ZvFields& fields, const std::string& line,
                          std::size_t identity = 3);
    // Tells an attached window that a record of the engine's own was applied.
    void EngineRecordLoaded(const ZvFields& fields) {
        if (Window) Window->EngineRecordLoaded(fields);
    }
    // Writes "Kind,Name,key,value" as one record.
    void WriteRecord(std::ostream& file, const std::string& key, const std::string& value) const;

private:
    ZvWindowRecords* Window = nullptr;
    ZvKeptRecords Kept;
};
