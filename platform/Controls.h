#pragma once
// Window controls as plain state with event callbacks. The engine's windows own them and
// read and write their state; headless they are only state, and the Qt layer binds each to a
// real widget, mirroring the state and forwarding the user's events to the callbacks.
//
// Setting state from code never fires the user-event callbacks (a handler that wants another
// calls it explicitly); each change fires Changed so a bound widget can follow. Exclusive
// groups of buttons and radio buttons are the engine's (ButtonGroup, RadioSet): a bound
// widget never decides which member is down.

#include <functional>
#include <string>
#include <vector>

namespace platform {

class Canvas;

using Event = std::function<void()>;

// A fill colour (0x00BBGGRR) or none, for controls drawn in a trace's or a lamp's colour.
constexpr int NoColour = -1;

struct Control {
    std::string Caption;
    std::string Hint;
    bool Enabled = true;
    bool Visible = true;
    int Colour = NoColour;
    // Notifies a bound widget that the engine changed this control's state.
    Event Changed;

    void SetEnabled(bool on) { Set(Enabled, on); }
    void SetVisible(bool on) { Set(Visible, on); }
    void SetCaption(std::string text) { Set(Caption, std::move(text)); }
    void SetColour(int colour) { Set(Colour, colour); }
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
    // Typed text not yet applied, shown in the highlight colour.
    bool Highlighted = false;
    Event OnExit;
    Event OnEnter;
    void SetText(std::string text) { Set(Text, std::move(text)); }
    void SetHighlighted(bool on) { Set(Highlighted, on); }
    // What the user does: type, then leave the edit or press Enter.
    void UserType(std::string text) {
        Text = std::move(text);
        Notify();
    }
    void UserExit() { Fire(OnExit); }
    void UserEnter() { Fire(OnEnter); }
};

class ButtonGroup;

// Speed button or bit button. Buttons of one ButtonGroup act as radio buttons: at most one is
// down. AllowAllUp lets the down one be released by a second press.
struct Button : Control {
    bool Down = false;
    int Group = 0;
    bool AllowAllUp = false;
    Event OnClick;
    // Set by ButtonGroup::Add.
    ButtonGroup* Joined = nullptr;
    void SetDown(bool down) { Set(Down, down); }
    // A press as the toolkit handles it: a grouped button goes down and releases the others of
    // its group; a down one comes up only with AllowAllUp. Then OnClick.
    void UserClick();
};

// The engine-owned exclusive set of a form's buttons with the same Group.
class ButtonGroup {
public:
    explicit ButtonGroup(int group = 0) : group(group) {}
    ButtonGroup(const ButtonGroup&) = delete;
    ButtonGroup& operator=(const ButtonGroup&) = delete;
    void Add(Button& b) {
        b.Group = group;
        b.Joined = this;
        members.push_back(&b);
    }
    void Press(Button& pressed) {
        if (!pressed.Down) {
            pressed.SetDown(true);
            for (Button* b : members)
                if (b != &pressed) b->SetDown(false);
        } else if (pressed.AllowAllUp) {
            pressed.SetDown(false);
        }
    }
    const std::vector<Button*>& Members() const { return members; }

private:
    int group;
    std::vector<Button*> members;
};

inline void Button::UserClick() {
    if (Joined) Joined->Press(*this);
    Fire(OnClick);
}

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

class RadioSet;

struct RadioButton : Control {
    bool Checked = false;
    Event OnClick;
    // Set by RadioSet::Add.
    RadioSet* Joined = nullptr;
    void SetChecked(bool on) { Set(Checked, on); }
    // A click as the toolkit handles it: this one on, the others of its set off, then OnClick.
    void UserClick();
};

// The engine-owned set of radio buttons of which one is checked.
class RadioSet {
public:
    RadioSet() = default;
    RadioSet(const RadioSet&) = delete;
    RadioSet& operator=(const RadioSet&) = delete;
    void Add(RadioButton& r) {
        r.Joined = this;
        members.push_back(&r);
    }
    void Check(RadioButton& chosen) {
        for (RadioButton* r : members)
            if (r != &chosen) r->SetChecked(false);
        chosen.SetChecked(true);
    }

private:
    std::vector<RadioButton*> members;
};

inline void RadioButton::UserClick() {
    if (Joined)
        Joined->Check(*this);
    else
        SetChecked(true);
    Fire(OnClick);
}

// A group box of radio buttons given by their texts; the chosen one is ItemIndex.
struct RadioGroup : Control {
    std::vector<std::string> Items;
    int ItemIndex = -1;
    Event OnClick;
    void SetItemIndex(int i) { Set(ItemIndex, i); }
    const std::string& ItemText() const {
        static const std::string none;
        return ItemIndex >= 0 && ItemIndex < static_cast<int>(Items.size()) ? Items[ItemIndex]
                                                                            : none;
    }
    void UserSelect(int i) {
        ItemIndex = i;
        Notify();
        Fire(OnClick);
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
    // Pixel width of each column; a column without a positive entry takes the toolkit's.
    std::vector<int> ColWidths;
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
    int ColWidth(int col) const {
        return col >= 0 && col < static_cast<int>(ColWidths.size()) ? ColWidths[col] : 0;
    }
    void SetColWidth(int col, int width) {
        if (col < 0 || ColWidth(col) == width) return;
        if (col >= static_cast<int>(ColWidths.size())) ColWidths.resize(col + 1, 0);
        ColWidths[col] = width;
        Notify();
    }
    // The user dragged a column's edge.
    void UserSetColWidth(int col, int width) {
        if (col < 0) return;
        if (col >= static_cast<int>(ColWidths.size())) ColWidths.resize(col + 1, 0);
        ColWidths[col] = width;
    }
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

// An area that only shows, hides or takes a colour (a panel, a lamp); Height > 0 fixes its
// height in pixels.
struct Panel : Control {
    int Height = 0;
    void SetHeight(int h) { Set(Height, h); }
};

// An area a plot is drawn on. Whoever shows the window hands it a canvas of the area's size
// (the desktop an image-backed one, tests a RasterCanvas); without one nothing is drawn.
struct PaintBox : Control {
    platform::Canvas* Canvas = nullptr;
};

// The labels beside (Vertical) or under a plot. The engine sizes it to its texts: Breadth is
// its width beside a plot, its height under one; the length follows the plot.
struct AxisStrip : PaintBox {
    bool Vertical = true;
    int Breadth = 0;
    void SetBreadth(int b) { Set(Breadth, b); }
};

struct ProgressBar : Control {
    int Min = 0;
    int Max = 100;
    int Position = 0;
    void SetPosition(int p) { Set(Position, p); }
};

// Two panes one above the other. FirstSize is the height the engine asks for the upper pane
// (0: as laid out); the user's drag reports through OnMoved.
struct Splitter : Control {
    int FirstSize = 0;
    // Counts the engine's requests, so that a toolkit applies each once.
    int Requests = 0;
    Event OnMoved;
    // Asks again even for the same height: the window may have been resized since.
    void SetFirstSize(int h) {
        FirstSize = h;
        ++Requests;
        Notify();
    }
    void UserMove() { Fire(OnMoved); }
};

// A picture loaded from a bitmap file; the toolkit does the loading.
struct Image : Control {
    std::string FileName;
    void Load(std::string path) { Set(FileName, std::move(path)); }
};

struct MenuItem : Control {
    std::string ShortCut;
    // The shortcut works in the item's own window only (a plot's Ctrl+C), not from every one.
    bool WindowShortCut = false;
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
