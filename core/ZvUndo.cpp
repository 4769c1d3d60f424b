/*
 * Keeps a linear history in which Current is the newest change in effect, -1 for none, and Last
 * the newest one Redo can reach. Undo and Redo pass a record to its target and then move or have
 * moved Current by one. After each such step, as after Add, both captions are set before the
 * observer is told, so it sees a consistent pair.
 */
#include "core/ZvUndo.h"

#include "platform/MessageBoxes.h"

void ZvUndo::Shift() {
    if (Current != Capacity - 1) {
        ShowError("Error 1 in ZvUndo");
        return;
    }
    for (int i = 0; i < Capacity - 1; ++i)
        Records[i] = Records[i + 1];
    Current = Capacity - 2;
}

void ZvUndo::Add(const ZvUndoStruct& record) {
    if (Current > Capacity - 1) {
        ShowFatal("Fatal Error 1 in ZvUndo");
        return;
    }
    // With Current at 49 the shift sets it to 48, and the increment lands on slot 49 again.
    if (Current == Capacity - 1) Shift();
    ++Current;
    Records[Current] = record;
    SetUndoCommand("Undo " + record.Description, true);
    // Gives up undone records: with Current 2 and Last 5, Add fills slot 3 and Redo has nothing
    // left.
    Last = Current;
    SetRedoCommand("Redo", false);
    Notify();
}

void ZvUndo::Undo() {
    if (Current < 0 || Current > Capacity - 1) {
        ShowFatal("Fatal Error 3 in ZvUndo");
        return;
    }
    // Copied: the target may record nothing, but must not see the slot change under it.
    ZvUndoStruct record = Records[Current];
    record.Target->Undo(record);
    --Current;
    if (Current == -1)
        SetUndoCommand("Undo", false);
    else
        SetUndoCommand("Undo " + Records[Current].Description, true);
    SetRedoCommand("Redo " + Records[Current + 1].Description, true);
    Notify();
}

void ZvUndo::Redo() {
    if (Current < -1 || Current > Capacity - 1) {
        ShowFatal("Fatal Error 2 in ZvUndo");
        return;
    }
    if (Current == Last) return;
    ++Current;
    ZvUndoStruct record = Records[Current];
    record.Target->Redo(record);
    if (Current == Last)
        SetRedoCommand("Redo", false);
    else
        SetRedoCommand("Redo " + Records[Current + 1].Description, true);
    SetUndoCommand("Undo " + Records[Current].Description, true);
    Notify();
}

void ZvUndo::SetUndoCommand(std::string caption, bool enabled) {
    UndoCaption = std::move(caption);
    UndoEnabled = enabled;
}

void ZvUndo::SetRedoCommand(std::string caption, bool enabled) {
    RedoCaption = std::move(caption);
    RedoEnabled = enabled;
}

void ZvUndo::Notify() {
    if (Observer) Observer(*this);
}
