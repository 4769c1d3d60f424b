#pragma once
// Window controls as plain state with event callbacks. The engine's windows own them and
// read and write their state; headless they are only state, and the Qt layer binds each to a
// real widget, mirroring the state and forwarding the user's events to the callbacks.
//
// Setting state from code never fires the user-event callbacks (as with the original
// toolkit's programmatic changes, except where a handler calls another explicitly); each
// change fires Changed so a bound widget can follow.

#include <functional>
#include <string>
#include <vector>

namespace platform {

using Event = std::function<void()>;

struct Control {
    std::string Caption;
    std::string Hint;
    bool Enabled = true;
    bool Visible = true;
    // Notifies a bound widget that the engine changed this control's state.
    Event Changed;

    void SetEnabled(bool on) { Set(Enabled, on); }
    void SetVisible(bool on) { Set(Visible, on); }
    void SetCaption(std::string text) { Set(Caption, std::move(text)); }
    void Notify() const {
        if (Changed) Changed();
    }

protected:
    template <class T> void Set(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        Notify();
    }
};

// Fires an event if it is set; the forms call it where a user action happened.
inline void Fire(const Event& e) {
    if (e) e();
}

// A one-line edit: the value applies when the edit is left (OnExit) or Enter is pressed
// (OnEnter; the key is consumed).
struct Edit : Control {
    std::string Text;
    Event OnExit;
    Event OnEnter;
    void SetText(std::string text) { Set(Text, std::move(text)); }
    // What the user does: type, then leave the edit or press Enter.
    void UserType(std::string text) {
        Text = std::move(text);
        Notify();
    }
    void UserExit() { Fire(OnExit); }
    void UserEnter() { Fire(OnEnter); }
};

// Speed button or bit button. Buttons with the same non-zero Group act as radio buttons: at
// most one is down. AllowAllUp lets the down one be released by a second press.
struct Button : Control {
    bool Down = false;
    int Group = 0;
    bool AllowAllUp = false;
    Event OnClick;
    void SetDown(bool down) { Set(Down, down); }
    void UserClick() { Fire(OnClick); }
    // A press as the toolkit handles it, with the buttons of the window: a grouped button goes
    // down and releases the others of its Group; a down one comes up only with AllowAllUp.
    void UserClick(const std::vector<Button*>& window) {
        if (Group != 0) {
            if (!Down) {
                SetDown(true);
                for (Button* b : window)
                    if (b != this && b->Group == Group) b->SetDown(false);
            } else if (AllowAllUp) {
                SetDown(false);
            }
        }
        Fire(OnClick);
    }
};

struct CheckBox : Control {
    bool Checked = false;
    Event OnClick;
    void SetChecked(bool on) { Set(Checked, on); }
    void UserClick() {
        Checked = !Checked;
        Notify();
        Fire(OnClick);
    }
};

struct RadioButton : Control {
    bool Checked = false;
    Event OnClick;
    void SetChecked(bool on) { Set(Checked, on); }
    void UserClick() {
        Checked = true;
        Notify();
        Fire(OnClick);
    }
    // A click as the toolkit handles it: the other radio buttons of the same set go off.
    void UserClick(const std::vector<RadioButton*>& set) {
        for (RadioButton* r : set)
            if (r != this) r->SetChecked(false);
        UserClick();
    }
};

struct ComboBox : Control {
    std::vector<std::string> Items;
    int ItemIndex = -1;
    std::string Text;
    // The user is typing into the box: from the first keystroke until an item is chosen, Enter
    // is pressed or the box is left. Text set from code neither starts nor ends it.
    bool Editing = false;
    Event OnChange;
    Event OnEnter;
    Event OnDoubleClick;
    void SetItems(std::vector<std::string> items) {
        Items = std::move(items);
        ItemIndex = -1;
        Notify();
    }
    void SetItemIndex(int i) {
        ItemIndex = (i >= 0 && i < static_cast<int>(Items.size())) ? i : -1;
        Text = ItemIndex >= 0 ? Items[ItemIndex] : std::string();
        Notify();
    }
    void SetText(std::string text) { Set(Text, std::move(text)); }
    int IndexOf(const std::string& text) const {
        for (std::size_t i = 0; i < Items.size(); ++i)
            if (Items[i] == text) return static_cast<int>(i);
        return -1;
    }
    void UserSelect(int i) {
        Editing = false;
        SetItemIndex(i);
        Fire(OnChange);
    }
    // An editable box: typing changes the text only; Enter (consumed) fires OnEnter.
    void UserType(std::string text) {
        Text = std::move(text);
        Editing = true;
        Notify();
    }
    void UserEnter() {
        Editing = false;
        Fire(OnEnter);
    }
    // The focus left the box.
    void UserExit() { Editing = false; }
    void UserDoubleClick() { Fire(OnDoubleClick); }
};

struct ListBox : Control {
    std::vector<std::string> Items;
    std::vector<bool> Selected;
    bool MultiSelect = false;
    int ItemIndex = -1;
    Event OnClick;
    Event OnDoubleClick;
    void SetItems(std::vector<std::string> items) {
        Items = std::move(items);
        Selected.assign(Items.size(), false);
        ItemIndex = -1;
        Notify();
    }
    void Clear() { SetItems({}); }
    void AddItem(std::string item) {
        Items.push_back(std::move(item));
        Selected.push_back(false);
        Notify();
    }
    int Count() const { return static_cast<int>(Items.size()); }
    void SetItemIndex(int i) { Set(ItemIndex, i); }
    void SetSelected(int i, bool on) {
        if (i < 0 || i >= Count() || Selected[i] == on) return;
        Selected[i] = on;
        Notify();
    }
    // The user changed the selection (itemIndex is the item with the focus); a click on an
    // item follows as UserClick.
    void UserSelect(int itemIndex, std::vector<bool> selected) {
        ItemIndex = itemIndex;
        Selected = std::move(selected);
        Selected.resize(Items.size(), false);
        Notify();
    }
    void UserClick() { Fire(OnClick); }
    void UserDoubleClick() { Fire(OnDoubleClick); }
};

struct PageControl : Control {
    std::vector<std::string> Tabs;
    // Tabs without an entry here are visible.
    std::vector<bool> TabVisible;
    int ActivePage = 0;
    Event OnChange;
    void SetActivePage(int i) { Set(ActivePage, i); }
    bool IsTabVisible(int i) const {
        return i < 0 || i >= static_cast<int>(TabVisible.size()) || TabVisible[i];
    }
    void SetTabVisible(int i, bool on) {
        if (i < 0 || IsTabVisible(i) == on) return;
        if (i >= static_cast<int>(TabVisible.size())) TabVisible.resize(i + 1, true);
        TabVisible[i] = on;
        Notify();
    }
    void UserSelect(int i) {
        ActivePage = i;
        Notify();
        Fire(OnChange);
    }
};

// A grid of text cells, [column][row].
struct StringGrid : Control {
    int ColCount = 0;
    int RowCount = 0;
    int Col = 0;
    int Row = 0;
    std::vector<std::vector<std::string>> Cells;
    // Cells the user may edit: every column from FixedCols on, when Editing.
    bool Editing = false;
    int FixedCols = 0;
    std::function<void(int col, int row)> OnDoubleClick;
    std::function<void(int col, int row)> OnCellEdited;
    // Enter pressed in the grid (consumed), after the edited text went into its cell.
    Event OnEnter;
    void SetSize(int cols, int rows) {
        ColCount = cols;
        RowCount = rows;
        Cells.assign(cols, std::vector<std::string>(rows));
        Notify();
    }
    const std::string& Cell(int col, int row) const { return Cells[col][row]; }
    void SetCell(int col, int row, std::string text) {
        if (col < 0 || col >= ColCount || row < 0 || row >= RowCount) return;
        Cells[col][row] = std::move(text);
        Notify();
    }
    void SetCurrent(int col, int row) {
        if (Col == col && Row == row) return;
        Col = col;
        Row = row;
        Notify();
    }
    bool CellEditable(int col) const { return Editing && col >= FixedCols && col < ColCount; }
    void UserSelectCell(int col, int row) { SetCurrent(col, row); }
    void UserEdit(int col, int row, std::string text) {
        SetCell(col, row, std::move(text));
        if (OnCellEdited) OnCellEdited(col, row);
    }
    void UserEnter() { Fire(OnEnter); }
    void UserDoubleClick(int col, int row) {
        SetCurrent(col, row);
        if (OnDoubleClick) OnDoubleClick(col, row);
    }
};

struct Memo : Control {
    std::vector<std::string> Lines;
    void SetLines(std::vector<std::string> lines) {
        Lines = std::move(lines);
        Notify();
    }
};

struct Label : Control {};

// A picture loaded from a bitmap file; the toolkit does the loading.
struct Image : Control {
    std::string FileName;
    void Load(std::string path) { Set(FileName, std::move(path)); }
};

struct MenuItem : Control {
    std::string ShortCut;
    bool Checked = false;
    Event OnClick;
    void SetChecked(bool on) { Set(Checked, on); }
    void UserClick() { Fire(OnClick); }
};

struct Timer {
    int Interval = 1000;
    bool Enabled = true;
    Event OnTimer;
    // Notifies a bound timer that Interval or Enabled changed; either restarts the count.
    Event Changed;
    void SetEnabled(bool on) {
        if (Enabled == on) return;
        Enabled = on;
        Fire(Changed);
    }
    void SetInterval(int ms) {
        if (Interval == ms) return;
        Interval = ms;
        Fire(Changed);
    }
    void Tick() { Fire(OnTimer); }
};

} // namespace platform
