#pragma once
// The bounded history of recorded changes behind the Undo and Redo commands.

#include <functional>
#include <string>

struct ZvUndoStruct;

class ZvUndoable {
public:
    virtual ~ZvUndoable() = default;
    virtual void Undo(const ZvUndoStruct& record) = 0;
    virtual void Redo(const ZvUndoStruct& record) = 0;
};

struct ZvUndoStruct {
    ZvUndoable* Target = nullptr;
    std::string Description;
    int Type = 0;
    int Ints[4] = {0, 0, 0, 0};
    double Doubles[4] = {0, 0, 0, 0};
    std::string Strings[4];
};

class ZvUndo {
public:
    static constexpr int Capacity = 50;

    void Add(const ZvUndoStruct& record);
    void Undo();
    void Redo();
    // Drops the oldest record of a full history.
    void Shift();

    int Current = -1;
    int Last = -1;
    ZvUndoStruct Records[Capacity];

    // State of the main window's Undo and Redo commands (menu item and button share it).
    std::string UndoCaption = "Undo";
    bool UndoEnabled = false;
    std::string RedoCaption = "Redo";
    bool RedoEnabled = false;
    // Told after every change of the captions or enabled states.
    std::function<void(const ZvUndo&)> Observer;

private:
    void SetUndoCommand(std::string caption, bool enabled);
    void SetRedoCommand(std::string caption, bool enabled);
    void Notify();
};
