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
};

struct ComboBox : Control {
    std::vector<std::string> Items;
    int ItemIndex = -1;
    std::string Text;
    Event OnChange;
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
        SetItemIndex(i);
        Fire(OnChange);
    }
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
};

struct PageControl : Control {
    std::vector<std::string> Tabs;
    int ActivePage = 0;
    Event OnChange;
    void SetActivePage(int i) { Set(ActivePage, i); }
};

// A grid of text cells, [column][row].
struct StringGrid : Control {
    int ColCount = 0;
    int RowCount = 0;
    int Col = 0;
    int Row = 0;
    std::vector<std::vector<std::string>> Cells;
    std::function<void(int col, int row)> OnDoubleClick;
    std::function<void(int col, int row)> OnCellEdited;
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
    void Tick() { Fire(OnTimer); }
};

} // namespace platform
